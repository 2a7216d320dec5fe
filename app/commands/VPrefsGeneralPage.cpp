/*
 * Runs a preferences page for folders, the converted file cache, crossfading and a few switches,
 * and clears that cache. InitDialog() loads the stored settings, EnableControls() greys out what
 * depends on the cache boxes, and CmOk() checks and stores in stages, so a late refusal leaves the
 * earlier groups saved. CmClearCache() picks files and folders by the shape of their names and
 * spares those that the test given to SetHeldFileTest() reports as in use. That test has to be set
 * before a clear, since without one no file counts as held.
 */
#include "VPrefsGeneralPage.h"

#include "LAlert.h"
#include "LDesktopOpen.h"
#include "LFile.h"
#include "LMakerConsent.h"
#include "LTextCopy.h"
#include "LUserSetting.h"
#include "VPreferences.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kLibraryPathKey = "LibraryPath";
constexpr const char* kCacheOnKey = "CacheYesNo";
constexpr const char* kCachePathKey = "CachePath";
constexpr const char* kWarnDiskLowKey = "WarnWhenDiskLow";
constexpr const char* kRemainMBKey = "RemainMB";
constexpr const char* kCrossfadeTimeKey = "CrossFadeTime";
constexpr const char* kCrossfadeShiftKey = "CrossFadeShiftValue";
constexpr const char* kBPMScanKey = "BackgroundBPMScan";
constexpr const char* kResetDeckKey = "ResetDeckWhenLoaded";
constexpr const char* kEditorCommandKey = "AudioEditorCommand";
constexpr const char* kLibraryFolderName = "Library";

constexpr const char* kCrossfadeTooShortFormat = "The crossfade time can not be less than %d seconds.";
constexpr const char* kCrossfadeTooLongFormat = "The crossfade time can not be more than %d seconds.";
constexpr const char* kShiftRangeFormat = "The crossfade shift amount can not be less than %d or more than %d.";
constexpr const char* kRemainTooLowFormat = "The remaining space can not be less than %d.";
constexpr const char* kRemainTooHighFormat = "The remaining space warning is limited to %d MB.";
constexpr const char* kBothNotDeletedFormat = "There were %zu file(s) and %zu folder(s) that were not deleted. The "
                                              "associated audio file may still be loaded by a deck.";
constexpr const char* kFoldersNotDeletedFormat = "There were %zu folder(s) that were not deleted.";
constexpr const char* kFilesNotDeletedFormat =
    "There were %zu file(s) that were not deleted. The associated audio file may still be loaded by a deck.";

// The summary after Clear Cache: what went, what stayed and why.
constexpr const char* kClearedCaption = "Clear Cache";
constexpr const char* kClearedFormat = "Deleted %zu cached file(s) and %zu CD folder(s).";
constexpr const char* kKeptForLibraryFormat =
    " Kept %zu cached file(s) that tracks in your library play from: deleting them would only make the "
    "program convert those tracks again. Remove the tracks from the library to free their space.";

// The track cache's folder when "CachePath" is not set: the user's cache
// folder, where the converter puts its copies then.
std::string DefaultCacheFolder()
{
    char folder[kMaxPathBytes] = {};
    LFile::GetUserCacheFolderApp(folder);
    return folder;
}

// Converted copies end in "-" and the 16 hex digits of the track path's hash.
constexpr size_t kHashDigits = 16;
constexpr const char* kCachedCopyExtension = ".wav";
constexpr const char* kCDFolderPrefix = "AudioCD ";
constexpr const char* kCDFolderPattern = "dddd-dd-dd dd-dd-dd"; // date and time of the import

