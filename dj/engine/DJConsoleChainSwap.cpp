// Handing a playing deck a new chain (pitch, equaliser, effects, loops)
// without holding the feeder off while the chain is primed.
#include "DJConsole.h"
#include "LRenderAheadSourceBase.h"
#include "LSilenceSourceBase.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>


namespace {
constexpr int kCutAttempts = 2;
// What a planned cut keeps at most: half a second, for a main thread slowed
// down by a busy host (the change is heard that much later, without a gap).
constexpr int kMostKeptDivisor = 2;
// A chain rendered ahead for a place this close to the one the cut left the
// deck at is taken as it is: the tempo stage's positions round by a few
// frames, and a shift of under 1.5 ms is not heard.
constexpr int kPlaceToleranceFrames = 64;

// The frames a chain sought to `at` may render ahead: up to a loop's end,
// where its position jumps back.
long RenderAheadFrames(const DJDeck& deck, int at)
{
    long frames = kMaxReadFrames;
    if (deck.IsLoopActive() && deck.GetLoopLength() > 0)
        frames = std::min<long>(frames, long(deck.GetLoopStart()) + deck.GetLoopLength() - at);
    return std::max(frames, 0L);
}
}  // namespace

DJConsole::DeckChainSwap DJConsole::PlannedSwap(DJDeck& deck, std::function<int(int, int)> place)
{
    DeckChainSwap swap {&deck, {}, std::move(place)};
    swap.recipe = deck.PlanSourceForSwap();
    if (!swap.recipe)
        swap.chain = deck.BuildSourceForSwap();
    return swap;
}

void DJConsole::BuildPlannedChains(std::vector<DeckChainSwap>& swaps)
{
    for (DeckChainSwap& s : swaps) {
        if (!s.recipe)
            continue;
        s.chain = DJDeck::BuildFromRecipe(*s.recipe);
        s.recipe.reset();
    }
}

