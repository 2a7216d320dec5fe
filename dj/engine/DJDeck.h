#pragma once
// One turntable of the console: the loaded track and everything that belongs to
// it (transport, positions, beat grid, cue points, loop, rate, levels, pan
// envelope, equaliser, scratch), the chain it plays through, and the
// notifications of every change to its listeners. Every operation runs on the
// main thread; the chain, the level ring and the scratch queue are shared with
// the output player's feeder thread under the console's player lock, and new
// chains are built without it over their own tap of the shared track.
//
// Positions come in two units, both frames at 44,100 Hz: track samples (in the
// converted track: the beat grid, the first sound) and output samples (after
// the tempo stage, track samples divided by the rate: play position, cue points,
// loop).

#include "DJDeckConsole.h"
#include "DJDeckNotify.h"
#include "DJDeckPosition.h"
#include "DJDeckSourceBaseInfo.h"
#include "DJSharedTrack.h"
#include "LList.h"
#include "LPanPoint.h"
#include "LSoundProcess.h"
#include "LSoundSource.h"
#include "LTransitionManager.h"
#include "VCuePoint.h"
#include "VEqualizer.h"

#include <memory>
#include <vector>

class VSoundProcessChain;

class DJDeck {
public:
    enum State : int { kStopping = 0, kStopped = 1, kStarting = 2, kPlaying = 3 };
    enum SyncRole : int { kSyncNone = 0, kSyncMaster = 1, kSyncSlave = 2 };

    static constexpr int kCueCount = 8;
    static constexpr int kNoCueLoop = -1;
    static constexpr int kRateHz = 44100;
    static constexpr double kSamplesPerBeatAtOneBPM = 2646000.0;  // 60 s at 44,100 Hz
    static constexpr double kLowestBPM = 1.0;                      // at or below: no grid
    static constexpr double kSmallestLoopBeats = 0.125;
    static constexpr int kBeatsPerBar = 4;
    static constexpr double kRateEpsilon = 2.220446049250313e-16;
    static constexpr int kNoSyncMaster = 9;

    DJDeck(DJDeckPosition position, DJDeckConsole& console);
    DJDeck(const DJDeck&) = delete;
    DJDeck& operator=(const DJDeck&) = delete;
    virtual ~DJDeck();

    // Listeners are told in the order they were added (the console, then the
    // deck panel). Null is ignored.
    void AddNotify(DJDeckNotify* listener);

    // --- Track ---
    // Opens the track (converted to 44,100 Hz stereo) and places the start at
    // the first sound when "SilenceDetection" is on. False, and the deck not
    // loaded, when the file cannot be played; the path is kept either way.
    bool Load(const char* path, int samplesPerBeat, int firstBeat);
    void Unload();
    void SetSourcePath(const char* path);
    const char* GetSourcePath() const { return trackPath; }
    bool IsLoaded() const { return loaded; }
    bool IsLoadPending() const { return loadPending; }
    void SetLoadPending(bool pending) { loadPending = pending; }
    const LSoundSource& GetTrackSource() const { return trackSource; }
    const LSoundSource& GetOutputSource() const { return outputSource; }
    void ResetFirstSoundPosition();
    int GetFirstSound() const { return firstSound; }

    // --- Transport ---
    void Play();
    void Stop();
    void ChangeState(State s);
    // Seeks the chain; the start position never goes below 0.
    void Seek(int outputSample);
    State GetState() const { return state; }
    State GetPreviousState() const { return previousState; }
    int GetStartPosition() const { return startPosition; }
    int GetCurrentPosition() const { return currentPosition; }

    // --- Time and levels ---
    // The console reports the position heard now (frozen while scratching).
    void EvTimeChanged(int outputSample);
    // The position heard while the output still holds lag frames (wrapped into
    // an active loop); never negative.
    int GetRealPosition(int lag) const;
    // The same from a mixed position taken earlier (GetMixedPosition) with
    // the lag that stands now.
    int HeardPosition(int mixed, int lag) const;
    // Where the mix stands in this deck's chain: its position, less what the
    // mix has still to replay of what the chain delivered. Under the player
    // lock while the deck plays.
    int GetMixedPosition() const;
    void NotifyLevel(LSoundTime t);
    DJDeckSourceBaseInfo& GetLevelRing() { return levelRing; }
    // Whole milliseconds of an output sample, both divisions truncating.
    static LSoundTime OutputSampleToTime(int outputSample);

