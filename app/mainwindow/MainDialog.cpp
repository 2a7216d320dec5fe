/*
 * Builds the main window's long-lived parts, fills its Help menu, guards its closing and tears it
 * down. The constructor makes the features around one shared command table and fills the tab
 * slots; InitDialog then sets up menus, input, effects and drop targets. CmCancel decides whether
 * the window may close, and DestroyDialog stops background work before the last state is written.
 * The feature getters reach through m_features, so they need the composition to be built.
 */
#include "MainDialog.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <unistd.h>

#include "FloatingPanelPlaceholder.h"
#include "LRawSettingsDialog.h"
#include "MainAudioEditor.h"
#include "MainBpmFeature.h"
#include "MainAutoplay.h"
#include "MainComposition.h"
#include "MainDeckAutoplay.h"
#include "MainDeckPitch.h"
#include "MainDeckCues.h"
#include "MainDeckTransport.h"
#include "MainMixer.h"
#include "MainDialogKeysAndMidi.h"
#include "MainDialogVideo.h"
#include "MainEffectsFeature.h"
#include "MainFileSaver.h"
#include "MainSafeLive.h"
#include "MainSampleList.h"
#include "MainVideoFeature.h"
#include "MainSamples.h"
#include "MainWindowKeyMap.h"
#include "MainWindowLibraryStore.h"
#include "MainWindowTabPanels.h"
#include "TabPanelPlaceholder.h"
#include "VGlobalSettings.h"

#include "VPrefsGeneralPage.h"

#include "DJAddToLibrary.h"
#include "VLibraryDeckHooks.h"

#include "LFile.h"
#include "LUserSetting.h"

#include "DJConsole.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"


#include "VEffectChainNotify.h"
#include "VStereoPanDialog.h"

#include "LDragDropHandler.h"
#include "LMenu.h"

#include "LRelatedProgramsOffer.h"
#include "LRelatedProgramsWizard.h"
#include "LSurvey.h"
#include "LVersionUpdate.h"

namespace {

// Before the last write of the library: tracks playing from a temporary copy
// (made while caching was off, deleted at the quit) name their own file
// again, so the library never names a file that is gone.
void PointTemporaryCopiesAtTheirFiles(LPlayList& library)
{
    // Zeroed first, so a folder that was not filled in reads as empty. Going on with an empty name
    // would make the prefix "/", which every absolute path starts with.
    char folder[kMaxPathBytes] = {};
    LFile::GetUserDataFolderAppSubFolder("Temp", folder);
    if (folder[0] == 0)
        return;
    // The slash closes the folder name for the comparison: with /u/Temp, the path /u/Temp/a.wav
    // matches but /u/Temp2/a.wav does not.
    const std::string inTemp = std::string(folder) + "/";
    for (LPlayItem* item = library.GetFirst(); item != nullptr; item = item->next) {
        const std::string original = item->Attributes().GetParm("originalfilepath", "");
        if (original.empty() || std::strncmp(item->GetPath(), inTemp.c_str(), inTemp.size()) != 0)
            continue;
        item->SetPath(original.c_str());
        // The path has changed, so the flag is worked out again for the original. F_OK tests
        // existence only: a file that exists but cannot be read still gets "1".
        item->Attributes().SetString("filepathvalid", access(original.c_str(), F_OK) == 0 ? "1" : "0");
    }
}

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
    { MainDialog::kCmdProductHomePage, "Vorn DJ Home Page", "dj/index" },
    { MainDialog::kCmdSupportPage, "Technical Support Page", "dj/support" },
    { 0, nullptr, nullptr },
    { MainDialog::kCmdMakerHomePage, "ORV Software Home Page", "index" },
};

} // namespace

// Searches the table the menu is built from, so a page added there is found here too. The page
// test passes over separators: command 0 matches both of them and still ends at null, as an
// unknown command does.
const char* MainDialogMakerPage(int command)
{
    for (const MakerPageItem& item : kMakerPageItems)
        if (item.command == command && item.page != nullptr)
            return item.page;
    return nullptr;
}

