/*
 * Lets the user choose the folder, name and format for recordings, with two separate ways into the
 * stored preferences. A format change goes through Command to CmChangeExtension, which stores it
 * at once, while CmOk checks and stores the folder, the name and the auto-name choice. CmOk deals
 * with the folder first, creating it on disk if the user agrees, and with the name second.
 * InitDialog needs the controls that DlgGendlgRECORDINGSETUP adds.
 */
#include "VPrefsRecordingPage.h"

#include "LAlert.h"
#include "LFile.h"
#include "LGenSourceSupport.h"
#include "LTextCopy.h"
#include "VPreferences.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* kFolderKey = "DefaultRecordFolder";
constexpr const char* kNameKey = "RecordingFileName";
constexpr const char* kAutoNameKey = "AutoRecordFileName";
constexpr const char* kExtensionKey = "RecordingExtension";
// Position of ".mp3" in kFormats. List positions and array positions are taken as the same number,
// so reordering kFormats means changing this, kDefaultFormat and the 0 that CmChangeExtension uses
// for ".wav".
constexpr int kMp3Format = 1;

constexpr const char* kInvalidFolderTitle = "Invalid output folder";
constexpr const char* kInvalidFolderText = "Output folder is invalid. Please try again.";
constexpr const char* kCreateTitle = "Create Folder";
constexpr const char* kCreateQuestion = "The specified output folder doesn't exist. Do you want to create it now?";
constexpr const char* kNoParentText = "Cannot create the specified folder. Please enter a valid folder.";
constexpr const char* kCreateFailedText = "Cannot create the specified folder. Please try again.";
constexpr const char* kEmptyNameText = "File name is empty.";
constexpr const char* kBadNameCaption = "Vorn DJ";
constexpr const char* kBadNameText = "Your file name contains an invalid character '/\\:*?\"<>|'. Please remove the "
                                     "invalid character and try again.";

// Only an absolute path names a parent folder to create the new one in; a
// relative one would land wherever the program happens to run.
bool HasParentFolder(const std::string& path)
{
    // "/music/mix" passes: its last slash is at 6 and a name follows. "mix" fails for want of a
    // leading slash, and "/music/" fails because 6 + 1 equals its length of 7, leaving no name to
    // create.
    const size_t slash = path.find_last_of('/');
    return !path.empty() && path[0] == '/' && slash != std::string::npos && slash + 1 < path.size();
}

} // namespace

// Hands out a reference to one static function object, made on the first call, so a check assigned
// through it serves each later format change. It must not be left empty, since calling an empty
// std::function throws.
std::function<bool(const char*, void*)>& LRecordingPage::SinkSupported()
{
    static std::function<bool(const char*, void*)> check = LGenSinkIsSupported;
    return check;
}

void DlgGendlgRECORDINGSETUP(LDialog& d, int x, int y, bool)
{
    const LStaticFlags plain;
    const LButtonFlags button;
    const LInputFlags input;
    const int inner = x + 34, field = x + 190;
    d.AddGroup(LRecordingPage::kIdGroup, "Recording", LGroupBoxFlags {}, x + 18, y + 8, 702, 280);
    d.AddStatic(LRecordingPage::kIdIntro,
                "You must specify output folder and output file name before recording will begin.", plain, inner,
                y + 34, 660);
    d.AddStatic(LRecordingPage::kIdFolderLabel, "Destination Folder:", plain, inner, y + 74, 150);
    d._AddInput(LRecordingPage::kIdFolder, input, field, y + 70, 450);
    d.AddButton(LRecordingPage::kIdBrowse, "...", button, field + 460, y + 69, 50, 26);
    d.AddStatic(LRecordingPage::kIdNameNote,
                "If you specify a file name, a number will be appended to the filename next time you start "
                "recording. E.g. filename-1.aiff, filename-2.aiff",
                plain, inner, y + 108, 660, 36);
    d.AddStatic(LRecordingPage::kIdNameLabel, "Output File Name:", plain, inner, y + 158, 150);
    d._AddInput(LRecordingPage::kIdName, input, field, y + 154, 450);
    d.AddCheckBox(LRecordingPage::kIdAutoName, "Use auto file name in YYYY-MM-DD HH-MM-SS format for current time.",
                  inner, y + 192, 660, 20);
    d.AddStatic(LRecordingPage::kIdFormatLabel, "Save recorded file as:", plain, inner, y + 234, 150);
    d.AddPullDownList(LRecordingPage::kIdFormat, field, y + 230, 120, 26);
}

