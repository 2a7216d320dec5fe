// The crossfader law, the route gains of the decks, and beat sync.
#include "DJConsole.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <memory>

namespace {
// Turns the crossfader place and the volume settings into mixer levels per route, and keeps a
// slave deck's beats on its master's. A sync request picks the master and checks the needed rate,
// then sets rate, roles and place. Later rate changes of a master pass through TakeFollowers,
// which decides who follows, and PitchTogether, which decides whether the decks change in one cut
// or each on its own. KeepSlavesOnTheBeat, run from the console timer, corrects phase drift. The
// methods share the decks' syncRole and syncMaster, and here syncMaster is read only while the
// role is slave.
constexpr double kHalfPiPerHundred = 0.015707963267948967;  // pi / 200
constexpr double kQ24One = 16777216.0;
// Only a sine of exactly 1.0 scales to a value above this.
constexpr int kQ24Max = 0xFFFFFF;
constexpr double kQ24ToLinear = 5.960464477539063e-08;  // 2^-24
constexpr double kDecibelsPerLog = 20.0;

// A sum of levels in double precision, limited to -127..127 and truncated.
signed char LimitLevel(double v)
{
    // Both limits are tested before the cast, because casting a double outside the range of signed
    // char is undefined.
    if (v <= DJConsole::kLowestLevel)
        return DJConsole::kLowestLevel;
    if (v >= DJConsole::kHighestLevel)
        return DJConsole::kHighestLevel;
    return static_cast<signed char>(v);
}
}  // namespace

// Each deck stays at full over its own half of the fader and falls linearly to 0 over the other
// half. With a maximum of 100, p = 75 gives deck A 50 and deck B 100.
int DJConsole::CrossFadeAmount(DJDeckPosition position, int p)
{
    if (position == kDeckA)
        return p <= kCrossFadeCentre ? kCrossFadeMax : 2 * kCrossFadeMax - 2 * p;
    return p < kCrossFadeCentre ? 2 * p : kCrossFadeMax;
}

// Follows a quarter sine, so amount 50 gives sin(pi/4) = 0.707, or -3.01 dB, and the result is -3.
LdB<signed char> DJConsole::CrossFadeLevel(int amount)
{
    const int g = int(std::sin(amount * kHalfPiPerHundred) * kQ24One);
    // Silence is answered before the logarithm, as log10(0) is minus infinity.
    if (g == 0)
        return LdB<signed char>(kLowestLevel);
    // LimitLevel truncates toward zero, so half a decibel away from zero makes it round to the
    // nearest: -3.6 becomes -4.1, then -4. At full level the logarithm is 0, and 0.5 truncates
    // back to 0.
    const double c = g > kQ24Max ? 0.5 : -0.5;
    return LdB<signed char>(LimitLevel(kDecibelsPerLog * std::log10(g * kQ24ToLinear) + c));
}

void DJConsole::ApplyCrossFade()
{
    UpdateDeckVolume(GetDeck(kDeckA), CrossFadeAmount(kDeckA, crossFadePosition));
    UpdateDeckVolume(GetDeck(kDeckB), CrossFadeAmount(kDeckB, crossFadePosition));
}

// The main route sums deck volume, crossfade and master volume; the headphone route leaves the
// crossfade out, so a faded-out deck can still be heard there. Deck -6, crossfade -3 and master -2
// give -11 on main; headphone volume -4 gives -10.
void DJConsole::UpdateDeckVolume(DJDeck* deck, int amount)
{
    if (!deck)
        return;
    deck->crossfadeLevel = CrossFadeLevel(amount);
    // The sum is limited here and again after the master volume, so a boost counts from -127 at
    // the lowest: -100 and -127 give -127, and a master of +10 then makes -117.
    const double total = LimitLevel(double(deck->GetVolume().Get()) + deck->crossfadeLevel.Get());
    const LdB<signed char> main(LimitLevel(total + masterVolume.Get()));
    const LdB<signed char> headphone(LimitLevel(double(deck->GetVolume().Get()) + headphoneVolume.Get()));
    const int id = deck->GetPosition();
    // With a second device the mixer's channels are fixed at 0 to 3; otherwise the user's channel
    // map names them.
    const int out[4] = {secondDevice ? 0 : channelMap[0], secondDevice ? 1 : channelMap[1],
                        secondDevice ? 2 : channelMap[2], secondDevice ? 3 : channelMap[3]};
    mixer.SetChannelDesignationVolume(id, 0, out[0], main);
    mixer.SetChannelDesignationVolume(id, 1, out[1], main);
    if (channelMap[2] != kNoChannel)
        mixer.SetChannelDesignationVolume(id, 0, out[2], headphone);
    if (channelMap[3] != kNoChannel)
        mixer.SetChannelDesignationVolume(id, 1, out[3], headphone);
}

