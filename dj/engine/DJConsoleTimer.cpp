// The console timer and the changes it applies: rates, deck volumes and
// effects, deck clocks, the deck effect chain, master effects, crossfader and
// output volumes.
#include "DJConsole.h"
#include "DJMixGate.h"
#include "LSplitterPrimarySource.h"

#include "EventLoop.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {
constexpr double kRateEpsilon = 2.220446049250313e-16;
constexpr double kSliderToPercent = 0.1;  // slider 0..1000 -> 0..100
constexpr double kSliderCentre = 50.0;
constexpr double kPercent = 0.01;
}  // namespace

// --- The timer ---

void DJConsole::ArmTimer(int ms)
{
    timerMutex.Lock();
    if (timerId != 0)
        platform::EventLoop::Main().RemoveSource(timerId);
    const uint32_t delay = uint32_t(std::max(ms, kTimerShortestMs));
    timerId = platform::EventLoop::Main().AddTimer(delay, [this] {
        timerMutex.Lock();
        timerId = 0;  // a one-shot timer is gone once it fired
        timerMutex.Unlock();
        tmntfTimer();
    });
    timerMutex.Unlock();
}

void DJConsole::RemoveTimer()
{
    timerMutex.Lock();
    if (timerId != 0)
        platform::EventLoop::Main().RemoveSource(timerId);
    timerId = 0;
    timerMutex.Unlock();
}

void DJConsole::tmntfTimer()
{
    ++timerRuns;
    // Chains the preparer finished are handed over here too, should its
    // record not have reached the main loop yet.
    if (chainJob && preparer.IsFinished())
        InstallPreparedChains();
    if (remixSwapDecks.load() != 0)
        RemixWithNewChains();
    // The microphone's latency control pauses its player instead of sleeping.
    if (microphone.ResumeIfDue(std::chrono::steady_clock::now()))
        spntfPlay(kMicrophonePlayerId);
    if (deckFXAny || deckVolumeAny || deckTimeAny || pitchUpdate.any) {
        if (GetDeck(kDeckA)) {
            for (DJDeckPosition p : {kDeckA, kDeckB}) {
                DJDeck* deck = GetDeck(p);
                if (!deck)
                    break;
                const int i = Index(p);
                if (deckFX[i]) {
                    RebuildDeckChainSoon(*deck);
                    deckFX[i] = false;
                }
                if (deckVolume[i]) {
                    ApplyCrossFade();
                    ResyncGainChange();
                    deckVolume[i] = false;
                }
                if (pitchUpdate.deck[i]) {
                    TmUpdateDeckPitch(*deck, pitchUpdate.rate[i]);
                    pitchUpdate.deck[i] = false;
                }
                if (deckTime[i]) {
                    TmUpdateDeckTime(*deck);
                    deckTime[i] = false;
                }
            }
        }
        deckVolumeAny = deckFXAny = deckTimeAny = pitchUpdate.any = false;
    }
    if (masterEffectsChanged) {
        CmUpdateMasterEffects();
        masterEffectsChanged = false;
    }
    if (effectChainChanged) {
        EvUpdateEffectChain();
        effectChainChanged = false;
    }
    if (crossFadeChanged) {
        ApplyCrossFade();
        ResyncGainChange();
        crossFadeChanged = false;
    }
    if (outputVolumeChanged) {
        ApplyCrossFade();
        UpdateSoundClipVolume();
        ResyncGainChange();
        outputVolumeChanged = false;
    }
    KeepSlavesOnTheBeat();
    ReportXruns();
    if (recorder.IsEnabled())
        CheckRecordingLoss();
    ArmTimer(kTimerPeriodMs);
}

DJConsoleXruns DJConsole::GetXruns() const
{
    // The headphone player's unit stays closed without a second device.
    const platform::AudioXruns main = mainPlayer.GetPlayer().GetDeviceXruns();
    const platform::AudioXruns headphones = headphonePlayer.GetPlayer().GetDeviceXruns();
    return {main.underruns, main.overruns, headphones.underruns, headphones.overruns};
}

void DJConsole::ReportXruns()
{
    const DJConsoleXruns now = GetXruns();
    if (now == reportedXruns)
        return;
    reportedXruns = now;
    if (notify)
        notify->djcntfXruns(now);
}

// --- Setters ---

void DJConsole::SetCrossFadePosition(int position)
{
    crossFadePosition = std::clamp(position, 0, kCrossFadeMax);
    crossFadeChanged = true;
}

void DJConsole::SetVolume(LdB<signed char> master, LdB<signed char> headphone)
{
    masterVolume = master;
    headphoneVolume = headphone;
    outputVolumeChanged = true;
}

void DJConsole::djDeckNtfVolume(DJDeck& deck)
{
    deckVolume[Index(deck.GetPosition())] = true;
    deckVolumeAny = true;
}

