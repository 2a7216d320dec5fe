/*
 * Runs autoplay on two decks as a state machine driven by a timer tick that re-arms itself.
 * CmStartAutoPlay fills the decks and names a primary, the one playing, and a secondary, the one
 * to follow. TmBeatAutoPlay then picks a mixing rule by which of the two has a usable BPM; when
 * the rule is done, the old primary gets the next track and the roles swap. Tracks come in library
 * order or from shuffled orders, narrowed to a deck's own tracks by feed-to. The fade state is
 * shared by the rules, so code that interrupts a mix calls ResetMix.
 */
#include "MainAutoplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr size_t kMaxLoggedEvents = 256;
// The rate at which ToMs reads lengths and positions and PlanOnBeat counts output frames, whatever
// a track's own sampleRate is.
constexpr int kTrackRateHz = 44100;

int* AllocateOrder(size_t entries)
{
    // Small orders as an ordinary allocation; a large one may fail, and then
    // shuffling is refused rather than the program ended.
    if (entries * sizeof(int) <= MainAutoplay::kPlainOrderBytes)
        return new int[entries == 0 ? 1 : entries];
    // Null on failure, which UpdateShuffleArray turns into m_storageOk being false.
    return new (std::nothrow) int[entries];
}

} // namespace

MainAutoplay::MainAutoplay(MainAutoplayDecks& decks, MainAutoplayHost& host)
    : m_decks(decks), m_host(host), m_random(std::random_device {}()), m_allocate(AllocateOrder)
{
    // Each order starts with the single id 0. UpdateShuffleArrays builds nothing for fewer than
    // two tracks, so a library that starts with one track is drawn from this entry.
    for (Order& order : m_orders) {
        order.ids.reset(new int[1] { 0 });
        order.count = 1;
    }
}

// ---- feed-to

const char* MainAutoplay::FeedToText(int id) const
{
    if (id < 0 || id >= m_host.ItemCount())
        return nullptr;
    if (const char* text = m_host.FeedToAttribute(id))
        return text;
    // A track without the attribute feeds by the parity of its id.
    return id % 2 == 0 ? kFeedToA : kFeedToB;
}

int MainAutoplay::FeedToDeckOfText(const char* text)
{
    if (text == nullptr)
        return kNoDeck;
    if (std::strcmp(text, kFeedToA) == 0)
        return kDeckA;
    if (std::strcmp(text, kFeedToB) == 0)
        return kDeckB;
    return kNoDeck;
}

bool MainAutoplay::FeedsDeck(int id, int deck) const
{
    // A deck other than A is taken as B here, whereas IsFeedToDeckEqual compares the deck as
    // given. A track marked for neither deck gives kNoDeck and so feeds neither.
    return FeedToDeckOfText(FeedToText(id)) == (deck == kDeckA ? kDeckA : kDeckB);
}

int MainAutoplay::GetTrackFeedToPosition(int id) const
{
    return FeedToDeckOfText(FeedToText(id));
}

bool MainAutoplay::IsFeedToDeckEqual(int id, int deck) const
{
    if (FeedToText(id) == nullptr)
        return false;
    return GetTrackFeedToPosition(id) == deck;
}

int MainAutoplay::GetAutoplayTrackCountWithFeedTo(int deck) const
{
    const int n = m_host.ItemCount();
    // Without feed-to both decks draw on the whole library.
    if (!m_host.FeedToOn())
        return n;
    int count = 0;
    for (int id = 0; id < n; ++id)
        count += FeedsDeck(id, deck) ? 1 : 0;
    return count;
}

bool MainAutoplay::AreTracksAvailableForDeck(int deck) const
{
    if (!m_host.FeedToOn())
        return true;
    const int n = m_host.ItemCount();
    for (int id = 0; id < n; ++id)
        if (GetTrackFeedToPosition(id) == deck)
            return true;
    return false;
}

// ---- switching on and off

void MainAutoplay::CmAutoPlay()
{
    if (m_host.SafeLiveMode()) {
        m_host.ShowSafeModeTip();
        return;
    }
    if (m_host.ItemCount() == 0)
        return;
    m_decks.DropLoopsAndPause();
    SetAutoPlay(m_mode == kModeOff);
    // Also true after a refused start, which has put the mode back to off inside SetAutoPlay; the
    // crossfader then goes to the middle as after an ordinary stop.
    if (m_mode == kModeOff)
        m_decks.SetCrossfader(kCrossfaderMiddle);
    m_host.EnableControls();
}

void MainAutoplay::SetAutoPlay(bool on)
{
    if ((m_mode != kModeOff) == on)
        return;
    m_host.ShowAutoplayMode(on);
    if (on) {
        // Must differ from off while the start runs: a SetAutoPlay(false) from inside
        // CmStartAutoPlay would otherwise return at the first check and undo nothing.
        m_mode = kModeStarting;
        CmStartAutoPlay();
    } else {
        m_primary = m_secondary = kNoDeck;
        m_positions[0] = m_positions[1] = -1;
        // A fade of an earlier mix must not run on into the next one.
        ResetMix();
        m_host.CancelTick();
    }
    // A start that failed has already set the mode to off through the nested call, and this check
    // keeps the outer call from switching it on again.
    if (m_mode != kModeOff) {
        m_mode = on ? kModeOn : kModeOff;
        m_host.CheckMenuItems();
    }
}