    // --- Beat grid ---
    void SetBPM(double bpm, int firstBeat);
    void ClearBPM();
    double GetBPM() const { return bpm; }
    int GetSamplesPerBeat() const { return samplesPerBeat; }
    int GetFirstBeat() const { return firstBeat; }
    int GetLoadedSamplesPerBeat() const { return loadedSamplesPerBeat; }
    int GetLoadedFirstBeat() const { return loadedFirstBeat; }
    double bpmScanProgress = 0.0;

    int GetPreviousBeatPos(int p) const;
    int GetClosestBeatPos(int p) const;
    unsigned GetBarPosition(int p) const;
    double GetRelativeBeatPosition(double p) const;
    double GetRelativeBarPosition(int p) const;

    // --- Cue points (index 0..7; others are refused) ---
    void SetCuePointAtIndex(unsigned long i, int p);
    void SetCuePointFractionAtIndex(unsigned long i, double fraction);
    void CuePointClear(unsigned long i);
    int GetCuePointClosest(int p) const;
    // The cue point, or null for an index outside 0..7.
    const VCuePoint* GetCuePoint(unsigned long i) const { return i < kCueCount ? &cuePoints[i] : nullptr; }
    // The cue's index into the console's loop-length table; -1 for none or an
    // index outside 0..7.
    int GetCueLoopLength(unsigned long i) const { return i < kCueCount ? cueLoopLengths[i] : kNoCueLoop; }
    void SetCueLoopLength(unsigned long i, int lengthIndex);
    bool cueBeatLock = false;

    // --- Loops (beats > 0 a loop of that many beats, 0 off, < 0 the whole track) ---
    void SetBeatLoop(double beats);
    void SetBeatLoopWithStart(double beats, int start);
    void SetBeatLoopStart(int start);
    void CmApplyBeatLoop(int start, double beats);
    void CmRemoveBeatLoop();
    bool IsLoopActive() const { return loopActive; }
    int GetLoopStart() const { return loopStart; }
    int GetLoopLength() const { return loopLength; }
    double GetLoopBeats() const { return loopBeats; }
    double GetLoopStartFraction() const { return loopStartFraction; }
    double GetLoopLengthFraction() const { return loopLengthFraction; }

    // --- Rate ---
    // Keeps the audible place: positions, loop and cue points follow the rate.
    // A rate not above 0 is refused.
    void SetPitch(double rate);
    double GetRate() const { return rate; }
    // Track frames per output frame as the chain plays them: the rate, or,
    // through the varispeed, the ratio its rate converter approximates it by.
    double GetTrackFramesPerOutputFrame() const { return GetTrackFramesPerOutputFrameAt(rate); }
    // The same once the deck plays at newRate.
    double GetTrackFramesPerOutputFrameAt(double newRate) const;
    double GetPreviousRate() const { return previousRate; }
    bool nudge = false;

    // --- Levels and flags ---
    void SetVolume(LdB<signed char> level);
    LdB<signed char> GetVolume() const { return faderLevel; }
    LdB<signed char> crossfadeLevel;
    LdB<signed char> GetVolumeTotal() const;
    void SetHeadphoneMode(bool on);
    bool GetHeadphoneMode() const { return headphone; }
    bool CheckHeadphones() const { return console.CheckHeadphones(); }
    void SetPan(bool on);
    bool GetPan() const { return panOn; }
    LList<LPanPoint>& GetPanPoints() { return panPoints; }
    virtual void djntfFXUpdate();
    void ResetEffects() { equalizer.Reset(); }
    void ResetDeckToDefaults();
    VEqualizer equalizer;
    bool pitchLock = false;
    bool strictBeatMode = true;
    bool scratchWhilePlaying = true;
    VSoundProcessChain* effectChain = nullptr;  // not owned
    int syncMaster = kNoSyncMaster;
    SyncRole syncRole = kSyncNone;