// --- Sync ---

int DJConsole::CmDeckSync(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    return deck ? CtlDeckSync(*deck) : kSyncNotLoaded;
}

int DJConsole::CtlDeckSync(DJDeck& deck)
{
    if (!deck.IsLoaded())
        return kSyncNotLoaded;
    if (deck.syncRole == DJDeck::kSyncMaster)
        return kSyncAlreadyMaster;
    DJDeck* other = GetOtherDeck(deck);
    if (!other || !other->IsLoaded())
        return kSyncNoOtherDeck;
    // A playing deck is not tied to a stopped one, but a stopped deck may sync to any other loaded
    // deck.
    if (deck.GetState() == DJDeck::kPlaying && other->GetState() != DJDeck::kPlaying)
        return kSyncOtherStopped;
    DJDeck* master = other;
    // When the other deck is itself a slave, its master is taken instead, so that slaves never
    // hang on slaves. A deck cannot end up as its own master.
    if (other->syncRole == DJDeck::kSyncSlave && deck.syncRole != DJDeck::kSyncMaster) {
        master = GetDeck(DJDeckPosition(other->syncMaster));
        if (!master || master == &deck)
            return kSyncMasterMissing;
    }
    deck.syncMaster = master->GetPosition();
    return CmSyncSlaveToMaster(*master, deck);
}

// The rate is the slave's beat length over the master's heard beat length. A slave beat of 22050
// frames against a master beat of 21000 at rate 1 gives 1.05. All failing returns come before the
// lock is taken and before the roles change.
int DJConsole::CmSyncSlaveToMaster(DJDeck& master, DJDeck& slave)
{
    const int a = slave.GetSamplesPerBeat();
    if (a == 0)
        return kSyncNoBPM;
    // The master's heard beat, unrounded: a rounded one would leave the slave
    // a fraction of a frame per beat off, which adds up.
    const double b = master.GetSamplesPerBeat() / master.GetRate();
    // A beat shorter than one frame counts as no BPM, which also keeps the division below from
    // dividing by zero.
    if (int(b) == 0)
        return kSyncMasterNoBPM;
    const double ratio = double(a) / b;
    if (ratio < kLowestRate || ratio > kHighestRate)
        return kSyncRatioOutOfRange;
    // Returns without doing anything when there is no listener, hence the direct call below.
    TmUpdateDeckPitch(slave, ratio);
    // Without a listener the rate still has to follow.
    if (!notify)
        CtlDeckPitch(slave, ratio);
    ApplyCrossFade();
    // Roles and place change under one lock, between the two resyncs.
    Lock();
    ResyncAll(false);
    slave.syncRole = DJDeck::kSyncSlave;
    slave.syncMaster = master.GetPosition();
    master.syncRole = DJDeck::kSyncMaster;
    // With either deck stopped there is no running beat to meet, so the slave keeps its place.
    if (slave.GetState() == DJDeck::kPlaying && master.GetState() == DJDeck::kPlaying)
        slave.Seek(GetEquivalentBarPosition(master, slave, 0));
    ResyncAll(true);
    Unlock();
    return kSyncDone;
}

int DJConsole::GetEquivalentBarPosition(const DJDeck& master, const DJDeck& slave, int lag) const
{
    return EquivalentBarPlace(master, master.GetRealPosition(lag), slave, slave.GetRealPosition(lag));
}

// Moves the slave by the difference of the two bar fractions, in output frames at its own rate.
// Places before the first beat are raised to it first. The difference is not wrapped: fractions
// 0.9 and 0.1 move it 0.8 of a bar forward, where PhaseLockedPlace would go 0.2 back.
int DJConsole::EquivalentBarPlace(const DJDeck& master, int masterAt, const DJDeck& slave, int slaveAt)
{
    int s = slaveAt;
    const int firstBeat = int(slave.GetFirstBeat() / slave.GetRate());
    if (s < firstBeat)
        s = firstBeat;
    const double fm = master.GetRelativeBarPosition(masterAt);
    const double fs = slave.GetRelativeBarPosition(s);
    return s + int(slave.GetSamplesPerBeat() / slave.GetRate() * DJDeck::kBeatsPerBar * (fm - fs));
}

