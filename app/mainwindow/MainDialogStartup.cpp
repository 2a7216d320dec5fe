// The main window's start-up after the shell has built the window, the
// loading of the user's files once it shows, and the program's arguments.
#include "MainDialog.h"
#include "MainDebugQuestion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "TabPanelPlaceholder.h"

#include "VKeyCommands.h"

#include "FileConversion.h"
#include "LApplication.h"
#include "LFile.h"
#include "LProduct.h"
#include "LUserSetting.h"

#include "DJConsole.h"

#include "LDragDropHandler.h"
#include "LProgressDialog.h"
#include "LWindowFirstFrame.h"

#include "AudioDevice.h"
#include "NullOutputCapture.h"

namespace {

constexpr int kBackgroundColour = DJColour::kWindowBackground;

// The 91 messages the window takes from its panels.
// Runs the loaders under the progress dialog, which keeps the window alive.
class LibraryLoadDialog : public LProgressDialog {
public:
    LibraryLoadDialog(MainLibraryStore& store, bool (&loaded)[MainLibraryStore::kKinds])
        : LProgressDialog("Loading Library..."), store(store), loaded(loaded)
    {
    }
    bool MainFunction() override
    {
        SetProgressIndeterminateOn();
        for (int kind = 0; kind < MainLibraryStore::kKinds; ++kind)
            loaded[kind] = store.Load(MainLibraryStore::Kind(kind), this);
        return true;
    }

private:
    MainLibraryStore& store;
    bool (&loaded)[MainLibraryStore::kKinds];
};

class EffectChainLoadDialog : public LProgressDialog {
public:
    EffectChainLoadDialog(MainLibraryStore& store, const char* path)
        : LProgressDialog("Loading Effect List"), store(store), path(path)
    {
    }
    bool MainFunction() override { return store.LoadEffectChainFile(path, this); }

private:
    MainLibraryStore& store;
    const char* path;
};

bool HasExtension(const char* path, const char* extension)
{
    const size_t length = std::strlen(path);
    const size_t extLength = std::strlen(extension);
    return length > extLength && strcasecmp(path + length - extLength, extension) == 0;
}

// VORN_REPORT_FIRST_FRAME=1 also says when every row of the library is in,
// so the whole start can be timed from outside.
void ReportLibraryRead(size_t tracks)
{
    if (const char* report = std::getenv("VORN_REPORT_FIRST_FRAME"); report != nullptr && report[0] == '1') {
        std::printf("vorndj: %zu tracks, library read\n", tracks);
        std::fflush(stdout);
    }
}

// Whoever starts the program with its output going to a file sees so in the
// window for as long as it runs, and learns that a file there is replaced.
void ShowCaptureNotice(MainDialog& main)
{
    const char* path = platform::NullOutputCapture::Path();
    if (path == nullptr)
        return;
    std::string text = std::string("Vorn DJ is playing to the file ") + path + ", not to the sound card.";
    if (platform::NullOutputCapture::ReplacesExistingFile())
        text += " The file that was there is replaced when Vorn DJ quits.";
    main.TellInInfoBar(text);
}

} // namespace

bool MainDialog::s_smallMode = false;

void MainDialog::InitMainWindow()
{
    // The shell marks the first run as over once the window is built.
    char firstRun[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "FirstRun", "", firstRun);
    m_firstRun = firstRun[0] == 0 || std::strcmp(firstRun, "0") == 0;

    SetBackgroundSolidColor(pTheme->GetColour(kBackgroundColour));
    PaintBackgroundInit(*this);
    StatusBarInit(*this);
    StatusBarSetText(LProductLine(), 0);

    InitConsoleAndDecks();
    InitTabBar();
    char video[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "VideoDisplayEnabled", "", video);
    SetVideoEnabled(video[0] != 0 && std::strcmp(video, "0") != 0);
    if (IsVideoEnabled())
        m_tabBar.AddTab(MainTabs::Caption(MainTabs::kVideo), MainTabs::kVideo);
    LMainMenu::CheckMenuItem(unsigned(kCmdEnableVideo), IsVideoEnabled());
    InitDockedPanels();

    m_console->UpdateOutputDevices();
    InitRecordFolder();

    m_consoleStrip.UpdateToolTips();
    for (DJDeckGUI& deck : m_deckPanels)
        deck.EvHotkeyUpdate();
    m_soundClipStrip.UpdateToolTips();

    EvTabChanged();
    // Nor the hidden panels.
    LCallAfterFirstFrame(*this, [this] {
        BuildTabPanel(MainTabs::kEffects);
        BuildTabPanel(MainTabs::kVideo);
    });
    // The first frame needs neither the device question nor the user's
    // files: both wait until the window is on screen.
    LCallAfterFirstFrame(*this, [this] {
        if (CountUsableOutputDevices() <= 0)
            TimerSet(kTimerNoDevice, 0);
        ShowCaptureNotice(*this);
        TimerSet(kTimerPostInit, 0);
    });
    TimerSet(kTimerCaching, kFirstCachingMs);
}

