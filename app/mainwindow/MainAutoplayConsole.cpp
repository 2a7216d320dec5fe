/*
 * Carries out autoplay's orders on the two decks of a mixing console and reports back how each
 * deck stands. Each call looks its deck up in the console by number, and most do nothing when the
 * deck is absent or in the wrong state. The engine deck or the console acts first; the deck's
 * panel, if set, then follows so that the display matches. Loading differs, since it goes through
 * the panel when there is one. The item ids live in an array owned by the caller, which loading
 * and clearing update last.
 */
#include "MainAutoplayConsole.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "LPlayList.h"

#include "DJConsole.h"
#include "DJDeck.h"

#include "DJDeckGUI.h"

namespace {

// Any number other than 1 means deck A, the same rule that picks the slot in m_items and m_panels,
// so the three agree.
DJDeckPosition Position(int deck)
{
    return deck == 1 ? kDeckB : kDeckA;
}

} // namespace

// Keeps references only: the console, the library and the id array must outlive this object.
MainAutoplayConsoleDecks::MainAutoplayConsoleDecks(DJConsole& console, LPlayList& library, long (&loadedItems)[2])
    : m_console(console), m_library(library), m_items(loadedItems)
{
}

// Reads the leading number, so "128 BPM" counts as 128. Missing text, no number, a non-finite
// value, one at or below kLowestBPM or one above 1000 gives 0 for both results; "1200" therefore
// means no BPM. The quotient is cut to a whole sample.
int MainAutoplayConsoleDecks::SamplesPerBeatOfBPM(const char* text, double* bpm)
{
    double value = text != nullptr ? std::strtod(text, nullptr) : 0.0;
    if (!std::isfinite(value) || value <= DJDeck::kLowestBPM || value > 1000.0)
        value = 0.0;
    if (bpm != nullptr)
        *bpm = value;
    return value > 0.0 ? int(1.0 / value * DJDeck::kSamplesPerBeatAtOneBPM) : 0;
}

MainAutoplayDeckValues MainAutoplayConsoleDecks::Values(int deck) const
{
    MainAutoplayDeckValues v;
    DJDeck* d = m_console.GetDeck(Position(deck));
    if (d == nullptr)
        return v;
    v.state = int(d->GetState());
    v.loaded = d->IsLoaded();
    v.loadPending = d->IsLoadPending();
    v.rate = d->GetRate();
    v.bpm = d->GetBPM();
    v.samplesPerBeat = d->GetSamplesPerBeat();
    v.beatOffset = d->GetFirstBeat();
    // The track source is only asked once a track is loaded; otherwise length and rate keep their
    // defaults.
    if (v.loaded) {
        const LSoundSource& track = d->GetTrackSource();
        v.lengthFrames = std::max(track.GetEndSample(), 0);
        v.sampleRate = track.GetSampleRate();
    }
    if (v.state == DJDeck::kPlaying) {
        // The place heard now, not the clock's last report: a start on the
        // beat needs it to the frame. Read without the player lock, so the
        // autoplay timer never waits on the feeder.
        v.positionFrames = m_console.GetHeardPosition(Position(deck));
    } else {
        v.positionFrames = std::max(d->GetCurrentPosition(), 0);
    }
    return v;
}

long MainAutoplayConsoleDecks::LoadedItem(int deck) const
{
    return m_items[deck == 1 ? 1 : 0];
}

bool MainAutoplayConsoleDecks::LoadItem(int deck, int id)
{
    // With the hook set nothing below runs, so the id and the onDeckItem call are left to it.
    if (loadItem)
        return id >= 0 && loadItem(deck, id);
    DJDeck* d = m_console.GetDeck(Position(deck));
    const LPlayItem* item = id >= 0 ? m_library.FindByOrder(id) : nullptr;
    // Checked before the deck is touched: an unknown id or unreadable file leaves the current
    // track playing.
    if (d == nullptr || item == nullptr || access(item->GetPath(), R_OK) != 0)
        return false;
    if (d->GetState() == DJDeck::kPlaying)
        Pause(deck);
    const LItemAttributes& attributes = item->Attributes();
    double bpm = 0.0;
    const int samplesPerBeat = SamplesPerBeatOfBPM(attributes.GetParm("bpm", nullptr), &bpm);
    // A first beat means nothing without a tempo, so it is dropped when the BPM was refused.
    const int firstBeat = samplesPerBeat > 0 ? std::max(attributes.GetInt("beatoffset", 0), 0) : 0;
    DJDeckGUI* panel = m_panels[deck == 1 ? 1 : 0];
    if (panel != nullptr) {
        const LSoundTime length(0);
        panel->Load(item->GetPath(), samplesPerBeat, firstBeat, length);
    } else {
        d->Load(item->GetPath(), samplesPerBeat, firstBeat);
    }
    // The panel's load is judged by the engine deck, so the panel must drive this same deck.
    if (!d->IsLoaded())
        return false;
    // The samples per beat given above were cut to an integer; this hands over the exact BPM.
    if (bpm > 0.0)
        d->SetBPM(bpm, firstBeat);
    if (panel != nullptr)
        panel->SetTrackInfo(attributes.GetParm("title", ""), attributes.GetParm("artist", ""), "");
    // The window's hook moves the Deck mark from the old id, so it runs first.
    if (onDeckItem)
        onDeckItem(deck, id);
    m_items[deck == 1 ? 1 : 0] = id;
    return true;
}