// Settings to write back so that each silenced warning shows again.
struct WarningReset {
    const char* section;
    const char* key;
    const char* value;
};
// The value that brings a warning back differs from key to key, so each row carries its own. A new
// warning that can be silenced needs only a row here, as CmResetWarnings() walks the whole table.
constexpr WarningReset kWarningResets[] = {
    { "Settings", "WarnOptionsSoundDeviceChange", "0" },
    { "Settings", "NotWarnWhilePlaying", "0" },
    { "Settings", "NotWarnWhileDeleting", "0" },
    { "Settings", "WarnWhenDiskLow", "1" },
    { "Settings", "NotWarnUserForExistingBPMData", "0" },
    { "VideoSettings", "AlertNoStreamFound", "1" },
    { "VideoSettings", "AlertCorruptVideoFound", "1" },
    { "VideoSettings", "AlertVideoCorruptionConvert", "1" },
    { "Settings", "DontShowDuplicateVideoFileWarning", "0" },
    { "Settings", "DontWarnWhenChangingValidFilePath", "0" },
    { "Settings", "DontShowDuplicateAudioFileWarning", "0" },
    { "Settings", "NotWarnWhenRemovingTracks", "0" },
};

// For messages with a single %s. A very long path is cut at 1023 bytes rather than overrunning the
// buffer. The type of the second argument picks between this and the %d version below.
std::string Format(const char* format, const std::string& text)
{
    char out[1024];
    std::snprintf(out, sizeof out, format, text.c_str());
    return out;
}

// For messages with a single %d. kShiftRangeFormat takes two numbers, which is why CmOk() formats
// that one itself.
std::string Format(const char* format, int value)
{
    char out[256];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

// The number typed in an up-down field (its arrows are id, its text id + 1).
long TypedNumber(const LWindow& window, int id)
{
    // Reads the number unclamped, so CmOk() can refuse what is out of range instead of storing a
    // limit the user didn't type. Rounding comes before that check: 4.5 counts as 5 and 4.4 as 4.
    return std::lround(window.UDGetDoubleUnclamped(id));
}

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length test has to come first: sizes are unsigned, and subtracting a longer tail would
    // wrap round to a huge position.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Capital letters don't count, so a name with "ABCDEF" in its hash isn't taken for a cached copy.
// The cast keeps isdigit() defined for bytes above 127, which occur in UTF-8 names.
bool IsLowerHex(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
}

} // namespace