// The result makes both heard beats equally long: slave 22050, master 21000 at rate 1.1 gives
// 1.155. The BPM fallback divides by the slave's BPM, so callers must have checked that first.
double DJConsole::FollowRate(const DJDeck& master, double masterRate, const DJDeck& slave)
{
    // The grid both decks play by is their samples per beat: the BPM's
    // decimals alone would let the beats creep apart.
    if (master.GetSamplesPerBeat() > 0 && slave.GetSamplesPerBeat() > 0)
        return double(slave.GetSamplesPerBeat()) * masterRate / master.GetSamplesPerBeat();
    const double c = master.GetBPM() > 0 ? master.GetBPM() * masterRate : 0.0;
    return c / slave.GetBPM();
}

// This is more than a query: a slave whose needed rate is out of range is freed and sent back to
// rate 1.0. Freeing the last slave also takes the master role from the master. Slaves without
// strict beat mode or a usable BPM are skipped and keep their role.
std::vector<DJConsole::Follower> DJConsole::TakeFollowers(const DJDeck& master, double masterRate)
{
    std::vector<Follower> followers;
    for (DJDeckPosition p : {kDeckA, kDeckB}) {
        DJDeck* slave = GetDeck(p);
        if (!slave || slave == &master)
            continue;
        if (slave->syncRole != DJDeck::kSyncSlave || slave->syncMaster != master.GetPosition() ||
            !slave->strictBeatMode || slave->GetBPM() <= DJDeck::kLowestBPM)
            continue;
        const double ratio = FollowRate(master, masterRate, *slave);
        if (ratio >= kLowestRate && ratio <= kHighestRate) {
            followers.push_back({slave, ratio});
        } else {
            CtlDeckFreeSlave(*slave);
            CtlDeckPitch(*slave, 1.0);
        }
    }
    return followers;
}

void DJConsole::CtlDeckSlavePitch(const DJDeck& master)
{
    for (const Follower& f : TakeFollowers(master, master.GetRate()))
        CtlDeckPitch(*f.deck, f.rate);
}

namespace {

// A deck's place in its bar (0..1) on its exact grid, from the track frame
// its chain plays at an output place (perFrame track frames a frame).
double BarPhase(const DJDeck& deck, double place, double perFrame)
{
    const double bar = double(deck.GetSamplesPerBeat()) * DJDeck::kBeatsPerBar;
    if (!(bar > 0))
        return 0.0;
    const double track = place * perFrame;
    // fmod keeps the sign of its dividend, so a place before the first beat comes out negative and
    // is moved up by one bar: -0.01 becomes 0.99.
    const double phase = std::fmod(track - deck.GetFirstBeat(), bar) / bar;
    return phase < 0 ? phase + 1.0 : phase;
}

// PhaseLockedPlace with each deck at the rate given by its track frames a frame.
int PhaseLockedPlaceAt(const DJDeck& master, double masterPerFrame, int masterAt, const DJDeck& slave,
                       double slavePerFrame, int slaveAt)
{
    // The bar is measured in output frames, the unit of slaveAt, while BarPhase works in track
    // frames.
    const double bar = slave.GetSamplesPerBeat() / (slavePerFrame > 0 ? slavePerFrame : 1.0) * DJDeck::kBeatsPerBar;
    if (!(bar > 0) || master.GetSamplesPerBeat() <= 0)
        return slaveAt;
    double shift = BarPhase(master, masterAt, masterPerFrame) - BarPhase(slave, slaveAt, slavePerFrame);
    // Taking off the nearest whole bar leaves at most half a bar either way, so a shift of 0.8
    // becomes -0.2.
    shift -= std::round(shift);
    return int(std::llround(slaveAt + shift * bar));
}

}  // namespace

