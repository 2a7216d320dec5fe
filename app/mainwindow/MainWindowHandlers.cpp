/*
 * Thin adapters between the interfaces used by the dispatch, start-up and tab area and the
 * MainDialog that does the work. Calls arrive with plain numbers, kinds or a null progress job,
 * are checked or converted here, and go on to the window's own parts. The adapters keep no state
 * of the window, except that the key map holds the merged shortcut list it hands out.
 */
#include "MainWindowHandlers.h"

#include <unistd.h>

#include "MainAudioEditor.h"
#include "MainDialog.h"
#include "MainDialogVideo.h"
#include "MainMenuTable.h"
#include "MainSampleList.h"

#include "VKeyCommands.h"

#include "LProcessInterfaceVoid.h"

#include "LRelatedPrograms.h"

// A role not named here answers false, so a new role has to be added before the window counts as
// carrying it out. kNone is not named either, although MenuSnapshot::Provides treats it as
// present.
bool MainWindowHandlers::Provides(MainRole role) const
{
    if (role == MainRole::kAutoplay) return true;
    if (role == MainRole::kLoading || role == MainRole::kBPM) return true;
    if (role == MainRole::kTransport || role == MainRole::kCuePoints || role == MainRole::kPitch) return true;
    if (role == MainRole::kLibrary || role == MainRole::kCD || role == MainRole::kVideo) return true;
    if (role == MainRole::kMidi) return true;
    if (role == MainRole::kSamples || role == MainRole::kLibraryTools) return true;
    if (role == MainRole::kPrograms) return true;
    return role == MainRole::kLayout || role == MainRole::kEffects || role == MainRole::kMasterEffects;
}

// With one tab or none nothing is selected and the answer is false. True means the request was
// passed on, not that a tab with this tag was found.
bool MainWindowHandlers::SelectTabWithDataTag(int tag)
{
    if (m_main.GetTabBar().GetTabCount() <= 1)
        return false;
    m_main.GetTabBar().SelectTabWithDataTag(uint32_t(tag));
    return true;
}

void MainWindowHandlers::EvTutorialEvents(long step)
{
    m_main.EvTutorialEvents(int(step));
}

// The strip's Shuffle button does what the menu item does.
void MainDialog::CmToggleShuffleMode()
{
    m_commandTable.Perform(MainCommand::kShuffle, 0);
}

bool MainWindowLibraryStore::Load(Kind kind, LProcessInterface* job)
{
    LProcessInterfaceVoid quiet;
    LProcessInterface& progress = job != nullptr ? *job : quiet;
    switch (kind) {
    case kAudioLibrary:
        m_main.LoadDJLibrary(progress);
        // Has to follow the load, since it counts what the load left behind. A load that brings in
        // nothing also marks the library as empty.
        m_main.m_libraryEmpty = m_main.GetAudioLibrary().GetCount() == 0;
        return m_main.IsAudioLibraryLoaded();
    case kEffectChain:
        return m_main.LoadDJEffectChain(progress);
    case kSampleLibrary:
        return m_main.GetSampleList().LoadSoundClipLibrary(progress);
    case kVideoLibrary:
        return m_main.GetVideo().LoadVideoLibrary(progress);
    default:
        return true;
    }
}

// A kind without a case reports success, because having nothing to write is not a failed save.
bool MainWindowLibraryStore::Save(Kind kind)
{
    switch (kind) {
    case kAudioLibrary:
        return m_main.SaveDJLibrary();
    case kEffectChain:
        return m_main.SaveDJEffectChain();
    case kSampleLibrary:
        return m_main.GetSampleList().SaveSoundClipLibrary();
    case kVideoLibrary:
        return m_main.GetVideo().SaveVideoLibrary();
    default:
        return true;
    }
}

