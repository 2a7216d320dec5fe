#pragma once
// Which menu items of the main window can be used and which carry a check
// mark, computed from a snapshot of the window's state; the library list's
// context menu for a selection; the texts of the cue-point items. Pure: the
// window fills the snapshot and applies the result to its menus.

#include <cstdint>
#include <string>
#include <vector>

#include "CommandIds.h"
#include "MainDialogRoles.h"

struct MenuSnapshot {
    struct Deck {
        bool attached = false; // the window has this deck's panel and engine deck
        bool hasDeck = false;  // the deck panel has a deck attached
        bool loaded = false;
        bool panelLooping = false;
        bool loopApplied = false; // a beat loop of loopBeats beats
        double loopBeats = 0;
        bool wholeTrackLoop = false;
        bool strictBeat = true;
        bool vinyl = false;
        bool headphones = false;
        bool pan = false;
        bool cueLock = false;
        int syncRole = 0; // 2: synced
        unsigned shownCueColumns = 0; // bit i: the panel shows cue point i's buttons
        int appliedCueLoop = -1;      // the panel's selected cue beat loop
    };

    long libraryCount = 0;
    long selectedCount = 0;
    bool feedTo = false;
    bool selectedCacheable = false;
    bool selectedFileExists = false; // the one selected row's file is there
    int autoplayMode = 0;            // 0 off, 1 starting, 2 on
    bool shuffle = false;
    bool safeLive = false;
    bool recording = false;
    bool microphone = false;
    bool masterEffectsVisible = false;
    bool stripAttached = false; // the console strip is there
    Deck deck[2];
    int selectedPads = 0;
    int clipCount = 0;
    bool selectedClipFileExists = false; // exactly one pad selected, its clip and file there
    bool selectedClipPlaying = false;
    bool libraryFloating = false, samplesFloating = false, effectsFloating = false, videoControlsFloating = false;
    bool effectSelected = false;
    bool panEditor = true; // the stereo pan editor is there
    bool chainHasCurrent = false;
    int chainRows = 0;
    bool videoEnabled = false, videoFullscreen = false, videoDisplayVisible = false;
    int videoPlayState = 0;
    int videoSelected = 0, videoRows = 0;
    bool selectedVideoPlaying = false; // the selected row is the loaded video and it plays
    bool videoStopAllowed = false;
    uint32_t providedRoles = 0; // bit per MainRole; kNone is always there

    bool Provides(MainRole role) const
    {
        return role == MainRole::kNone || (providedRoles >> unsigned(role) & 1u) != 0;
    }
};

// A deck's items that act on its track (Play/Pause, Jump to Start, Edit BPM,
// Sync) are enabled while the deck holds one.
inline bool DeckTrackItemEnabled(const MenuSnapshot& s, int deck)
{
    return (deck == 0 || deck == 1) && s.deck[deck].loaded;
}

class MenuState {
public:
    // The span of command ids the states cover.
    static constexpr int kFirstId = CommandId::kCmdResetEqA, kLastId = CommandId::kSkipPlayingTrack;
    static constexpr int kIds = kLastId - kFirstId + 1;

    void Compute(const MenuSnapshot& s);
    // -1 for an id outside the window's ids.
    int Enabled(int id) const { return Index(id) < 0 ? -1 : enabled[Index(id)]; }
    // -1 where the check marks leave the item alone.
    int Checked(int id) const { return Index(id) < 0 ? -1 : checked[Index(id)]; }

private:
    static int Index(int id) { return id < kFirstId || id > kLastId ? -1 : id - kFirstId; }
    void SetEnabled(int id, bool on) { enabled[id - kFirstId] = enabled[id - kFirstId] > 0 && on ? 1 : 0; }
    void Check(int id, bool on) { checked[id - kFirstId] = on ? 1 : 0; }

    int8_t enabled[kIds]{};
    int8_t checked[kIds]{};
};

// One row of the library list's context menu: id -1 with a text opens a
// submenu, -1 without closes it, 0 is a separator.
struct ContextMenuRow {
    int id;
    const char* text;
    bool enabled;
};
std::vector<ContextMenuRow> LibraryContextMenu(const MenuSnapshot& s);

// "Set Cue Point 3 with current position" while cue point index is unset,
// else "Play Deck from Cue Point 3 at position (0:01:05)" for the point's
// position in 44.1 kHz output samples (the deck keeps it at its fraction of
// the track's length at the deck's rate).
std::string CuePointMenuText(unsigned long index, bool set, long position);
// "Sync to Deck B" for a sync target position.
std::string SyncMenuText(int target);
