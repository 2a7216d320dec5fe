// The main window's menu bar, its enabled states and check marks, the cue
// and sync item texts and the library list's context menu.
#include "MainDialog.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "MainComposition.h"
#include "MainDialogVideo.h"
#include "MainEffectsFeature.h"
#include "MainMenuTable.h"

#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "VMultiEffectGUI.h"

namespace {

// The shortcuts the menus show until the user's key table is there.
class DefaultKeyMap : public MainKeyMap {
public:
    // The table is static, so the returned pointer stays valid after the call and belongs to no
    // caller. RefreshMenu hands the rows to the menu bar, while CmContextMenu searches the same
    // rows for the key to print beside an item.
    const LKeyToCommandMap* Map(unsigned long& count) override
    {
        // Each row pairs a key with a command. One letter may serve several rows as long as the
        // modifiers differ: O with Ctrl adds music files, O with Alt adds a deck effect.
        static constexpr LKeyToCommandMap kKeys[] = {
            { LKey::Char(u'Q', LKey::kModCtrl), kCmdQuit },
            { LKey::Char(u'Z', LKey::kModCtrl), LCommandCode("undo") },
            { LKey::Char(u'Z', LKey::kModCtrl | LKey::kModShift), LCommandCode("redo") },
            { LKey::Char(u'X', LKey::kModCtrl), LCommandCode("cut ") },
            { LKey::Char(u'C', LKey::kModCtrl), LCommandCode("copy") },
            { LKey::Char(u'V', LKey::kModCtrl), LCommandCode("past") },
            { LKey::Char(u'A', LKey::kModCtrl), LCommandCode("sall") },
            { LKey::Char(u'O', LKey::kModCtrl), MainCommand::kCmdAddMusicFiles },
            { LKey::Char(u'O', LKey::kModAlt), MainCommand::kCmdAddDeckEffect },
            { LKey::Char(u'P', LKey::kModCtrl), MainCommand::kAutoPlay },
            { LKey::Char(u'S', LKey::kModCtrl), MainCommand::kShuffle },
            { LKey::Char(u'R', LKey::kModCtrl), MainCommand::kCmdRecord },
            { LKey::Char(u'E', LKey::kModCtrl), MainCommand::kCmdMasterEffects },
            { LKey::Char(u'L', LKey::kModCtrl), MainCommand::kSafeLiveMode },
            { LKey::Char(u'N', LKey::kModCtrl), MainCommand::kCmdMicrophone },
            { LKey::Char(u',', LKey::kModCtrl), LCommandCode("pref") },
        };
        // Taken from the array itself, so a row can be added or removed above without a second
        // number to keep in step.
        count = std::size(kKeys);
        return kKeys;
    }
};

// Only a value with no characters or exactly "0" counts as off. The test is on text, not on a
// number, so "1" is on and so is "00". The setting is read again on each call, so a change shows
// in the next snapshot.
bool FeedToOn()
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "FeedTo", "", value);
    return value[0] != 0 && std::strcmp(value, "0") != 0;
}

// HasWindow is asked first, so visibility is queried only for a floating window that has been
// created.
bool Visible(VFloatingWindow& window)
{
    return window.HasWindow() && window.IsWindowVisible();
}

} // namespace

// The shared fallback is built on the first call and lives until the program ends; callers get a
// reference and must not delete it.
MainKeyMap& MainKeyMap::Default()
{
    static DefaultKeyMap keys;
    return keys;
}

// Rebuilds the whole bar, then brings the new items up to date. SetMenu has to come first, because
// the help items, check marks, texts and enabled states that follow all apply to the items it
// creates.
void MainDialog::RefreshMenu()
{
    MainKeyMap& keyMap = m_keyMap != nullptr ? *m_keyMap : MainKeyMap::Default();
    unsigned long keyCount = 0;
    const LKeyToCommandMap* keys = keyMap.Map(keyCount);
    // "Vorn DJ" and Edit first, then the window's table; the shell adds
    // Window and Help.
    std::vector<LMenuItem> rows;
    // One counter serves both calls: each overwrites it, so the rows must be copied before the
    // next call is made.
    unsigned long count = 0;
    const LMenuItem* app = MainApplicationMenu(count);
    rows.insert(rows.end(), app, app + count);
    const LMenuItem* edit = MainEditMenu(count);
    rows.insert(rows.end(), edit, edit + count);
    const LMenuItem* table = MainMenuTable();
    rows.insert(rows.end(), table, table + kMainMenuRows);
    SetMenu(rows.data(), rows.size(), keys, keyCount);
    AddHelpMenuItems();
    // What m_menuEnabled remembers describes the old items. Without this reset EnableControls
    // would skip each item whose state equals the remembered one, and the new item would never be
    // told.
    m_menuStateKnown = false;
    CheckMenuItems();
    SetMenuTexts();
    EnableControls();
}

