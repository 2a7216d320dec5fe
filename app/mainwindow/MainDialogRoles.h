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

class LWindow;
struct MenuSnapshot;

// One MIDI channel event as the MIDI monitor passes it with message 10.
struct MainMidiEvent {
    uint32_t ticks = 0;
    uint8_t status = 0, data1 = 0, data2 = 0;
    uint32_t milliseconds = 0;
};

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

    // Library (the active list's selection is read through MainLibraryView).
    virtual void CmBrowseLoadFiles() { NotBuilt("CmBrowseLoadFiles"); }
    virtual void CmBrowseLoadFolder() { NotBuilt("CmBrowseLoadFolder"); }
    virtual void CmBrowseLoadPlaylist() { NotBuilt("CmBrowseLoadPlaylist"); }
    virtual void CmBrowseItunesPlaylists() { NotBuilt("CmBrowseItunesPlaylists"); }
    virtual void CmRemoveSelectedPlaylistFiles() { NotBuilt("CmRemoveSelectedPlaylistFiles"); }
    virtual void CmClearFiles() { NotBuilt("CmClearFiles"); }
    virtual void CmExportAudioPlaylist() { NotBuilt("CmExportAudioPlaylist"); }
    virtual void CmEditBPM() { NotBuilt("CmEditBPM"); }
    virtual void CmLVEditCommentWithDialog(long row) { NotBuilt("CmLVEditCommentWithDialog", { row }); }
    virtual void CmLVEditPlaycountWithDialog(long row) { NotBuilt("CmLVEditPlaycountWithDialog", { row }); }
    virtual void CmEditWithTovik() { NotBuilt("CmEditWithTovik"); }
    virtual void CmOpenTrackLocation() { NotBuilt("CmOpenTrackLocation"); }
    virtual void CmScanSelectedTracksBPM() { NotBuilt("CmScanSelectedTracksBPM"); }
    virtual void CmResetBPMValue() { NotBuilt("CmResetBPMValue"); }
    // CheckPlaylistFilesValid on the audio library, then RefreshAudioLibrary.
    virtual void CmValidatePlaylist() { NotBuilt("CmValidatePlaylist"); }
    // CmResolveSelectedFilePaths on the active list, then RefreshAudioLibrary.
    virtual void CmResolveSelectedFilePaths() { NotBuilt("CmResolveSelectedFilePaths"); }
    virtual void CmSetTrackComment(long row, const char* text) { NotBuilt("CmSetTrackComment", { row, Text(text) }); }
    virtual void CmSetTrackPlaycount(long row, const char* text) { NotBuilt("CmSetTrackPlaycount", { row, Text(text) }); }
    virtual void MoveAudioPlaylistItems(long from, long to) { NotBuilt("MoveAudioPlaylistItems", { from, to }); }
    virtual void EvFilesDroppedOnPlaylist(const void* files) { NotBuilt("EvFilesDroppedOnPlaylist", { Ptr(files) }); }
    virtual void RefreshAudioLibrary() { NotBuilt("RefreshAudioLibrary"); }
    virtual void CmAudioSortCompleted() { NotBuilt("CmAudioSortCompleted"); }
    virtual void IncreasePlayCount(long itemId) { NotBuilt("IncreasePlayCount", { itemId }); }

    // CD import.
    virtual void CmAddCD() { NotBuilt("CmAddCD"); }

    // Transport and mixer.
    virtual void CmPlayDeck(int deck) { NotBuilt("CmPlayDeck", { deck }); }
    virtual void CmPauseDeck(int deck) { NotBuilt("CmPauseDeck", { deck }); }
    virtual void CmClearDeck(int deck) { NotBuilt("CmClearDeck", { deck }); }

    // Pitch, sync, scratch and crossfader.
    virtual void CmDeckPitch(int deck, long pitch) { NotBuilt("CmDeckPitch", { deck, pitch }); }

    // BPM of loaded tracks and the BPM queue.
    virtual void EditBPM(long itemId, LWindow* parent) { NotBuilt("EditBPM", { itemId, Ptr(parent) }); }
    virtual void RemoveClipsFromBPMQueue(const void* ids) { NotBuilt("RemoveClipsFromBPMQueue", { Ptr(ids) }); }

    // Sound clips: the visible sample panel.
    virtual void EvClipGUIUpdate() { NotBuilt("EvClipGUIUpdate"); }
    virtual void EvClipBottomPanelGUIUpdate() { NotBuilt("EvClipBottomPanelGUIUpdate"); }

    // Video.
    virtual bool IsVideoDisplayVisible() { return false; }
    virtual bool IsVideoControlsVisible() { return false; }

    // Layout: tab bar, info bar and tutorial.
    // Selects the tab with data tag when the tab bar holds more than one tab;
    // true when it did (EvTabChanged then shows it).
    virtual bool SelectTabWithDataTag(int tag) { NotBuilt("SelectTabWithDataTag", { tag }); return false; }
    virtual void EvTabChanged() { NotBuilt("EvTabChanged"); }
    virtual void EvTabRightClicked() { NotBuilt("EvTabRightClicked"); }
    virtual void CmHideCurrentlyVisibleMessage() { NotBuilt("CmHideCurrentlyVisibleMessage"); }
    virtual void EvTutorialEvents(long step) { NotBuilt("EvTutorialEvents", { step }); }

    // The preferences opened at a page (1: audio).
    virtual void CmSettingsAtPage(int page) { NotBuilt("CmSettingsAtPage", { page }); }

    // The maker's other programs (by command id) and the companion editor.
    virtual void LaunchProgram(int command) { NotBuilt("LaunchProgram", { command }); }

    // MIDI.
    virtual void CmMidiDisableScratchMode(int deck) { NotBuilt("CmMidiDisableScratchMode", { deck }); }
    virtual void CmDeckMidiBeginScratch(int deck) { NotBuilt("CmDeckMidiBeginScratch", { deck }); }
    // Runs with the main window's own copy of the event.
    virtual void ProcessMidiCommand(int command, const MainMidiEvent& event)
    {
        NotBuilt("ProcessMidiCommand", { command, event.status | event.data1 << 8, event.data2 });
    }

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