void DlgGendlgGENERAL(LDialog& d, int x, int y, bool)
{
    const LGroupBoxFlags group;
    const LStaticFlags plain;
    const LButtonFlags button;
    const LInputFlags input;
    const int left = x + 18, inner = x + 34, field = x + 150, browse = x + 596;
    d.AddGroup(LGeneralPage::kIdLibraryGroup, "Library", group, left, y + 8, 702, 62);
    d.AddStatic(LGeneralPage::kIdLibraryLabel, "File data path:", plain, inner, y + 38, 110);
    d._AddInput(LGeneralPage::kIdLibraryPath, input, field, y + 34, 436);
    d.AddButton(LGeneralPage::kIdLibraryBrowse, "Browse...", button, browse, y + 33, 110, 26);

    d.AddGroup(LGeneralPage::kIdCacheGroup, "Converted File Cache", group, left, y + 80, 702, 178);
    d.AddCheckBox(LGeneralPage::kIdCacheOn, "Cache converted files", inner, y + 104, 400, 20);
    d.AddStatic(LGeneralPage::kIdCacheLabel, "Cache path:", plain, inner, y + 136, 110);
    d._AddInput(LGeneralPage::kIdCachePath, input, field, y + 132, 436);
    d.AddButton(LGeneralPage::kIdCacheBrowse, "Browse...", button, browse, y + 131, 110, 26);
    d.AddCheckBox(LGeneralPage::kIdWarnDiskLow, "Display warning when remaining space is less than:", inner, y + 166,
                  400, 20);
    // An up-down field takes two ids, its own and the next one for the text, so no other control
    // may use kIdRemainMB + 1. The same goes for the two crossfade fields below.
    d.AddInputUpDown(LGeneralPage::kIdRemainMB, input, x + 440, y + 164, 90);
    d.AddStatic(LGeneralPage::kIdRemainMBUnit, "MB", plain, x + 538, y + 168, 40);
    d.AddHLine(LGeneralPage::kIdCacheLine, inner, y + 198, 670);
    d.AddButton(LGeneralPage::kIdClearCache, "Clear Cache", button, inner, y + 212, 130, 28);
    d.AddButton(LGeneralPage::kIdOpenCache, "Open Cache", button, inner + 142, y + 212, 130, 28);
    d.AddStatic(LGeneralPage::kIdEditorLabel, "Audio editor:", plain, x + 324, y + 218, 92);
    d._AddInput(LGeneralPage::kIdEditorCommand, input, x + 420, y + 214, 286);

    d.AddGroup(LGeneralPage::kIdCrossfadeGroup, "Crossfader", group, left, y + 268, 702, 94);
    d.AddStatic(LGeneralPage::kIdCrossfadeTimeLabel, "Auto Crossfade (Left and Right) Time in seconds:", plain, inner,
                y + 296, 400);
    d.AddInputUpDown(LGeneralPage::kIdCrossfadeTime, input, x + 440, y + 292, 90);
    d.AddStatic(LGeneralPage::kIdCrossfadeShiftLabel, "Crossfade Shift Left/Right amount:", plain, inner, y + 330,
                400);
    d.AddInputUpDown(LGeneralPage::kIdCrossfadeShift, input, x + 440, y + 326, 90);

    d.AddGroup(LGeneralPage::kIdBPMGroup, "BPM AutoScan", group, left, y + 370, 702, 48);
    d.AddCheckBox(LGeneralPage::kIdBPMScan, "Automatically scan the BPM of tracks loaded into the Vorn DJ library.",
                  inner, y + 392, 660, 20);
    d.AddGroup(LGeneralPage::kIdDeckGroup, "Deck", group, left, y + 424, 702, 48);
    d.AddCheckBox(LGeneralPage::kIdResetDeck, "Reset the Deck to its default when track is loaded.", inner, y + 446,
                  660, 20);
    d.AddGroup(LGeneralPage::kIdMakerGroup, "Maker's Web Site", group, left, y + 478, 702, 48);
    d.AddCheckBox(LGeneralPage::kIdContactMaker,
                  "Allow update checks, help and news pages and usage figures from the maker's site.", inner,
                  y + 500, 660, 20);
    d.AddGroup(LGeneralPage::kIdWarningsGroup, "Reset Warnings", group, left, y + 532, 702, 56);
    d.AddButton(LGeneralPage::kIdResetWarnings, "Reset Warnings", button, inner, y + 554, 150, 28);
    d.AddStatic(LGeneralPage::kIdWarningsText,
                "This allows any warnings to appear that you may have previously chosen to ignore. ", plain,
                inner + 162, y + 555, 510);
}

void LGeneralPage::InitDialog()
{
    // Until a path has been stored, the field shows the "Library" folder inside the user's data
    // folder.
    SetText(kIdLibraryPath, VPrefs::Get(kLibraryPathKey, VPrefs::UserDataSubFolder(kLibraryFolderName).c_str()).c_str());
    SetCheck(kIdCacheOn, VPrefs::OnUnlessZero(kCacheOnKey));
    SetText(kIdCachePath, VPrefs::Get(kCachePathKey, DefaultCacheFolder().c_str()).c_str());
    SetCheck(kIdWarnDiskLow, VPrefs::OnWhenSet(kWarnDiskLowKey));
    // Each number field gets its range and step before its value.
    UDInit(kIdRemainMB, kRemainMBMin, kRemainMBMax, kRemainMBStep);
    UDSetInt(kIdRemainMB, int(VPrefs::GetInt(kRemainMBKey, kRemainMBDefault)));
    UDInit(kIdCrossfadeTime, kCrossfadeTimeMin, kCrossfadeTimeMax, 1);
    UDSetInt(kIdCrossfadeTime, int(VPrefs::GetInt(kCrossfadeTimeKey, kCrossfadeTimeDefault)));
    UDInit(kIdCrossfadeShift, kCrossfadeShiftMin, kCrossfadeShiftMax, 1);
    UDSetInt(kIdCrossfadeShift, int(VPrefs::GetInt(kCrossfadeShiftKey, kCrossfadeShiftDefault)));
    SetCheck(kIdBPMScan, VPrefs::OnUnlessZero(kBPMScanKey));
    SetCheck(kIdResetDeck, VPrefs::OnWhenSet(kResetDeckKey));
    SetCheck(kIdContactMaker, LMakerContactAllowed());
    SetText(kIdEditorCommand, VPrefs::Get(kEditorCommandKey, "").c_str());
    // The help text is the only place on the page that tells the user about the %f placeholder and
    // about what an empty command does.
    AddTool(FindControl(kIdEditorCommand),
            "The program that edits a track's cached copy, %f standing for the file (for example: audacity %f). "
            "Empty: the desktop's program for WAV audio.",
            nullptr, nullptr, 0);
}