// Members are initialised in the order the class declares them, not the order of this list:
// m_infoBar comes before m_notes, so its callback must not run until m_notes exists. The order in
// the body matters too, as the audio editor is handed the sample list made just before it.
MainDialog::MainDialog()
    : m_infoBar(*this, [this] { m_notes.BarHidden(); }),
      m_notes(*this),
      m_floatingPlaylist(std::make_unique<VAudioLibraryGui>(VFloatingLibraryPanel::kListId,
                                                              VFloatingLibraryPanel::kColumnSettings)),
      m_floatingEffects(std::make_unique<VMultiEffectGUI>()),
      m_console(std::make_unique<DJConsole>()),
      m_crossfadeShift(VGlobalSettings::GetCrossfadeShiftValue()),
      m_tracksPlayed(VGlobalSettings::GetTracksPlayedCount()),
      m_infoRows(*this),
      m_tutorial(*this, VGlobalSettings::GetTutorialCurrentMessage())
{
    m_consoleStrip.SetEngine(m_console.get());
    static constexpr const char* kPlaceholderTexts[3] = { "The audio library's tracks appear here.",
                                                          "The deck effects appear here.",
                                                          "The video controls appear here." };
    // Fills every tab slot before the real panels exist. The placeholders stay owned by
    // m_placeholders, so pointing a slot at another panel below frees nothing.
    for (int i = 0; i < 3; ++i) {
        m_placeholders[i] = std::make_unique<TabPanelPlaceholder>(kPlaceholderTexts[i]);
        m_tabPanels[i] = m_placeholders[i].get();
    }
    // The features register their commands and messages in the table.
    m_features = std::make_unique<MainComposition>(*this, m_commandTable);
    InitLibraryHooks();
    InstallHeldFileTest();
    m_ownStore = std::make_unique<MainWindowLibraryStore>(*this);
    m_libraryStore = m_ownStore.get();
    m_ownKeyMap = std::make_unique<MainWindowKeyMap>();
    SetKeyMap(m_ownKeyMap.get());
    m_effectsTab = std::make_unique<MainDeckEffectsTab>(*this);
    m_tabPanels[1] = m_effectsTab.get();
    m_libraryTab = std::make_unique<MainAudioLibraryTab>(*this);
    m_tabPanels[0] = m_libraryTab.get();
    m_video = std::make_unique<MainVideo>(*this, *this, *this, m_infoRows, *this);
    m_tabPanels[2] = m_video.get();
    // A second registration step: m_video was still null when the composition was built, so the
    // video feature joins the same command table only now.
    m_features->AddVideo(*this, m_commandTable);
    AttachCommandTargets(m_console.get(), &m_deckPanels[0], &m_deckPanels[1], &m_consoleStrip);
    InitTrackLoading();
    // The sample list takes files, dropped rows and saved deck loops as clips.
    m_sampleList = std::make_unique<MainSampleList>(
        *this, *this, *this, *this, *m_console, m_infoRows,
        MainSampleList::Panels { m_soundClips, m_soundClipStrip, m_floatingSamples, *this });
    m_audioEditor = std::make_unique<MainAudioEditor>(
        *this, *this, *this, *this, MainAudioEditor::Parts { *m_console, m_consoleStrip, *m_sampleList, *this });
    SetClipAdder(m_sampleList.get());
    InitWindowDropTargets();
    SetDeckClipTarget(m_sampleList.get());
}

