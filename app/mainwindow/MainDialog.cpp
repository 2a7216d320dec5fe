#include "MainDialog.h"

#include "LFile.h"
#include "LRawSettingsDialog.h"
#include "VBPMDatabase.h"
#include "VBPMEditDlg.h"
#include "VBPMManager.h"

#include <iterator>

namespace {

constexpr int32_t kCmdUndo = LCommandCode("undo");
constexpr int32_t kCmdRedo = LCommandCode("redo");
constexpr int32_t kCmdCut = LCommandCode("cut ");
constexpr int32_t kCmdCopy = LCommandCode("copy");
constexpr int32_t kCmdPaste = LCommandCode("past");
constexpr int32_t kCmdSelectAll = LCommandCode("sall");

constexpr LMenuItem kMenu[] = {
    { -1, "&File" },
    { MainDialog::kCmdRawAudioFormat, "&Raw Audio Format..." },
    { MainDialog::kCmdEditTrackBPM, "Edit &BPM of a Track..." },
    { 0, nullptr },
    { kCmdQuit, "&Quit" },
    { -1, nullptr },
    { -1, "&Edit" },
    { kCmdUndo, "&Undo" },
    { kCmdRedo, "&Redo" },
    { 0, nullptr },
    { kCmdCut, "Cu&t" },
    { kCmdCopy, "&Copy" },
    { kCmdPaste, "&Paste" },
    { 0, nullptr },
    { kCmdSelectAll, "Select &All" },
    { -1, nullptr },
    { -1, "&View" },
    { MainDialog::kCmdShowWelcome, "&Welcome Message" },
    { -1, nullptr },
};

constexpr LKeyToCommandMap kKeys[] = {
    { LKey::Char(u'Q', LKey::kModCommand), kCmdQuit },
    { LKey::Char(u'Z', LKey::kModCommand), kCmdUndo },
    { LKey::Char(u'Z', LKey::kModCommand | LKey::kModShift), kCmdRedo },
    { LKey::Char(u'X', LKey::kModCommand), kCmdCut },
    { LKey::Char(u'C', LKey::kModCommand), kCmdCopy },
    { LKey::Char(u'V', LKey::kModCommand), kCmdPaste },
    { LKey::Char(u'A', LKey::kModCommand), kCmdSelectAll },
};

} // namespace

MainDialog::MainDialog() : m_infoBar(*this) { }

MainDialog::~MainDialog() = default;

void MainDialog::CmEditTrackBPM()
{
    char path[kMaxPathBytes] = "";
    char folder[kMaxPathBytes] = "";
    if (!LFile::BrowseReadFilePath(this, path, "Edit BPM of a Track", folder, nullptr, nullptr, nullptr))
        return;
    if (!m_bpmQueue)
        m_bpmQueue = std::make_unique<VBPMManager>();
    // The user's values when set, else the detected ones, else none yet.
    LProcessBPMDetectionData stored;
    double bpm = 0;
    int offset = 0;
    if (RetrieveBPMDataFromLibrary(stored, path, true)) {
        bpm = stored.bpm;
        offset = stored.offset;
    }
    VBPMEditDlg dialog(*m_bpmQueue, bpm, offset);
    if (dialog.Open(this, path))
        m_bpmQueue->EditBPM(path, bpm, offset);
}

void MainDialog::InitDialog()
{
    SetMenu(kMenu, std::size(kMenu), kKeys, std::size(kKeys));
}

void MainDialog::Command(int id, int)
{
    switch (id) {
    case kCmdShowWelcome:
        m_infoBar.Show(kWelcomeMessage, "Help", kCmdHelpIndex, nullptr, 0, -1);
        break;
    case kCmdRawAudioFormat: {
        LRawSettings format = LRawSettings::Load(szDefaultRawAudioHeader);
        LRawSettingsDialog dialog(format, szDefaultRawAudioHeader);
        dialog.Open(this);
        break;
    }
    case kCmdEditTrackBPM:
        CmEditTrackBPM();
        break;
    case kCmdStartBackgroundUpdate:
        CmStartBackgroundUpdate();
        break;
    case kCmdStopBackgroundUpdate:
        CmStopBackgroundUpdate();
        break;
    case kCmdUndo:
    case kCmdRedo:
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdSelectAll:
        // The text field being typed in takes them; a dialog in front keeps
        // its own keys.
        if (FrontmostModalWindow() == nullptr || FrontmostModalWindow() == this)
            EditCommandToFocus(id);
        break;
    default:
        break;
    }
}
