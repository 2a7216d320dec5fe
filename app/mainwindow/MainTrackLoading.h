#pragma once
// What the main window's loading of tracks into decks, its track cache, its
// BPM front end and its drag and drop use beyond the window itself: the three
// file converters (deck A, deck B, background), the autoplay's say on user
// loads, the library's add-files job for dropped files and the sample list's
// clip adding. Each has a stand-in that does nothing until its owner plugs
// the real one in. Also the pure rules these parts decide by. Main thread
// only, except where a comment says otherwise.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "DJDeckPosition.h"

#include "LQueuedNotifyDataHandler.h"

#include "FileConversionForDeck.h"
#include "VBPMResult.h"

class LDragDropHandler;
class LWindow;
class MainFileConverters;
class VBPMManager;
struct LDroppedFileData;

// One file converter as the loading drives it (FileConverter in the program).
class MainDeckConverter {
public:
    virtual ~MainDeckConverter() = default;
    // Starts converting path; false while busy. A copy that exists already is
    // reported at once (notification 1) and leaves the converter idle.
    virtual bool ConvertFileForDeck(const char* path, LQueuedNotifyDataHandler& handler, DJDeckPosition deck,
                                    int itemId, LWindow* parent) = 0;
    // The running conversion's cache path, "" when idle.
    virtual std::string GetCachePath() = 0;
    virtual bool IsBusy() = 0;
    // Further reports of the running conversion go to deck.
    virtual void SetDeck(DJDeckPosition deck) = 0;
    virtual void StopConverting() = 0;

    // The engine's converter thread.
    static std::unique_ptr<MainDeckConverter> MakeThreaded();
};

// Autoplay's part in a user's load (the autoplay owner installs it).
class MainAutoplayLoading {
public:
    virtual ~MainAutoplayLoading() = default;
    virtual int PrimaryDeck() { return kDeckNone; }
    // The user loads a track while autoplay runs; true when it was taken.
    virtual bool CmAutoplayLoadTo(int /*deck*/, int /*id*/) { return false; }
    // Hands the playing role to the other deck (without loading the next).
    virtual void SkipPlayingDeck() { }
    // The autoplay position follows a load.
    virtual void SetAutoplayPosition(int /*deck*/, int /*id*/) { }
};

// Dropped files that go into the library (the library owner installs the
// real add-files job; the stand-in adds nothing).
class MainLibraryDropTarget {
public:
    virtual ~MainLibraryDropTarget() = default;
    virtual void EvFilesDroppedOnPlaylist(LDroppedFileData& /*files*/) { }
    virtual void EvFilesDroppedOnSoundCliplist(LDroppedFileData& /*files*/) { }
    virtual void EvFilesDroppedOnVideoList(LDroppedFileData& /*files*/) { }
};

// Library tracks dragged onto the sample pads become clips (the sample list's
// owner installs it; the stand-in adds nothing).
class MainClipAdder {
public:
    virtual ~MainClipAdder() = default;
    virtual bool AddClip(const char* /*path*/) { return false; }
    virtual void CmSetClipName(const char* /*path*/, const char* /*name*/) { }
};

// What the window's loading keeps between calls: the handler the converters
// and BPM workers report through, the converters and the BPM queue, the drop
// relay, and the owners plugged in (each a stand-in until then).
struct MainTrackLoadingState {
    MainTrackLoadingState();
    ~MainTrackLoadingState();
    MainTrackLoadingState(const MainTrackLoadingState&) = delete;
    MainTrackLoadingState& operator=(const MainTrackLoadingState&) = delete;

    // Null puts the stand-in back.
    void SetAutoplay(MainAutoplayLoading* owner) { autoplay = owner != nullptr ? owner : &noAutoplay; }
    void SetLibraryDrops(MainLibraryDropTarget* target) { libraryDrops = target != nullptr ? target : &noDropTarget; }
    bool HasLibraryDrops() const { return libraryDrops != &noDropTarget; }
    void SetClipAdder(MainClipAdder* clips) { clipAdder = clips != nullptr ? clips : &noClips; }

    std::unique_ptr<LQueuedNotifyDataHandler> notify;
    std::unique_ptr<VBPMManager> bpmManager;
    std::unique_ptr<MainDeckConverter> converters[3]; // deck A, deck B, background
    std::unique_ptr<MainFileConverters> ownConverters;
    std::unique_ptr<LDragDropHandler> dropRelay;
    MainAutoplayLoading noAutoplay;
    MainAutoplayLoading* autoplay = &noAutoplay;
    MainLibraryDropTarget noDropTarget;
    MainLibraryDropTarget* libraryDrops = &noDropTarget;
    // The window's own lists as drop targets (library job, pads, videos).
    std::unique_ptr<MainLibraryDropTarget> windowDrops;
    MainClipAdder noClips;
    MainClipAdder* clipAdder = &noClips;
    int lastLoadedDeck = 0;
    std::size_t cachingCursor = 0; // the next library item timer 49 checks
    // BPM results arrived since the queue's scheduler last ran: it runs once
    // for all of them.
    bool schedulerDue = false;
    bool progressDue = false; // the progress timer starts with that run
};

namespace trackloading {

// The notification records as they arrive; a record of another size is
// not one of ours and is dropped.
static_assert(sizeof(FileConversionDone) == 4 + kMaxPathBytes + 4 + 4, "conversion record layout");
static_assert(sizeof(FileConversionProgress) == 8, "progress record layout");
static_assert(sizeof(VBPMResult) == (8 + 4 + 4 + 4 + 4 + kMaxPathBytes + 7) / 8 * 8, "BPM record layout");

// What FindFreestDeck decides by.
struct DeckOccupancy {
    bool freeA = true, freeB = true;
    bool playingA = false, playingB = false;
    int crossfader = 50; // 0 all deck A, 100 all deck B
    int lastLoadedDeck = 0;
};
// The deck a double-clicked track goes to, kDeckNone (9) for none.
int FindFreestDeck(const DeckOccupancy& decks);

// "bpm" as written: "%3.2f" above 1, "1.0" above 0 (no beat found), "0.0".
std::string BpmAttributeText(double bpm);
// The library's BPM column: "%3.2f", "Unknown" or "--".
std::string BpmColumnText(double bpm);
// samples per beat at 44100 Hz, 0 without a usable BPM.
int SamplesPerBeat(double bpm);
// A first-beat offset at fromRate moved to toRate; a rate below 1 leaves it.
int RescaleOffset(int offset, int toRate, int fromRate);
// Track length in milliseconds from frames at rate (0 below 1 Hz).
long long LengthMs(long long frames, long long rate);

// Where files dropped on the main window (not on a deck) go.
enum class DropList { kNone, kLibrary, kSamples, kVideo };
DropList RouteFileDrop(bool libraryFloating, bool samplesFloating, int selectedTab);

// A "Settings" switch that is on when set to anything but "" or "0".
bool SettingOn(const char* name);

// "Deck A" 0, "Deck B" 1, else 9; missing: by the id's parity.
int FeedToDeck(const char* feedTo, int id);

} // namespace trackloading