// The effects display is refreshed only after a successful load; on failure the caller gets false
// and the display is not touched from here.
bool MainWindowLibraryStore::LoadEffectChainFile(const char* path, LProcessInterface* job)
{
    LProcessInterfaceVoid quiet;
    if (!m_main.LoadEffectChain(path, job != nullptr ? *job : quiet))
        return false;
    m_main.GetDeckEffectsInUse().LoadEffectChainUpdateGUI();
    return true;
}

bool MainDeckEffectsTab::InitPanel(LWindow& host)
{
    return m_main.GetDeckEffectsPanelAsIs().Init(host);
}

// The root view serves as the sign that the panel is built. Without one, both this and ShowPanel
// do nothing, so they may be called before InitPanel.
void MainDeckEffectsTab::DestroyPanel()
{
    if (m_main.GetDeckEffectsPanelAsIs().GetRootView() != nullptr)
        m_main.GetDeckEffectsPanelAsIs().Destroy();
}

void MainDeckEffectsTab::MovePanel(int x, int y, int width, int height)
{
    m_main.PlaceDeckEffectsPanel(x, y, width, height);
}

void MainDeckEffectsTab::ShowPanel(bool show)
{
    if (m_main.GetDeckEffectsPanelAsIs().GetRootView() != nullptr)
        m_main.GetDeckEffectsPanelAsIs().ShowWindow(show);
}

// Returns the user's keys first, then the window's defaults that do not clash. The array belongs
// to m_keys and is rebuilt here, so a pointer from an earlier call must not be used after the next
// one. With 3 user keys and 2 defaults, one of them taken, count becomes 4.
const LKeyToCommandMap* MainWindowKeyMap::Map(unsigned long& count)
{
    // The menus are built before the keys are read at start: read them now.
    static bool defined = false;
    // The flag is static, so the definitions run once for the whole process, however many key maps
    // exist.
    if (!defined) {
        ::DefineKeyCommands(VKeyCommandsSingleton::Instance(), VKeyCommandsMIDISingleton::Instance());
        defined = true;
    }
    size_t n = 0;
    const LKeyToCommandMap* user = VKeyCommandsSingleton::Instance().Map(n);
    m_keys.assign(user, user + n);
    // The window's own commands (Quit, the Edit menu, Preferences) are not
    // in the user's table: they keep their keys unless the user took them.
    unsigned long defaults = 0;
    const LKeyToCommandMap* own = MainKeyMap::Default().Map(defaults);
    for (unsigned long i = 0; i < defaults; ++i) {
        bool taken = false;
        // Either match drops the default: its key now does something else, or its command already
        // has a key of the user's. The loop stops at n, so defaults are compared with the user's
        // entries and not with each other.
        for (size_t j = 0; j < n && !taken; ++j)
            taken = user[j].key == own[i].key || user[j].command == own[i].command;
        if (!taken)
            m_keys.push_back(own[i]);
    }
    count = m_keys.size();
    return m_keys.data();
}

bool MainAudioLibraryTab::InitPanel(LWindow& host)
{
    return m_main.InitAudioLibraryPanel(host);
}

void MainAudioLibraryTab::DestroyPanel()
{
    if (m_main.GetAudioLibraryGui().GetRootView() != nullptr)
        m_main.GetAudioLibraryGui().DestroyPanel();
}

void MainAudioLibraryTab::MovePanel(int x, int y, int width, int height)
{
    m_main.GetAudioLibraryGui().MovePanel(x, y, width, height);
}

void MainAudioLibraryTab::ShowPanel(bool show)
{
    if (m_main.GetAudioLibraryGui().GetRootView() != nullptr)
        m_main.GetAudioLibraryGui().ShowWindow(show);
}

// ---- the dispatch's video role

bool MainWindowHandlers::IsVideoDisplayVisible()
{
    return m_main.GetVideo().IsVideoDisplayVisible();
}

bool MainWindowHandlers::IsVideoControlsVisible()
{
    return m_main.GetVideo().IsVideoControlsVisible();
}
