#pragma once
// The mixing engine behind the two decks: the decks, the mixer every playing
// deck is summed into, the master effects and the output players (the main
// one, and the headphones' on a second device). It
// decides when output starts and stops and makes every live change audible at
// once: take the player lock, drop the player's queued audio and seek the
// chain back by its lag, change the chain, refill, release the lock.
//
// Fast-changing controls (pitch, volumes, crossfader, effects, deck clocks)
// only raise flags; a 30 ms timer on the main loop applies the newest values.
// Everything runs on the main thread; the player's feeder thread reads the
// chain only under the player lock.

#include "DJChainPreparer.h"
#include "DJConsoleNotify.h"
#include "DJDeck.h"
#include "DJDeckConsole.h"
#include "DJDeckNotify.h"
#include "DJDeckPosition.h"
#include "DJMicrophone.h"
#include "DJOutputRoutes.h"
#include "LAudioMixer.h"
#include "LList.h"
#include "LRecursiveMutex.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerNotify.h"
#include "LSoundPlayerTemplate.h"
#include "LSoundProcess.h"
#include "LSplitterRing.h"
#include "LThreadRunOnMainThread.h"
#include "LdB.h"
#include "SoundClipList.h"
#include "VRecorder.h"
#include "VRecordingFile.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The pending rate requests: only the last one before a timer run is applied.
struct VDeckPitchUpdate {
    bool any = false;
    bool deck[2] = {false, false};
    double rate[2] = {1.0, 1.0};
};

class DJConsole : public DJDeckConsole, public DJDeckNotify, public LSoundPlayerNotify {
public:
    // Ids of the players' reports, and the first mixer input of sound clips.
    static constexpr long kMainPlayerId = 6;
    static constexpr long kMicrophonePlayerId = 9;
    static constexpr int kSoundClipInputBase = 10;
    static constexpr int kTimerPeriodMs = 30;
    static constexpr int kTimerShortestMs = 2;
    static constexpr int kCrossFadeCentre = 50;
    static constexpr int kCrossFadeMax = 100;
    static constexpr signed char kLowestLevel = -127;
    static constexpr signed char kHighestLevel = 127;
    static constexpr double kLowestRate = 0.5;
    static constexpr double kHighestRate = 1.5;
    static constexpr int kNoChannel = -1;

    // Sync result codes.
    enum SyncResult : int {
        kSyncNotLoaded = 0,
        kSyncNoOtherDeck = 1,
        kSyncMasterNoBPM = 3,
        kSyncNoBPM = 4,
        kSyncRatioOutOfRange = 5,
        kSyncAlreadyMaster = 6,
        kSyncOtherStopped = 7,
        kSyncMasterMissing = 8,
        kSyncDone = 9,
    };

    // Arms the console timer on the main loop.
    DJConsole();
    ~DJConsole();
    DJConsole(const DJConsole&) = delete;
    DJConsole& operator=(const DJConsole&) = delete;

    // Stops every deck and the output. The owner calls it before teardown.
    void Shutdown();
    void SetNotify(DJConsoleNotify* listener) { notify = listener; }

    // --- Decks ---
    DJDeck* AddDeck(DJDeckPosition position);
    DJDeck* GetDeck(DJDeckPosition position) const;
    DJDeck* GetDeck(unsigned long position) const { return GetDeck(DJDeckPosition(position)); }
    DJDeck* GetOtherDeck(const DJDeck& deck) const;
    bool IsDeckLoaded(int position) const;
    bool IsDeckPlaying(int position) const;
    bool IsAnyDeckPlaying() const;
    bool IsDeckScratching(DJDeckPosition position) const;
    double GetDeckBeatFrequency(DJDeckPosition position) const;
    int GetDeckBeatOffset(DJDeckPosition position) const;
    int GetDeckEndSample(DJDeckPosition position) const;
    // Starts a stopped, loaded deck so that its output frame `deckPlace` is
    // heard at the same frame of the mix as the output frame `referencePlace`
    // of the playing deck `reference`: the deck waits in silence until then,
    // or, when that frame has gone by, starts as far into its track. Without
    // the reference in the mix it simply plays. True when the deck plays.
    bool CmPlayDeckAligned(DJDeckPosition position, DJDeckPosition reference, int referencePlace, int deckPlace);

