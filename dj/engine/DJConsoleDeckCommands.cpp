// The deck commands that can change what a playing deck sounds like: seeking,
// cue points, loops, scratching, pitch lock, reset and clear. A deck that does
// not play only takes the change; a playing deck takes it under the player
// lock with a resync, so it is heard at once from the same audible place.
#include "DJConsole.h"

#include "LUserSetting.h"

#include <algorithm>

namespace {
constexpr double kLoopLengths[DJConsole::kLoopLengthCount] = {0.125, 0.25, 0.5, 1, 2, 3, 4, 6, 8, 12, 16, 32};
constexpr double kWholeTrackLoop = -1.0;
}  // namespace

double DJConsole::LoopLengthBeats(int index)
{
    return index >= 0 && index < kLoopLengthCount ? kLoopLengths[index] : 0.0;
}

int DJConsole::CueTarget(const DJDeck& deck, unsigned long i) const
{
    const VCuePoint* cue = deck.GetCuePoint(i);
    if (!cue || cue->position == VCuePoint::kNotSet)
        return -1;
    return int(int(deck.GetTrackSource().GetEndSample() / deck.GetRate()) * cue->fraction);
}

LSoundSource DJConsole::SwapDeckChain(DJDeck& deck, const LSoundSource& built)
{
    LSoundSource chain = built;
    mixer.UpdateSource(deck.GetPosition(), chain);
    return deck.TakeSource(chain);
}

// --- Settings and flags ---

void DJConsole::CmDeckSetCueBeatLock(DJDeckPosition position, bool on)
{
    if (DJDeck* deck = GetDeck(position))
        deck->cueBeatLock = on;
}

void DJConsole::CmDeckSetCueBeatLoopIndex(DJDeckPosition position, unsigned long i, int index)
{
    if (DJDeck* deck = GetDeck(position))
        deck->SetCueLoopLength(i, index);
}

void DJConsole::CmDeckClearCueBeatLoop(DJDeckPosition position, unsigned long i)
{
    if (DJDeck* deck = GetDeck(position))
        deck->SetCueLoopLength(i, DJDeck::kNoCueLoop);
}

void DJConsole::CmDeckClearCuePoint(DJDeckPosition position, unsigned long i)
{
    if (DJDeck* deck = GetDeck(position))
        deck->CuePointClear(i);
}

void DJConsole::CmDeckSetStereoPan(DJDeckPosition position, bool on)
{
    if (DJDeck* deck = GetDeck(position))
        deck->SetPan(on);
}

void DJConsole::CmDeckUpdateEQ(DJDeckPosition position, LdB<signed char> b0, LdB<signed char> b1,
                               LdB<signed char> b2, LdB<signed char> b3, LdB<signed char> b4)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    const LdB<signed char> gains[] = {b0, b1, b2, b3, b4};
    for (int band = 0; band < VEqualizer::kBandCount; ++band)
        deck->equalizer.gains[band] = gains[band];
    djDeckNtfFX(*deck);
}

void DJConsole::CmDeckPitchLock(DJDeckPosition position, bool on)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    deck->pitchLock = on;
    // A playing deck's new tempo stage is primed off the main thread, like
    // any other change of its chain; the button shows the new state at once.
    if (deck->GetState() == DJDeck::kPlaying && !deck->IsScratching() && mainPlayer.IsRunning() && !secondDevice) {
        RebuildDeckChainSoon(*deck);
        return;
    }
    ResyncPlayerRebuild(*deck);
}

void DJConsole::CmDeckSetStrictBeatMode(DJDeckPosition position, bool on)
{
    if (DJDeck* deck = GetDeck(position))
        deck->strictBeatMode = on;
}

void DJConsole::CmDeckSetScratchWhilePlaying(DJDeckPosition position, bool on)
{
    if (DJDeck* deck = GetDeck(position))
        deck->scratchWhilePlaying = on;
}

