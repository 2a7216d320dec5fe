// The console's core: decks, the output chain, the player lock and the
// resynchronisation, play and stop of decks, and the player reports.
#include "DJConsole.h"

#include "EventLoop.h"
#include "LSplitterPrimarySource.h"
#include "LSplitterSecondarySource.h"
#include "VRecorderSource.h"

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <vector>

namespace {
// Chains, vocoders and mixer inputs (hundreds of kilobytes each) are made and
// dropped with every live change. Returning such memory to the system at each
// free (unmapping it, or trimming the heap) makes every core flush its TLB,
// which on a busy virtual machine keeps the freeing thread (the main one)
// spinning for milliseconds: the process keeps what it freed for the next
// chain instead. Blocks of 8 MiB and more (the players' lazily zeroed rings)
// are still mapped on their own.
void KeepFreedChainMemory()
{
    static const bool kept = [] {
        constexpr int kMappedFrom = 8 << 20;
        constexpr int kTrimAbove = 256 << 20;
        return mallopt(M_MMAP_THRESHOLD, kMappedFrom) == 1 && mallopt(M_TRIM_THRESHOLD, kTrimAbove) == 1;
    }();
    (void)kept;
}
} // namespace

DJConsole::DJConsole()
{
    KeepFreedChainMemory();
    mainPlayer.notify = this;
    mainPlayer.notifyValue = kMainPlayerId;
    // A resync re-mixes what the mixer's inputs kept (1.5 s of stereo) rather
    // than rendering their chains again: the queue, with what the output
    // chain's limiter holds, never reaches back beyond that.
    mainPlayer.GetPlayer().SetQueueLimitFrames(kMixQueueFrames);
    mainPlayer.SetBlockWrittenHook(&DJConsole::PublishHeardAfterBlock, this);
    mainPlayer.SetFeederTask(&DJConsole::ResyncGainsOnFeeder, this);
    mainPlayer.GetPlayer().SetResyncDropHook(&DJConsole::RecorderDropsWithPlayer, this);
    // Its progress is read with the console's tick, which turns the loop
    // every kTimerPeriodMs: a report need not wake the loop for a turn of its
    // own (tens a second while the decks play).
    mainPlayer.SetNotifyWakesLoop(false);
    microphone.GetPlayer().notify = this;
    microphone.GetPlayer().notifyValue = kMicrophonePlayerId;
    UpdateOutputDevices();
    ArmTimer(kTimerPeriodMs);
}

DJConsole::~DJConsole()
{
    remixer.Stop();
    remixReady.FlushAndDisable();
    Shutdown();
    preparer.Shutdown();
    chainsReady.FlushAndDisable();
    clipBuilder.Shutdown();
    clipsReady.FlushAndDisable();
    clipStarts.clear();
    chainJob.reset();
    waitingChanges.clear();
    RemoveTimer();
    // The decks go before the mixer and the player so that no chain outlives
    // what it reads; the player reports to nobody while it is torn down.
    mainPlayer.notify = &mainPlayer;
    mainPlayer.Stop();
    headphonePlayer.Stop();
    microphone.GetPlayer().notify = &microphone.GetPlayer();
    microphone.StopSpeaking();
    if (recorder.IsEnabled()) {
        recorder.Enable(false);
        recordingFile.Finish(recorder.Stop());
    }
    decks.clear();
    while (LSoundProcess* effect = masterEffects.RemoveFirst())
        delete effect;
}

void DJConsole::Shutdown()
{
    // Chain changes not handed over yet are dropped with the decks' output,
    // and clip starts not on the mixer yet.
    preparer.Wait();
    clipBuilder.Wait();
    clipStarts.clear();
    chainJob.reset();
    waitingChanges.clear();
    gainResyncPending = false;
    // Clips are only marked: their inputs go with the mixer.
    soundClips.SetAllInactive();
    for (auto& deck : decks)
        deck->Stop();
    Lock();
    ResyncRecorder();
    StopOutput();
    // A recording running at shutdown is finished and named like any other.
    if (recorder.IsEnabled())
        StopRecording();
}

// --- Decks ---

DJDeck* DJConsole::AddDeck(DJDeckPosition position)
{
    decks.push_back(std::make_unique<DJDeck>(position, *this));
    DJDeck* deck = decks.back().get();
    deck->AddNotify(this);
    return deck;
}

