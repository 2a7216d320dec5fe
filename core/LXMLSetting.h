// Settings kept in XML files: the shared settings ("SharedSettings.xml" in
// the shared data folder), the hidden per-user settings ("vorn.xml" in the
// hidden folder ".orvsoftware" of the home folder) and any such file given
// by path. A file is a run of top-level elements, one per section, each
// holding one element per setting whose attribute "value" is the value.
// Every read loads the whole file; every write is one read-modify-write
// under the file's lock, written to a temporary file and renamed.
#pragma once

#include "LSettingsProblem.h"

class LXMLDocument;

// The files' paths (kMaxPathBytes buffers); their folders are made when
// missing.
void LSharedSettingsGetPath(char* out);
void LUserHiddenSettingsGetPath(char* out);

// Loads the file at path into document (emptied first). A missing,
// unreadable or oversized file leaves it empty; a damaged one leaves what
// could be read. The state says which; error is the errno of a failed read.
LSettingsFileState LXMLSettingsLoad(const char* path, LXMLDocument& document, int* error = nullptr);
// Writes every top-level element of document to path; false when the lock
// could not be had or the file could not be written (the old file stays).
bool LXMLSettingsSave(const char* path, const LXMLDocument& document);

// The value (cut to 259 bytes) or the default into a 260-byte buffer; true
// when the setting was found.
bool LXMLSettingGetString(const char* path, const char* section, const char* name, const char* def, char* out);
// False when the change could not be written. An existing file that cannot
// be read or parsed whole is never replaced: the write is refused and
// reported (a damaged file is moved aside, see LSettingsProblem.h).
bool LXMLSettingSetString(const char* path, const char* section, const char* name, const char* value);

// False when the file exists but could not be read or parsed whole.
bool LSharedSettingsLoad(LXMLDocument& document);
bool LSharedSettingsSave(const LXMLDocument& document);
bool _LSharedSettingGetString(const char* section, const char* name, const char* def, char* out);
bool LSharedSettingSetString(const char* section, const char* name, const char* value);

bool _LUserHiddenSettingGetString(const char* section, const char* name, const char* def, char* out);
bool LUserHiddenSettingSetString(const char* section, const char* name, const char* value);

// Brings the shared settings of an earlier layout into the "Shared" folder
// once; called at start-up before any shared setting is read.
void LFileMigrateSharedSettings();