// Stops the converters, console, tag reading, tempo queueing and savers first, then writes the
// libraries, and only then deletes temporary files and takes the panels down. Moving the write
// earlier could let a late result change a library while it is being saved.
void MainDialog::DestroyDialog()
{
    if (m_destroyed)
        return;
    // Set before the work starts, so a call that comes back in here during the tear-down returns
    // at once.
    m_destroyed = true;
    // Nothing may write into the decks or the files any more.
    if (m_converters != nullptr)
        m_converters->StopConverting();
    // Detached before the shutdown, so that stopping the console does not call back into a window
    // being torn down.
    m_console->SetNotify(nullptr);
    m_console->Shutdown();
    StopReadingTags();
    StopQueueingTempos();
    // The last state is written here, after any write still running; the
    // library's is written by its saver's worker while the window goes.
    StopSavers();
    if (m_audioLibraryLoaded)
        PointTemporaryCopiesAtTheirFiles(m_audioLibrary);
    // The argument runs first. When FinishLibrarySave returns true, the saver's worker has the
    // audio library and SaveLibraries skips that kind; when false, it is written here with the
    // other kinds that loaded whole.
    SaveLibraries(FinishLibrarySave());
    DestroyEffects();
    if (m_converters != nullptr)
        m_converters->DeleteTmpWavFiles();
    TimerDestroy();
    // Their geometry is stored now, while the settings are still written.
    m_floatingPlaylist.CloseFloatingWindow();
    m_floatingEffects.CloseFloatingWindow();
    m_floatingSamples.CloseFloatingWindow();
    m_video->CloseWindows();
    DestroyPanels();
    VGlobalSettings::WriteNumber("UsageStats", "TracksPlayed", m_tracksPlayed);
    m_infoBar.Hide();
    EndLibrarySave();
}

void MainDialog::SaveLibraries(bool audioLibraryBySaver)
{
    // Only a file that was read whole is written back: one that failed to
    // load (corrupt, unreadable) stays as the user left it, and nothing is
    // written when the window closes before the loading ran.
    if (!m_librariesLoaded || m_libraryStore == nullptr)
        return;
    for (int kind = 0; kind < MainLibraryStore::kKinds; ++kind)
        if (m_loadedOk[kind] && !(audioLibraryBySaver && kind == MainLibraryStore::kAudioLibrary))
            m_libraryStore->Save(MainLibraryStore::Kind(kind));
}

// Both flags must hold for askUser to run; in the other three combinations the window may close
// without a question. With the question passed in, the rule can be run without a window.
bool MainDialog::MayClose(bool safeMode, bool anyDeckPlaying, const std::function<bool()>& askUser)
{
    if (!safeMode || !anyDeckPlaying)
        return true;
    return askUser();
}

bool MainDialog::CmCancel()
{
    return MayClose(m_consoleStrip.IsSafeMode(), m_consoleStrip.IsAnyDeckPlaying(), [this] {
        LAlert alert(this, kCloseQuestion, kCloseTitle);
        alert.type = LAlert::kCaution;
        std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "%s", "Close Vorn DJ");
        std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "%s", "Don't Close");
        // The buttons are numbered from 1: buttonText[0], "Close Vorn DJ", answers 1 and lets the
        // window close, while 2 keeps it open.
        return RunAlert(alert) == 1;
    });
}

void MainDialog::ToggleFloating(VFloatingWindow& window, const char*, int, int undockCommand, const char*)
{
    // Read once, before the window is shown or hidden, because the menu check below needs the
    // state from before the switch. A hidden window gives false, so it is opened and its undock
    // item is checked. Any window other than the playlist or the samples is taken to be the
    // effects.
    const bool docking = window.HasWindow() && window.IsWindowVisible();
    if (&window == &m_floatingPlaylist)
        docking ? HideFloatingAudioLibrary() : OpenFloatingAudioLibrary();
    else if (&window == &m_floatingSamples)
        docking ? HideFloatingSoundClipList() : OpenFloatingSoundClipList();
    else
        docking ? HideFloatingEffectChain() : OpenFloatingEffectChain();
    LMainMenu::CheckMenuItem(unsigned(undockCommand), !docking);
}