// Replaces the deck's track with the next suitable one. If none loads, the deck is emptied, so
// that a track no longer meant for it does not stay there.
void MainAutoplay::ReloadOrClear(int deck)
{
    if (!CmAutoplayLoadAudioTrack(deck) && m_mode != kModeOff)
        m_decks.Clear(deck);
}

void MainAutoplay::CmStartAutoPlay()
{
    // Shuffling needs its orders; without them the start is refused.
    if (m_host.ShuffleOn()) {
        UpdateShuffleArrays();
        if (!m_storageOk) {
            SetAutoPlay(false);
            return;
        }
    }
    ResetMix();
    const bool feedTo = m_host.FeedToOn();
    const bool aPlays = m_decks.Values(kDeckA).Plays();
    const bool bPlays = m_decks.Values(kDeckB).Plays();
    int start = kNoDeck;
    // Both decks playing leaves no clear primary, so deck A keeps playing and deck B is stopped
    // and rewound to wait as the secondary.
    if (aPlays && bPlays) {
        m_decks.Pause(kDeckB);
        m_decks.SetCrossfader(kCrossfaderA);
        m_decks.Seek(kDeckB, 0);
        start = kDeckA;
    } else if (aPlays) {
        m_decks.SetCrossfader(kCrossfaderA);
        start = kDeckA;
    } else if (bPlays) {
        m_decks.SetCrossfader(kCrossfaderB);
        start = kDeckB;
    }

    for (int deck : { kDeckA, kDeckB }) {
        // The positions take over from what the decks already hold. Without feed-to both decks
        // share m_positions[0], which ends at the higher id: with A holding 3 and B holding 7 it
        // becomes 7, and the next choice looks from 8 on. With feed-to each deck has its own
        // position.
        if (m_decks.Values(deck).Holds()) {
            const long id = m_decks.LoadedItem(deck);
            if (deck == kDeckA)
                m_positions[0] = int(id);
            else if (feedTo)
                m_positions[1] = int(id);
            else if (m_decks.LoadedItem(kDeckA) < id)
                m_positions[0] = int(id);
            if (feedTo && !IsFeedToDeckEqual(int(id), deck))
                ReloadOrClear(deck);
        } else if (!CmAutoplayLoadAudioTrack(deck) && AreTracksAvailableForDeck(deck)) {
            SetAutoPlay(false);
            return;
        }
    }

    if (start == kNoDeck) {
        const MainAutoplayDeckValues a = m_decks.Values(kDeckA);
        const MainAutoplayDeckValues b = m_decks.Values(kDeckB);
        // Deck A normally goes first, but while its track is still loading and deck B is ready, B
        // starts so there is no wait. If A is chosen and not loaded yet, nothing plays here; the
        // tick starts it later.
        if (a.loadPending && b.loaded) {
            m_decks.SetCrossfader(kCrossfaderB);
            m_decks.Play(kDeckB);
            m_primary = kDeckB, m_secondary = kDeckA;
        } else {
            m_primary = kDeckA, m_secondary = kDeckB;
            if (a.loaded)
                m_decks.Play(kDeckA);
            m_decks.SetCrossfader(kCrossfaderA);
        }
    } else {
        m_primary = start;
        m_secondary = 1 - start;
    }
    m_host.ArmTick(0);
}

// ---- the next track

bool MainAutoplay::CmAutoplayLoadAudioTrack(int deck)
{
    // Chooses and loads the next track for a deck. A track that fails to load is passed over by
    // choosing again, at most once per candidate, so a library in which nothing loads ends in
    // false and not in an endless loop.
    if (m_host.ItemCount() == 0)
        return false;
    const int candidates = GetAutoplayTrackCountWithFeedTo(deck);
    if (candidates == 0)
        return false;
    const int index = PositionIndex(deck);
    for (int attempt = 0; attempt < candidates; ++attempt) {
        if (m_host.ShuffleOn())
            m_positions[index] = GetRandomTrackIndex(deck);
        else
            IncreaseAutoPlayIndex(deck);
        if (m_positions[index] >= 0 && m_decks.LoadItem(deck, m_positions[index]))
            return true;
    }
    return false;
}