void MainDialog::InitConsoleAndDecks()
{
    m_consoleStrip.Init(*this, *this);
    m_console->SetNotify(this);
    m_console->AddDeck(kDeckA);
    m_console->AddDeck(kDeckB);
    m_deckPanels[0].Init(*this, m_console->GetDeck(kDeckA));
    m_deckPanels[1].Init(*this, m_console->GetDeck(kDeckB));
    // The menus were made before the decks: their marks and greyed items
    // are the decks' from here.
    CheckMenuItems();
    EnableControls();
}

void MainDialog::InitTabBar()
{
    // Parked off the window; the first layout puts it in place.
    _AddPaintControl(kIdTabBar, -1000, -1000, 500, 30, {});
    m_tabBar.Init(*this, kIdTabBar);
    m_tabBar.pNotifyWindow = this;
    m_tabBar.ShowCloseButtons(false);
    m_tabBar.cmdSelectionChanged = kCmdTabChanged;
    m_tabBar.cmdTabContext = kCmdTabContextMenu;
    for (int tag : { MainTabs::kLibrary, MainTabs::kSamples, MainTabs::kEffects })
        m_tabBar.AddTab(MainTabs::Caption(tag), uint32_t(tag));
    m_tabBar.SelectTabAtIndex(0);
}

void MainDialog::InitDockedPanels()
{
    // The library shows first; the others are built after the first frame.
    m_tabPanelsBuildable = true;
    BuildTabPanel(MainTabs::kLibrary);
    m_soundClips.Init(*this);
    m_soundClipStrip.Init(*this);
    for (int tag : MainTabs::kTags)
        ShowDockedPanel(tag, false);
}

void MainDialog::InitRecordFolder()
{
    char folder[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "DefaultRecordFolder", "", folder);
    if (folder[0] != 0)
        return; // the user's choice, used as it is
    char music[kMaxPathBytes] = {};
    LFile::GetUserMusicFolder(music);
    std::string path = std::string(music) + "/Vorn";
    // Private to nobody but not writable by others.
    LFile::CreateFolderTree(path.c_str(), 0755);
    LUserSettingSetString("Settings", "DefaultRecordFolder", path.c_str());
}

int MainDialog::CountUsableOutputDevices() const
{
    const char* capture = std::getenv("VORN_NULL_OUTPUT_WAV");
    if (capture != nullptr && capture[0] != 0)
        return 1; // the null output is the chosen device: what it plays is kept
    char chosen[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "SoundOutDevice", "", chosen);
    // One look at the sound system: asking it again per device is slow.
    int count = 0;
    for (const platform::AudioDeviceInfo& device : platform::AudioDevices::List()) {
        if (device.outputChannels <= 0)
            continue;
        const bool null = device.id == platform::AudioDevices::kNullOutputId ||
                          device.id == platform::AudioDevices::kNullSecondOutputId;
        // The null output counts only when the user asked for silence.
        if (!null || device.name == chosen)
            ++count;
    }
    return count;
}

void MainDialog::PostInitDialog()
{
    if (!IsWindowEnabled()) {
        TimerSet(kTimerPostInit, kPostInitRetryMs);
        return;
    }
    if (m_firstRun)
        SizeWindowZoom();
    if (m_libraryStore != nullptr) {
        LibraryLoadDialog dialog(*m_libraryStore, m_loadedOk);
        LWindow* parent = IsFloatingShown(MainTabs::kLibrary) ? static_cast<LWindow*>(&m_floatingPlaylist) : this;
        dialog.Open(parent);
    }
    m_librariesLoaded = true;
    m_saving.libraryReadAt = m_audioLibrary.GetChangeCount();
    ReportLibraryRead(m_audioLibrary.GetCount());
    StartReadingTags();
    ReportUnfinishedImport();
    // An abnormal end of the last run, and a first start's question about the
    // maker's site, are asked about here, beside the decks.
    maindebugquestion::ShowWaiting(m_notes);
    StartSavers();
    m_tutorial.EvStartUp();
    if (!m_startArguments.empty()) {
        // Taken once: the texts live here while the arguments run.
        const std::vector<std::string> taken = std::move(m_startArguments);
        m_startArguments.clear();
        std::vector<const char*> args;
        for (const std::string& arg : taken)
            args.push_back(arg.c_str());
        EvRunArguments(args.data(), int(args.size()));
    }
    if (!m_openFiles.empty()) {
        const std::vector<std::string> files = std::move(m_openFiles);
        m_openFiles.clear();
        OpenFiles(files);
    }
    if (m_cdImport.requested) {
        m_cdImport.requested = false;
        Command(kCmdImportCD, 0);
    }
}

