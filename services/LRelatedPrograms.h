#pragma once
// Installing and starting the maker's other programs. An install downloads
// the program's archive "<zip key>linux.zip" and its detached signature
// ("<archive>.sig") from a host, first from "components/", then from the
// program's remote folder; only an archive whose signature checks out with
// the component key is unpacked, in a private folder beside the programs,
// and then moved whole into "<user data>/apps/<application key>/" with a
// desktop entry in the user's applications folder. Nothing runs as
// administrator, and programs start from an argument vector, never a shell.

#include "LProcessInterface.h"

#include <string>
#include <vector>

class LWindow;

struct LLaunchApplication {
    bool wait = false;         // wait until the started program exits
    const char* key = nullptr; // build key
    std::vector<std::string> arguments;
};

// What the signature covers besides the archive: the application key as
// the component name and this version text.
constexpr const char* kRelatedSignatureVersion = "program";

// 0 installed, 1 stopped, 2 failed (a bad key, no archive on either path,
// a bad signature, an archive that cannot be unpacked or moved).
int ProcessDownloadAndInstallApplicationFromServer(LProcessInterface& job, const char* host,
                                                   const LLaunchApplication& app);

// The install job of a missing program: the download server, then the
// second web site; an error "Download failed, please check your internet
// connection and try again" when both fail.
struct LDownloadAndInstallApplication {
    const char* key = nullptr; // build key
    // When set, a failure's error is kept here for the caller's own box
    // instead of being shown by the job.
    std::string* error = nullptr;
};
int Process(LProcessInterface& job, LDownloadAndInstallApplication& data);

// The installed program's executable: "<apps>/<key>/<lower key>" when
// present, else the lower key found on PATH. False when neither.
bool LRelatedProgramExecutable(const char* buildKey, std::string& path);

// Starts the installed program with arguments (each one argument, as is);
// with wait, returns when it exits. False when it could not start.
bool LRelatedStartProgram(const char* buildKey, const std::vector<std::string>& arguments, bool wait);

// Installs the program under a progress dialog over window when missing,
// then starts it. False when stopped, failed (an alert says so) or it
// could not start. The suite window's launcher.
bool LRelatedLaunchProgram(LWindow& window, const char* buildKey);

// The programs offered beside this one (a null name ends the table).
struct LRelatedProgram {
    const char* name;
    const char* buildKey;
    const char* webFolder; // a leading '+' selects the second web site
    const char* description;
};
extern const LRelatedProgram kRelatedPrograms[];

// How many offered programs are not installed, counted up to 4.
int LRelatedNumberNotInstalled();

// The close-time counter "Settings"/"RelatedRuns": empty (or not a number)
// becomes 1; 0 to 3 count up, and at the close that finds 3 the offer is
// due when a program is missing (true); below 0 (never again) or above 3
// nothing changes.
bool LRelatedRunsOnClose();
// What the offer's answers store: "-1" never again (OK, "No Thanks"), "0"
// ask again four closes later ("Ask Me Later").
void LRelatedRunsAnswer(bool askAgainLater);