// Clear Cache and Open Cache aren't in these lists, so copies made earlier can still be reached
// and deleted with caching off.
void LGeneralPage::EnableControls()
{
    const bool caching = GetCheck(kIdCacheOn);
    for (int id : { kIdCacheLabel, kIdCachePath, kIdCacheBrowse, kIdWarnDiskLow })
        EnableControl(id, caching);
    // The size matters only when both boxes are ticked. With caching on and the warning off, the
    // path stays enabled and the size is grey.
    const bool remain = caching && GetCheck(kIdWarnDiskLow);
    // The text part of the up-down field is a control of its own, at id + 1, and has to be
    // switched along with the arrows.
    for (int id : { kIdRemainMB, kIdRemainMB + 1, kIdRemainMBUnit })
        EnableControl(id, remain);
}

void LGeneralPage::Command(int id, int)
{
    switch (id) {
    case kIdLibraryBrowse:
        BrowseInto(kIdLibraryPath, "Select the desired location of your library", kLibraryPathKey,
                   VPrefs::UserDataSubFolder(kLibraryFolderName));
        break;
    case kIdCacheBrowse:
        BrowseInto(kIdCachePath, "Select the desired location of your cache", kCachePathKey, DefaultCacheFolder());
        break;
    case kIdClearCache:
        bLibraryChanged = true;
        // Asks first and includes the CD import folders.
        CmClearCache(this, true, true);
        break;
    case kIdOpenCache: CmOpenCache(); break;
    case kIdResetWarnings: CmResetWarnings(); break;
    default: break;
    }
}

// The browser starts on the stored folder, not on the typed text.
void LGeneralPage::BrowseInto(int field, const char* title, const char* setting, const std::string& defaultFolder)
{
    char folder[kMaxPathBytes] = {};
    CopyOnCharacterBoundary(folder, sizeof folder,
                            VPrefs::Get(setting, defaultFolder.c_str()).c_str());
    // folder goes in as the starting place and comes back as the choice. Cancelling leaves the
    // field as it was, and a choice reaches the settings only through CmOk().
    if (LFile::BrowseFolder(this, folder, title, nullptr))
        SetText(field, folder);
}

