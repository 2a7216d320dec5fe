// The console's core: decks, the output chain, the player lock and the
// resynchronisation, play and stop of decks, and the player reports.
#include "DJConsole.h"

#include "EventLoop.h"
#include "VRecorderSource.h"

#include <algorithm>
#include <vector>

DJConsole::DJConsole()
{
    mainPlayer.notify = this;
    mainPlayer.notifyValue = kMainPlayerId;
    microphone.GetPlayer().notify = this;
    microphone.GetPlayer().notifyValue = kMicrophonePlayerId;
    UpdateOutputDevices();
    ArmTimer(kTimerPeriodMs);
}

DJConsole::~DJConsole()
{
    Shutdown();
    RemoveTimer();
    // The decks go before the mixer and the player so that no chain outlives
    // what it reads; the player reports to nobody while it is torn down.
    mainPlayer.notify = &mainPlayer;
    mainPlayer.Stop();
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
    for (auto& deck : decks)
        deck->Stop();
    Lock();
    ResyncRecorder();
    StopOutput();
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

int DJConsole::GetLag(bool /*withHeadphoneSplit*/)
{
    // A second device's split ring adds its fill here once routing to a
    // second device exists; with one device the lag is the main player's.
    return mainPlayer.GetPlayer().GetLagToWriteCursor();
}

// --- The player lock and resynchronisation ---

void DJConsole::Lock()
{
    if (!mainPlayer.IsHeldByOwner())
        mainPlayer.LockOwner();
}

void DJConsole::Unlock()
{
    if (mainPlayer.IsHeldByOwner())
        mainPlayer.UnlockOwner();
}

void DJConsole::ResyncAll(bool refill)
{
    if (!mainPlayer.IsRunning())
        return;
    ResyncRecorder();
    ResyncLocked(refill);
}

void DJConsole::ResyncLocked(bool refill)
{
    if (mainPlayer.IsHeldByOwner() && mainPlayer.IsRunning())
        mainPlayer.Resync(refill);
}

void DJConsole::ResyncIfRunning()
{
    if (!mainPlayer.IsRunning())
        return;
    Lock();
    ResyncAll(true);
    Unlock();
}

int DJConsole::FramesAheadOfDevice()
{
    long held = 0;
    mainPlayer.GetSource().ControlMessage(kControlFramesBuffered, &held);
    return mainPlayer.GetPlayer().GetLagToWriteCursor() + int(held);
}

void DJConsole::ResyncRecorder()
{
    if (recorder.IsEnabled() && mainPlayer.IsRunning())
        recorder.Resync(FramesAheadOfDevice());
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
    LSoundSource mix = mixer.OpenSource();
    return OpenOutputChainOver(mix);
}

LSoundSource DJConsole::OpenOutputChainOver(LSoundSource& mix)
{
    // The recorder's tap sees exactly what the player plays.
    return LSoundSource(new VRecorderSource(OpenGlobalFxChain(mix), &recorder));
}

bool DJConsole::StartPlaying()
{
    if (mainPlayer.IsRunning() && (IsAnyDeckPlaying() || IsAnySoundClipPlaying()))
        return true;
    LSoundSource chain = OpenOutputChain();
    // A chain the device refuses leaves output stopped; the deck still counts
    // as started, as a failed device must not lose the deck's place.
    mainPlayer.Start(chain, 0);
    return true;
}

void DJConsole::StopOutput()
{
    // Stopping waits for the feeder, which may wait for the lock: Stop drops it first.
    mainPlayer.Stop();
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
    if (master && master != &deck) {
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
    if (out.GetPositionSample() < out.GetEndSample())
        deck.Seek(std::max(deck.GetRealPosition(lag), 0));
    else
        deck.Seek(std::max(out.GetEndSample(), 0));
    mixer.DeleteSource(deck.GetPosition());
    UpdateDeckVolume(&deck, CrossFadeAmount(deck.GetPosition(), crossFadePosition));
    const bool othersPlay = std::any_of(decks.begin(), decks.end(), [&deck](const auto& d) {
        return d.get() != &deck && d->GetState() == DJDeck::kPlaying;
    });
    if (othersPlay || IsAnySoundClipPlaying()) {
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
        ended = soundClips.TakeEndedClips(GetLag(false));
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
    if (id == kMicrophonePlayerId) {
        microphone.ControlLatency();
        return;
    }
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