DJDeck* DJConsole::GetDeck(DJDeckPosition position) const
{
    for (const auto& deck : decks)
        if (deck->GetPosition() == position)
            return deck.get();
    return nullptr;
}

DJDeck* DJConsole::GetOtherDeck(const DJDeck& deck) const
{
    for (const auto& other : decks)
        if (other->GetPosition() != deck.GetPosition())
            return other.get();
    return nullptr;
}

bool DJConsole::IsDeckLoaded(int position) const
{
    const DJDeck* deck = GetDeck(DJDeckPosition(position));
    return deck && deck->IsLoaded();
}

bool DJConsole::IsDeckPlaying(int position) const
{
    const DJDeck* deck = GetDeck(DJDeckPosition(position));
    return deck && deck->GetState() == DJDeck::kPlaying;
}

bool DJConsole::IsAnyDeckPlaying() const
{
    return std::any_of(decks.begin(), decks.end(), [](const auto& d) { return d->GetState() == DJDeck::kPlaying; });
}

bool DJConsole::IsDeckScratching(DJDeckPosition position) const
{
    const DJDeck* deck = GetDeck(position);
    return deck && deck->IsScratching();
}

double DJConsole::GetDeckBeatFrequency(DJDeckPosition position) const
{
    const DJDeck* deck = GetDeck(position);
    return deck ? deck->GetSamplesPerBeat() / deck->GetRate() : 0.0;
}

int DJConsole::GetDeckBeatOffset(DJDeckPosition position) const
{
    const DJDeck* deck = GetDeck(position);
    return deck ? int(deck->GetFirstBeat() / deck->GetRate()) : 0;
}

int DJConsole::GetDeckEndSample(DJDeckPosition position) const
{
    const DJDeck* deck = GetDeck(position);
    return deck ? int(deck->GetTrackSource().GetEndSample() / deck->GetRate()) : 0;
}

int DJConsole::GetLag(bool withHeadphoneSplit)
{
    int lag = mainPlayer.GetPlayer().GetLagToWriteCursor();
    if (withHeadphoneSplit && secondDevice) {
        // What the split has taken from the mixer for the main device but the
        // main player has not yet read is not heard yet either.
        std::lock_guard<std::mutex> lock(splitterMutex);
        const LSplitterRing& ring = splitterRings[0];
        lag += ring.GetHeldValues() / ring.GetFrameValues();
    }
    return lag;
}

// --- The player lock and resynchronisation ---

void DJConsole::Lock()
{
    // Always the main player first, then the headphone player.
    if (!mainPlayer.IsHeldByOwner())
        mainPlayer.LockOwner();
    if (secondDevice && headphonePlayer.IsRunning() && !headphonePlayer.IsHeldByOwner())
        headphonePlayer.LockOwner();
}

void DJConsole::Unlock()
{
    if (mainPlayer.IsHeldByOwner() && mainPlayer.IsRunning())
        PublishHeard();
    if (mainPlayer.IsHeldByOwner())
        mainPlayer.UnlockOwner();
    if (headphonePlayer.IsHeldByOwner())
        headphonePlayer.UnlockOwner();
}

void DJConsole::PublishHeard(bool running)
{
    // A resync under way measures its lag from the queue as it began: the
    // places go with the write index only once it is over.
    // With a second device the headphone feeder pulls the mix (and so moves
    // the deck chains) under the split's mutex while the main feeder gets
    // here under its own lock only: the decks are read under that mutex too.
    std::unique_lock<std::mutex> split(splitterMutex, std::defer_lock);
    int splitLag = 0;
    if (secondDevice) {
        split.lock();
        const LSplitterRing& ring = splitterRings[0];
        splitLag = int(ring.GetHeldValues() / ring.GetFrameValues());
    }
    const uint32_t sequence = heard.sequence.load(std::memory_order_relaxed);
    heard.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    heard.writeIndex.store(mainPlayer.GetPlayer().GetRing().WriteIndex(), std::memory_order_relaxed);
    heard.splitLag.store(splitLag, std::memory_order_relaxed);
    for (const auto& deck : decks) {
        // Only a deck on the mixer is read here: another one's chain is the
        // main thread's to seek without the lock.
        const int i = Index(deck->GetPosition());
        const bool onMixer = running && mixer.HasInput(deck->GetPosition());
        heard.mixed[i].store(onMixer, std::memory_order_relaxed);
        if (onMixer)
            heard.place[i].store(deck->GetMixedPosition(), std::memory_order_relaxed);
    }
    heard.sequence.store(sequence + 2, std::memory_order_release);
}