void DJConsole::djDeckNtfFX(DJDeck& deck)
{
    deckFX[Index(deck.GetPosition())] = true;
    deckFXAny = true;
}

namespace {
double SliderToRate(int value)
{
    const double b = value * kSliderToPercent;
    return b >= kSliderCentre ? 1 + (b - kSliderCentre) * kPercent : 1 - (kSliderCentre - b) * kPercent;
}
}  // namespace

bool DJConsole::CmDeckSetPitch(DJDeckPosition position, int value)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return false;
    if (deck->strictBeatMode && deck->GetBPM() > DJDeck::kLowestBPM && deck->syncRole == DJDeck::kSyncSlave)
        return false;
    const double rate = SliderToRate(value);
    if (std::fabs(rate - deck->GetRate()) <= kRateEpsilon || rate < kLowestRate || rate > kHighestRate)
        return false;
    pitchUpdate.any = pitchUpdate.deck[Index(position)] = true;
    pitchUpdate.rate[Index(position)] = rate;
    return true;
}

bool DJConsole::CmDeckNudgePitch(DJDeckPosition position, int value)
{
    DJDeck* deck = GetDeck(position);
    if (!deck)
        return false;
    deck->nudge = !deck->nudge;
    const double rate = deck->nudge ? SliderToRate(value) : deck->GetPreviousRate();
    if (rate < kLowestRate || rate > kHighestRate)
        return false;
    pitchUpdate.any = pitchUpdate.deck[Index(position)] = true;
    pitchUpdate.rate[Index(position)] = rate;
    return true;
}

// --- Rates ---

void DJConsole::TmUpdateDeckPitch(DJDeck& deck, double rate)
{
    if (!notify)
        return;
    bool wasSlave[kDeckCount] = {};
    for (const auto& d : decks)
        wasSlave[Index(d->GetPosition())] = d->syncRole == DJDeck::kSyncSlave;
    if (deck.syncRole == DJDeck::kSyncMaster)
        CtlMasterPitch(deck, rate);
    else
        CtlDeckPitch(deck, rate);
    notify->djcntfDeckPitchUpdate(deck);
    if (deck.syncRole != DJDeck::kSyncMaster)
        return;
    for (const auto& d : decks)
        if (d.get() != &deck && d->syncRole == DJDeck::kSyncSlave && d->syncMaster == deck.GetPosition())
            notify->djcntfDeckPitchUpdate(*d);
    for (const auto& d : decks)
        if (d.get() != &deck && wasSlave[Index(d->GetPosition())] != (d->syncRole == DJDeck::kSyncSlave))
            notify->djcntfFreeSlave(*d);
}

void DJConsole::CtlDeckPitch(DJDeck& deck, double rate)
{
    if (deck.GetState() != DJDeck::kPlaying) {
        deck.SetPitch(rate);
        return;
    }
    if (deck.IsScratching()) {
        ResyncPlayerScratch(deck);
        return;
    }
    // Only the newest rate asked before the deck's chain can change counts.
    ChangeChainsSoon(kPitchChangeKey + Index(deck.GetPosition()), [this, &deck, rate] { ChangeDeckPitchSoon(deck, rate); });
}

void DJConsole::ChangeDeckPitchSoon(DJDeck& deck, double rate)
{
    if (deck.GetState() != DJDeck::kPlaying || deck.IsScratching()) {
        CtlDeckPitch(deck, rate);
        return;
    }
    DeckChainSwap swap {&deck, {}, SamePlaceAtRate(deck, deck.GetRate(), rate)};
    swap.recipe = deck.PlanSourceAtRate(rate, swap.loopStart, swap.loopLength);
    if (!swap.recipe)
        swap.chain = deck.BuildSourceAtRate(rate, swap.loopStart, swap.loopLength);
    swap.loopGiven = true;
    std::vector<DeckChainSwap> swaps {swap};
    PrepareDeckChainsAtCut(
        std::move(swaps), [&deck, rate] { deck.SetPitch(rate); },
        [this, &deck, rate] {
            // A newer rate waiting makes this one moot.
            for (const WaitingChange& waiting : waitingChanges)
                if (waiting.key == kPitchChangeKey + Index(deck.GetPosition()))
                    return;
            CtlDeckPitch(deck, rate);
        },
        [this, &deck] {
            if (notify)
                notify->djcntfDeckPitchUpdate(deck);
        });
}

std::function<int(int, int)> DJConsole::SamePlaceAtNewRate(const DJDeck& deck)
{
    return SamePlaceAtRate(deck, deck.GetPreviousRate(), deck.GetRate());
}

std::function<int(int, int)> DJConsole::SamePlaceAtRate(const DJDeck& deck, double fromRate, double toRate)
{
    const int end = deck.GetTrackSource().GetEndSample();
    const int64_t oldLength = int64_t(end / fromRate);
    const int64_t newLength = int64_t(end * (1.0 / toRate));
    // The same place in the track at the new rate, rounded to the nearest frame.
    return [oldLength, newLength](int pos, int) {
        if (oldLength <= 0)
            return 0;
        const int64_t product = int64_t(pos) * newLength;
        return int((product + (product < 0 ? -oldLength / 2 : oldLength / 2)) / oldLength);
    };
}