bool DJConsole::WaitForFeederPastCut(uint32_t cut, int margin)
{
    // Called with the lock held; returns true with it let go once the feeder
    // wrote past the cut, false with it held.
    const LCARingBuffer& ring = mainPlayer.GetPlayer().GetRing();
    const int32_t step = std::max<int32_t>(mainPlayer.GetPlayer().GetChannels(), 1);
    auto framesTo = [step](uint32_t from, uint32_t to) { return static_cast<int32_t>(to - from) / step; };
    if (framesTo(ring.ReadIndex(), cut) < margin || framesTo(cut, ring.WriteIndex()) >= LSoundPlayerDevice::kMinResyncDropFrames)
        return false;
    Unlock();
    // Until the device is within the margin of the cut, at its rate (or a
    // stalled device's half second at most).
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(std::min(1000 * framesTo(ring.ReadIndex(), cut) / std::max(mixer.GetSampleRate(), 1), 500));
    while (std::chrono::steady_clock::now() < until) {
        if (framesTo(cut, ring.WriteIndex()) >= LSoundPlayerDevice::kMinResyncDropFrames)
            return true;
        if (framesTo(ring.ReadIndex(), cut) < margin)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Lock();
    return false;
}

void DJConsole::SwapDeckChainsAtCut(std::vector<DeckChainSwap>& swaps, bool replay,
                                    const std::function<void()>& atHandOver)
{
    // A change being prepared goes first: its cut and its deck's chain would
    // no longer hold after this one.
    FinishChainChanges();
    BuildPlannedChains(swaps);
    std::optional<MixReplay> replaying;
    if (replay)
        replaying.emplace(mixer);
    LSoundPlayerDevice& player = mainPlayer.GetPlayer();
    const int latency = player.GetLatencyFrames();
    bool cutSet = false;
    // A second device's player cuts its own queue: both cannot be planned as one.
    for (int attempt = 0; attempt < kCutAttempts && !secondDevice && !cutSet; ++attempt) {
        // Keep what the device plays until the change is ready, twice over.
        const int keep = std::clamp(latency + 2 * cutPrepareFrames, latency, mixer.GetSampleRate() / kMostKeptDivisor);
        uint32_t cut = 0;
        int lag = 0;
        Lock();
        const bool planned = mainPlayer.IsRunning() && player.PlanResyncCut(keep, cut, lag);
        if (planned)
            for (DeckChainSwap& s : swaps)
                s.preparedAt = s.place(s.deck->ChainPlaceMoved(mixer.GetPositionSample(s.deck->GetPosition()), -lag), lag);
        for (DeckChainSwap& s : swaps)
            s.prepared = false;
        Unlock();
        if (!planned)
            break;
        const auto began = std::chrono::steady_clock::now();
        for (DeckChainSwap& s : swaps) {
            s.chain.Seek(s.preparedAt);
            long frames = RenderAheadFrames(*s.deck, s.preparedAt);
            s.prepared = frames > 0 && s.chain.ControlMessage(kControlRenderAhead, &frames) && frames > 0;
        }
        Lock();
        const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const int tookFrames = int(std::min(took, 1.0) * mixer.GetSampleRate());
        cutPrepareFrames = std::max(tookFrames, cutPrepareFrames * 3 / 4);
        cutSet = mainPlayer.IsRunning() && player.SetResyncCut(cut, latency / 2);
        // Less was queued than the cut keeps (a feeder slowed down, or a change
        // right after another): the feeder writes on towards the cut while the
        // device plays the kept audio. Cut without it and there is nothing
        // dropped to fade from: the new chain would start with a click.
        while (!cutSet && mainPlayer.IsRunning() && WaitForFeederPastCut(cut, latency / 2)) {
            Lock();
            cutSet = mainPlayer.IsRunning() && player.SetResyncCut(cut, latency / 2);
        }
        if (!cutSet)
            Unlock();
    }
    if (!cutSet)
        Lock();
    HandOverDeckChains(swaps, cutSet, atHandOver);
}

void DJConsole::HandOverDeckChains(std::vector<DeckChainSwap>& swaps, bool cutSet,
                                   const std::function<void()>& atHandOver)
{
    // The chains being replaced are not sought back for the cut (a tempo
    // stage would prime itself again for nothing): a silent stand-in at each
    // one's place in the mix takes the seek.
    std::vector<LSoundSource> standIns;
    standIns.reserve(swaps.size());
    for (DeckChainSwap& s : swaps) {
        const LSoundSource& old = s.deck->GetOutputSource();
        standIns.emplace_back(new LSilenceSourceBase(old.GetSampleRate(), old.GetChannels(), old.GetEndSample()));
    }
    std::vector<LSoundSource> replaced;
    replaced.reserve(swaps.size());
    std::vector<int> mixedAt;
    mixedAt.reserve(swaps.size());
    for (size_t i = 0; i < swaps.size(); ++i) {
        const DJDeckPosition deck = swaps[i].deck->GetPosition();
        mixedAt.push_back(mixer.GetPositionSample(deck));
        standIns[i].Seek(mixedAt.back());
        mixer.ChangeSource(deck, standIns[i]);
    }
    ResyncAll(false);
    // The prepared places are taken for all the decks or for none: decks
    // changed together (a master and its slaves) keep the places planned for
    // each other.
    std::vector<int> places;
    places.reserve(swaps.size());
    bool asPrepared = cutSet;
    for (size_t i = 0; i < swaps.size(); ++i) {
        DeckChainSwap& s = swaps[i];
        // The stand-in was sought back as far as the mix, straight: the old
        // chain stood that far back round its loop.
        const int back = mixer.GetPositionSample(s.deck->GetPosition()) - mixedAt[i];
        places.push_back(s.place(s.deck->ChainPlaceMoved(mixedAt[i], back), 0));
        asPrepared = asPrepared && s.prepared && std::abs(places.back() - s.preparedAt) <= kPlaceToleranceFrames;
    }
    for (size_t i = 0; i < swaps.size(); ++i) {
        DeckChainSwap& s = swaps[i];
        const int at = asPrepared ? s.preparedAt : places[i];
        LSoundSource chain = s.chain;
        mixer.ChangeSource(s.deck->GetPosition(), chain);
        replaced.push_back(s.deck->TakeSource(chain));
        // At the prepared place only the held block's read place is set;
        // elsewhere the chain is sought (and primed) here.
        s.deck->Seek(at);
    }
    if (atHandOver)
        atHandOver();
    // This resync re-mixes the queue with the gains as they are: one the
    // feeder was asked for is not needed any more.
    mainPlayer.CancelFeederTask();
    ResyncRefilledByFeeder();
    Unlock();
}

// --- Chains prepared off the main thread ---

void DJConsole::ChangeChainsSoon(int key, std::function<void()> change)
{
    if (!chainJob && waitingChanges.empty()) {
        change();
        return;
    }
    if (key != 0)
        for (WaitingChange& waiting : waitingChanges)
            if (waiting.key == key) {
                waiting.change = std::move(change);
                return;
            }
    waitingChanges.push_back({key, std::move(change)});
}

void DJConsole::PrepareDeckChainsAtCut(std::vector<DeckChainSwap> swaps, std::function<void()> commit,
                                       std::function<void()> redo, std::function<void()> after)
{
    auto job = std::make_unique<ChainJob>();
    job->swaps = std::move(swaps);
    job->commit = std::move(commit);
    job->redo = std::move(redo);
    job->after = std::move(after);
    for (const DeckChainSwap& s : job->swaps)
        job->replacing.push_back(s.deck->GetOutputSource());
    if (!chainJob && StartChainJob(job))
        return;
    // No cut to plan (or one under way, when called by a test out of turn):
    // the change is made here as before.
    FinishChainChanges();
    if (job->commit)
        job->commit();
    SwapDeckChainsAtCut(job->swaps, true);
    if (job->after)
        job->after();
}

bool DJConsole::StartChainJob(std::unique_ptr<ChainJob>& job)
{
    // A second device's player cuts its own queue: both cannot be planned as one.
    if (secondDevice || !mainPlayer.IsRunning())
        return false;
    LSoundPlayerDevice& player = mainPlayer.GetPlayer();
    const int latency = player.GetLatencyFrames();
    // Keep what the device plays until the change is handed over, twice over.
    const int keep = std::clamp(latency + 2 * cutPrepareFrames, latency, mixer.GetSampleRate() / kMostKeptDivisor);
    // Planned without the lock, which the feeder holds while it renders a
    // block: from the ring's indexes and the decks' places the last writer
    // of the ring published with its write index.
    int lag = 0;
    int places[kDeckCount] = {};
    bool mixed[kDeckCount] = {};
    uint32_t publishedAt = 0;
    const int step = std::max<int>(player.GetChannels(), 1);
    bool planned = player.PlanResyncCut(keep, job->cut, lag) && PublishedPlaces(places, mixed, publishedAt);
    for (const DeckChainSwap& s : job->swaps)
        planned = planned && mixed[Index(s.deck->GetPosition())];
    job->renderFrames.clear();
    for (DeckChainSwap& s : job->swaps) {
        s.prepared = false;
        if (!planned)
            break;
        // Frames from the cut to the published write index.
        const int lagToPublished = int(int32_t(publishedAt - job->cut) / step);
        s.preparedAt =
            s.place(s.deck->ChainPlaceMoved(places[Index(s.deck->GetPosition())], -lagToPublished), lagToPublished);
        long frames = RenderAheadFrames(*s.deck, s.preparedAt);
        if (s.loopGiven)
            frames = s.loopLength > 0 ? std::min<long>(kMaxReadFrames, long(s.loopStart) + s.loopLength - s.preparedAt)
                                      : kMaxReadFrames;
        job->renderFrames.push_back(std::max(frames, 0L));
    }
    if (!planned)
        return false;
    job->margin = latency / 2;
    job->planned = std::chrono::steady_clock::now();
    ChainJob* preparing = job.get();
    chainJob = std::move(job);
    // Told on the preparer thread: the main loop hands the chains over (the
    // console timer does, should the record not be delivered).
    preparer.Run([this, preparing] { PrepareChainJob(*preparing); },
                 [this] { chainsReady.RunOnMainThread(new ChainsReady(*this)); });
    return true;
}

void DJConsole::PrepareChainJob(ChainJob& job)
{
    // Only the new chains are touched here: nothing else reads them yet, and
    // each reads its track through its own tap. Those not built yet are built
    // from their recipes, which hold copies of what the deck had.
    BuildPlannedChains(job.swaps);
    for (size_t i = 0; i < job.swaps.size(); ++i) {
        DeckChainSwap& s = job.swaps[i];
        s.chain.Seek(s.preparedAt);
        long frames = job.renderFrames[i];
        s.prepared = frames > 0 && s.chain.ControlMessage(kControlRenderAhead, &frames) && frames > 0;
    }
    // Less may be queued than the cut keeps (a change right after another):
    // the feeder writes on towards the cut while the device plays the kept
    // audio. Handed over before it got there, there would be nothing dropped
    // to fade from.
    const LCARingBuffer& ring = mainPlayer.GetPlayer().GetRing();
    const int32_t step = std::max<int32_t>(ring.GetChannels(), 1);
    auto framesTo = [step](uint32_t from, uint32_t to) { return static_cast<int32_t>(to - from) / step; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (mainPlayer.IsRunning() && framesTo(job.cut, ring.WriteIndex()) < LSoundPlayerDevice::kMinResyncDropFrames &&
           framesTo(ring.ReadIndex(), job.cut) >= job.margin && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DJConsole::InstallPreparedChains()
{
    InstallChainJob();
    RunWaitingChanges();
}

void DJConsole::InstallChainJob()
{
    if (!chainJob || !preparer.IsFinished())
        return;
    std::unique_ptr<ChainJob> job = std::move(chainJob);
    bool stale = secondDevice || !mainPlayer.IsRunning();
    for (size_t i = 0; i < job->swaps.size() && !stale; ++i) {
        const DJDeck& deck = *job->swaps[i].deck;
        stale = deck.GetState() != DJDeck::kPlaying || deck.IsScratching() ||
                deck.GetOutputSource().Get() != job->replacing[i].Get();
    }
    bool handedOver = false;
    if (stale) {
        // Another change replaced the chain (and took any committed state
        // along) or the deck stopped: what was not committed is made afresh.
        job->replacing.clear();
        if (job->redo)
            job->redo();
    } else {
        LSoundPlayerDevice& player = mainPlayer.GetPlayer();
        Lock();
        const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - job->planned).count();
        cutPrepareFrames = std::max(int(std::min(took, 1.0) * mixer.GetSampleRate()), cutPrepareFrames * 3 / 4);
        const bool cutSet = player.SetResyncCut(job->cut, job->margin);
        if (!cutSet && ++job->attempts < kCutAttempts) {
            // The device reached the cut first: plan a later one.
            Unlock();
            if (StartChainJob(job))
                return;
            Lock();
        }
        // Planned or not, the change is made now: without the cut the chains
        // are sought under the lock as before.
        if (job->commit)
            job->commit();
        job->replacing.clear();
        const MixReplay replay(mixer);
        HandOverDeckChains(job->swaps, cutSet, {});
        handedOver = true;
        if (job->after)
            job->after();
    }
    job.reset();
    if (gainResyncPending && !chainJob) {
        gainResyncPending = false;
        if (!handedOver)
            ResyncGainChange();
    }
}

void DJConsole::RunWaitingChanges()
{
    if (runningChanges)
        return;
    runningChanges = true;
    while (!chainJob && !waitingChanges.empty()) {
        std::function<void()> change = std::move(waitingChanges.front().change);
        waitingChanges.pop_front();
        change();
    }
    runningChanges = false;
}

void DJConsole::FinishChainChanges()
{
    // A waiting change being run (and made at once) finds the others still
    // waiting: they go after it.
    if (runningChanges)
        return;
    while (chainJob || !waitingChanges.empty()) {
        if (chainJob) {
            preparer.Wait();
            InstallChainJob();
        }
        RunWaitingChanges();
    }
}