    // --- DJDeckConsole ---
    int GetLag(bool withHeadphoneSplit) override;
    bool CheckHeadphones() override { return routes.CheckHeadphones(); }
    int GetFramesAheadOfMix(DJDeckPosition position) override { return mixer.GetPendingReplayFrames(position); }

    // --- Output ---
    // Starts the main player on the mix unless it already plays (with a second
    // device, the headphone player too, each on its side of the split mix). True.
    bool StartPlaying();
    bool IsOutputRunning() const { return mainPlayer.IsRunning(); }
    // The player lock: holding it freezes the playing chain between two reads.
    void Lock();
    // Publishes the decks' places for GetHeardPosition before letting go.
    void Unlock();
    // The place of a playing deck heard now, as GetRealPosition(GetLag(true))
    // gives it under the lock, without taking the lock: from the places the
    // last writer of the main player's ring published with its write index,
    // and what the device has read since. Another deck's current position.
    // Main thread.
    int GetHeardPosition(DJDeckPosition position) const override;
    // Drops the queued audio and seeks the chain back by the lag; with refill,
    // new audio is written at once. Needs the lock for any effect.
    void ResyncAll(bool refill);
    void ResyncPlayerNoRecorder();
    LAudioMixer& GetMixer() { return mixer; }
    LSoundPlayerTemplate<LSoundPlayerDevice>& GetMainPlayer() { return mainPlayer; }
    // Plays the headphone side of the mix on the second device; it reports to
    // nobody (the main player's reports stand for both).
    LSoundPlayerTemplate<LSoundPlayerDevice>& GetHeadphonePlayer() { return headphonePlayer; }
    bool IsSecondDevice() const { return secondDevice; }
    // The master effects, applied in order to the mix (bypassed ones left out).
    LList<LSoundProcess>& GetMasterEffects() { return masterEffects; }
    LSoundSource OpenGlobalFxChain(LSoundSource& source);

    // --- Deck notifications ---
    bool djDeckNtfPlay(DJDeck& deck) override;
    void djDeckNtfStop(DJDeck& deck) override;
    void djDeckNtfVolume(DJDeck& deck) override;
    void djDeckNtfFX(DJDeck& deck) override;
    void djDeckNtfBeatLoop(DJDeck& deck) override { UpdateDeckLoop(deck); }
    // The deck's cue switched: its headphone routes follow at once.
    void djDeckNtfHeadphone(DJDeck& deck, bool on) override;

    // --- Output routes ---
    // Reads the output device and channel settings and sizes the mixer for them;
    // with "UseSecondDevice" the headphones play on "SoundOutDeviceHeadphone".
    // Does nothing while output runs (devices change only while it is stopped).
    void UpdateOutputDevices();
    const DJOutputRoutes& GetOutputRoutes() const { return routes; }

    // --- Recording of the master mix ---
    // Opens the file the settings name and records from now on; false (and
    // nothing recorded) when the file cannot be opened, which the listener is
    // told (djcntfRecordingFailed) with the reason and the file's name.
    bool StartRecording();
    // Takes back what the device will not play, drains the recorder and gives the
    // file its name; false when the file could not be written (it keeps its
    // temporary name) or when audio was lost on the way (the file keeps what was
    // written; the listener is told how much was lost).
    bool StopRecording();
    // Frames of the present (or last) recording lost because the file could not
    // be written fast enough.
    long GetRecordingLostFrames() const { return recorder.GetLostFrames(); }
    bool IsRecording() const { return recorder.IsEnabled(); }
    const VRecordingFile& GetRecordingFile() const { return recordingFile; }

