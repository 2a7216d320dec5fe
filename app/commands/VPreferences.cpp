/*
 * Runs the preferences sheet and gives its pages shared helpers for settings, folders and alerts.
 * SetDlg builds the pages, adds them in tab order and opens the sheet between the start of
 * settings staging and its commit or discard, so values the pages store meanwhile take effect
 * together. Alerts pass through RunAlert, where an installed runner can answer instead of the
 * user.
 */
#include "VPreferences.h"

#include "LAlert.h"
#include "LFile.h"
#include "LPropertySheet.h"
#include "LTextCopy.h"
#include "LUserSetting.h"
#include "VPreferencePages.h"
#include "VPrefsAudioPage.h"
#include "VPrefsGeneralPage.h"
#include "VPrefsPlayingPage.h"
#include "VPrefsRecordingPage.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

void DlgGendlgHOTKEYSETUP(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgMIDICONTROLSETUP(LDialog& dialog, int x, int y, bool withButtons);

namespace {

constexpr const char* kSheetCaption = "Vorn DJ Preferences";
constexpr int kPageWidth = 738;

// The records outlive every sheet (the sheet keeps pointers to them).
const LDialog::OpenGenData kGeneralRecord { kPageWidth, 592, "General", false, DlgGendlgGENERAL };
const LDialog::OpenGenData kAudioRecord { kPageWidth, 536, "Audio", false, DlgGendlgAUDIO };
const LDialog::OpenGenData kHotkeyRecord { kPageWidth, 544, "Hotkey", false, DlgGendlgHOTKEYSETUP };
const LDialog::OpenGenData kRecordingRecord { kPageWidth, 296, "Recording", false, DlgGendlgRECORDINGSETUP };
const LDialog::OpenGenData kPlayingRecord { kPageWidth, 296, "Playing", false, DlgGendlgPLAYINGSETUP };
const LDialog::OpenGenData kControllerRecord { kPageWidth, 599, "Controller", false, DlgGendlgMIDICONTROLSETUP };

// A function-local static is built on first use, so the runner can be installed at any point of
// program start.
VPrefs::AlertRunner& Runner()
{
    static VPrefs::AlertRunner runner;
    return runner;
}

} // namespace

bool SetDlg(LWindow* parent, unsigned long startPage, VMidiMonitor*, bool& libraryChanged)
{
    LGeneralPage general(libraryChanged);
    LAudioPage audio;
    std::unique_ptr<LPropertyPage> hotkeys = MakeHotKeysPage();
    LRecordingPage recording;
    LPlayingPage playing;
    std::unique_ptr<LPropertyPage> controller = MakeMIDIControlPage();

    // The sheet goes first when this returns: it lets go of the pages.
    LPropertySheet sheet;
    sheet.AddPage(general, kGeneralRecord, kGeneralRecord.title);
    sheet.AddPage(audio, kAudioRecord, kAudioRecord.title);
    // A factory may return null; the page is then left out and the tabs after it move down by one.
    if (hotkeys)
        sheet.AddPage(*hotkeys, kHotkeyRecord, kHotkeyRecord.title);
    sheet.AddPage(recording, kRecordingRecord, "Recording/Streaming");
    sheet.AddPage(playing, kPlayingRecord, kPlayingRecord.title);
    if (controller)
        sheet.AddPage(*controller, kControllerRecord, kControllerRecord.title);
    // Checked after all pages are added, so the count is final. With six pages, 5 opens the last
    // one and 6 falls back to the first.
    sheet.initialPage = startPage < sheet.count ? unsigned(startPage) : 0;
    // All or nothing: what the pages store is held back until every page
    // accepted OK; Cancel (or a page refusing OK and the user cancelling
    // then) writes none of it.
    LUserSettingBeginStaging();
    if (!sheet.Open(parent, kSheetCaption)) {
        LUserSettingDiscardStaging();
        return false;
    }
    // A failed commit returns false even though the user pressed OK, so the caller does not take
    // the settings as saved.
    if (LUserSettingCommitStaging())
        return true;
    VPrefs::StopAlert(parent, "Preferences", "The preferences could not be saved: the settings file cannot be written.");
    return false;
}

namespace VPrefs {

std::string Get(const char* key, const char* fallback)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(kSection, key, fallback, value);
    return value;
}

void Set(const char* key, const char* value)
{
    LUserSettingSetString(kSection, key, value);
}

void SetInt(const char* key, long value)
{
    Set(key, std::to_string(value).c_str());
}

void SetBool(const char* key, bool on)
{
    Set(key, on ? "1" : "0");
}

// Parses the leading decimal number: "12ms" gives 12, "0" gives 0, while "abc" leaves end at the
// start of the text and yields the fallback.
long GetInt(const char* key, long fallback)
{
    const std::string text = Get(key);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return text.empty() || end == text.c_str() ? fallback : value;
}

bool OnUnlessZero(const char* key)
{
    // rfind with position 0 looks at the first character only: "0" and "05" are off, "10" is on,
    // and empty text finds nothing and so is on.
    return Get(key).rfind('0', 0) != 0;
}

bool OnWhenSet(const char* key)
{
    const std::string value = Get(key);
    // Empty text is off here, the one case where this differs from OnUnlessZero.
    return !value.empty() && value[0] != '0';
}

std::string UserDataSubFolder(const char* name)
{
    char folder[kMaxPathBytes] = {};
    LFile::GetUserDataFolderAppSubFolder(name, folder);
    return folder;
}

// True only for an existing directory. stat follows links, so a link to a folder counts, while a
// plain file or a dangling link does not.
bool FolderExists(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    struct stat info {};
    return LFile::Exists(path) && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string TrimmedText(const LWindow& window, int id)
{
    char text[LWindow::kControlTextBytes] = {};
    window.GetText(id, text, sizeof text);
    std::string s = text;
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // For "  a b " the first kept index is 2 and the last 4, so 3 characters are taken: "a b".
    // Text of blanks only has returned empty above.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Passing an empty runner brings back alerts shown to the user.
void SetAlertRunner(AlertRunner runner)
{
    Runner() = std::move(runner);
}

short RunAlert(LAlert& alert)
{
    // The runner's answer is also stored in alert.result, so a caller may read it from the alert
    // or from the return value.
    if (Runner())
        return alert.result = Runner()(alert);
    return alert._Run();
}

void StopAlert(const LWindow* parent, const char* caption, const std::string& text)
{
    LAlert alert(parent, text.c_str(), caption);
    alert.type = LAlert::kStop;
    RunAlert(alert);
}

} // namespace VPrefs