void MainAutoplay::IncreaseAutoPlayIndex(int deck)
{
    const int n = m_host.ItemCount();
    if (n == 0)
        return;
    if (!m_host.FeedToOn()) {
        int& p = m_positions[0];
        const long a = m_decks.LoadedItem(kDeckA), b = m_decks.LoadedItem(kDeckB);
        ++p;
        // Skips the tracks in the decks. With one or two tracks there may be nothing else to
        // choose, so they may repeat.
        if (n > 2)
            while (p == a || p == b)
                ++p;
        // Past the end the search wraps to the first track, or to the second if the other deck
        // holds the first. With 5 tracks and p at 4, p becomes 5 and then 0, or 1 when item 0 is
        // in the other deck.
        if (p >= n) {
            const long other = m_decks.LoadedItem(deck == kDeckA ? kDeckB : kDeckA);
            p = n >= 2 && other == 0 ? 1 : 0;
        }
        return;
    }
    int& p = m_positions[deck == kDeckB ? 1 : 0];
    // With feed-to the search runs from behind the position to the end, then once more from the
    // start. By parity in a library of 6, deck A at position 4 finds 5 unsuitable and wraps to 0.
    // The second pass can return the current track when it is the deck's only one.
    for (int id = std::max(p + 1, 0); id < n; ++id)
        if (FeedsDeck(id, deck)) {
            p = id;
            return;
        }
    for (int id = 0; id < n; ++id)
        if (FeedsDeck(id, deck)) {
            p = id;
            return;
        }
    // The caller takes a negative position as no choice and does not try to load it.
    p = -1;
}

// ---- shuffle

void MainAutoplay::UpdateShuffleArray(int deck)
{
    Order& order = m_orders[OrderIndex(deck)];
    const int n = m_host.ItemCount();
    // The storage is kept while the library's size is unchanged. Otherwise the old block is
    // released before the new one is requested, so the two are not held together, and a failure
    // leaves an empty order with a count of 0.
    if (n != order.count || !order.ids) {
        order.ids.reset();
        order.count = 0;
        order.cursor = 0;
        order.ids.reset(m_allocate(size_t(n)));
        m_storageOk = order.ids != nullptr;
        if (!m_storageOk) {
            m_host.ShowNotEnoughMemory();
            return;
        }
    }
    m_storageOk = true;
    order.count = n;
    if (m_host.FeedToOn()) {
        // Only the first limit entries are filled and the rest stay unset, so readers must stop at
        // the deck's candidate count, not at order.count.
        const int limit = GetAutoplayTrackCountWithFeedTo(deck);
        int filled = 0;
        for (int id = 0; id < n && filled < limit; ++id)
            if (FeedsDeck(id, deck))
                order.ids[size_t(filled++)] = id;
    } else {
        for (int k = 0; k < n; ++k)
            order.ids[size_t(k)] = k;
    }
    ShuffleRandomArray(deck);
}

void MainAutoplay::ShuffleRandomArray(int deck)
{
    Order& order = m_orders[OrderIndex(deck)];
    order.cursor = 0;
    const int candidates = std::min(GetAutoplayTrackCountWithFeedTo(deck), order.count);
    if (candidates <= 0 || !order.ids)
        return;
    // Fisher-Yates: every order equally likely.
    std::shuffle(order.ids.get(), order.ids.get() + candidates, m_random);
}

int MainAutoplay::GetRandomTrackIndex(int deck)
{
    Order& order = m_orders[OrderIndex(deck)];
    const int candidates = std::min(GetAutoplayTrackCountWithFeedTo(deck), order.count);
    if (candidates <= 0 || !order.ids)
        return -1;
    // The cursor can stand at the end already: with two tracks, both in decks, UpdateShuffleArrays
    // leaves it at 2. It can also lie past a candidate count that has shrunk.
    if (order.cursor >= candidates)
        ShuffleRandomArray(deck);
    const int id = order.ids[size_t(order.cursor)];
    // Taking the last entry shuffles at once for the next round. With 3 candidates and the cursor
    // at 2, the third id is returned, the order is mixed again and the cursor is back at 0.
    if (++order.cursor >= candidates)
        ShuffleRandomArray(deck);
    return id;
}

void MainAutoplay::UpdateShuffleArrays()
{
    // With fewer than two tracks there is nothing to shuffle, and the existing orders stay.
    if (m_host.ItemCount() < 2)
        return;
    const bool feedTo = m_host.FeedToOn();
    UpdateShuffleArray(kDeckA);
    if (!m_storageOk)
        return;
    if (feedTo) {
        UpdateShuffleArray(kDeckB);
        if (!m_storageOk)
            return;
    }
    // The tracks in the decks go to the front, so they are not chosen again
    // at once.
    auto moveTo = [](Order& order, int candidates, long id, int slot) {
        // Swaps the track into the slot and sets the cursor behind it. From 4 2 0 3 1, with A
        // holding 0 and B holding 3 in one shared order, the first call gives 0 2 4 3 1 and the
        // second 0 3 4 2 1 with the cursor at 2, so 4 is drawn next.
        int* begin = order.ids.get();
        int* end = begin + std::min(candidates, order.count);
        int* found = std::find(begin, end, int(id));
        if (found == end || slot >= end - begin)
            return false;
        std::swap(*found, begin[slot]);
        order.cursor = slot + 1;
        return true;
    };
    const long a = m_decks.LoadedItem(kDeckA), b = m_decks.LoadedItem(kDeckB);
    bool aInFront = false;
    if (a >= 0)
        aInFront = moveTo(m_orders[0], GetAutoplayTrackCountWithFeedTo(kDeckA), a, 0);
    if (b >= 0) {
        if (feedTo)
            moveTo(m_orders[1], GetAutoplayTrackCountWithFeedTo(kDeckB), b, 0);
        else
            // Behind deck A's track; first when deck A holds none.
            moveTo(m_orders[0], GetAutoplayTrackCountWithFeedTo(kDeckA), b, aInFront ? 1 : 0);
    }
}