    // --- Sound clips ---
    SoundClipList& GetSoundClips() { return soundClips; }
    // Puts the clip on the mixer and starts output if needed; false for an
    // invalid clip or one that already plays. A synced clip starts where its
    // beats fall on its deck's. While the output runs, the clip's chain and
    // mixer input are built by the clip builder thread and the main loop
    // puts them on the mixer (the clip counts as playing meanwhile).
    bool StartPlayingClip(unsigned long id);
    // A clip start whose input is being built (or waits to be put on the mixer).
    bool IsClipStartPending() const { return !clipStarts.empty(); }
    // Waits for the clip starts being built and puts them on the mixer now.
    void FinishClipStarts();
    void StopPlayingClip(unsigned long id);
    // A clip heard to its end: off the mixer, output stopped if nothing else plays.
    void EvSoundClipStop(unsigned long id);
    // ids end at the first negative one.
    void RemoveSoundClips(const int* ids);
    void MoveSelectedClipToTop(int id);
    // The clip's own level in dB (and of its loop flag, for a valid clip), heard
    // at once on a playing clip.
    void SetSoundClipVolume(unsigned long id, signed char dB);
    void SetSoundClipLoop(unsigned long id, bool on);
    void EvSoundClipVolumeUpdated(unsigned long id);
    void EvSoundClipLoopUpdated(unsigned long id);
    // Plays the clip at the tempo of the deck at its sync position (once: later
    // tempo changes of the deck are not followed) and, while it plays, moves it
    // so that its beats fall on the deck's. SoundClipList::SyncResult.
    int EvSoundClipSync(unsigned long id);
    // Back to rate 1.0 at the same fraction of the clip.
    void EvSoundClipUnSync(unsigned long id);
    // A synced clip is synced again with the new tempo stage.
    void EvSoundClipPitchLock(unsigned long id, bool on);
    bool IsSoundClipDeckSyncValid(unsigned long id, DJDeckPosition position) const;

    // --- Microphone ---
    DJMicrophone& GetMicrophone() { return microphone; }
    bool StartSpeaking();
    void StopSpeaking();

