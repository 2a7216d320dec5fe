#pragma once
// What the audio library asks of the decks, autoplay, the BPM queue and the
// main window's timers when tracks are removed, cleared or edited. The main
// window installs the real answers; until then (and in tests) these do
// nothing and report idle decks.

#include <cstddef>

class LItemAttributes;

class VLibraryDeckHooks {
public:
    virtual ~VLibraryDeckHooks() = default;

    // ---- decks (0 deck A, 1 deck B)
    virtual bool IsDeckPlaying(int /*deck*/) { return false; }
    // Safe live mode is on and the deck is audible.
    virtual bool IsDeckActionUnsafe(int /*deck*/) { return false; }
    virtual bool IsConvertingInDeck(int /*deck*/, int /*order*/) { return false; }
    virtual void ClearDeck(int /*deck*/) { }
    virtual void StopConverting(int /*deck*/) { }
    virtual void ShowSafeModeBubbleTip() { }
    virtual void ClearSyncDisplay() { }

    // ---- autoplay
    virtual int AutoplayMode() { return 0; }
    virtual int AutoplayPrimaryDeck() { return 0; }
    virtual void AutoplaySkipPlayingDeck() { }
    virtual void SetAutoPlay(bool /*on*/) { }
    // After tracks were removed: refills the emptied decks and restarts
    // playback as autoplay does (called only while autoplay is on).
    virtual void RepairAutoplayAfterDelete() { }
    // The library's item count changed: the autoplay control's enabling and
    // the shuffle order.
    virtual void LibraryCountChanged(bool /*empty*/) { }

    // ---- BPM queue
    virtual void QueueForBPM(const char* /*path*/) { }
    virtual void RemoveFromBPMQueue(const char* /*path*/) { }
    virtual void ClearBPMQueue() { }
    // A track just added: its stored BPM and first beat into attributes when
    // there is a record, else queued for detection.
    virtual void UpdateWithStoredBPM(const char* path, LItemAttributes& /*attributes*/) { QueueForBPM(path); }
    // Starts (or goes on with) the background detection of the library's
    // tracks from that order index on: an add passes the first it appended.
    virtual void StartBPMCalculation(std::size_t /*fromOrder*/) { }

    // ---- main window
    virtual void StartTimer(int /*id*/, unsigned /*ms*/) { }
};