// --- Positions and cue points ---

void DJConsole::CmSeek(int sample, DJDeck* deck)
{
    if (!deck)
        return;
    if (deck->GetState() != DJDeck::kPlaying) {
        deck->Seek(sample);
        return;
    }
    // The scratch stage plays the hand's moves wherever it is sought: the
    // seek is taken under the lock.
    if (deck->IsScratching()) {
        Lock();
        ResyncAll(false);
        CtlDeckSeek(*deck, sample);
        ResyncAll(true);
        Unlock();
        return;
    }
    // A new chain, sought to the target and primed with the lock free, is
    // handed over at the cut: the feeder never waits for a compressed
    // track's seek. A slave lands at its master's point of the bar where the
    // cut falls.
    const int target = std::max(sample, 0);
    std::function<int(int, int)> place = [target](int, int) { return target; };
    if (DJDeck* master = SlaveMasterPlaying(*deck)) {
        place = [this, master, deck, sample](int, int lag) {
            const int masterAt = master->HeardPosition(mixer.GetPositionSample(master->GetPosition()), lag);
            return std::max(EquivalentBarPlace(*master, masterAt, *deck, deck->HeardPosition(sample, 0)), 0);
        };
    }
    if (SlaveMasterPlaying(*deck)) {
        // The slave's place is taken from the master's under the lock.
        std::vector<DeckChainSwap> swaps {{deck, deck->BuildSourceForSwap(), place}};
        SwapDeckChainsAtCut(swaps, true);
        return;
    }
    // Sought and primed by the preparer, in turn with the deck's other chain
    // changes; a newer seek right behind replaces a waiting one.
    const int key = kSeekKey + Index(deck->GetPosition());
    std::function<void()> change = [this, deck, sample] { SeekPlayingDeckSoon(*deck, sample); };
    if (!chainJob && waitingChanges.empty())
        change();
    else if (!waitingChanges.empty() && waitingChanges.back().key == key)
        waitingChanges.back().change = std::move(change);
    else
        waitingChanges.push_back({key, std::move(change)});
}

void DJConsole::SeekPlayingDeckSoon(DJDeck& deck, int sample)
{
    if (deck.GetState() != DJDeck::kPlaying || deck.IsScratching() || SlaveMasterPlaying(deck)) {
        CmSeek(sample, &deck);
        return;
    }
    const int target = std::max(sample, 0);
    std::vector<DeckChainSwap> swaps {PlannedSwap(deck, [target](int, int) { return target; })};
    // A deck that stopped meanwhile is sought as it stands.
    PrepareDeckChainsAtCut(std::move(swaps), {}, [this, &deck, sample] { CmSeek(sample, &deck); }, {});
}

void DJConsole::CmDeckSetCuePoint(DJDeckPosition position, unsigned long i)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    const bool playing = deck->GetState() == DJDeck::kPlaying;
    if (playing)
        Lock();
    deck->SetCuePointAtIndex(i, -1);
    if (playing)
        Unlock();
}

void DJConsole::CmDeckCuePause(DJDeckPosition position, unsigned long i)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    const int t = CueTarget(*deck, i);
    if (t == -1)
        return;
    if (deck->IsLoopActive())
        deck->SetBeatLoopStart(t);
    if (deck->GetState() != DJDeck::kStopped) {
        deck->ChangeState(DJDeck::kStopping);
        djDeckNtfStop(*deck);
        deck->ChangeState(DJDeck::kStopped);
    }
    deck->Seek(t);
}

// --- Loops ---

