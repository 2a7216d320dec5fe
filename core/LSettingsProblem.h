// Settings files that exist but cannot be read or parsed are never replaced
// by a write: the write is refused, a damaged file is moved aside so that
// nothing in it is lost, and the user is told. The text goes to the reporter
// the application installs (an alert); without one, to standard error.
#pragma once

#include <string>

// How loading an existing settings file went.
enum class LSettingsFileState {
    Missing,     // no file: a write creates it
    Loaded,      // read and parsed whole
    Unreadable,  // exists but could not be read whole (permissions, I/O)
    TooLarge,    // larger than the loader may take into memory
    Damaged,     // read, but not a well-formed settings file
};

// Called on the thread that met the problem.
using LSettingsProblemReporter = void (*)(const char* text);
// Installs the reporter (null: standard error) and hands it what was
// reported before any reporter was installed. A lasting problem (a file that
// cannot be read, is too large or cannot be moved aside) is told once while
// it lasts, not at every write.
void LSettingsSetProblemReporter(LSettingsProblemReporter reporter);

// The settings file at path was written whole: its problems told so far are
// over, and one that comes back is told again.
void LSettingsProblemsEnded(const char* path);

// Reports, once, that the settings file at path could not be used when it
// was read (state is not Missing or Loaded; error is the errno of a failed
// read): its settings read as their defaults.
void LSettingsReportUnusable(const char* path, LSettingsFileState state, int error = 0);

// Reports why a write to the settings file at path was refused (state is
// not Missing or Loaded; error is the errno of a failed read). A damaged file is first moved aside to
// "path.damaged" (".damaged-2" … when that name is taken, never
// overwriting an earlier copy) so that the next write starts afresh; false
// when it could not be moved, and then the file stays where it is.
bool LSettingsRefuseWrite(const char* path, LSettingsFileState state, int error = 0);

// Keeps a copy of the file at path, byte for byte, as "path.damaged" (or
// the first free "-N" after it; one that already holds the same bytes is
// used again) and leaves the file in place; false, with nothing kept, when
// no copy could be made.
bool LSettingsKeepCopy(const char* path, std::string& keptAs);
// Reports, once per file, that a setting's line in the file at path is not
// as the program writes it (a bit changed on the disk) and where the file
// was kept.
void LSettingsReportAltered(const char* path, const char* key, const char* keptAs);
// Reports text through the same reporter once per key: other files the
// program keeps for the user (records) found damaged and kept aside.
void LReportKeptFileProblem(const std::string& key, const std::string& text);