void LRecordingPage::InitDialog()
{
    const bool autoName = VPrefs::OnUnlessZero(kAutoNameKey);
    SetCheck(kIdAutoName, autoName);
    if (!autoName)
        SetText(kIdName, VPrefs::Get(kNameKey).c_str());
    SetText(kIdFolder, VPrefs::Get(kFolderKey).c_str());
    PDLClear(kIdFormat);
    for (const char* format : kFormats)
        PDLAddString(kIdFormat, format);
    // A stored extension that is not in the list selects kDefaultFormat, which is ".aiff".
    const int stored = PDLFindString(kIdFormat, VPrefs::Get(kExtensionKey).c_str());
    PDLSetCurSel(kIdFormat, stored >= 0 ? stored : kDefaultFormat);
    // Sends the selection through the same path as a user's choice, so the encoder check also
    // applies to a stored ".mp3".
    HandleControlEvent(uint32_t(LFourChar("PDch")), kIdFormat, kCmdFormatChanged);
    EnableControls();
}

void LRecordingPage::EnableControls()
{
    EnableControl(kIdName, !GetCheck(kIdAutoName));
}

void LRecordingPage::Command(int id, int)
{
    switch (id) {
    case kIdBrowse: {
        char folder[kMaxPathBytes] = {};
        CopyOnCharacterBoundary(folder, sizeof folder, VPrefs::TrimmedText(*this, kIdFolder).c_str());
        if (LFile::BrowseFolder(this, folder, "Locate output folder:", nullptr))
            SetText(kIdFolder, folder);
        break;
    }
    case kIdAutoName: EnableControls(); break;
    case kCmdFormatChanged: CmChangeExtension(); break;
    default: break;
    }
}

void LRecordingPage::CmChangeExtension()
{
    const int selected = PDLGetCurSel(kIdFormat);
    if (selected < 0 || selected > 2)
        return;
    // Only MP3 is tested for an encoder. If there is none, both the list and the stored extension
    // go back to ".wav", so the two agree.
    if (selected == kMp3Format && !SinkSupported()(kFormats[kMp3Format], this)) {
        PDLSetCurSel(kIdFormat, 0);
        VPrefs::Set(kExtensionKey, kFormats[0]);
        return;
    }
    VPrefs::Set(kExtensionKey, kFormats[selected]);
}

bool LRecordingPage::CmOk()
{
    const std::string folder = VPrefs::TrimmedText(*this, kIdFolder);
    if (folder.empty()) {
        PopupControlDataInvalid(kIdFolder, kInvalidFolderText, kInvalidFolderTitle);
        return false;
    }
    if (!VPrefs::FolderExists(folder.c_str())) {
        LAlert question(this, kCreateQuestion, kCreateTitle);
        question.type = LAlert::kNote;
        CopyOnCharacterBoundary(question.buttonText[0], LAlert::kTextBytes, "Create");
        CopyOnCharacterBoundary(question.buttonText[1], LAlert::kTextBytes, "Cancel");
        if (VPrefs::RunAlert(question) != 1)
            return false;
        if (!HasParentFolder(folder)) {
            PopupControlDataInvalid(kIdFolder, kNoParentText, kInvalidFolderText);
            return false;
        }
        // mkdir makes just the last part of the path, so a missing parent ends in the error below.
        // EEXIST is accepted if the path is now a folder, which covers one that appeared after the
        // test above; a plain file of that name is still refused.
        if (::mkdir(folder.c_str(), kFolderMode) != 0 && !(errno == EEXIST && VPrefs::FolderExists(folder.c_str()))) {
            PopupControlDataInvalid(kIdFolder, kCreateFailedText, kInvalidFolderText);
            return false;
        }
    }
    VPrefs::Set(kFolderKey, folder.c_str());
    const bool autoName = GetCheck(kIdAutoName);
    const std::string name = VPrefs::TrimmedText(*this, kIdName);
    if (!autoName && name.empty()) {
        PopupControlDataInvalid(kIdName, kEmptyNameText);
        return false;
    }
    char cleaned[kMaxPathBytes] = {};
    LFile::PreprocessName(name.c_str(), cleaned);
    // Any difference from the cleaned form refuses the name: the user has to correct it, and it is
    // not altered silently. The test runs with auto naming on too.
    if (name != cleaned) {
        VPrefs::StopAlert(this, kBadNameCaption, kBadNameText);
        return false;
    }
    VPrefs::SetBool(kAutoNameKey, autoName);
    char text[LWindow::kControlTextBytes] = {};
    GetText(kIdName, text, sizeof text);
    VPrefs::Set(kNameKey, text);
    return true;
}