    // --- Chain ---
    // Which scratch stage a new chain gets: the deck's own, or none (the chain
    // that takes over when a scratch ends).
    enum class ScratchStage { kAsDeck, kNone };
    // A new chain over its own tap of the track, without touching the chain
    // that plays: the main thread builds it while the feeder reads the old one
    // (vocoder buffers, priming and the scratch window are paid here, not under
    // the player lock).
    LSoundSource BuildSource(ScratchStage scratch = ScratchStage::kAsDeck);
    // The same for a chain swapped in at a cut, which seeks it there (on the
    // chain preparer's thread): the tempo stage is not primed at the deck's
    // start first, so that building it reads nothing.
    LSoundSource BuildSourceForSwap();
    // What a new chain is made of, taken from the deck on the main thread, so
    // that the chain can be built on the chain preparer while the deck and its
    // effect settings go on changing: its own tap, copies of the settings and
    // of the applied effects, and the shared level ring and scratch queue.
    struct ChainRecipe {
        LSoundSource input;
        int start = 0;
        VEqualizer equalizer;
        std::vector<LSoundProcess*> effects;  // in order; copies, or the deck's own
        std::vector<std::unique_ptr<LSoundProcess>> copies;
        std::unique_ptr<LSoundProcess> pan;
        double rate = 1.0;
        bool pitchLock = false;
        bool withScratch = false;
        bool primeAtStart = true;
        bool loop = false;
        int loopStart = 0;
        int loopLength = 0;
        LTransitionManager* scratchMoves = nullptr;
        int scratchStart = 0;
        DJDeckSourceBaseInfo* levelRing = nullptr;
    };
    // The recipe of BuildSourceForSwap, whose effects are copies; null when
    // the chain cannot be built elsewhere (an effect that cannot be copied,
    // a scratch, no track shared): then the caller builds it at once.
    std::shared_ptr<ChainRecipe> PlanSourceForSwap();
    // The same for BuildSourceAtRate.
    std::shared_ptr<ChainRecipe> PlanSourceAtRate(double newRate, int& loopStartAtRate, int& loopLengthAtRate);
    // The chain a recipe describes; any thread. Only what the recipe holds is read.
    static LSoundSource BuildFromRecipe(ChainRecipe& recipe);
    // The chain the deck plays once SetPitch(newRate) is made, built without
    // changing the deck: the rate is set when the chain is handed over, so
    // that until then the deck's places go with the chain that plays.
    // loopStartAtRate and loopLengthAtRate receive the loop at that rate (a
    // length of 0 without a loop).
    LSoundSource BuildSourceAtRate(double newRate, int& loopStartAtRate, int& loopLengthAtRate);
    // Where the chain that plays lands when sought to place: a place before the
    // track's start lies in its loop once the chain came round it (see
    // DJDeckSourceBase::Place). Main thread; the lock is not needed.
    int ChainPlace(int place) const;
    // Where the chain that plays stood, or will stand, `frames` after it stood
    // at place: round its loop, when place is in it (see
    // DJDeckSourceBase::PlaceMoved).
    int ChainPlaceMoved(int place, int frames) const;
    // Makes chain the output source and returns the one it replaces. Under the
    // player lock for a playing deck; the caller drops the returned chain after
    // unlocking, so that freeing it does not hold the feeder up.
    LSoundSource TakeSource(const LSoundSource& chain);
    // BuildSource, then TakeSource: the new chain, kept as the output source.
    LSoundSource OpenSource();
    // The chain over input: equaliser, effects, pan, tempo, loop, scratch, metering.
    // primeAtStart: the tempo stage is sought to the deck's start at once.
    LSoundSource OpenSource(LSoundSource input, ScratchStage scratch = ScratchStage::kAsDeck, bool primeAtStart = true);
    // The recipe of OpenSource(input, scratch, primeAtStart); with copyEffects
    // the applied effects are copies (null when one cannot be copied).
    std::shared_ptr<ChainRecipe> Recipe(LSoundSource input, ScratchStage scratch, bool primeAtStart, bool copyEffects);
    // The chain over a fresh copy of the track (the pan-envelope preview).
    LSoundSource OpenStereoPanSource();
    // The current loop cut from a fresh copy of the track; the closed error
    // source without an active loop.
    LSoundSource OpenSaveLoopSource();