// Returns false to refuse, after telling the user why. The library folder and both crossfade
// numbers are checked before the first setting is written, so a refusal up to that point changes
// nothing.
bool LGeneralPage::CmOk()
{
    const std::string library = VPrefs::TrimmedText(*this, kIdLibraryPath);
    // The folder must already exist; it isn't created here.
    if (!VPrefs::FolderExists(library.c_str())) {
        VPrefs::StopAlert(this, kFolderErrorCaption, Format(kLibraryMissingFormat, library));
        return false;
    }
    const long time = TypedNumber(*this, kIdCrossfadeTime);
    if (time < kCrossfadeTimeMin || time > kCrossfadeTimeMax) {
        const bool low = time < kCrossfadeTimeMin;
        // The message is tied to the text part at id + 1, where the user typed the number.
        PopupControlDataInvalid(kIdCrossfadeTime + 1,
                                Format(low ? kCrossfadeTooShortFormat : kCrossfadeTooLongFormat,
                                       low ? kCrossfadeTimeMin : kCrossfadeTimeMax)
                                    .c_str());
        return false;
    }
    const long shift = TypedNumber(*this, kIdCrossfadeShift);
    if (shift < kCrossfadeShiftMin || shift > kCrossfadeShiftMax) {
        char text[256];
        std::snprintf(text, sizeof text, kShiftRangeFormat, kCrossfadeShiftMin, kCrossfadeShiftMax);
        PopupControlDataInvalid(kIdCrossfadeShift + 1, text);
        return false;
    }
    VPrefs::Set(kLibraryPathKey, library.c_str());
    VPrefs::SetBool(kBPMScanKey, GetCheck(kIdBPMScan));
    VPrefs::SetInt(kCrossfadeTimeKey, time);
    VPrefs::SetInt(kCrossfadeShiftKey, shift);
    VPrefs::SetBool(kResetDeckKey, GetCheck(kIdResetDeck));
    // A no also takes away a survey run planned under an earlier yes.
    LMakerConsentSet(GetCheck(kIdContactMaker));
    VPrefs::Set(kEditorCommandKey, VPrefs::TrimmedText(*this, kIdEditorCommand).c_str());
    // What was stored above stays stored when the size below is refused.
    const long remain = TypedNumber(*this, kIdRemainMB);
    // Checked before the cache box is looked at, so the size has to be in range even when caching
    // is off, although it is stored only when caching is on.
    if (remain < kRemainMBMin || remain > kRemainMBMax) {
        const bool low = remain < kRemainMBMin;
        PopupControlDataInvalid(
            kIdRemainMB + 1,
            Format(low ? kRemainTooLowFormat : kRemainTooHighFormat, low ? kRemainMBMin : kRemainMBMax).c_str());
        return false;
    }
    const bool caching = GetCheck(kIdCacheOn);
    VPrefs::SetBool(kCacheOnKey, caching);
    // With caching off the path, the size and the warning box aren't written, so their stored
    // values come back when the cache is turned on again.
    if (!caching)
        return true;
    const std::string cache = VPrefs::TrimmedText(*this, kIdCachePath);
    // By now the cache has been stored as on. A missing folder refuses the page but keeps that,
    // and the path setting still holds its former value.
    if (!VPrefs::FolderExists(cache.c_str())) {
        VPrefs::StopAlert(this, kFolderErrorCaption, Format(kCacheMissingFormat, cache));
        _SetFocus(FindControl(kIdCachePath));
        return false;
    }
    VPrefs::Set(kCachePathKey, cache.c_str());
    VPrefs::SetInt(kRemainMBKey, remain);
    VPrefs::SetBool(kWarnDiskLowKey, GetCheck(kIdWarnDiskLow));
    return true;
}

// Tells the converter's copies from other files by name alone. The end must be a dash, 16
// lower-case hex digits and ".wav", 21 characters in all. For "Song-0123456789abcdef.wav", 25
// characters long, the dash is expected at 25 - 21 = 4, where it is. CmClearCache() deletes what
// passes, so loosening this puts users' own files at risk.
bool LGeneralPage::IsCachedCopyName(const char* name)
{
    const std::string s = name != nullptr ? name : "";
    const size_t tail = 1 + kHashDigits + std::strlen(kCachedCopyExtension);
    // Using <= asks for at least one character before the dash. It also keeps the subtraction
    // below from wrapping.
    if (s.size() <= tail || !EndsWith(s, kCachedCopyExtension))
        return false;
    const size_t dash = s.size() - tail;
    if (s[dash] != '-')
        return false;
    for (size_t i = dash + 1; i < dash + 1 + kHashDigits; ++i)
        if (!IsLowerHex(s[i]))
            return false;
    return true;
}

