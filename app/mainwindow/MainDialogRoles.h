#pragma once
// What the main window's command dispatch, messages and menus reach beyond
// the engine and the panels they use directly: the owners of the larger
// actions (transport, loading, library jobs, samples, effects, video, ...),
// the audio library list and the key map. Each owner says whether it is
// there; the menu items of an owner that is not are greyed and its commands
// do nothing. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "LKey.h"
#include "LMenu.h"

struct MenuSnapshot;

// The owners of actions the dispatch hands on.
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

// The actions of later parts of the main window. Every body here is the
// stand-in for an owner that is not built yet: it reports itself through
// NotBuilt and does nothing else.
class MainDialogHandlers {
public:
    virtual ~MainDialogHandlers() = default;

    virtual bool Provides(MainRole) const { return false; }
    // Fills in what the menus' enabled states read of the owners' panels:
    // sound clips and pads, the effect chain, video.
    virtual void FillMenuSnapshot(MenuSnapshot&) { }

    // Transport and mixer.
    virtual void CmPlayDeck(int deck) { NotBuilt("CmPlayDeck", { deck }); }
    virtual void CmPauseDeck(int deck) { NotBuilt("CmPauseDeck", { deck }); }
    virtual void CmClearDeck(int deck) { NotBuilt("CmClearDeck", { deck }); }

    // Pitch, sync, scratch and crossfader.
    virtual void CmDeckPitch(int deck, long pitch) { NotBuilt("CmDeckPitch", { deck, pitch }); }

    // The BPM queue.
    virtual void RemoveClipsFromBPMQueue(const void* ids) { NotBuilt("RemoveClipsFromBPMQueue", { Ptr(ids) }); }

    // Sound clips: the visible sample panel.
    virtual void EvClipGUIUpdate() { NotBuilt("EvClipGUIUpdate"); }
    virtual void EvClipBottomPanelGUIUpdate() { NotBuilt("EvClipBottomPanelGUIUpdate"); }

    // Video.
    virtual bool IsVideoDisplayVisible() { return false; }
    virtual bool IsVideoControlsVisible() { return false; }

    // Layout: tab bar, info bar and tutorial.
    // Selects the tab with data tag when the tab bar holds more than one tab;
    // true when it did (the window then shows it).
    virtual bool SelectTabWithDataTag(int tag) { NotBuilt("SelectTabWithDataTag", { tag }); return false; }
    virtual void EvTutorialEvents(long step) { NotBuilt("EvTutorialEvents", { step }); }

protected:
    // Where an action without an owner ends; a fake records it.
    virtual void NotBuilt(const char* /*name*/, std::initializer_list<intptr_t> /*arguments*/ = {}) { }
    static intptr_t Ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }
    static intptr_t Text(const char* p) { return reinterpret_cast<intptr_t>(p); }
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