void MainDialog::SetMenuTexts()
{
    for (int deck = 0; deck < 2; ++deck) {
        // The deck's sync target; without one the other deck.
        int target = 1 - deck;
        // Only 0 and 1 are accepted as a sync master; with another value, or with no console or
        // deck, the default stands. Deck 0 thus starts with target 1, and a syncMaster of 0
        // changes that to 0.
        if (m_cmdConsole != nullptr)
            if (const DJDeck* d = m_cmdConsole->GetDeck(DJDeckPosition(deck)); d != nullptr && (d->syncMaster == 0 || d->syncMaster == 1))
                target = d->syncMaster;
        LMainMenu::SetMenuTitle(unsigned(deck == 0 ? MainCommand::kSyncToA : MainCommand::kSyncToB),
                                SyncMenuText(target).c_str());
    }
    LMainMenu::SetMenuTitle(unsigned(MainCommand::kSkipPlayingTrack), "Skip Playing Track");
    LMainMenu::SetMenuTitle(unsigned(MainCommand::kAddToDeckA), "Deck A");
    LMainMenu::SetMenuTitle(unsigned(MainCommand::kAddToDeckB), "Deck B");
    SetCuePointMenuTextDeckA();
    SetCuePointMenuTextDeckB();
}

// A missing panel, deck or cue point is no error here: each null passes down to the next step and
// the item ends up with the text for an unset cue. A deck number other than 0 or 1 is treated the
// same way, which also keeps the array index in range.
void MainDialog::SetCuePointMenuText(int item, unsigned long index, int deck)
{
    const DJDeckGUI* panel = deck == 0 || deck == 1 ? m_cmdDecks[deck] : nullptr;
    const DJDeck* engineDeck = panel != nullptr ? panel->GetDeck() : nullptr;
    const VCuePoint* cue = engineDeck != nullptr ? engineDeck->GetCuePoint(index) : nullptr;
    // A cue object can exist without a position, so both tests are needed before the position is
    // used; otherwise 0 is passed along with set being false.
    const bool set = cue != nullptr && cue->position != VCuePoint::kNotSet;
    const std::string text = CuePointMenuText(index, set, set ? cue->position : 0);
    LMainMenu::SetMenuTitle(unsigned(item), text.c_str());
}

void MainDialog::SetCuePointMenuTextDeckA()
{
    // The eight cue commands of a deck have consecutive ids, so index 3 belongs to kFirstDeckCueA
    // + 3. Deck B relies on the same layout from its own first id.
    for (unsigned long i = 0; i < 8; ++i)
        SetCuePointMenuText(MainCommand::kFirstDeckCueA + int(i), i, 0);
}

void MainDialog::SetCuePointMenuTextDeckB()
{
    for (unsigned long i = 0; i < 8; ++i)
        SetCuePointMenuText(MainCommand::kFirstDeckCueB + int(i), i, 1);
}