void DJConsole::CmDeckApplyCueBeatLoop(DJDeckPosition position, unsigned long i)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    const double length = LoopLengthBeats(deck->GetCueLoopLength(i));
    int t = CueTarget(*deck, i);
    const bool onBeats = deck->strictBeatMode && deck->GetBPM() > DJDeck::kLowestBPM;
    if (deck->GetState() != DJDeck::kPlaying) {
        if (t < 0)
            t = onBeats ? deck->GetClosestBeatPos(deck->GetCurrentPosition()) : deck->GetCurrentPosition();
        deck->Seek(t);
        deck->CmApplyBeatLoop(t, length);
        return;
    }
    if (t < 0) {
        // The loop starts where the deck is heard now.
        t = GetHeardPosition(position);
        if (onBeats)
            t = deck->GetPreviousBeatPos(t);
    }
    deck->CmApplyBeatLoop(t, length);
    // Where a change still being prepared leaves the deck (a new rate moves
    // the loop's places with it), the loop's start is taken when the chain is.
    auto place = [this, deck, t](int p, int) {
        const int start = deck->IsLoopActive() ? deck->GetLoopStart() : t;
        if (p < start || (deck->IsLoopActive() && p >= start + deck->GetLoopLength()) ||
            (!deck->IsLoopActive() && p >= 0))
            p = start;
        if (DJDeck* master = SlaveMasterPlaying(*deck))
            p = GetEquivalentBarPosition(*master, *deck, 0);
        return p;
    };
    ChangeLoopChainSoon(*deck, place);
}

void DJConsole::ChangeLoopChainSoon(DJDeck& deck, std::function<int(int, int)> place)
{
    // Primed off the main thread; until the hand-over the deck plays on.
    ChangeChainsSoon(kLoopKey + Index(deck.GetPosition()), [this, &deck, place] {
        if (deck.GetState() != DJDeck::kPlaying)
            return;
        std::vector<DeckChainSwap> swaps {PlannedSwap(deck, place)};
        PrepareDeckChainsAtCut(std::move(swaps), {}, {}, {});
    });
}

void DJConsole::CmDeckLoopTrack(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    if (deck->GetState() != DJDeck::kPlaying) {
        deck->CmApplyBeatLoop(0, kWholeTrackLoop);
        return;
    }
    deck->CmApplyBeatLoop(0, kWholeTrackLoop);
    ChangeLoopChainSoon(*deck, [](int p, int) { return std::max(p, 0); });
}

void DJConsole::CmDeckRemoveCueBeatLoop(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    if (!deck || !deck->IsLoopActive())
        return;
    if (deck->GetState() != DJDeck::kPlaying) {
        deck->CmRemoveBeatLoop();
        return;
    }
    deck->CmRemoveBeatLoop();
    ChangeLoopChainSoon(*deck, [](int p, int) { return std::max(p, 0); });
}

void DJConsole::UpdateDeckLoop(DJDeck& deck)
{
    if (deck.GetState() != DJDeck::kPlaying)
        return;
    FinishChainChanges();
    auto place = [this, &deck](int p, int) {
        if (deck.IsLoopActive() && (p < deck.GetLoopStart() || p >= deck.GetLoopStart() + deck.GetLoopLength()))
            p = deck.GetLoopStart();
        if (DJDeck* master = SlaveMasterPlaying(deck))
            p = GetEquivalentBarPosition(*master, deck, 0);
        return p;
    };
    std::vector<DeckChainSwap> swaps {PlannedSwap(deck, place)};
    PrepareDeckChainsAtCut(std::move(swaps), {}, {}, {});
}

// --- Scratching ---

void DJConsole::StartDeckScratch(DJDeck& deck, int sample)
{
    deck.ScratchStart(sample);
    deck.ChangeState(DJDeck::kStarting);
    const LSoundSource chain = deck.BuildSource();
    Lock();
    LSoundSource replaced;
    {
        // The other decks replay what they delivered; the scratch stage,
        // its window loaded as it was built, has nothing to prime.
        const MixReplay replay(mixer);
        replaced = AddDeckSourceToMixer(deck, chain);
        ResyncAll(true);
    }
    Unlock();
    const bool started = StartPlaying() && mainPlayer.IsRunning();
    deck.ChangeState(started ? DJDeck::kPlaying : DJDeck::kStopped);
}