// Uses the rates the decks play at now; ChangeMasterPitchSoon passes the coming rates to the
// helper instead.
int DJConsole::PhaseLockedPlace(const DJDeck& master, int masterAt, const DJDeck& slave, int slaveAt)
{
    return PhaseLockedPlaceAt(master, master.GetTrackFramesPerOutputFrame(), masterAt, slave,
                              slave.GetTrackFramesPerOutputFrame(), slaveAt);
}

void DJConsole::KeepSlavesOnTheBeat()
{
    // A change being prepared moves the places first (and a swap now would
    // wait for it): the next tick looks again.
    if (!mainPlayer.IsRunning() || IsChainChangePending())
        return;
    for (DJDeckPosition p : {kDeckA, kDeckB}) {
        DJDeck* slave = GetDeck(p);
        if (!slave || slave->syncRole != DJDeck::kSyncSlave || !slave->strictBeatMode)
            continue;
        DJDeck* master = GetDeck(DJDeckPosition(slave->syncMaster));
        if (!master || master == slave)
            continue;
        // Scratching and loops move the place off a steady grid, so a phase measured then would
        // say nothing about drift.
        auto steady = [](const DJDeck& d) {
            return d.GetState() == DJDeck::kPlaying && !d.IsScratching() && !d.IsLoopActive() &&
                   d.GetSamplesPerBeat() > 0 && d.GetBPM() > DJDeck::kLowestBPM;
        };
        if (!steady(*slave) || !steady(*master))
            continue;
        // A slave bent by hand (a nudge) plays at another rate: left alone.
        if (std::fabs(slave->GetRate() - FollowRate(*master, master->GetRate(), *slave)) > 1e-9)
            continue;
        int places[kDeckCount] = {};
        if (!MixedPlacesTogether(places))
            continue;
        const int slaveAt = places[Index(p)];
        const int shift = PhaseLockedPlace(*master, places[Index(master->GetPosition())], *slave, slaveAt) - slaveAt;
        // Each correction costs a chain swap with a cut, so small slips are left alone.
        if (std::abs(shift) <= kSyncSlipFrames)
            continue;
        // The swap gets an offset rather than a target place, because the deck plays on between
        // the measurement and the cut.
        std::vector<DeckChainSwap> swaps {{slave, slave->BuildSourceForSwap(), [shift](int pos, int) { return pos + shift; }}};
        SwapDeckChainsAtCut(swaps, true);
    }
}

// True means that nothing was changed and the caller must arrange the common cut. False means the
// rates were already passed on deck by deck, so the caller has to stop. One stopped or scratching
// deck, or an empty list, is enough for false.
bool DJConsole::PitchTogether(DJDeck& master, double rate, const std::vector<Follower>& followers)
{
    bool together = master.GetState() == DJDeck::kPlaying && !master.IsScratching() && !followers.empty();
    for (const Follower& f : followers)
        together = together && f.deck->GetState() == DJDeck::kPlaying && !f.deck->IsScratching();
    if (together)
        return true;
    // Nothing to keep in step in the mix: each deck on its own.
    CtlDeckPitch(master, rate);
    for (const Follower& f : followers)
        CtlDeckPitch(*f.deck, f.rate);
    return false;
}

// The waiting change captures only the rate; the followers are worked out again when its turn
// comes, as roles and states may have changed by then. The key is the one CtlDeckPitch uses for
// this deck, so both kinds of request replace each other.
void DJConsole::CtlMasterPitch(DJDeck& master, double rate)
{
    if (!PitchTogether(master, rate, TakeFollowers(master, rate)))
        return;
    // Only the newest rate asked before the decks' chains can change counts.
    ChangeChainsSoon(kPitchChangeKey + Index(master.GetPosition()),
                     [this, &master, rate] { ChangeMasterPitchSoon(master, rate); });
}