// Gathers in one pass what the enabled states, check marks and context menu depend on, so their
// rules work on plain values and not on live windows. Parts that do not exist yet leave their
// fields at the snapshot's defaults. The const_casts are there because several getters used for
// reading are not const.
MenuSnapshot MainDialog::CollectMenuSnapshot() const
{
    MenuSnapshot s;
    // Role n becomes bit n, so role 3 sets the value 8. The loop starts at 1, which leaves bit 0
    // clear.
    for (int role = 1; role < int(MainRole::kCount); ++role)
        if (Provides(MainRole(role)))
            s.providedRoles |= 1u << unsigned(role);
    if (m_libraryView != nullptr) {
        s.libraryCount = m_libraryView->ItemCount();
        s.selectedCount = m_libraryView->SelectedCount();
        // The file check is made for a single selected track only; with none or several,
        // selectedFileExists keeps its default.
        if (s.selectedCount == 1) {
            const long row = m_libraryView->FirstSelectedRow();
            // A row is a place in the list, an item its library index, and the two need not agree.
            // A negative row gives item -1, which the range test on the next line rejects before
            // the file is looked up.
            const long item = row >= 0 ? m_libraryView->ItemIdOfRow(row) : -1;
            s.selectedFileExists = item >= 0 && item < s.libraryCount && m_libraryView->ItemFileExists(item);
        }
    }
    // Without the list yet, the library itself says whether there are tracks.
    if (m_libraryView == nullptr)
        s.libraryCount = long(m_audioLibrary.GetCount());
    // With nothing selected, neither the setting nor the tracks are examined.
    if (s.selectedCount > 0) {
        s.feedTo = FeedToOn();
        s.selectedCacheable = const_cast<MainDialog*>(this)->CanAnySelectedTracksBeCached();
    }
    s.autoplayMode = m_commandState.autoplayMode;
    s.panEditor = m_deck.panDialog != nullptr;
    s.shuffle = IsShuffleMode();
    s.safeLive = m_commandState.safeLiveMode;
    s.recording = m_cmdStrip != nullptr && m_cmdStrip->IsRecording();
    s.microphone = m_cmdConsole != nullptr && m_cmdConsole->microphoneMode;
    s.masterEffectsVisible = m_features != nullptr && m_features->effectsFeature->IsShown();
    s.stripAttached = m_cmdStrip != nullptr;
    for (int d = 0; d < 2; ++d) {
        MenuSnapshot::Deck& deck = s.deck[d];
        const DJDeckGUI* panel = m_cmdDecks[d];
        const DJDeck* engineDeck = m_cmdConsole != nullptr ? m_cmdConsole->GetDeck(DJDeckPosition(d)) : nullptr;
        // Two different sources: attached needs the panel and the console's deck, while hasDeck
        // asks whether the panel itself has been given a deck.
        deck.attached = panel != nullptr && engineDeck != nullptr;
        deck.hasDeck = panel != nullptr && panel->GetDeck() != nullptr;
        deck.loaded = m_cmdConsole != nullptr && m_cmdConsole->IsDeckLoaded(d);
        if (engineDeck != nullptr) {
            // The sign of the beat count tells the loops apart: with an active loop, 4 sets
            // loopApplied and a negative count sets wholeTrackLoop. A count of 0 sets neither.
            deck.loopApplied = engineDeck->IsLoopActive() && engineDeck->GetLoopBeats() > 0;
            deck.loopBeats = engineDeck->GetLoopBeats();
            deck.wholeTrackLoop = engineDeck->IsLoopActive() && engineDeck->GetLoopBeats() < 0;
            deck.strictBeat = engineDeck->strictBeatMode;
            deck.vinyl = engineDeck->scratchWhilePlaying;
            deck.pan = engineDeck->GetPan();
            deck.cueLock = engineDeck->cueBeatLock;
            deck.syncRole = engineDeck->syncRole;
        }
        if (panel != nullptr) {
            deck.panelLooping = panel->IsLooping();
            deck.headphones = panel->bHeadphones;
            deck.shownCueColumns = const_cast<DJDeckGUI*>(panel)->GetCuePointPanel().GetVisibleColumns();
            deck.appliedCueLoop = const_cast<DJDeckGUI*>(panel)->GetCuePointPanel().GetAppliedCueBeatLoop();
        }
    }
    if (m_cmdConsole != nullptr)
        s.clipCount = m_cmdConsole->GetSoundClips().Count();
    s.libraryFloating = Visible(const_cast<VFloatingPlaylistWindow&>(m_floatingPlaylist));
    s.samplesFloating = Visible(const_cast<VFloatingSoundClipWindow&>(m_floatingSamples));
    s.effectsFloating = Visible(const_cast<VFloatingEffectChainWindow&>(m_floatingEffects));
    // The deck effects panel in use, once it is there: the menus never build
    // the docked one, which comes after the first frame.
    const VMultiEffectGUI* effects = nullptr;
    // The floating panel wins while its window is visible; otherwise the docked one is read if its
    // tab has been built. With neither, the effect fields keep their defaults.
    if (m_effects.floatingDeckPanel != nullptr && s.effectsFloating)
        effects = m_effects.floatingDeckPanel;
    else if (IsTabPanelBuilt(MainTabs::kEffects))
        effects = &m_effects.deckPanel;
    if (effects != nullptr && effects->GetRootView() != nullptr) {
        VMultiEffectGUI& panel = const_cast<VMultiEffectGUI&>(*effects);
        s.effectSelected = panel.GetAvailable().IsEffectSelected();
        s.chainRows = panel.GetCurrent().GetRowCount();
        s.chainHasCurrent = panel.GetCurrent().GetSelectedEffectIndex() >= 0;
    }
    s.videoControlsFloating = const_cast<MainDialog*>(this)->GetVideo().IsVideoControlsVisible();
    s.videoEnabled = IsVideoEnabled();
    s.videoFullscreen = IsVideoFullscreen();
    s.videoDisplayVisible = const_cast<MainDialog*>(this)->GetVideo().IsVideoDisplayVisible();
    const_cast<MainDialog*>(this)->FillClipMenuSnapshot(s);
    return s;
}