void DJConsole::CmScratchStart(DJDeckPosition position, int sample)
{
    if (DJDeck* deck = GetDeck(position))
        StartDeckScratch(*deck, sample);
}

void DJConsole::CmStartMidiScratch(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    Lock();
    midiScratchTargets[Index(position)] = deck->GetCurrentPosition();
    Unlock();
    StartDeckScratch(*deck, midiScratchTargets[Index(position)]);
}

void DJConsole::CmScratchToPosition(DJDeckPosition position, int sample)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    Lock();
    deck->ScratchToPosition(sample);
    ResyncAll(false);
    Unlock();
}

void DJConsole::CmMidiScratchToPosition(DJDeckPosition position, int delta)
{
    DJDeck* deck = GetDeck(position);
    int& target = midiScratchTargets[Index(position)];
    target = std::clamp(target + delta, 0, GetDeckEndSample(position));
    if (!deck)
        return;
    Lock();
    deck->ScratchToPosition(target);
    ResyncAll(false);
    Unlock();
}

void DJConsole::CmScratchEnd(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    if (!deck || !deck->IsScratching())
        return;
    // The record runs on from where the hand let it go, as heard one device
    // latency later (not the whole queue, which refills while the hand rests).
    // The playing chain is sought and primed with the lock free and takes
    // over at the cut; the scratch stage plays the last moves until then.
    const int c = deck->GetCurrentPosition();
    const int resume = std::max(c + mainPlayer.GetPlayer().GetLatencyFrames(), 0);
    std::vector<DeckChainSwap> swaps {
        {deck, deck->BuildSource(DJDeck::ScratchStage::kNone), [resume](int, int) { return resume; }}};
    SwapDeckChainsAtCut(swaps, true, [deck, c] {
        deck->ScratchEnd();
        deck->EvTimeChanged(c);
    });
    if (!deck->WasPlayingWhenScratchBegan())
        deck->Stop();
}

void DJConsole::ResyncPlayerScratch(DJDeck& deck)
{
    const int c = deck.GetCurrentPosition();
    midiScratchTargets[Index(deck.GetPosition())] = c;
    deck.SetScratchStartPosition(c);
    LSoundSource chain = deck.BuildSource();
    Lock();
    deck.ScratchRestart(c);
    mixer.ChangeSource(deck.GetPosition(), chain);
    const LSoundSource replaced = deck.TakeSource(chain);
    ResyncAll(false);
    Unlock();
}

// --- Reset and clear ---

void DJConsole::CmDeckReset(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    deck->ResetEffects();
    TmUpdateDeckPitch(*deck, 1.0);
    if (!notify)
        CtlDeckPitch(*deck, 1.0);
    deck->pitchLock = false;
    CtlDeckFreeSlave(*deck);
    ApplyCrossFade();
    ResyncIfRunning();
    if (deck->IsLoopActive())
        deck->SetBeatLoop(0.0);
    deck->SetPan(false);
    deck->cueBeatLock = false;
}

void DJConsole::CmDeckClear(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return;
    if (deck->GetState() == DJDeck::kPlaying) {
        deck->ChangeState(DJDeck::kStopping);
        djDeckNtfStop(*deck);
        deck->ChangeState(DJDeck::kStopped);
    }
    if (deck->syncRole == DJDeck::kSyncMaster) {
        for (auto& other : decks)
            if (other.get() != deck && other->syncRole == DJDeck::kSyncSlave && other->syncMaster == deck->GetPosition())
                other->syncRole = DJDeck::kSyncNone;
        deck->syncRole = DJDeck::kSyncNone;
    } else {
        CtlDeckFreeSlave(*deck);
    }
    deck->Unload();
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "ResetDeckWhenLoaded", "", value);
    if (value[0] != '\0' && value[0] != '0')
        deck->ResetDeckToDefaults();
}