void MainAutoplayConsoleDecks::Play(int deck)
{
    DJDeck* d = m_console.GetDeck(Position(deck));
    if (d == nullptr || !d->IsLoaded() || d->GetState() == DJDeck::kPlaying)
        return;
    d->Play();
    // The state is read again because the start may not have taken; the panel shows playing only
    // if it did.
    if (DJDeckGUI* panel = m_panels[deck == 1 ? 1 : 0]; panel != nullptr && d->GetState() == DJDeck::kPlaying)
        panel->CmDeckPlay();
}

void MainAutoplayConsoleDecks::PlayFrom(int deck, int64_t outputFrame)
{
    DJDeck* d = m_console.GetDeck(Position(deck));
    if (d == nullptr || !d->IsLoaded() || d->GetState() == DJDeck::kPlaying)
        return;
    // Limits the 64-bit frame to what an int holds: -5 becomes 0 and 3000000000 becomes INT_MAX.
    d->Seek(int(std::clamp<int64_t>(outputFrame, 0, INT_MAX)));
    Play(deck);
}

void MainAutoplayConsoleDecks::PlayAligned(int deck, int reference, int64_t referenceFrame, int64_t deckFrame)
{
    DJDeck* d = m_console.GetDeck(Position(deck));
    if (d == nullptr || !d->IsLoaded() || d->GetState() == DJDeck::kPlaying)
        return;
    // Unlike PlayFrom, negative frames are kept: -1000 stays -1000. Stopping at half of INT_MIN
    // leaves room for subtracting from a place without overflow.
    auto place = [](int64_t frame) { return int(std::clamp<int64_t>(frame, INT_MIN / 2, INT_MAX)); };
    if (!m_console.CmPlayDeckAligned(Position(deck), Position(reference), place(referenceFrame), place(deckFrame)))
        return;
    if (DJDeckGUI* panel = m_panels[deck == 1 ? 1 : 0])
        panel->CmDeckPlay();
}

void MainAutoplayConsoleDecks::Pause(int deck)
{
    DJDeck* d = m_console.GetDeck(Position(deck));
    if (d == nullptr || d->GetState() != DJDeck::kPlaying)
        return;
    d->Stop();
    if (DJDeckGUI* panel = m_panels[deck == 1 ? 1 : 0])
        panel->CmDeckStop();
}

void MainAutoplayConsoleDecks::Seek(int deck, int64_t outputFrame)
{
    DJDeck* d = m_console.GetDeck(Position(deck));
    if (d == nullptr || !d->IsLoaded())
        return;
    // Works on a playing deck too, whereas PlayFrom ignores one.
    m_console.CmSeek(int(std::clamp<int64_t>(outputFrame, 0, INT_MAX)), d);
}

void MainAutoplayConsoleDecks::Clear(int deck)
{
    // Comes first, even before the deck is looked up, so a running conversion can't fill the deck
    // after it was emptied.
    if (stopConverting)
        stopConverting(deck);
    if (m_console.GetDeck(Position(deck)) == nullptr)
        return;
    m_console.CmDeckClear(Position(deck));
    if (DJDeckGUI* panel = m_panels[deck == 1 ? 1 : 0])
        panel->CmClearDeck();
    // Runs while m_items still holds the old id, as in LoadItem.
    if (onDeckItem)
        onDeckItem(deck, -1);
    m_items[deck == 1 ? 1 : 0] = -1;
}

int MainAutoplayConsoleDecks::Crossfader() const
{
    return m_console.GetCrossFadePosition();
}

void MainAutoplayConsoleDecks::SetCrossfader(int position)
{
    m_console.SetCrossFadePosition(std::clamp(position, 0, 100));
    if (onCrossfader)
        onCrossfader(position);
}

void MainAutoplayConsoleDecks::DropLoopsAndPause()
{
    for (int deck : { 0, 1 }) {
        DJDeck* d = m_console.GetDeck(Position(deck));
        if (d == nullptr)
            continue;
        DJDeckGUI* panel = m_panels[deck];
        // Either side may hold a loop the other doesn't show, so one of them is enough to reset
        // both.
        if (d->IsLoopActive() || (panel != nullptr && panel->IsLooping())) {
            d->SetBeatLoop(0);
            if (panel != nullptr)
                panel->UpdateBeatLoop(0);
        }
        if (panel != nullptr && panel->bShownPaused) {
            // The flag is cleared even when the panel has no root view; only the button needs one.
            panel->bShownPaused = false;
            if (panel->GetRootView() != nullptr)
                panel->SetCoolButtonDown(DJDeckGUI::kIdPause, false);
        }
    }
}