void MainDialog::OpenFiles(const std::vector<std::string>& paths)
{
    if (!m_librariesLoaded) {
        m_openFiles.insert(m_openFiles.end(), paths.begin(), paths.end());
        return;
    }
    if (!m_destroyed)
        LApplication::ShowApplication();
    std::vector<std::string> sounds;
    std::vector<const char*> chains = {""}; // as the command line: a program name first
    for (const std::string& path : paths) {
        if (HasExtension(path.c_str(), ".ecf"))
            chains.push_back(path.c_str());
        else
            sounds.push_back(path);
    }
    if (!sounds.empty()) {
        LDroppedFileData files = LDroppedFilesFromPaths(sounds);
        DropFilesOnDeck(kDeckA, files);
        // VORN_REPORT_DECK_LOADS=1: what deck A holds after files were
        // opened, on standard output, so a start can be checked from outside.
        if (const char* report = std::getenv("VORN_REPORT_DECK_LOADS"); report != nullptr && report[0] == '1') {
            const DJDeck* deck = m_console ? m_console->GetDeck(kDeckA) : nullptr;
            std::printf("deck A: %s\n", deck != nullptr && deck->IsLoaded() ? deck->GetSourcePath() : "");
            std::fflush(stdout);
        }
    }
    if (chains.size() > 1)
        EvRunArguments(chains.data(), int(chains.size()));
}

void MainDialog::SetStartArguments(int count, const char* const* args)
{
    m_startArguments.assign(args, args + count);
}

void MainDialog::EvRunArguments(const char* const* args, int count)
{
    for (int i = 1; i < count; ++i) {
        const char* arg = args[i];
        if (arg == nullptr)
            continue;
        if (strcasecmp(arg, "-CD") == 0) {
            m_cdImport.requested = true;
            continue;
        }
        if (!HasExtension(arg, ".ecf") || m_libraryStore == nullptr)
            continue;
        if (!IsFloatingShown(MainTabs::kEffects) && m_tabBar.GetTabCount() > 1) {
            m_tabBar.SelectTabWithDataTag(MainTabs::kEffects);
            EvTabChanged();
        }
        EffectChainLoadDialog dialog(*m_libraryStore, arg);
        dialog.Open(this);
    }
}

void MainDialog::OnInstall()
{
    char folder[kMaxPathBytes] = {};
    LFile::GetUserDataFolderAppSubFolder("soundclip", folder);
    // A folder the user chose stays chosen through an upgrade.
    char chosen[kSettingValueBytes] = {};
    _LUserSettingGetString(kConversionSettingsSection, kSettingCachePath, "", chosen);
    if (chosen[0] != '\0')
        return;
    LFile::GetUserCacheFolderApp(folder); // where the converter puts copies without the setting
    LUserSettingSetString(kConversionSettingsSection, kSettingCachePath, folder);
}

void MainDialog::DestroyPanels()
{
    m_tabPanelsBuildable = false;
    m_deckPanels[0].Destroy();
    m_deckPanels[1].Destroy();
    m_consoleStrip.Destroy();
    m_tabPanels[0]->DestroyPanel(); // library
    m_tabPanels[2]->DestroyPanel(); // video
    m_soundClipStrip.Destroy();
    m_soundClips.Destroy();
    m_tabPanels[1]->DestroyPanel(); // deck effects
    PaintBackgroundDestroy();
}

void MainDialog::SetTabPanel(int tag, MainDockedPanel* panel)
{
    if (tag != MainTabs::kLibrary && tag != MainTabs::kEffects && tag != MainTabs::kVideo)
        return;
    const int slot = TabPanelSlot(tag);
    m_tabPanels[slot] = panel != nullptr ? panel : m_placeholders[slot].get();
}

int MainDialog::TabPanelSlot(int tag)
{
    return tag == MainTabs::kLibrary ? 0 : tag == MainTabs::kEffects ? 1 : 2;
}

MainDockedPanel& MainDialog::GetTabPanel(int tag)
{
    return *m_tabPanels[TabPanelSlot(tag)];
}

MainDockedPanel& MainDialog::BuildTabPanel(int tag)
{
    const int slot = TabPanelSlot(tag);
    MainDockedPanel& panel = *m_tabPanels[slot];
    if (m_tabPanelBuilt[slot] || !m_tabPanelsBuildable)
        return panel;
    m_tabPanelBuilt[slot] = true; // before: building may ask for it again
    panel.InitPanel(*this);
    if (m_tabPanelPlaced[slot]) {
        const MainRect& place = m_tabPanelPlace[slot];
        panel.MovePanel(place.x, place.y, place.width, place.height);
    }
    panel.ShowPanel(false); // whoever shows it does so next
    return panel;
}

bool MainDialog::GetKeyCommand(int command, const char*& text, LKey& key) const
{
    const VKeyCommand* row = VKeyCommandsSingleton::Instance().FindByCommand(command);
    if (row == nullptr)
        return false;
    text = row->text;
    key = row->key;
    return true;
}