    // --- Player notifications ---
    void spntfStop(long id) override;
    void spntfTime(LSoundTime time, long id) override;
    void spntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long id) override;

    // --- Deferred changes and the timer ---
    void SetCrossFadePosition(int position);
    int GetCrossFadePosition() const { return crossFadePosition; }
    void SetVolume(LdB<signed char> master, LdB<signed char> headphone);
    LdB<signed char> GetMasterVolume() const { return masterVolume; }
    LdB<signed char> GetHeadphoneVolume() const { return headphoneVolume; }
    void djntfProcessChainUpdate() { effectChainChanged = true; }
    void djntfProcessMasterFxChainUpdate() { masterEffectsChanged = true; }
    void djntfProcessChainUpdateNow() { EvUpdateEffectChain(); }
    void djntfProcessMasterFxChainUpdateNow() { CmUpdateMasterEffects(); }
    bool CmDeckSetPitch(DJDeckPosition position, int value);
    bool CmDeckNudgePitch(DJDeckPosition position, int value);
    void tmntfTimer();
    void TmUpdateDeckPitch(DJDeck& deck, double rate);
    void CtlDeckPitch(DJDeck& deck, double rate);
    void TmUpdateDeckTime(DJDeck& deck);
    void ResyncPlayerRebuild(DJDeck& deck);
    // Changes to a playing deck's chain that the timer and the loop commands
    // make (rate, equaliser and effects, loops) are prepared off the main
    // thread and handed over later, by the main loop: until then the deck
    // plays (and its places go with) the chain it had. Waits for the change
    // being prepared and any waiting behind it and hands them over now: for
    // callers that need the chains as they will be.
    void FinishChainChanges();
    bool IsChainChangePending() const { return chainJob != nullptr || !waitingChanges.empty(); }
    // New gains (crossfader, volumes) not yet re-mixed into the queued audio:
    // the feeder does that before its next block, or a change being prepared
    // at its hand-over.
    bool IsGainResyncPending() const;
    void EvUpdateEffectChain();
    void CmUpdateMasterEffects();
    void EvTimeAllDecks();
    void EvCheckDecksStop();
    // Times the timer ran (for tests and diagnostics).
    unsigned GetTimerRuns() const { return timerRuns; }
    // The output devices' xruns now; the timer tells the listener when they grow.
    DJConsoleXruns GetXruns() const;
    void ReportXruns();

    // --- Crossfader, volumes and sync ---
    void ApplyCrossFade();
    void UpdateDeckVolume(DJDeck* deck, int amount);
    static int CrossFadeAmount(DJDeckPosition position, int crossFade);
    static LdB<signed char> CrossFadeLevel(int amount);
    int CmDeckSync(DJDeckPosition position);
    int CtlDeckSync(DJDeck& deck);
    int CmSyncSlaveToMaster(DJDeck& master, DJDeck& slave);
    void CmDeckUnsync(DJDeckPosition position);
    void CtlDeckFreeSlave(DJDeck& deck);
    void CtlDeckSlavePitch(const DJDeck& master);
    // A master's new rate with its slaves following in the same cut: each
    // slave's rate makes its beat as long as the master's to the frame (from
    // the samples per beat), and its place is put on the master's bar phase
    // there, so that no number of pitch moves lets the two drift apart.
    void CtlMasterPitch(DJDeck& master, double rate);
    // The rate at which a slave's beat lasts as long as the master's heard
    // one at masterRate: from the samples per beat, from the BPMs without them.
    static double FollowRate(const DJDeck& master, double masterRate, const DJDeck& slave);
    // The place nearest `slaveAt` (within half a bar) that stands at the
    // master's phase of the bar at `masterAt`, on both decks' exact grids.
    static int PhaseLockedPlace(const DJDeck& master, int masterAt, const DJDeck& slave, int slaveAt);
    // The timer's check of each strict slave against its master as mixed: no
    // tempo stage plays a rate to the last part per million, so a slave that
    // has slipped more than kSyncSlipFrames off the master's bar phase is put
    // back on it (a slave bent by hand is left alone).
    void KeepSlavesOnTheBeat();
    static constexpr int kSyncSlipFrames = 11;  // a quarter of a millisecond
    int GetEquivalentBarPosition(const DJDeck& master, const DJDeck& slave, int lag) const;
    // The place near `slaveAt` that stands at the same point of its bar as
    // the master does at `masterAt`.
    static int EquivalentBarPlace(const DJDeck& master, int masterAt, const DJDeck& slave, int slaveAt);
    void CtlDeckSeek(DJDeck& deck, int position);

    // --- Deck commands ---
    void CmDeckSetCueBeatLock(DJDeckPosition position, bool on);
    void CmDeckSetCueBeatLoopIndex(DJDeckPosition position, unsigned long i, int index);
    void CmDeckClearCueBeatLoop(DJDeckPosition position, unsigned long i);
    void CmDeckClearCuePoint(DJDeckPosition position, unsigned long i);
    void CmDeckSetStereoPan(DJDeckPosition position, bool on);
    void CmDeckUpdateEQ(DJDeckPosition position, LdB<signed char> b0, LdB<signed char> b1, LdB<signed char> b2,
                        LdB<signed char> b3, LdB<signed char> b4);
    void CmDeckPitchLock(DJDeckPosition position, bool on);
    // FreeStyle (off) or beat-locked cue loops and sync (on), and whether
    // a scratch on a playing deck goes on playing after it (vinyl mode).
    void CmDeckSetStrictBeatMode(DJDeckPosition position, bool on);
    void CmDeckSetScratchWhilePlaying(DJDeckPosition position, bool on);
    void CmSeek(int sample, DJDeck* deck);
    void CmDeckSetCuePoint(DJDeckPosition position, unsigned long i);
    void CmDeckCuePause(DJDeckPosition position, unsigned long i);
    void CmDeckApplyCueBeatLoop(DJDeckPosition position, unsigned long i);
    void CmDeckLoopTrack(DJDeckPosition position);
    void CmDeckRemoveCueBeatLoop(DJDeckPosition position);
    void UpdateDeckLoop(DJDeck& deck);
    void CmScratchStart(DJDeckPosition position, int sample);
    void CmStartMidiScratch(DJDeckPosition position);
    void CmScratchToPosition(DJDeckPosition position, int sample);
    void CmMidiScratchToPosition(DJDeckPosition position, int delta);
    void CmScratchEnd(DJDeckPosition position);
    void StartDeckScratch(DJDeck& deck, int sample);
    void ResyncPlayerScratch(DJDeck& deck);
    void CmDeckReset(DJDeckPosition position);
    void CmDeckClear(DJDeckPosition position);
    int GetMidiScratchTarget(DJDeckPosition position) const { return midiScratchTargets[Index(position)]; }

    // The loop lengths in beats a cue's loop length names (index 0..11).
    static constexpr int kLoopLengthCount = 12;
    static double LoopLengthBeats(int index);

    // Routing of the deck inputs to output channels: main left and right, and
    // the headphone pair (kNoChannel: none).
    int channelMap[4] = {0, 1, kNoChannel, kNoChannel};
    bool microphoneMode = false;

