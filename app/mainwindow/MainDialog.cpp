#include "MainDialog.h"

#include "FloatingPanelPlaceholder.h"
#include "LFile.h"
#include "LMenu.h"
#include "LRawSettingsDialog.h"
#include "LSurvey.h"
#include "LUserSetting.h"
#include "LVersionUpdate.h"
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
    { 0, nullptr },
    { MainDialog::kCmdUndockLibrary, "Audio &Library in a Window" },
    { MainDialog::kCmdUndockSamples, "Loops and &Samples in a Window" },
    { MainDialog::kCmdUndockEffects, "Deck &Effects in a Window" },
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

// The maker's pages in the Help menu, after the help links.
constexpr LHelpLinksData kHelpLinks[] = {
    { "Video Tutorials", "dj/tutorial" },
    { nullptr, nullptr },
};

struct MakerPageItem {
    int command;
    const char* text;
    const char* page; // null: a separator
};
constexpr MakerPageItem kMakerPageItems[] = {
    { 0, nullptr, nullptr },
    { MainDialog::kCmdProductHomePage, "Vorn Home Page", "dj/index" },
    { MainDialog::kCmdSupportPage, "Technical Support Page", "dj/support" },
    { 0, nullptr, nullptr },
    { MainDialog::kCmdMakerHomePage, "ORV Software Home Page", "index" },
};

const char* MakerPageOf(int command)
{
    for (const MakerPageItem& item : kMakerPageItems)
        if (item.command == command && item.page != nullptr)
            return item.page;
    return nullptr;
}

} // namespace

MainDialog::MainDialog()
    : m_infoBar(*this),
      m_floatingPlaylist(std::make_unique<FloatingLibraryPlaceholder>()),
      m_floatingEffects(std::make_unique<FloatingEffectsPlaceholder>())
{
}

void MainDialog::DestroyDialog()
{
    // Their geometry is stored now, while the settings are still written.
    m_floatingPlaylist.CloseFloatingWindow();
    m_floatingEffects.CloseFloatingWindow();
    m_floatingSamples.CloseFloatingWindow();
}

void MainDialog::ToggleFloating(VFloatingWindow& window, const char* section, int dockCommand, int undockCommand,
                                const char* record)
{
    const bool docking = window.HasWindow() && window.IsWindowVisible();
    if (docking)
        window.HideFloatingWindow();
    else
        window.VFloatingWindow::Open(this, section, dockCommand);
    LUserSettingSetString("Settings", record, docking ? "0" : "1");
    LMainMenu::CheckMenuItem(unsigned(undockCommand), !docking);
}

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
    LHelpInstallWindowHook();
    m_helpLinks.Init(*this, kHelpLinks);
    AddMakerMenuItems();
    InitKeysAndMidi();
}

void MainDialog::AddMakerMenuItems()
{
    _GtkWidget* help = LMainMenu::GetMenuByCaption("Help");
    if (help == nullptr)
        return;
    // A page whose web site is switched off stays in the menu, greyed.
    for (const MakerPageItem& item : kMakerPageItems) {
        if (item.page == nullptr) {
            LMenu::AddSeparator(help);
            continue;
        }
        LMenu::AddItem(help, item.command, item.text);
        LMainMenu::EnableMenuItem(item.command, LIsORVWebPageAvailable(item.page));
    }
    LMenu::AddSeparator(help);
    LMenu::AddItem(help, kCmdCheckForNewVersion, "Check for New Version");
    LMainMenu::EnableMenuItem(kCmdCheckForNewVersion, LIsVersionUpdateCheckAvailable());
    LMenu::AddSeparator(help);
    LMenu::AddItem(help, kCmdAboutBox, "About Vorn");
}

void MainDialog::ExitBookkeeping()
{
    LSurveyCloseTimeSequence(false);
}

void MainDialog::Command(int id, int)
{
    if (id >= LHelpLinks::kFirstLinkId && id <= LHelpLinks::kLastLinkId) {
        m_helpLinks._HandleCommand(id);
        return;
    }
    if (const char* page = MakerPageOf(id)) {
        LOpenORVWebPage(page);
        return;
    }
    switch (id) {
    case kCmdCheckForNewVersion:
        LAboutCheckForVersionUpdate(*this);
        break;
    case kCmdAboutBox:
        m_aboutBox.Open(this);
        break;
    case kCmdHelpIndex:
        CmHelp();
        break;
    case kCmdShowWelcome:
        m_infoBar.Show(kWelcomeMessage, "Help", kCmdHelpIndex, nullptr, 0, -1);
        break;
    case kCmdRawAudioFormat: {
        LRawSettings format = LRawSettings::Load(szDefaultRawAudioHeader);
        LRawSettingsDialog dialog(format, szDefaultRawAudioHeader);
        dialog.Open(this);
        break;
    }
    case kCmdUndockLibrary:
    case kCmdDockLibrary:
        ToggleFloating(m_floatingPlaylist, VFloatingPlaylistWindow::kSection, kCmdDockLibrary, kCmdUndockLibrary,
                       "IsPlaylistFloating");
        break;
    case kCmdUndockSamples:
    case kCmdDockSamples:
        ToggleFloating(m_floatingSamples, VFloatingSoundClipWindow::kSection, kCmdDockSamples, kCmdUndockSamples,
                       "IsCliplistFloating");
        // The list's context menu offers docking while it floats.
        VSoundClipGUI::SetFloating(m_floatingSamples.IsWindowVisible());
        break;
    case kCmdUndockEffects:
    case kCmdDockEffects:
        ToggleFloating(m_floatingEffects, VFloatingEffectChainWindow::kSection, kCmdDockEffects, kCmdUndockEffects,
                       "IsEffectChainFloating");
        break;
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