bool DJConsole::MixedPlacesTogether(int (&places)[kDeckCount]) const
{
    uint32_t before = 0, after = 0;
    bool all = true;
    do {
        before = heard.sequence.load(std::memory_order_acquire);
        all = true;
        for (int i = 0; i < kDeckCount; ++i) {
            all = all && heard.mixed[i].load(std::memory_order_relaxed);
            places[i] = heard.place[i].load(std::memory_order_relaxed);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        after = heard.sequence.load(std::memory_order_relaxed);
    } while ((before & 1) != 0 || before != after);
    return all && mainPlayer.IsRunning();
}

bool DJConsole::PublishedPlaces(int (&places)[kDeckCount], bool (&mixed)[kDeckCount], uint32_t& writeIndex) const
{
    uint32_t before = 0, after = 0;
    do {
        before = heard.sequence.load(std::memory_order_acquire);
        writeIndex = heard.writeIndex.load(std::memory_order_relaxed);
        for (int i = 0; i < kDeckCount; ++i) {
            mixed[i] = heard.mixed[i].load(std::memory_order_relaxed);
            places[i] = heard.place[i].load(std::memory_order_relaxed);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        after = heard.sequence.load(std::memory_order_relaxed);
    } while ((before & 1) != 0 || before != after);
    return mainPlayer.IsRunning();
}

int DJConsole::GetHeardPosition(DJDeckPosition position) const
{
    const DJDeck* deck = GetDeck(position);
    if (!deck)
        return 0;
    const int i = Index(position);
    const LSoundPlayerDevice& player = mainPlayer.GetPlayer();
    if (deck->GetState() == DJDeck::kPlaying && mainPlayer.IsRunning()) {
        uint32_t before = 0, after = 0, writeIndex = 0;
        int splitLag = 0, place = 0;
        bool mixed = false;
        do {
            before = heard.sequence.load(std::memory_order_acquire);
            writeIndex = heard.writeIndex.load(std::memory_order_relaxed);
            splitLag = heard.splitLag.load(std::memory_order_relaxed);
            mixed = heard.mixed[i].load(std::memory_order_relaxed);
            place = heard.place[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            after = heard.sequence.load(std::memory_order_relaxed);
        } while ((before & 1) != 0 || before != after);
        const LCARingBuffer& ring = player.GetRing();
        // Wrapping arithmetic: the indexes count samples modulo 2^32.
        const int32_t queuedSamples = int32_t(writeIndex - ring.ReadIndex());
        const int channels = std::max<int>(player.GetChannels(), 1);
        // Places published before this run of the player (whose ring starts
        // anew) are not taken.
        if (mixed && queuedSamples >= 0 && uint32_t(queuedSamples) <= ring.GetSampleCapacity()) {
            const int lag = std::max(0, queuedSamples / channels - player.GetLatencyFrames()) + splitLag;
            return deck->HeardPosition(place, lag);
        }
    }
    return std::max(deck->GetCurrentPosition(), 0);
}

void DJConsole::ResyncAll(bool refill)
{
    if (!mainPlayer.IsRunning())
        return;
    // The recorder takes back what the player drops from inside the resync
    // (RecorderDropsWithPlayer).
    ResyncLocked(refill);
}

void DJConsole::ResyncLocked(bool refill)
{
    // The main side first: its seek moves the mixer under both sides of a split
    // mix, and the headphone side then reads on from there.
    if (mainPlayer.IsHeldByOwner() && mainPlayer.IsRunning()) {
        // What the mixer replays is left to the feeder, which renders the
        // changed chains along with it: the lock is not held for that. Until
        // then the replaying inputs stand ahead of the mix (GetFramesAheadOfMix).
        mainPlayer.Resync(refill);
    }
    if (secondDevice && headphonePlayer.IsHeldByOwner() && headphonePlayer.IsRunning()) {
        SwapHeadphoneChain();
        headphonePlayer.Resync(refill);
    }
}

void DJConsole::ResyncRefilledByFeeder()
{
    if (secondDevice || !mainPlayer.IsHeldByOwner() || !mainPlayer.IsRunning()) {
        ResyncAll(true);
        return;
    }
    // The device plays what the resync kept (at least half its latency)
    // while the feeder, woken at real-time priority, writes the new audio.
    mainPlayer.Resync(true, 0);
    mainPlayer.WakeFeeder();
}

void DJConsole::SwapHeadphoneChain()
{
    // A rebuilt output chain (new master effects) brings a new headphone side;
    // the rebuild resyncs at once, and the headphone side changes here with it.
    if (pendingHeadphoneChain.Error())
        return;
    const LSoundSource chain = pendingHeadphoneChain;
    pendingHeadphoneChain.Close();
    SwapPlayerChain(headphonePlayer, chain, headphonePlayer.GetPlayer().GetSoundSource()->GetPositionSample());
}

LSoundSource DJConsole::LimitForPlayer(const LSoundSource& chain)
{
    LSoundSource source = chain;
    const LSoundPlayerLimiterOpen limiter = gSoundPlayerLimiterOpen.load();
    if (source.GetPeakCeiling() > kPeakCeiling16Bit && limiter)
        return limiter(source, kPeakCeiling16Bit);
    return source;
}

void DJConsole::SwapPlayerChain(LSoundPlayerTemplate<LSoundPlayerDevice>& player, const LSoundSource& chain, int at)
{
    // Limiting a limited chain again changes nothing: its ceiling is 16 bits.
    LSoundSource limited = LimitForPlayer(chain);
    limited.Seek(at);
    LSoundSource faded = player.GetCrossFade().OpenSource(limited);
    player.GetPlayer().SetSoundSource(faded);
}

void DJConsole::ResyncIfRunning()
{
    if (!mainPlayer.IsRunning())
        return;
    Lock();
    ResyncAll(true);
    Unlock();
}

void DJConsole::ResyncGainChange()
{
    if (!mainPlayer.IsRunning())
        return;
    // A change being prepared has planned its cut in the queue as it stands:
    // the new gains are heard from its hand-over, which refills anyway.
    if (chainJob) {
        gainResyncPending = true;
        return;
    }
    // Only the mix changes: the decks' and clips' chains need not render
    // again what they already delivered, the mixer replays it with the new
    // gains (from a seek back that its inputs no longer hold, they seek).
    // The gains are in place already; the resync is the feeder's, before its
    // next block, so that the main thread neither waits for the block being
    // rendered nor renders the new audio. A caller holding the lock (and a
    // second device's two players) has it done here.
    if (!secondDevice && !mainPlayer.IsHeldByOwner()) {
        remixer.Start([this] { RemixGainsOffFeeder(); });
        mainPlayer.RequestFeederTask();
        return;
    }
    Lock();
    {
        const MixReplay replay(mixer);
        ResyncAll(true);
    }
    Unlock();
}

void DJConsole::ResyncGainsOnFeeder(void* console)
{
    // On the feeder thread, under the lock it holds for its next block.
    DJConsole& self = *static_cast<DJConsole*>(console);
    if (self.secondDevice || !self.mainPlayer.IsRunning())
        return;
    // The re-mix moves every mixer input back by what the player drops and
    // what the chain above the mixer holds (the limiter's blocks). An input
    // whose kept audio does not reach that far (its loop wrapped, or its chain
    // was handed over, since) has its chain sought: a tempo stage primed
    // again, or the decoder sought with file reads. Not on the feeder: the
    // re-mixer thread makes that re-mix, woken without a lock.
    const int replayable = self.mixer.GetReplayableFrames();
    if (replayable != INT_MAX &&
        self.mainPlayer.GetPlayer().GetResyncDropFrames() + kHeldAboveMixerFrames > replayable) {
        self.remixPending = true;
        self.remixer.Wake();
        return;
    }
    self.mixer.SetReaderReplayOnSeek(true);
    self.mainPlayer.Resync(true, 0);
    self.mixer.SetReaderReplayOnSeek(false);
    self.PublishHeard();
}

bool DJConsole::IsGainResyncPending() const
{
    return gainResyncPending || mainPlayer.IsFeederTaskPending() || remixPending.load() ||
           (chainJob && chainJob->remix);
}

unsigned DJConsole::DecksTheRemixSeeks()
{
    // Under the lock. The inputs whose kept audio does not reach back as far
    // as the re-mix goes (see ResyncGainsOnFeeder) have their chains sought.
    const int back = mainPlayer.GetPlayer().GetResyncDropFrames() + kHeldAboveMixerFrames;
    unsigned seeks = 0;
    for (const LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next) {
        if (input->GetReplayableFrames() >= back)
            continue;
        if (input->id != kDeckA && input->id != kDeckB)
            return 0;  // a clip's chain: sought here, with the decks'
        seeks |= 1u << Index(DJDeckPosition(input->id));
    }
    return seeks;
}

void DJConsole::RemixGainsOffFeeder()
{
    // The feeder's re-mix, on the re-mixer thread.
    mainPlayer.LockWorker();
    if (!secondDevice && mainPlayer.IsRunning()) {
        // A deck chain the re-mix would seek (a decoder seek with file reads,
        // a tempo stage primed again) is not sought here, holding the lock
        // the feeder and the main thread wait for: the main loop has a new
        // chain made and primed for a planned cut, whose hand-over re-mixes.
        const unsigned swaps = remixSeekHere.exchange(false) ? 0u : DecksTheRemixSeeks();
        if (swaps != 0) {
            remixSwapDecks = swaps;
            mainPlayer.UnlockWorker();
            remixReady.RunOnMainThread(new RemixReady(*this));
            return;
        }
        mixer.SetReaderReplayOnSeek(true);
        mainPlayer.Resync(true, 0);
        mixer.SetReaderReplayOnSeek(false);
        PublishHeard();
    }
    remixPending = false;
    mainPlayer.UnlockWorker();
    mainPlayer.WakeFeeder();
}

void DJConsole::RemixWithNewChains()
{
    const unsigned swapping = remixSwapDecks.exchange(0);
    if (swapping == 0)
        return;
    if (chainJob) {
        // The change under way re-mixes the queue at its hand-over.
        gainResyncPending = true;
        remixPending = false;
        return;
    }
    std::vector<DeckChainSwap> swaps;
    bool swappable = mainPlayer.IsRunning() && !secondDevice;
    for (auto& deck : decks) {
        if (!swappable || !((swapping >> Index(deck->GetPosition())) & 1u))
            continue;
        swappable = deck->GetState() == DJDeck::kPlaying && !deck->IsScratching();
        if (swappable)
            swaps.push_back(PlannedSwap(*deck, [](int pos, int) { return pos; }));
    }
    if (!swappable || swaps.empty()) {
        // Nothing to hand a chain to (a deck stopped or scratched meanwhile):
        // the re-mixer seeks, as it would have.
        remixSeekHere = true;
        remixer.Wake();
        return;
    }
    // A job dropped as stale (the deck got another chain, or stopped) leaves
    // the gains to be re-mixed after it.
    PrepareDeckChainsAtCut(std::move(swaps), {}, [this] { gainResyncPending = true; }, {});
    if (chainJob)
        chainJob->remix = true;
    remixPending = false;
}

int DJConsole::FramesAheadOfDevice()
{
    return mainPlayer.GetPlayer().GetLagToWriteCursor() + FramesHeldAboveTap();
}

int DJConsole::FramesHeldAboveTap()
{
    long held = 0;
    mainPlayer.GetSource().ControlMessage(kControlFramesBuffered, &held);
    return int(held);
}

void DJConsole::ResyncRecorder()
{
    if (!recorder.IsEnabled() || !mainPlayer.IsRunning())
        return;
    recorder.Resync(FramesAheadOfDevice());
}

void DJConsole::RecorderDropsWithPlayer(void* console, int droppedFrames)
{
    // Told by the player once the device has had its say: audio it read on
    // from the old queue while the chain was sought back stays recorded.
    DJConsole& self = *static_cast<DJConsole*>(console);
    if (self.recorder.IsEnabled())
        self.recorder.Resync(droppedFrames + self.FramesHeldAboveTap());
}

void DJConsole::ResyncPlayerNoRecorder()
{
    if (!mainPlayer.IsRunning())
        return;
    Lock();
    ResyncLocked(true);
    Unlock();
}

// --- Output ---

LSoundSource DJConsole::OpenGlobalFxChain(LSoundSource& source)
{
    LSoundSource chain = source;
    for (LSoundProcess* effect = masterEffects.GetFirst(); effect; effect = effect->next)
        if (!effect->IsBypassed())
            chain = effect->OpenSource(chain);
    return chain;
}

LSoundSource DJConsole::OpenOutputChain()
{
    // Under the player lock, or with the players stopped.
    LSoundSource mix = mixer.OpenSource();
    LSoundSource main;
    LSoundSource headphones;
    SplitMix(mix, main, headphones);
    if (secondDevice)
        pendingHeadphoneChain = OpenGlobalFxChain(headphones);
    return OpenOutputChainOver(main);
}

LSoundSource DJConsole::OpenOutputChainOver(LSoundSource& main)
{
    // The recorder's tap sees exactly what the main player plays: after the
    // master effects and the player's limiter.
    return LSoundSource(new VRecorderSource(LimitForPlayer(OpenGlobalFxChain(main)), &recorder));
}

void DJConsole::SplitMix(LSoundSource& mix, LSoundSource& main, LSoundSource& headphones)
{
    if (!secondDevice) {
        main = mix;
        return;
    }
    // Mixer channels 0, 1 (master) to the main device's channels, 2, 3
    // (headphones) to the second device's; building empties both rings.
    const int destinations[4] = {routes.mainLeft, routes.mainRight, routes.headphoneLeft, routes.headphoneRight};
    main = LSoundSource(new LSplitterPrimarySource(mix, splitterRings[0], splitterRings[1], splitterMutex, destinations));
    headphones =
        LSoundSource(new LSplitterSecondarySource(mix, splitterRings[0], splitterRings[1], splitterMutex, destinations));
}

bool DJConsole::StartPlaying()
{
    if (mainPlayer.IsRunning() && (IsAnyDeckPlaying() || IsAnySoundClipPlaying()))
        return true;
    LSoundSource chain = OpenOutputChain();
    // A chain the device refuses leaves output stopped; the deck still counts
    // as started, as a failed device must not lose the deck's place.
    mainPlayer.Start(chain, 0);
    if (secondDevice) {
        LSoundSource headphones = pendingHeadphoneChain;
        pendingHeadphoneChain.Close();
        headphonePlayer.Start(headphones, 0);
    }
    return true;
}

void DJConsole::StopOutput()
{
    // Stopping waits for the feeder, which may wait for the lock: Stop drops it first.
    mainPlayer.Stop();
    headphonePlayer.Stop();
    pendingHeadphoneChain.Close();
    // The ring starts anew with the next run: nothing published goes with it.
    PublishHeard(false);
}

void DJConsole::ConfigureDeckMixerChannels(DJDeck& deck)
{
    routes.AddRoutes(mixer, deck.GetPosition(), deck.GetHeadphoneMode());
}

DJDeck* DJConsole::SlaveMasterPlaying(DJDeck& deck) const
{
    if (deck.syncRole != DJDeck::kSyncSlave)
        return nullptr;
    DJDeck* master = GetDeck(DJDeckPosition(deck.syncMaster));
    if (!master || master == &deck || master->GetState() != DJDeck::kPlaying)
        return nullptr;
    return master;
}

LSoundSource DJConsole::AddDeckSourceToMixer(DJDeck& deck, const LSoundSource& built)
{
    LSoundSource chain = built;
    LSoundSource replaced = deck.TakeSource(chain);
    DJDeck* master = deck.syncRole == DJDeck::kSyncSlave ? GetDeck(DJDeckPosition(deck.syncMaster)) : nullptr;
    const PlayAlignment& align = playAlignment;
    if (align.deck == &deck && align.reference != nullptr && mixer.HasInput(align.reference->GetPosition())) {
        // The reference's place at the cut, where this deck enters the mix:
        // the frames until its aligned frame are the deck's lead-in (a
        // negative place), the frames since then are skipped.
        const long long until = (long long)align.referencePlace - align.reference->GetMixedPosition();
        const long long place = (long long)align.deckPlace - until;
        deck.Seek(int(std::clamp<long long>(place, INT_MIN / 2, INT_MAX)));
    } else if (master && master != &deck) {
        deck.Seek(GetEquivalentBarPosition(*master, deck, 0));
    } else if (deck.IsLoopActive()) {
        const int start = deck.GetStartPosition();
        if (start < deck.GetLoopStart() || start > deck.GetLoopStart() + deck.GetLoopLength())
            deck.Seek(deck.GetRealPosition(0));
    }
    mixer.AddSource(chain, deck.GetPosition());
    ConfigureDeckMixerChannels(deck);
    UpdateDeckVolume(&deck, CrossFadeAmount(deck.GetPosition(), crossFadePosition));
    return replaced;
}

bool DJConsole::CmPlayDeckAligned(DJDeckPosition position, DJDeckPosition reference, int referencePlace,
                                  int deckPlace)
{
    DJDeck* deck = GetDeck(position);
    const DJDeck* other = GetDeck(reference);
    if (!deck || !deck->IsLoaded() || deck->GetState() == DJDeck::kPlaying)
        return false;
    if (other && other != deck && other->GetState() == DJDeck::kPlaying)
        playAlignment = {deck, other, referencePlace, deckPlace};
    deck->Play();
    playAlignment = {};
    return deck->GetState() == DJDeck::kPlaying;
}

bool DJConsole::djDeckNtfPlay(DJDeck& deck)
{
    // Built while the other decks play on; only the swap waits for the lock.
    const LSoundSource chain = deck.BuildSource();
    Lock();
    ResyncAll(false);
    const LSoundSource replaced = AddDeckSourceToMixer(deck, chain);
    ResyncAll(true);
    Unlock();
    return StartPlaying();
}

void DJConsole::djDeckNtfStop(DJDeck& deck)
{
    Lock();
    const int lag = GetLag(true);
    const LSoundSource& out = deck.GetOutputSource();
    if (out.GetPositionSample() - GetFramesAheadOfMix(deck.GetPosition()) < out.GetEndSample())
        deck.Seek(std::max(deck.GetRealPosition(lag), 0));
    else
        deck.Seek(std::max(out.GetEndSample(), 0));
    // The input is dropped once the lock is let go; the inputs that stay
    // replay what they delivered.
    const std::unique_ptr<LAudioMixerSource> taken = mixer.TakeInput(deck.GetPosition());
    UpdateDeckVolume(&deck, CrossFadeAmount(deck.GetPosition(), crossFadePosition));
    const bool othersPlay = std::any_of(decks.begin(), decks.end(), [&deck](const auto& d) {
        return d.get() != &deck && d->GetState() == DJDeck::kPlaying;
    });
    if (othersPlay || IsAnySoundClipPlaying()) {
        const MixReplay replay(mixer);
        ResyncAll(true);
        Unlock();
    } else {
        ResyncRecorder();
        StopOutput();
    }
    if (notify)
        notify->djcntfStop();
}

// --- Player reports ---

void DJConsole::spntfStop(long id)
{
    if (id == kMicrophonePlayerId)
        return;
    for (auto& deck : decks)
        deck->ChangeState(DJDeck::kStopped);
    if (notify)
        notify->djcntfStop();
}

void DJConsole::spntfTime(LSoundTime, long id)
{
    if (id == kMicrophonePlayerId)
        return;
    std::vector<int> ended;
    if (soundClips.IsAnyActive()) {
        Lock();
        ended = soundClips.TakeEndedClips(GetLag(false), &mixer);
        Unlock();
    }
    for (int clip : ended) {
        EvSoundClipStop(static_cast<unsigned long>(clip));
        if (notify)
            notify->djcntfSoundClipStop(static_cast<unsigned long>(clip));
    }
    EvTimeAllDecks();
    if (notify)
        notify->djcntfTime();
}

void DJConsole::spntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long id)
{
    if (id == kMicrophonePlayerId)
        microphone.ControlLatency();
    if (notify)
        notify->djcntfLevel(levels, DJDeckPosition(id));
}

void DJConsole::EvCheckDecksStop()
{
    for (auto& deck : decks) {
        if (deck->GetState() != DJDeck::kPlaying || deck->IsScratching())
            continue;
        if (deck->GetCurrentPosition() >= deck->GetOutputSource().GetEndSample())
            deck->Stop();
    }
}