// Accepts the prefix followed by 19 characters that fit the pattern, 27 in all. Only the shape
// counts, not the calendar: 99 as a month passes. A null name is treated as empty and refused.
bool LGeneralPage::IsCDImportFolderName(const char* name)
{
    const std::string s = name != nullptr ? name : "";
    const size_t prefix = std::strlen(kCDFolderPrefix);
    if (s.size() != prefix + std::strlen(kCDFolderPattern) || s.compare(0, prefix, kCDFolderPrefix) != 0)
        return false;
    for (size_t i = 0; kCDFolderPattern[i] != 0; ++i) {
        const char want = kCDFolderPattern[i], c = s[prefix + i];
        // A 'd' in the pattern stands for any digit; dashes and the space stand for themselves.
        if (want == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != want)
            return false;
    }
    return true;
}

// Wants "Track", at least two digits and ".wav". "Track07.wav" and "Track123.wav" pass;
// "Track7.wav" is one character short of the minimum, and "Track07b.wav" fails on the letter.
bool LGeneralPage::IsCDTrackName(const char* name)
{
    const std::string s = name != nullptr ? name : "";
    if (s.size() < std::strlen("Track00.wav") || s.compare(0, 5, "Track") != 0 || !EndsWith(s, ".wav"))
        return false;
    // Covers what lies between the five letters of "Track" and the four characters of ".wav",
    // positions 5 and 6 in "Track07.wav".
    for (size_t i = 5; i < s.size() - 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

namespace {

// One test shared by the whole program. As a static inside the function it is created on first
// use, so SetHeldFileTest() can be called from any start-up code without depending on the order in
// which globals are built.
LGeneralPage::HeldFileTest& HeldFiles()
{
    static LGeneralPage::HeldFileTest test;
    return test;
}

// Called with the full path, not the bare name, because the test has to match it against the files
// that tracks play from.
bool IsHeldByLibrary(const std::string& path)
{
    return HeldFiles() && HeldFiles()(path.c_str());
}

} // namespace

// Replaces the former test; there is only one at a time. Passing an empty one turns the protection
// off.
void LGeneralPage::SetHeldFileTest(HeldFileTest test)
{
    HeldFiles() = std::move(test);
}

// Returns false only when the user declines; true means the clear was carried out, even if some
// files stayed. With ask false it works silently unless something could not be deleted.
bool LGeneralPage::CmClearCache(LWindow* parent, bool ask, bool includeCDFolders)
{
    namespace fs = std::filesystem;
    // Uses the stored path, not the text in the field, so a folder that was typed or browsed to
    // but not confirmed with OK is left alone. CmOpenCache() does the opposite.
    const std::string folder = VPrefs::Get(kCachePathKey, DefaultCacheFolder().c_str());
    if (ask) {
        const std::string text = Format(kClearCacheFormat, folder);
        LAlert alert(parent, text.c_str(), kClearCacheCaption);
        alert.type = LAlert::kCaution;
        CopyOnCharacterBoundary(alert.buttonText[0], LAlert::kTextBytes, "Delete");
        CopyOnCharacterBoundary(alert.buttonText[1], LAlert::kTextBytes, "No");
        // Button 1 is "Delete". Any other answer counts as a no, and since the counters are reset
        // only afterwards, they keep the results of the previous clear.
        if (VPrefs::RunAlert(alert) != 1)
            return false;
    }
    filesNotDeleted = 0;
    foldersNotDeleted = 0;
    size_t filesDeleted = 0, foldersDeleted = 0, filesKept = 0;
    std::error_code error;
    // A folder that can't be opened sets error and gives an empty range, so the clear ends with
    // zero counts instead of an exception from opening it.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Looks at the entry itself and doesn't follow links. A symbolic link is neither a regular
        // file nor a folder here, so it is skipped and nothing outside the cache is deleted
        // through it.
        const fs::file_status status = entry.symlink_status(error);
        // Only the copies the converter named; never a user's own ".wav".
        if (fs::is_regular_file(status) && IsCachedCopyName(name.c_str())) {
            // The name alone isn't enough: a copy the library still plays from has to survive, and
            // it is counted so that the summary can explain it.
            if (IsHeldByLibrary(entry.path().string())) {
                ++filesKept; // the copy a track plays from: kept
                continue;
            }
            if (::unlink(entry.path().c_str()) != 0)
                ++filesNotDeleted;
            else
                ++filesDeleted;
            continue;
        }
        // Only the folders the CD import made, and only its track files in
        // them; a folder still holding anything else stays and is counted.
        if (includeCDFolders && fs::is_directory(status) && IsCDImportFolderName(name.c_str())) {
            std::error_code inner;
            bool kept = false;
            for (const fs::directory_entry& track : fs::directory_iterator(entry.path(), inner))
                if (fs::is_regular_file(track.symlink_status(inner)) &&
                    IsCDTrackName(track.path().filename().c_str())) {
                    // Tracks imported before CD imports moved out of the
                    // cache are the library's own files.
                    if (IsHeldByLibrary(track.path().string()))
                        kept = true;
                    else
                        ::unlink(track.path().c_str());
                }
            // A folder with a held track can't be emptied, so rmdir isn't tried and the folder
            // counts neither as deleted nor as failed. Its other tracks are gone by then.
            if (kept)
                continue;
            // rmdir removes only an empty folder, which is what protects files the loop didn't
            // recognise. A track that could not be unlinked shows up here too, because it makes
            // this call fail.
            if (::rmdir(entry.path().c_str()) == 0)
                ++foldersDeleted;
            else if (LFile::Exists(entry.path().c_str()))
                ++foldersNotDeleted;
        }
    }
    char notDeleted[512] = {};
    // Picks the sentence by which counts are above zero: 2 files and 0 folders uses the files
    // text, 2 and 1 uses the one naming both.
    if (filesNotDeleted > 0 || foldersNotDeleted > 0) {
        char* text = notDeleted;
        const size_t size = sizeof notDeleted;
        if (filesNotDeleted > 0 && foldersNotDeleted > 0)
            std::snprintf(text, size, kBothNotDeletedFormat, filesNotDeleted, foldersNotDeleted);
        else if (foldersNotDeleted > 0)
            std::snprintf(text, size, kFoldersNotDeletedFormat, foldersNotDeleted);
        else
            std::snprintf(text, size, kFilesNotDeletedFormat, filesNotDeleted);
    }
    if (ask) {
        // The user asked: one box says what was deleted, what was kept and why.
        char text[1024];
        int length = std::snprintf(text, sizeof text, kClearedFormat, filesDeleted, foldersDeleted);
        // snprintf returns the length it wanted to write, which can exceed the buffer. Each
        // further part is added only while length lies inside text, or text + length would point
        // past its end and the remaining size would wrap.
        if (filesKept > 0 && length > 0 && size_t(length) < sizeof text)
            length += std::snprintf(text + length, sizeof text - size_t(length), kKeptForLibraryFormat, filesKept);
        if (notDeleted[0] != 0 && length > 0 && size_t(length) < sizeof text)
            std::snprintf(text + length, sizeof text - size_t(length), " %s", notDeleted);
        LAlert alert(parent, text, kClearedCaption);
        alert.type = LAlert::kNote;
        VPrefs::RunAlert(alert);
    } else if (notDeleted[0] != 0) {
        LAlert alert(parent, notDeleted, kNotDeletedCaption);
        alert.type = LAlert::kNote;
        VPrefs::RunAlert(alert);
    }
    return true;
}

void LGeneralPage::CmResetWarnings()
{
    // An action of its own: done now, whether the sheet ends with OK or not.
    for (const WarningReset& reset : kWarningResets)
        LUserSettingSetStringNow(reset.section, reset.key, reset.value);
}

// Opens the folder typed in the field, saved or not, so the user can look at it before pressing
// OK.
void LGeneralPage::CmOpenCache()
{
    const std::string cache = VPrefs::TrimmedText(*this, kIdCachePath);
    if (VPrefs::FolderExists(cache.c_str()))
        LRevealInFileManager(cache.c_str());
    else
        VPrefs::StopAlert(this, kFolderErrorCaption, Format(kCacheMissingFormat, cache));
}
