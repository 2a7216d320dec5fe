#pragma once
// The preferences sheet "Vorn Preferences": six pages (General, Audio,
// Hotkey, Recording/Streaming, Playing, Controller) that read their settings
// when the sheet opens and store them when the user confirms with OK, and the
// helpers the pages share (settings of section "Settings", folder tests, the
// alerts, which tests answer through SetAlertRunner).

#include <functional>
#include <string>

class LAlert;
class LWindow;
class VMidiMonitor;

// Page indexes, in the order of the sheet's tabs.
enum VPreferencePage : unsigned long {
    kPrefsGeneral = 0,
    kPrefsAudio = 1,
    kPrefsHotkey = 2,
    kPrefsRecording = 3,
    kPrefsPlaying = 4,
    kPrefsController = 5,
};

// Builds the six pages, runs the sheet over parent opened at startPage and
// destroys it again; true when the user closed it with OK and every page
// accepted. libraryChanged is set when the cache was cleared (the caller
// resets it before the call). monitor may be null.
bool SetDlg(LWindow* parent, unsigned long startPage, VMidiMonitor* monitor, bool& libraryChanged);

namespace VPrefs {

constexpr const char* kSection = "Settings";

std::string Get(const char* key, const char* fallback = "");
void Set(const char* key, const char* value);
void SetInt(const char* key, long value);
void SetBool(const char* key, bool on);
// Decimal value, fallback when empty or not a number.
long GetInt(const char* key, long fallback);
// On unless the value starts with "0" (empty: on).
bool OnUnlessZero(const char* key);
// On when present and not starting with "0" (empty: off).
bool OnWhenSet(const char* key);
// The subfolder name of the user data folder.
std::string UserDataSubFolder(const char* name);
// The file system reports the path, or it names an entry (a dangling link).
bool FolderExists(const char* path);
// The text of control id of window without leading and trailing spaces.
std::string TrimmedText(const LWindow& window, int id);

// Every alert of the sheet runs through here: shown to the user, or given to
// the runner a test installs (null: the user again).
using AlertRunner = std::function<short(LAlert&)>;
void SetAlertRunner(AlertRunner runner);
short RunAlert(LAlert& alert);
// A stop alert with one "OK" button.
void StopAlert(const LWindow* parent, const char* caption, const std::string& text);

} // namespace VPrefs