// --- Clocks ---

void DJConsole::EvTimeAllDecks()
{
    for (auto& deck : decks) {
        if (deck->GetState() == DJDeck::kPlaying) {
            deckTime[Index(deck->GetPosition())] = true;
            deckTimeAny = true;
        }
    }
}

void DJConsole::TmUpdateDeckTime(DJDeck& deck)
{
    // Every tick, for every playing deck: read without holding the feeder off.
    deck.EvTimeChanged(GetHeardPosition(deck.GetPosition()));
    EvCheckDecksStop();
}

// --- Rebuilding chains ---

void DJConsole::ResyncPlayerRebuild(DJDeck& deck)
{
    if (deck.GetState() != DJDeck::kPlaying)
        return;
    // The new chain reads the track through its own tap: it is built while
    // the old one plays, and only handed over under the lock.
    std::vector<DeckChainSwap> swaps {{&deck, deck.BuildSourceForSwap(), [](int pos, int) { return pos; }}};
    SwapDeckChainsAtCut(swaps, true);
}

void DJConsole::RebuildDeckChainSoon(DJDeck& deck)
{
    // Built from the deck's settings when its turn comes: one waiting rebuild
    // of a deck serves every change made meanwhile.
    ChangeChainsSoon(kRebuildKey + Index(deck.GetPosition()), [this, &deck] {
        if (deck.GetState() != DJDeck::kPlaying)
            return;
        std::vector<DeckChainSwap> swaps {PlannedSwap(deck, [](int pos, int) { return pos; })};
        PrepareDeckChainsAtCut(std::move(swaps), {}, {}, {});
    });
}

void DJConsole::EvUpdateEffectChain()
{
    if (!IsAnyDeckPlaying())
        return;
    ChangeChainsSoon(kRebuildAllKey, [this] {
        std::vector<DeckChainSwap> swaps;
        for (auto& deck : decks)
            if (deck->GetState() == DJDeck::kPlaying)
                swaps.push_back(PlannedSwap(*deck, [](int pos, int) { return pos; }));
        if (!swaps.empty())
            PrepareDeckChainsAtCut(std::move(swaps), {}, {}, {});
    });
}

void DJConsole::CmUpdateMasterEffects()
{
    if (!mainPlayer.IsRunning())
        return;
    // The new output chain replaces the player's chain at its position; the
    // player's cross-fade moves from the old audio into the new. The effects
    // are built over gates while the old chains play on; the mixer's summing
    // source (which may convert its inputs) and the split for a second device
    // (which empties the rings both players read) are made and attached under
    // the lock.
    const int rate = mixer.GetSampleRate();
    const unsigned char mainChannels = secondDevice
        ? LSplitterPrimarySource::OutputChannels(routes.mainLeft, routes.mainRight)
        : mixer.GetOutputChannels();
    auto* mainGate = new DJMixGate(rate, mainChannels);
    LSoundSource mainGated(mainGate);
    LSoundSource chain = OpenOutputChainOver(mainGated);
    DJMixGate* headphoneGate = nullptr;
    LSoundSource headphoneChain;
    if (secondDevice) {
        headphoneGate =
            new DJMixGate(rate, LSplitterPrimarySource::OutputChannels(routes.headphoneLeft, routes.headphoneRight));
        LSoundSource headphoneGated(headphoneGate);
        headphoneChain = OpenGlobalFxChain(headphoneGated);
    }
    // The limiter is built here too, so that the swap below has nothing to build.
    chain = LimitForPlayer(chain);
    Lock();
    // The mix before the master effects is unchanged: the mixer replays what
    // its inputs delivered rather than have the deck chains render it again.
    {
        const MixReplay replay(mixer);
        // Where the main side stands, taken before the new split empties the
        // rings: what the headphone side pulled ahead for it is not heard yet.
        const int mainAt = mainPlayer.GetPlayer().GetSoundSource()->GetPositionSample();
        LSoundSource mix = mixer.OpenSource();
        LSoundSource main;
        LSoundSource headphones;
        SplitMix(mix, main, headphones);
        mainGate->Attach(main);
        if (headphoneGate) {
            headphoneGate->Attach(headphones);
            // Put on the headphone player by the resync below.
            pendingHeadphoneChain = headphoneChain;
        }
        SwapPlayerChain(mainPlayer, chain, mainAt);
        // No block is written here: the new chain reads the mix on past what
        // the mixer's inputs kept when little was queued, and the deck chains
        // must not render under the lock. The feeder writes the first block
        // (faded in) while the device plays the kept audio.
        ResyncLocked(false);
    }
    Unlock();
}