    // --- Scratch ---
    void ScratchStart(int position);
    void ScratchToPosition(int position);
    void ScratchEnd();
    // Clears the queued moves (shared with the playing chain: under the player
    // lock) and starts again at position.
    void ScratchRestart(int position);
    // Only where the next chain's scratch window is centred (main thread).
    void SetScratchStartPosition(int position) { scratchStartPosition = position; }
    // The same with the time of the move given (monotonic milliseconds).
    void ScratchStartAt(int position, unsigned nowMs);
    void ScratchToPositionAt(int position, unsigned nowMs);
    bool IsScratching() const { return scratching; }
    bool WasPlayingWhenScratchBegan() const { return wasPlayingAtScratch; }
    int GetScratchStartPosition() const { return scratchStartPosition; }
    LTransitionManager& GetScratchMoves() { return scratchMoves; }
    // The step that spreads moves closer together than the clock ticks; one
    // value for all decks.
    static unsigned GetScratchStepMs();
    static void ResetScratchStepMs();

    DJDeckPosition GetPosition() const { return position; }

private:
    template <class F>
    void NotifyAll(F f)
    {
        for (DJDeckNotify* listener : listeners)
            f(*listener);
    }
    // Beat length B, first beat F and track length E at the current rate.
    double BeatLength() const { return samplesPerBeat * (1.0 / rate); }
    int FirstBeatOutput() const { return int(firstBeat * (1.0 / rate)); }
    int TrackLengthOutput() const;
    bool HasGrid() const { return samplesPerBeat != 0; }
    bool HasBPM() const { return HasGrid() && bpm > kLowestBPM; }
    // The recipe with the deck at newRate for a moment (SetPitch moves the
    // places, the loop and the cue points: they are put back).
    std::shared_ptr<ChainRecipe> RecipeAtRate(double newRate, int& loopStartAtRate, int& loopLengthAtRate,
                                              bool copyEffects);
    // The nearest beat, ties to the later one, never at or after the end.
    int SnapToBeat(int p) const;
    void ClampLoopToTrack();
    void StoreLoopFractions();
    void SetWholeTrackLoop(double beats);

    const DJDeckPosition position;
    DJDeckConsole& console;
    State state = kStopped;
    State previousState = kStopped;
    LList<LPanPoint> panPoints;
    VCuePoint cuePoints[kCueCount];
    int cueLoopLengths[kCueCount];
    LSoundSource outputSource;
    LSoundSource trackSource;
    std::shared_ptr<DJSharedTrack> sharedTrack;  // every chain reads the track through it
    char trackPath[260] = {};
    LdB<signed char> faderLevel;
    int samplesPerBeat = 0;
    int firstBeat = 0;
    int loadedSamplesPerBeat = 0;
    int loadedFirstBeat = 0;
    int startPosition = 0;
    int currentPosition = 0;
    int firstSound = 0;
    double bpm = 0.0;
    double rate = 1.0;
    double previousRate = 1.0;
    int loopStart = 0;
    int loopLength = 0;
    double loopBeats = 0.0;
    double loopLengthFraction = 0.0;
    double loopStartFraction = 0.0;
    bool loopActive = false;
    bool headphone = false;
    bool loaded = false;
    bool loadPending = false;
    bool panOn = false;
    bool scratching = false;
    int scratchStartPosition = 0;
    unsigned lastScratchMoveMs = 0;
    LTransitionManager scratchMoves;
    std::vector<DJDeckNotify*> listeners;
    DJDeckSourceBaseInfo levelRing;
    bool wasPlayingAtScratch = false;
};

// The middle of the first 2,048-frame window (hop 1,024) whose energy more than
// doubles the window before it: where the music begins. 0 when not found. The
// source's position is kept.
int FindFirstSound(LSoundSource& source);