std::vector<int> MainAutoplay::ShuffleOrder(int deck) const
{
    const Order& order = m_orders[OrderIndex(deck)];
    const int candidates = std::min(GetAutoplayTrackCountWithFeedTo(deck), order.count);
    if (!order.ids || candidates <= 0)
        return {};
    return std::vector<int>(order.ids.get(), order.ids.get() + candidates);
}

int MainAutoplay::ShuffleCursor(int deck) const
{
    return m_orders[OrderIndex(deck)].cursor;
}

// ---- the user during autoplay

bool MainAutoplay::CmAutoplayLoadTo(int deck, int id)
{
    // A deck that is playing is not replaced here; UserLoad first hands the playing role over
    // where it can. Loading the track the deck already holds is refused too.
    if (m_mode != kModeOn || m_decks.Values(deck).Plays() || id < 0 || id == m_decks.LoadedItem(deck))
        return false;
    if (m_host.FeedToOn() && GetTrackFeedToPosition(id) != deck)
        return false;
    if (!m_host.ShuffleOn()) {
        if (!m_decks.LoadItem(deck, id))
            return false;
        // The next choice continues after the chosen track.
        m_positions[PositionIndex(deck)] = id - 1;
        return true;
    }
    Order& order = m_orders[OrderIndex(deck)];
    if (!order.ids)
        return false;
    int* begin = order.ids.get();
    int* end = begin + std::min(GetAutoplayTrackCountWithFeedTo(deck), order.count);
    int* chosen = std::find(begin, end, id);
    // Looked up before LoadItem runs, because afterwards the deck may no longer name the track it
    // gives up.
    int* replaced = std::find(begin, end, int(m_decks.LoadedItem(deck)));
    // LoadItem stands last so that nothing is loaded unless both tracks are in the order. The swap
    // then keeps the round complete: with 5 2 7 and 5 in the deck, choosing 7 gives 7 2 5, so 5
    // comes up later and 7 is not repeated in this round.
    if (chosen == end || replaced == end || !m_decks.LoadItem(deck, id))
        return false;
    // The track taken out of the deck takes the chosen one's place.
    std::swap(*chosen, *replaced);
    return true;
}

bool MainAutoplay::UserLoad(int deck, int id)
{
    if (m_mode != kModeOn)
        return false;
    // The handover is told not to load a next track, because the user's track is about to go into
    // the deck it leaves.
    if (deck == m_primary && m_decks.Values(deck).Plays())
        CmAutoplaySkipPlayingDeck(false);
    return CmAutoplayLoadTo(deck, id);
}

void MainAutoplay::CmAutoplaySkipPlayingDeck(bool loadNext)
{
    if (m_mode == kModeOff)
        return;
    m_host.CancelTick();
    m_decks.Pause(kDeckA);
    m_decks.Pause(kDeckB);
    ResetMix();
    if (m_primary != kDeckA && m_primary != kDeckB)
        m_primary = kDeckA, m_secondary = kDeckB;
    // If feed-to leaves one deck without tracks there is nobody to hand over to, so the same deck
    // stays primary and plays its next track. Otherwise the roles swap first, and the deck just
    // left, now the secondary, is refilled.
    if (m_host.FeedToOn() && !(AreTracksAvailableForDeck(kDeckA) && AreTracksAvailableForDeck(kDeckB))) {
        if (loadNext)
            CmAutoplayLoadAudioTrack(m_primary);
        if (m_decks.Values(m_primary).loaded)
            m_decks.Play(m_primary);
    } else {
        Swap();
        if (m_decks.Values(m_primary).loaded)
            m_decks.Play(m_primary);
        if (loadNext)
            CmAutoplayLoadAudioTrack(m_secondary);
    }
    m_decks.SetCrossfader(m_primary == kDeckA ? kCrossfaderA : kCrossfaderB);
    m_host.ArmTick(0);
}

void MainAutoplay::CmUpdateTracksFeedTo(int id, int deck)
{
    if (id >= 0 && id < m_host.ItemCount() && GetTrackFeedToPosition(id) != deck) {
        m_host.SetFeedToAttribute(id, deck == kDeckA ? kFeedToA : deck == kDeckB ? kFeedToB : kFeedToNone);
        m_host.FeedToShown(id);
    }
    // The orders are rebuilt before a deck is reloaded below, so the replacement is drawn from
    // lists that already know the new choice.
    UpdateShuffleArrays();
    if (m_mode != kModeOn)
        return;
    if (deck != kDeckA && m_decks.LoadedItem(kDeckA) == id)
        ReloadOrClear(kDeckA);
    else if (deck != kDeckB && m_decks.LoadedItem(kDeckB) == id)
        ReloadOrClear(kDeckB);
}