void DJConsole::ChangeMasterPitchSoon(DJDeck& master, double rate)
{
    const std::vector<Follower> followers = TakeFollowers(master, rate);
    if (!PitchTogether(master, rate, followers))
        return;
    // One cut for all: the master's place at the cut, then each slave put on
    // its phase there, with the rates the decks take at the hand-over.
    auto masterAt = std::make_shared<int>(0);
    const double masterPerFrame = master.GetTrackFramesPerOutputFrameAt(rate);
    std::vector<DeckChainSwap> swaps;
    auto swapAtRate = [&swaps](DJDeck& deck, double newRate, std::function<int(int, int)> place) {
        DeckChainSwap swap {&deck, {}, std::move(place)};
        // A planned recipe is preferred; only without one is the chain built right here.
        swap.recipe = deck.PlanSourceAtRate(newRate, swap.loopStart, swap.loopLength);
        if (!swap.recipe)
            swap.chain = deck.BuildSourceAtRate(newRate, swap.loopStart, swap.loopLength);
        swap.loopGiven = true;
        swaps.push_back(std::move(swap));
    };
    const std::function<int(int, int)> masterPlace = SamePlaceAtRate(master, master.GetRate(), rate);
    // The master must stay first in the list: its place function fills masterAt, which the slaves'
    // functions read.
    swapAtRate(master, rate, [masterAt, masterPlace](int pos, int lag) {
        *masterAt = masterPlace(pos, lag);
        return *masterAt;
    });
    for (const Follower& f : followers) {
        DJDeck* slave = f.deck;
        const std::function<int(int, int)> slavePlace = SamePlaceAtRate(*slave, slave->GetRate(), f.rate);
        const double slavePerFrame = slave->GetTrackFramesPerOutputFrameAt(f.rate);
        const DJDeck* m = &master;
        // The slave's place is first carried over to its new rate, then shifted to the master's
        // phase. Both frame ratios are those of the new rates, since the decks still report the
        // old ones.
        swapAtRate(*slave, f.rate, [masterAt, slavePlace, m, masterPerFrame, slave, slavePerFrame](int pos, int lag) {
            return PhaseLockedPlaceAt(*m, masterPerFrame, *masterAt, *slave, slavePerFrame, slavePlace(pos, lag));
        });
    }
    PrepareDeckChainsAtCut(
        std::move(swaps),
        [&master, rate, followers] {
            master.SetPitch(rate);
            for (const Follower& f : followers)
                f.deck->SetPitch(f.rate);
        },
        [this, &master, rate] {
            // A newer rate waiting makes this one moot.
            for (const WaitingChange& waiting : waitingChanges)
                if (waiting.key == kPitchChangeKey + Index(master.GetPosition()))
                    return;
            // The deck may have lost its master role meanwhile, for example when its last slave
            // was freed.
            if (master.syncRole == DJDeck::kSyncMaster)
                CtlMasterPitch(master, rate);
            else
                CtlDeckPitch(master, rate);
        },
        [this, &master, followers] {
            if (!notify)
                return;
            notify->djcntfDeckPitchUpdate(master);
            for (const Follower& f : followers)
                notify->djcntfDeckPitchUpdate(*f.deck);
        });
}

// The master keeps its role as long as another slave still names it. If the master is gone, only
// this deck's role is cleared.
void DJConsole::CtlDeckFreeSlave(DJDeck& deck)
{
    if (deck.syncRole != DJDeck::kSyncSlave)
        return;
    const int m = deck.syncMaster;
    DJDeck* master = GetDeck(DJDeckPosition(m));
    bool otherSlave = false;
    for (DJDeckPosition p : {kDeckA, kDeckB}) {
        const DJDeck* d = GetDeck(p);
        if (d && d != &deck && d != master && d->syncRole == DJDeck::kSyncSlave && d->syncMaster == m)
            otherSlave = true;
    }
    if (master && master != &deck && !otherSlave)
        master->syncRole = DJDeck::kSyncNone;
    deck.syncRole = DJDeck::kSyncNone;
}

void DJConsole::CmDeckUnsync(DJDeckPosition position)
{
    DJDeck* deck = GetDeck(position);
    if (!deck || deck->syncRole != DJDeck::kSyncSlave)
        return;
    CtlDeckFreeSlave(*deck);
    // The deck returns to its normal speed, not to the rate it had before the sync.
    CtlDeckPitch(*deck, 1.0);
}

void DJConsole::CtlDeckSeek(DJDeck& deck, int position)
{
    if (DJDeck* master = SlaveMasterPlaying(deck)) {
        // The alignment starts from the deck's own position, so the deck has to be at the
        // requested place before it is worked out.
        deck.Seek(position);
        position = GetEquivalentBarPosition(*master, deck, 0);
    }
    // Aligning can move the place back by part of a bar, to before the start of the track, hence
    // the lower limit.
    deck.Seek(std::max(position, 0));
}