private:
    static int Index(DJDeckPosition p) { return p == kDeckB ? 1 : 0; }
    // Under the player lock: the deck's input takes chain (built beforehand by
    // DJDeck::BuildSource), aligned to its master or its loop, with its routes
    // and gains. Returns the chain it replaces, to drop after unlocking.
    LSoundSource AddDeckSourceToMixer(DJDeck& deck, const LSoundSource& chain);
    // Routes the deck's two channels to the main outputs.
    void ConfigureDeckMixerChannels(DJDeck& deck);
    // The mixer through the master effects: what the main player plays. With a
    // second device the mix is split: this is the main device's side, and the
    // headphone side (with its own master effects) waits in pendingHeadphoneChain.
    LSoundSource OpenOutputChain();
    // The master effects and the recorder's tap over the main side of the mix.
    LSoundSource OpenOutputChainOver(LSoundSource& main);
    // The mix as the main device takes it, and with a second device the
    // headphone side: the two outputs of a splitter over mix. Under the player
    // lock (the splitter empties the rings both players read).
    void SplitMix(LSoundSource& mix, LSoundSource& main, LSoundSource& headphones);
    // Puts a rebuilt headphone side on the headphone player, which the caller
    // holds, where its present chain stands.
    void SwapHeadphoneChain();
    // The chain as a player plays it: behind the player's limiter when its
    // values can exceed 16 bits.
    static LSoundSource LimitForPlayer(const LSoundSource& chain);
    // Under the lock: the player plays chain (limited) from `at`, where its
    // present chain stands, its cross-fade moving from the old audio into the new.
    static void SwapPlayerChain(LSoundPlayerTemplate<LSoundPlayerDevice>& player, const LSoundSource& chain, int at);
    void StopOutput();
    // Hooks for what the clip player and the mix recorder add.
    bool IsAnySoundClipPlaying() const { return microphoneMode || soundClips.IsAnyActive(); }
    // Before output stops: takes back from the recorder what the device will
    // not play. Under the player lock.
    void ResyncRecorder();
    // The main player's resync hook: the recorder takes back exactly the
    // frames the device will never play.
    static void RecorderDropsWithPlayer(void* console, int droppedFrames);
    int FramesAheadOfDevice();
    int FramesHeldAboveTap();
    void UpdateSoundClipVolume();
    void ReportRecordingFailure(const std::string& message);
    // Tells the listener at once about audio lost since the last report, and
    // once about a file that fails while it is written. Main thread.
    void CheckRecordingLoss();
    // Stops output (after taking back the recorder's share) or resyncs, as what
    // still plays asks. Called with the lock held; releases it.
    void ResyncOrStopLocked();
    // Under the player lock: the deck's input takes chain (built beforehand),
    // sought to where the old chain stands. Returns the old chain, to drop
    // after unlocking.
    LSoundSource SwapDeckChain(DJDeck& deck, const LSoundSource& chain);
    // A playing deck's new chain (built with the lock free) and where it
    // starts: `place` maps the deck's position in the mix where the resync
    // cuts to the new chain's position.
    struct DeckChainSwap {
        DJDeck* deck = nullptr;
        LSoundSource chain;
        // Where the chain starts, from the deck's place in the mix at the cut
        // and the frames from now to the cut.
        std::function<int(int at, int lag)> place;
        int preparedAt = 0;  // where its first block was rendered ahead
        bool prepared = false;
        // The loop the chain plays, when it is not the deck's (a chain at
        // another rate): its first block is rendered up to the loop's end.
        bool loopGiven = false;
        int loopStart = 0;
        int loopLength = 0;
        // Without a chain: what the chain preparer builds it from (or the
        // main thread, when the change is made at once).
        std::shared_ptr<DJDeck::ChainRecipe> recipe {};
    };
    // A swap of the deck's chain for one built from its settings now: on the
    // chain preparer when the settings can be copied, else here.
    static DeckChainSwap PlannedSwap(DJDeck& deck, std::function<int(int at, int lag)> place);
    // Builds the chains the swaps only have recipes of.
    static void BuildPlannedChains(std::vector<DeckChainSwap>& swaps);
    // Swaps the chains in with one resync that keeps the decks' audible
    // places. The cut is planned first and each new chain sought there and
    // its first block rendered with the lock free, so that the lock is held
    // only to drop the queue, hand the chains over and queue that block.
    // When the plan fails (the device reached the cut first, or the deck's
    // place moved otherwise) a chain is sought under the lock as before.
    // `atHandOver` runs under the lock once the chains are in place.
    void SwapDeckChainsAtCut(std::vector<DeckChainSwap>& swaps, bool replay,
                             const std::function<void()>& atHandOver = {});
    // Under the lock, with the cut set or not: the old chains leave the mix,
    // the new ones take their places and the player refills. Unlocks.
    void HandOverDeckChains(std::vector<DeckChainSwap>& swaps, bool cutSet, const std::function<void()>& atHandOver);

    // --- Clip starts built off the main thread ---
    struct ClipStart {
        unsigned long id = 0;
        unsigned serial = 0;
        LSoundSource file;
        double rate = 1.0;
        bool pitchLock = false;
        bool loop = false;
        int input = 0;
        LSoundSource play;
        std::unique_ptr<LAudioMixerSource> made;
    };
    // Puts the clip, active already, on the mixer: its play source and input
    // made (made null: made here) under the lock, aligned to its deck.
    bool PlaceClip(unsigned long id, std::unique_ptr<LAudioMixerSource> made);
    void BuildNextClipStart();
    // Main loop: puts the built clip starts on the mixer (a clip stopped or
    // started again meanwhile is dropped) and builds the next.
    void InstallClipStarts();
    bool IsClipStartPending(unsigned long id) const;
    std::deque<std::unique_ptr<ClipStart>> clipStarts;  // the first one is being built
    unsigned clipStartSerial = 0;
    class ClipsReady : public LThreadRunOnMainThreadData {
    public:
        explicit ClipsReady(DJConsole& owner) : console(owner) {}
        void MainThreadFunction() override { console.InstallClipStarts(); }

    private:
        DJConsole& console;
    };
    LThreadRunOnMainThread clipsReady;
    DJChainPreparer clipBuilder {"Clip builder"};

    // --- Chains prepared off the main thread ---
    // A change whose new chains the preparer seeks to a planned cut and primes
    // while the old ones play; the main thread hands them over when it is told.
    struct ChainJob {
        std::vector<DeckChainSwap> swaps;
        // Each deck's chain when the job was made: a job whose deck got
        // another chain meanwhile (or stopped) is dropped.
        std::vector<LSoundSource> replacing;
        // Deck state that goes with the new chains, set at the hand-over.
        std::function<void()> commit;
        // The change again, for a dropped job whose state was not committed.
        std::function<void()> redo;
        // After the hand-over (the listener told of the change).
        std::function<void()> after;
        std::vector<long> renderFrames;
        uint32_t cut = 0;
        int margin = 0;
        int attempts = 0;
        std::chrono::steady_clock::time_point planned;
        // Made for a gain re-mix whose inputs' kept audio did not reach back.
        bool remix = false;
    };
    // Runs change now, or after the change being prepared and those waiting
    // before it are handed over. key != 0: a waiting change with the same key
    // is replaced (only the newest rate of a deck counts).
    void ChangeChainsSoon(int key, std::function<void()> change);
    // The change's chains are prepared off the main thread when the main
    // player plays alone; otherwise (stopped, or a second device) the change
    // is committed and swapped in at once.
    void PrepareDeckChainsAtCut(std::vector<DeckChainSwap> swaps, std::function<void()> commit,
                                std::function<void()> redo, std::function<void()> after);
    // Plans the job's cut and has the preparer seek and prime its chains.
    // False (nothing started) when no cut can be planned.
    bool StartChainJob(std::unique_ptr<ChainJob>& job);
    // The preparer's work on a job: seeks and primes the chains, then waits
    // for the feeder to have written past the cut.
    void PrepareChainJob(ChainJob& job);
    // Main loop, once the preparer is done: hands the job's chains over at
    // its cut, plans again when the cut went by, drops a stale job; then
    // runs the changes waiting.
    void InstallPreparedChains();
    void InstallChainJob();
    void RunWaitingChanges();
    // The change for the rate, prepared: built at the new rate, which the deck
    // takes when the chain is handed over.
    void ChangeDeckPitchSoon(DJDeck& deck, double rate);
    void RebuildDeckChainSoon(DJDeck& deck);
    // A master's new rate with its playing slaves, prepared: their chains are
    // built at the new rates and each slave's place put on the master's bar
    // phase at the cut; the decks take the rates at the hand-over.
    void ChangeMasterPitchSoon(DJDeck& master, double rate);
    // Keys of waiting changes that a newer one of the same kind replaces.
    static constexpr int kPitchChangeKey = 1;   // + deck index
    static constexpr int kRebuildKey = 3;       // + deck index
    static constexpr int kRebuildAllKey = 5;
    static constexpr int kSeekKey = 6;          // + deck index
    static constexpr int kLoopKey = 8;          // + deck index
    // A playing deck's loop changed (already set on the deck, so that the
    // window shows it at once): its chain follows in turn with the changes
    // being prepared, never waited for here. The newest such change of a
    // deck replaces one still waiting.
    void ChangeLoopChainSoon(DJDeck& deck, std::function<int(int, int)> place);
    // A playing deck's seek, prepared: a new chain sought to the target.
    void SeekPlayingDeckSoon(DJDeck& deck, int sample);
    struct WaitingChange {
        int key;
        std::function<void()> change;
    };
    std::unique_ptr<ChainJob> chainJob;
    std::deque<WaitingChange> waitingChanges;
    bool gainResyncPending = false;
    bool runningChanges = false;
    class ChainsReady : public LThreadRunOnMainThreadData {
    public:
        explicit ChainsReady(DJConsole& owner) : console(owner) {}
        void MainThreadFunction() override { console.InstallPreparedChains(); }

    private:
        DJConsole& console;
    };
    LThreadRunOnMainThread chainsReady;
    DJChainPreparer preparer;
    // The most the main player queues: what a stereo mixer input keeps, less
    // room for the limiter's three blocks.
    static constexpr int kMixQueueFrames = LAudioMixerSource::kKeptSamples / 2 - LSoundPlayerDevice::kRefillFrames / 2;
    // The most the chain above the mixer (master effects, the player's
    // limiter) reads ahead of what the player queued.
    static constexpr int kHeldAboveMixerFrames = LSoundPlayerDevice::kRefillFrames / 2;
    // With the lock held and a planned cut the queue does not reach yet: lets
    // the lock go and waits for the feeder to write past the cut. False (the
    // lock still held) when the device is already about to reach it.
    bool WaitForFeederPastCut(uint32_t cut, int margin);
    // Frames played while the last chains were prepared for their cut.
    int cutPrepareFrames = 0;
    int CueTarget(const DJDeck& deck, unsigned long i) const;
    void ResyncLocked(bool refill);
    // ResyncAll(true) whose new audio the feeder writes, woken at once: for
    // changes the main loop makes while the music plays (chains handed over,
    // clips started and stopped), so that the main thread renders no mix.
    void ResyncRefilledByFeeder();
    // Lock, ResyncAll(true), unlock; nothing while output is stopped.
    void ResyncIfRunning();
    // ResyncIfRunning for a change of gains only (crossfader, volumes), made
    // by the feeder before its next block.
    void ResyncGainChange();
    static void ResyncGainsOnFeeder(void* console);
    // The re-mix the feeder leaves to the re-mixer thread.
    void RemixGainsOffFeeder();
    // Under the lock: the decks (bit per index) whose chains a re-mix now
    // would seek; 0 when none, or when another input's would be too.
    unsigned DecksTheRemixSeeks();
    // Main loop: the decks the re-mixer named get new chains, sought and
    // primed off the main thread and handed over at a planned cut (which
    // re-mixes the queue with the new gains).
    void RemixWithNewChains();
    DJWakeableWorker remixer {"Gain re-mixer"};
    std::atomic<bool> remixPending {false};
    std::atomic<unsigned> remixSwapDecks {0};
    // The main loop could not hand new chains over: the re-mixer seeks.
    std::atomic<bool> remixSeekHere {false};
    class RemixReady : public LThreadRunOnMainThreadData {
    public:
        explicit RemixReady(DJConsole& owner) : console(owner) {}
        void MainThreadFunction() override { console.RemixWithNewChains(); }

    private:
        DJConsole& console;
    };
    LThreadRunOnMainThread remixReady;
    // While one lives, resyncs let the mixer replay what its unchanged inputs
    // already delivered (see LAudioMixer::SetReplayOnSeek). For changes that
    // swap chains or set gains, never for ones that alter a chain in place.
    class MixReplay {
    public:
        explicit MixReplay(LAudioMixer& m) : mixer(m) { mixer.SetReplayOnSeek(true); }
        ~MixReplay() { mixer.SetReplayOnSeek(false); }
        MixReplay(const MixReplay&) = delete;
        MixReplay& operator=(const MixReplay&) = delete;

    private:
        LAudioMixer& mixer;
    };
    void ArmTimer(int ms);
    void RemoveTimer();
    DJDeck* SlaveMasterPlaying(DJDeck& deck) const;
    // The slaves that follow master's tempo at masterRate, with their rates; a slave whose
    // rate would leave the range is released and set back to 1.0 here.
    struct Follower {
        DJDeck* deck;
        double rate;
    };
    std::vector<Follower> TakeFollowers(const DJDeck& master, double masterRate);
    // Whether the master and its followers all play (unscratched), so that
    // their new rates go in one cut; if not, each deck takes its rate on its
    // own here.
    bool PitchTogether(DJDeck& master, double rate, const std::vector<Follower>& followers);
    // Where a playing deck's chain starts after a rate change: the same place
    // of the track at the new rate, to the nearest frame.
    static std::function<int(int, int)> SamePlaceAtNewRate(const DJDeck& deck);
    static std::function<int(int, int)> SamePlaceAtRate(const DJDeck& deck, double fromRate, double toRate);
    // The start CmPlayDeckAligned asks of the deck it plays, applied where the
    // deck enters the mix (under the lock, at the cut).
    struct PlayAlignment {
        const DJDeck* deck = nullptr;
        const DJDeck* reference = nullptr;
        int referencePlace = 0;
        int deckPlace = 0;
    };
    PlayAlignment playAlignment;

    // Under the player lock, by the feeder after each block and by the main
    // thread as it lets the lock go: each deck's mixed place with the ring's
    // write index it goes with, for GetHeardPosition. A sequence count, odd
    // while a write is under way, lets readers see a consistent set. Without
    // running, no deck's place is published (the output stopped).
    void PublishHeard(bool running = true);
    // Both decks' mixed places at one write index, as last published; false
    // when either deck is not in the mix.
    bool MixedPlacesTogether(int (&places)[kDeckCount]) const;
    // Each deck's place in the mix (and whether it is on the mixer) with the
    // write index they go with, as last published; false when stopped.
    bool PublishedPlaces(int (&places)[kDeckCount], bool (&mixed)[kDeckCount], uint32_t& writeIndex) const;
    static void PublishHeardAfterBlock(void* console) { static_cast<DJConsole*>(console)->PublishHeard(); }
    struct HeardPlaces {
        std::atomic<uint32_t> sequence {0};
        std::atomic<uint32_t> writeIndex {0};
        std::atomic<int> splitLag {0};
        std::atomic<bool> mixed[kDeckCount] {};
        std::atomic<int> place[kDeckCount] {};
    };
    HeardPlaces heard;

    LList<LSoundProcess> masterEffects;
    // The recorder outlives the player, whose chain writes into it.
    VRecorder recorder;
    VRecordingFile recordingFile;
    SoundClipList soundClips;
    DJOutputRoutes routes;
    // The split of a four-channel mix for a second device: the shared mutex and
    // one ring per side. They outlive the players whose chains use them.
    std::mutex splitterMutex;
    LSplitterRing splitterRings[2];
    LSoundPlayerTemplate<LSoundPlayerDevice> mainPlayer;
    LSoundPlayerTemplate<LSoundPlayerDevice> headphonePlayer {"Headphone player"};
    LSoundSource pendingHeadphoneChain;
    DJMicrophone microphone;
    DJConsoleNotify* notify = nullptr;
    LAudioMixer mixer {false};
    std::vector<std::unique_ptr<DJDeck>> decks;
    LdB<signed char> masterVolume;
    LdB<signed char> headphoneVolume;
    int crossFadePosition = kCrossFadeCentre;
    bool secondDevice = false;

    LRecursiveMutex timerMutex;
    unsigned timerId = 0;
    unsigned timerRuns = 0;
    DJConsoleXruns reportedXruns;
    VDeckPitchUpdate pitchUpdate;
    bool deckTimeAny = false, deckTime[2] = {false, false};
    bool deckFXAny = false, deckFX[2] = {false, false};
    bool deckVolumeAny = false, deckVolume[2] = {false, false};
    bool masterEffectsChanged = false;
    bool effectChainChanged = false;
    bool crossFadeChanged = false;
    bool outputVolumeChanged = false;
    int midiScratchTargets[2] = {0, 0};
    long reportedLostFrames = 0;
    bool reportedSinkFailure = false;

protected:
    // The sink the recorder writes the file through: the file's own.
    virtual LSoundSink RecordingSink(const LSoundSink& fileSink) { return fileSink; }
};