// Works out each item's state and sends the menu only the differences from m_menuEnabled.
// Returning early without a window leaves that memory untouched, so the next call still compares
// with what was last sent.
void MainDialog::EnableControls()
{
    if (!HasWindow() || GetRootView() == nullptr)
        return;
    const MenuSnapshot snapshot = CollectMenuSnapshot();
    if (m_cmdStrip != nullptr)
        m_cmdStrip->SetAutoplayDisabled(snapshot.libraryCount == 0);
    MenuState state;
    // Sized for one entry per id, so the list cannot overflow even when all of them changed.
    state.Compute(snapshot);
    // Only the items whose state changed, in one walk of the menu bar.
    unsigned commands[MenuState::kIds];
    bool enable[MenuState::kIds];
    unsigned long changed = 0;
    for (int i = 0; i < MenuState::kIds; ++i) {
        const int id = MenuState::kFirstId + i;
        // A command with a row in the command table is judged by that row; MenuState answers for
        // the rest. CheckMenuItems chooses the same way.
        const int on = m_commandTable.Find(id) != nullptr ? m_commandTable.Enabled(id, snapshot) : state.Enabled(id);
        // A negative answer means the id has no state to set and is left alone. While
        // m_menuStateKnown is false the comparison is skipped, so the first pass sends each id
        // that has a state.
        if (on < 0 || (m_menuStateKnown && m_menuEnabled[i] == on))
            continue;
        m_menuEnabled[i] = int8_t(on);
        commands[changed] = unsigned(MenuState::kFirstId + i);
        enable[changed++] = on != 0;
    }
    LMainMenu::EnableMenuItems(commands, enable, changed);
    m_menuStateKnown = true;
}

// Unlike EnableControls this keeps no memory: each id with a non-negative answer is sent again on
// every call.
void MainDialog::CheckMenuItems()
{
    const MenuSnapshot snapshot = CollectMenuSnapshot();
    MenuState state;
    state.Compute(snapshot);
    for (int id = MenuState::kFirstId; id <= MenuState::kLastId; ++id)
        if (const int on = m_commandTable.Find(id) != nullptr ? m_commandTable.Checked(id, snapshot) : state.Checked(id);
            on >= 0)
            LMainMenu::CheckMenuItem(unsigned(id), on != 0);
}

std::vector<ContextMenuRow> MainDialog::ContextMenuRows() const
{
    return LibraryContextMenu(CollectMenuSnapshot());
}

void MainDialog::CmContextMenu()
{
    MainKeyMap& keyMap = m_keyMap != nullptr ? *m_keyMap : MainKeyMap::Default();
    unsigned long keyCount = 0;
    const LKeyToCommandMap* keys = keyMap.Map(keyCount);
    // The first row for the command wins; a command without a shortcut gets a default-constructed
    // key.
    auto keyOf = [&](int command) {
        for (unsigned long i = 0; i < keyCount; ++i)
            if (keys[i].command == command)
                return keys[i].key;
        return LKey();
    };
    _GtkWidget* menu = LMenu::Create();
    // The menus being filled, innermost last. New entries go to the back; the context menu itself
    // stays at the bottom.
    std::vector<_GtkWidget*> open = { menu };
    for (const ContextMenuRow& row : ContextMenuRows()) {
        // Id -1 with text opens a submenu, -1 without text closes it, and 0 is a separator. The
        // rows (-1, "Add"), (5), (-1, null), (7) put item 5 inside "Add" and item 7 beside it.
        if (row.id == -1 && row.text != nullptr) {
            _GtkWidget* submenu = LMenu::Create();
            LMenu::AddMenu(open.back(), row.text, submenu);
            open.push_back(submenu);
        } else if (row.id == -1) {
            // The outermost menu is never popped, so a surplus closing row is ignored and
            // open.back() stays valid.
            if (open.size() > 1)
                open.pop_back();
        } else if (row.id == 0) {
            LMenu::AddSeparator(open.back());
        } else {
            LMenu::AddItem(open.back(), row.id, row.text, keyOf(row.id));
            LMenu::EnableItem(open.back(), row.id, row.enabled);
        }
    }
    // The popup belongs to the floating playlist window while that is visible, and to the main
    // window otherwise.
    LWindow* owner = this;
    if (Visible(m_floatingPlaylist))
        owner = &m_floatingPlaylist;
    LMenu::Popup(*owner, menu);
}
