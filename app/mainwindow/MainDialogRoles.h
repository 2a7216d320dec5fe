#pragma once
// What the main window's commands and menus reach beyond the engine and the
// panels they use directly: the owners of the larger actions (transport,
// loading, library jobs, samples, effects, video, ...), the audio library
// list and the key map. The window says whether an owner is there; the menu
// items of an owner that is not are greyed. Main thread only.

#include <cstdint>

#include "LKey.h"
#include "LMenu.h"

// The owners of the commands' actions.
enum class MainRole : uint8_t {
    kNone = 0,    // done inside the dispatch itself: always available
    kLibrary,     // library list jobs, files, import and export, comments, play counts, feed-to
    kLoading,     // loading tracks into decks
    kCD,          // audio CD import
    kTransport,   // deck transport, mixer, pan editor, recording, microphone
    kCuePoints,   // cue points and beat loops
    kPitch,       // pitch, sync, scratch and crossfader
    kAutoplay,    // autoplay, shuffle order
    kBPM,         // BPM of a loaded track, BPM queue
    kSamples,     // sound clips and their panel
    kEffects,     // deck effect chain panel and its files
    kMasterEffects,
    kVideo,
    kLayout,      // tab bar, info bar, tutorial, floating video controls
    kPrograms,    // the maker's other programs and the companion editor
    kMidi,        // MIDI scratch mode and MIDI commands
    kLibraryTools, // BPM scan and reset, BPM and cache of selected library tracks, the companion editor
    kCount
};

// The audio library list the commands act on: the floating window's list
// while that window is shown, else the docked one.
class MainLibraryView {
public:
    virtual ~MainLibraryView() = default;
    virtual long ItemCount() const = 0;
    virtual long SelectedCount() const = 0;
    // The first selected row, -1 when none.
    virtual long FirstSelectedRow() const = 0;
    // A row's item data: the library item id (may be negative).
    virtual long ItemIdOfRow(long row) const = 0;
    // Whether the item's file is there ("filepathvalid", else its original path).
    virtual bool ItemFileExists(long itemId) const = 0;
    // Marks or unmarks the deck on the item's row.
    virtual void UpdateDeckColumn(long itemId, int deck, bool on) = 0;
};

// The keyboard command map the menus take their shortcuts from.
class MainKeyMap {
public:
    virtual ~MainKeyMap() = default;
    // Builds the map first when it is stale.
    virtual const LKeyToCommandMap* Map(unsigned long& count) = 0;

    // The shortcuts the program has without user choices.
    static MainKeyMap& Default();
};