void MainAutoplay::CmSetFeedToForSelectedRows(const std::vector<int>& ids, int deck)
{
    if (!m_host.FeedToOn())
        return;
    const char* text = deck == kDeckA ? kFeedToA : deck == kDeckB ? kFeedToB : kFeedToNone;
    // Decks are only marked in the loop and reloaded once after it. Reloading at once could pick a
    // track that a later row is about to move to the other deck.
    bool reload[2] = { false, false };
    for (int id : ids) {
        if (id < 0 || id >= m_host.ItemCount() || GetTrackFeedToPosition(id) == deck)
            continue;
        m_host.SetFeedToAttribute(id, text);
        m_host.FeedToShown(id);
        if (m_mode == kModeOn)
            for (int d : { kDeckA, kDeckB })
                if (m_decks.LoadedItem(d) == id)
                    reload[d] = true;
    }
    UpdateShuffleArrays();
    for (int d : { kDeckA, kDeckB })
        if (reload[d])
            ReloadOrClear(d);
}

void MainAutoplay::EvFeedToChanged()
{
    if (m_host.FeedToOn())
        UpdateShuffleArrays();
}

void MainAutoplay::RepairAfterDelete()
{
    if (m_mode == kModeOff)
        return;
    if (m_host.ShuffleOn())
        UpdateShuffleArrays();
    // The planned fade belonged to decks that the deletion may have emptied, so it is dropped
    // before they are refilled.
    ResetMix();
    for (int deck : { kDeckA, kDeckB })
        if (!m_decks.Values(deck).Holds())
            CmAutoplayLoadAudioTrack(deck);
    m_host.ArmTick(0);
}

// ---- the tick

