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


namespace {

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

} // namespace

const char* MainDialogMakerPage(int command)
{
    for (const MakerPageItem& item : kMakerPageItems)
        if (item.command == command && item.page != nullptr)
            return item.page;
    return nullptr;
}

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
    LHelpInstallWindowHook();
    RefreshMenu();
    RegisterInterWinMessages();
}

void MainDialog::AddHelpMenuItems()
{
    m_helpLinks.Init(*this, kHelpLinks);
    AddMakerMenuItems();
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