DeckCues& MainDialog::GetDeckCues()
{
    return m_features->deckCues->Cues();
}

// The held-file test is set through a static function, so it is cleared here rather than left
// behind by the window. m_keysAndMidi is declared before m_features and would by default be
// destroyed after it, hence the explicit reset.
MainDialog::~MainDialog()
{
    LGeneralPage::SetHeldFileTest(nullptr);
    // The key and MIDI input reach features the composition holds.
    m_keysAndMidi.reset();
}

MainMixer& MainDialog::GetMixer()
{
    return *m_features->mixer;
}

DeckPitch& MainDialog::GetDeckPitch()
{
    return m_features->deckPitch->Pitch();
}

SafeLiveMode& MainDialog::GetSafeLiveMode()
{
    return m_features->safeLive->Mode();
}

Samples& MainDialog::GetSamples()
{
    return m_features->samples->Feature();
}

int MainDialog::DeckVolumeDb(int deck) const
{
    return GetDeckVolume(deck).Get();
}

void MainDialog::ForgetClipTempos(const int* ids)
{
    RemoveClipsFromBPMQueue(ids);
}

void MainDialog::TellTutorial(int step)
{
    EvTutorialEvents(step);
}

void MainDialog::ClearDeckForEdit(int deck)
{
    CmClearDeck(deck);
}

int MainDialog::AutoplayMode()
{
    return GetAutoplay().Mode();
}

// Can be asked before the features exist: m_features stays null while the composition is being
// constructed, and its video part is tested separately. Until both are there the answer is false.
bool MainDialog::IsVideoEnabled() const
{
    return m_features && m_features->videoFeature && m_features->videoFeature->Feature().IsEnabled();
}

void MainDialog::SetVideoEnabled(bool on)
{
    if (m_features && m_features->videoFeature)
        m_features->videoFeature->Feature().SetEnabled(on);
}

bool MainDialog::IsVideoFullscreen() const
{
    return m_features && m_features->videoFeature && m_features->videoFeature->Feature().IsFullscreen();
}

// Unlike the video queries above, this makes no null test, so it may be called only once the video
// feature has been added.
VideoFeature& MainDialog::GetVideoFeature()
{
    return m_features->videoFeature->Feature();
}

void MainDialog::ShowVideoTab()
{
    GetVideoFeature().ShowVideoTab();
}

BpmFrontEnd& MainDialog::GetBpmFrontEnd()
{
    return m_features->bpm->Feature();
}

void MainDialog::InitDialog()
{
    LHelpInstallWindowHook();
    RefreshMenu();
    RegisterInterWinMessages();
    InitKeysAndMidi();
    InitEffects();
    InitMainWindow();
    // Settings files that could not be used are told in the window from here.
    m_settingsProblems.Start(*this, [this](const std::string& text) { TellInInfoBar(text); });
    SetEffectsConsole(m_console.get());
    InitPanDialog();
    InitDropTargets();
}

void MainDialog::AddHelpMenuItems()
{
    m_helpLinks.Init(*this, kHelpLinks);
    AddMakerMenuItems();
}

// Without a menu captioned "Help" nothing is added. Otherwise the table's rows come first, each
// null page giving a separator and no command, and then the fixed items, with separators before
// the version check and the About item.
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
    LMenu::AddItem(help, kCmdSoftwareSuite, "Vorn Software Suite...");
    LMenu::AddItem(help, kCmdInstallRelatedTools, "Install Related Tools...");
    LMainMenu::EnableMenuItem(kCmdInstallRelatedTools, LRelatedProgramsPage::NumberRelatedItems() > 0);
    LMenu::AddSeparator(help);
    LMenu::AddItem(help, kCmdAboutBox, "About Vorn DJ");
}

void MainDialog::ExitBookkeeping()
{
    LSurveyCloseTimeSequence(false);
    LRelatedProgramsOnMainWindowClose();
}