int64_t MainAutoplay::FramesToMs(int64_t frames, int rate)
{
    if (rate <= 0)
        return 0;
    // Whole seconds and the remainder are converted apart, so a large frame count is not
    // multiplied by 1000 as a whole. 66150 frames at 44100 give 1000 + 500 = 1500 ms.
    return (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
}

MainAutoplay::Ms MainAutoplay::ToMs(const MainAutoplayDeckValues& v)
{
    Ms ms;
    const double rate = v.rate > 0 ? v.rate : 1.0;
    // Length, beat and offset are divided by the playing rate, as a faster track is over sooner:
    // 8820000 frames at rate 1.25 become 7056000, or 160 s where rate 1 gives 200 s. The position
    // is converted without the rate.
    const int64_t length = int64_t(double(v.lengthFrames) / rate);
    const int64_t beat = int64_t(double(v.samplesPerBeat) / rate);
    const int64_t offset = int64_t(double(v.beatOffset) / rate);
    ms.len = FramesToMs(length, kTrackRateHz);
    ms.pos = FramesToMs(v.positionFrames, kTrackRateHz);
    ms.beat = FramesToMs(beat, v.sampleRate);
    ms.off = FramesToMs(offset, v.sampleRate);
    // A usable BPM: the track holds its first beat and one beat more.
    ms.hasBPM = v.loaded && v.bpm > 1.0 && beat > 0 && offset + beat <= length;
    return ms;
}

// Finds when to start the secondary so that its second beat meets a beat of the primary. At 44100
// and rate 1, take a primary of 441000 frames with offset 4410 and beat 22050: the place is
// 392490, moved back to beat 17 at 379260. A secondary with offset 2205 and the same beat needs
// 24255 frames of lead, or 550 ms, so it starts at 355005, which is 8050 ms.
MainAutoplay::BeatPlan MainAutoplay::PlanOnBeat(const MainAutoplayDeckValues& p, const MainAutoplayDeckValues& s)
{
    // Output frames at the mix rate: track frames over the rate.
    auto outFrames = [](const MainAutoplayDeckValues& v, int64_t trackFrames) {
        const double rate = v.rate > 0 ? v.rate : 1.0;
        const double scale = v.sampleRate > 0 ? double(kTrackRateHz) / v.sampleRate : 1.0;
        return double(trackFrames) / rate * scale;
    };
    const double rateP = p.rate > 0 ? p.rate : 1.0;
    const double lengthP = double(p.lengthFrames) / rateP;
    const double beatP = outFrames(p, p.samplesPerBeat);
    const double offP = outFrames(p, p.beatOffset);
    const double leadS = outFrames(s, s.beatOffset + s.samplesPerBeat);
    // The rule's place for the meeting (its length less its offset and two
    // beats) is moved back onto the playing track's own beat grid.
    const double named = lengthP - offP - 2 * beatP;
    const double beats = beatP > 0 ? std::max(0.0, std::floor((named - offP) / beatP)) : 0.0;
    BeatPlan plan;
    plan.primaryBeat = std::llround(offP + beats * beatP);
    plan.secondaryBeat = std::llround(leadS);
    plan.leadMs = FramesToMs(plan.secondaryBeat, kTrackRateHz);
    const int64_t mixAt = plan.primaryBeat - plan.secondaryBeat;
    plan.mixAtMs = mixAt >= 0 ? FramesToMs(mixAt, kTrackRateHz) : -FramesToMs(-mixAt, kTrackRateHz);
    return plan;
}

void MainAutoplay::StartSecondaryOnBeat(int64_t primaryMs, const BeatPlan& plan)
{
    const MainAutoplayDeckValues s = m_decks.Values(m_secondary);
    if (!s.loaded || s.Plays())
        return;
    Log(MixEvent::kSecondaryStarted, 1, primaryMs);
    // Both beats are passed as frames, so the alignment does not depend on when the tick came.
    m_decks.PlayAligned(m_secondary, m_primary, plan.primaryBeat, plan.secondaryBeat);
}

void MainAutoplay::BeginMixIn(int64_t primaryMs, int64_t untilMs, int64_t now)
{
    // Disarmed here so that one start leads to one mix-in. The fade length is the time left until
    // the meeting beat, so a late tick shortens the fade and does not move its end.
    m_startArmed = false;
    m_mixInMs = untilMs - primaryMs;
    m_fadePosition = m_primary == kDeckA ? kCrossfaderA : kCrossfaderB;
    m_lastFadeMs = now;
    Log(MixEvent::kMixInBegan, 1, primaryMs);
}

void MainAutoplay::Log(MixEvent::Kind kind, int rule, int64_t primaryMs)
{
    // The oldest event is dropped, which keeps the list at its last 256 entries.
    if (m_events.size() >= kMaxLoggedEvents)
        m_events.erase(m_events.begin());
    m_events.push_back({ kind, rule, primaryMs, m_host.NowMs() });
}

void MainAutoplay::ResetMix()
{
    m_mixInMs = m_mixOutMs = 0;
    m_lastFadeMs = 0;
    m_startArmed = false;
}

void MainAutoplay::ToSecondarySide()
{
    const int target = m_secondary == kDeckB ? kCrossfaderB : kCrossfaderA;
    if (m_decks.Crossfader() != target)
        m_decks.SetCrossfader(target);
}

void MainAutoplay::TransitionAfter(int rule, int64_t primaryMs, const Ms& secondary)
{
    Log(MixEvent::kTransition, rule, primaryMs);
    // Both loads come before Swap, while m_primary still names the deck that is finished. The
    // secondary is replaced as well if it had run to its end by this tick's values; a position and
    // length of 0 count as ended too.
    CmAutoplayLoadAudioTrack(m_primary);
    if (secondary.pos >= secondary.len)
        CmAutoplayLoadAudioTrack(m_secondary);
    Swap();
    ResetMix();
}

void MainAutoplay::StartSecondary(int rule, int64_t primaryMs, int64_t mixAtMs)
{
    const MainAutoplayDeckValues s = m_decks.Values(m_secondary);
    if (!s.loaded || s.Plays())
        return;
    Log(MixEvent::kSecondaryStarted, rule, primaryMs);
    // The tick comes up to 10 ms after the planned start (later when the
    // primary was sought past it): the secondary starts that much further
    // into its track, so its beats fall where they were planned.
    // A negative mixAtMs: started at the primary's end, nothing to align.
    const int64_t planned = mixAtMs * kTrackRateHz / 1000;
    // For example, a start planned at 8050 ms is frame 355005; with the primary already at 355446
    // the secondary begins 441 frames, or 10 ms, further in.
    const int64_t late = mixAtMs < 0 ? 0 : m_decks.Values(m_primary).positionFrames - planned;
    if (late > 0)
        m_decks.PlayFrom(m_secondary, s.positionFrames + late);
    else
        m_decks.Play(m_secondary);
}

void MainAutoplay::FadeTowardsSecondary(double step)
{
    // Towards deck B's side with primary A, towards A's with primary B; a
    // fade already at its end changes nothing.
    if (m_primary == kDeckA) {
        if (m_fadePosition >= 100.0)
            return;
        // Held at 100, and at 0 in the other direction, because the rules recognise a finished
        // fade by the crossfader being exactly at the secondary's side.
        m_fadePosition = std::min(m_fadePosition + step, 100.0);
    } else {
        if (m_fadePosition <= 0.0)
            return;
        m_fadePosition = std::max(m_fadePosition - step, 0.0);
    }
    m_decks.SetCrossfader(int(m_fadePosition));
}

// Mixes two tracks with a BPM in three stages: a fade to the middle while the secondary leads in,
// a stretch with both decks at the middle, and a fade to the secondary's side up to the primary's
// end.
void MainAutoplay::RuleBothBPM(const Ms& p, const Ms& s)
{
    const MainAutoplayDeckValues pv = m_decks.Values(m_primary);
    const MainAutoplayDeckValues sv = m_decks.Values(m_secondary);
    const BeatPlan plan = PlanOnBeat(pv, sv);
    const int64_t lead = plan.leadMs;
    const int64_t mixAt = plan.mixAtMs;
    // Taken before the fades move, so a tick that completes a fade still counts as busy and does
    // not arm or begin another mix-in.
    const bool busy = m_mixInMs > 0 || m_mixOutMs > 0;
    const bool bothLoaded = pv.loaded && sv.loaded;
    const int64_t now = m_host.NowMs();

    // The mix-in: from the primary's side to the middle.
    if (m_mixInMs > 0) {
        // A mix-out that has begun cuts the mix-in short, so the two fades never pull on the
        // crossfader together.
        if (m_mixOutMs > 0) {
            m_fadePosition = kCrossfaderMiddle;
            m_mixInMs = 0;
        } else {
            // The step follows the time since the last fade tick, not the number of ticks, so a
            // delayed tick catches up. A mix-in of 550 ms moves about 0.9 of the 50 points per 10
            // ms.
            const double step = 50.0 / double(m_mixInMs) * double(now - m_lastFadeMs);
            m_lastFadeMs = now;
            if (m_fadePosition > 50.0) {
                m_fadePosition -= step;
                if (m_fadePosition <= 50.0)
                    m_fadePosition = 50.0, m_mixInMs = 0;
            } else if (m_fadePosition < 50.0) {
                m_fadePosition += step;
                if (m_fadePosition >= 50.0)
                    m_fadePosition = 50.0, m_mixInMs = 0;
            } else {
                m_mixInMs = 0;
            }
            m_decks.SetCrossfader(int(m_fadePosition));
        }
    }
    // The mix-out: from the middle to the secondary's side.
    if (m_mixOutMs > 0) {
        const double step = 1.0 / double(m_mixOutMs) * 50.0 * double(now - m_lastFadeMs);
        m_lastFadeMs = now;
        FadeTowardsSecondary(step);
    }
    if (bothLoaded && !sv.Plays()) {
        // Handed to the engine ahead: it starts the deck at the planned
        // frame of the mix, not at the tick.
        if (p.pos >= mixAt - kStartAheadMs && p.pos < mixAt + lead && !busy) {
            StartSecondaryOnBeat(p.pos, plan);
            m_startArmed = true;
        } else if (p.pos >= mixAt + lead && s.pos < s.len) {
            // Sought past the start: at once, still on the beat, without the mix-in.
            StartSecondaryOnBeat(p.pos, plan);
        }
    }
    // The mix-in runs from the start to the incoming track's second beat.
    if (m_startArmed && !busy && p.pos >= mixAt) {
        // The upper bound also keeps the mix-in's length above zero, which the fade step divides
        // by. If a seek has jumped past the meeting beat, the arming is dropped without a fade.
        if (bothLoaded && p.pos < mixAt + lead)
            BeginMixIn(p.pos, mixAt + lead, now);
        else
            m_startArmed = false;
    }
    // The mix-out waits one more beat of the primary after the meeting. With the start at 8050 ms,
    // a lead of 550 and a beat of 500, it begins at 9100 and takes the 900 ms left of a 10000 ms
    // track.
    const bool startMixOut = bothLoaded && mixAt + lead + p.beat <= p.pos && p.pos < p.len;
    const int crossfader = m_decks.Crossfader();
    // Read from the crossfader itself, not from the fade, so a crossfader brought to that side by
    // other means also ends the mix.
    const bool atSecondary = (m_primary == kDeckA && crossfader == kCrossfaderB) ||
                             (m_primary == kDeckB && crossfader == kCrossfaderA);
    if (startMixOut && m_mixOutMs <= 0 && !atSecondary) {
        m_mixOutMs = p.len - p.pos;
        m_lastFadeMs = now;
        Log(MixEvent::kMixOutBegan, 1, p.pos);
    }
    // Whichever comes first ends the mix: the primary stops, it reaches its end, or the crossfader
    // arrives at the secondary's side.
    if (!pv.PlaysOrStarts() || p.pos >= p.len || atSecondary) {
        ToSecondarySide();
        TransitionAfter(1, p.pos, s);
    }
}

void MainAutoplay::RulePrimaryBPM(const Ms& p, const Ms& s)
{
    const int64_t now = m_host.NowMs();
    if (m_mixOutMs > 0) {
        const double step = 100.0 / double(m_mixOutMs) * double(now - m_lastFadeMs);
        m_lastFadeMs = now;
        FadeTowardsSecondary(step);
    }
    // With no beat known for the secondary, the primary fades out alone over its last beat plus
    // offset. A beat of 500 ms and an offset of 100 start the fade 600 ms before the end, and it
    // crosses the whole range from 0 to 100.
    if (p.pos >= p.len - (p.beat + p.off) && m_mixOutMs == 0) {
        m_lastFadeMs = now;
        m_mixOutMs = p.len - p.pos;
        m_fadePosition = m_primary == kDeckA ? kCrossfaderA : kCrossfaderB;
        Log(MixEvent::kMixOutBegan, 2, p.pos);
    }
    const int crossfader = m_decks.Crossfader();
    const bool atSecondary = (m_secondary == kDeckA && crossfader == kCrossfaderA) ||
                             (m_secondary == kDeckB && crossfader == kCrossfaderB);
    const MainAutoplayDeckValues pv = m_decks.Values(m_primary);
    if (pv.PlaysOrStarts() && p.pos < p.len) {
        if (!atSecondary)
            return;
    } else {
        ToSecondarySide();
    }
    // The secondary must start before TransitionAfter, which swaps the roles. By passing -1 it
    // starts from its current position, with no correction for lateness.
    StartSecondary(2, p.pos, -1);
    TransitionAfter(2, p.pos, s);
}

void MainAutoplay::RuleSecondaryBPM(const Ms& p, const Ms& s)
{
    // The secondary starts so that its second beat falls on the primary's end. With a primary of
    // 10000 ms, an offset of 50 and a beat of 500 it starts at 9450 and the fade takes 550 ms. A
    // lead longer than the primary is cut to its length, which puts the start at 0.
    const int64_t lead = std::min(s.off + s.beat, p.len);
    int64_t mixAt = p.len - lead;
    if (mixAt < 1)
        mixAt = 0;
    const int64_t now = m_host.NowMs();
    if (m_mixInMs > 0) {
        const double step = 100.0 / double(m_mixInMs) * double(now - m_lastFadeMs);
        m_lastFadeMs = now;
        FadeTowardsSecondary(step);
    }
    // The zero check lets the start happen once; on later ticks the running fade keeps m_mixInMs
    // above zero.
    if (p.pos >= mixAt && m_mixInMs == 0) {
        m_lastFadeMs = now;
        m_mixInMs = p.len - p.pos;
        m_fadePosition = m_primary == kDeckA ? kCrossfaderA : kCrossfaderB;
        Log(MixEvent::kMixInBegan, 3, p.pos);
        StartSecondary(3, p.pos, mixAt);
    }
    const MainAutoplayDeckValues pv = m_decks.Values(m_primary);
    if (pv.PlaysOrStarts() && p.pos < p.len)
        return;
    ToSecondarySide();
    TransitionAfter(3, p.pos, s);
}

void MainAutoplay::RuleNoBPM(const Ms& p, const Ms& s)
{
    const MainAutoplayDeckValues pv = m_decks.Values(m_primary);
    // Without a beat on either side there is no overlap: the primary plays to its end or is
    // stopped, then the crossfader jumps and the secondary starts.
    if (pv.PlaysOrStarts() && p.pos < p.len)
        return;
    m_decks.SetCrossfader(m_secondary == kDeckA ? kCrossfaderA : kCrossfaderB);
    Log(MixEvent::kTransition, 4, p.pos);
    CmAutoplayLoadAudioTrack(m_primary);
    StartSecondary(4, p.pos, -1);
    Swap();
    ResetMix();
    (void)s;
}

void MainAutoplay::StartDeckHolding(int deck)
{
    const int target = deck == kDeckA ? kCrossfaderA : kCrossfaderB;
    if (m_decks.Crossfader() != target)
        m_decks.SetCrossfader(target);
    m_primary = deck;
    m_secondary = 1 - deck;
    // A deck whose track is still loading gets the role but is not played yet. As long as neither
    // deck plays, the next ticks come back here until it is loaded.
    if (m_decks.Values(deck).loaded)
        m_decks.Play(deck);
}

void MainAutoplay::TmBeatAutoPlay()
{
    // Returning without arming the timer ends the chain of ticks once autoplay is off.
    if (m_mode == kModeOff)
        return;
    if (m_primary != kDeckA && m_primary != kDeckB)
        m_primary = kDeckA, m_secondary = kDeckB;
    const MainAutoplayDeckValues pv = m_decks.Values(m_primary);
    const MainAutoplayDeckValues sv = m_decks.Values(m_secondary);
    if (pv.loaded || sv.loaded) {
        const Ms p = ToMs(pv), s = ToMs(sv);
        if (p.hasBPM && s.hasBPM)
            RuleBothBPM(p, s);
        else if (p.hasBPM)
            RulePrimaryBPM(p, s);
        else if (s.hasBPM)
            RuleSecondaryBPM(p, s);
        else
            RuleNoBPM(p, s);
    }
    // Decks left empty are tried again on each tick, also after an earlier load failed.
    for (int deck : { kDeckA, kDeckB })
        if (!m_decks.Values(deck).Holds())
            CmAutoplayLoadAudioTrack(deck);
    // Read again because the rule above may have started, stopped or reloaded a deck since pv and
    // sv were taken.
    const MainAutoplayDeckValues a = m_decks.Values(kDeckA), b = m_decks.Values(kDeckB);
    if (!a.Plays() && !b.Plays()) {
        // The primary first: after a change of track it holds the next one.
        const int first = m_primary, second = m_secondary;
        if (m_decks.Values(first).Holds())
            StartDeckHolding(first);
        else if (m_decks.Values(second).Holds())
            StartDeckHolding(second);
    }
    m_host.ArmTick(kTickMs);
}
