// The deck and mixer actions of the dispatch, carried out by the window.
#include "MainWindowHandlers.h"

#include <algorithm>
#include <cstdint>

#include "DeckPitch.h"
#include "MainDialog.h"

#include "DJConsole.h"

namespace {

bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

DJDeckPosition Deck(int deck)
{
    return DJDeckPosition(deck);
}

} // namespace

void MainWindowHandlers::CmPlayDeck(int deck)
{
    if (IsDeck(deck))
        m_main.CmPlayDeck(static_cast<unsigned long>(deck));
}

void MainWindowHandlers::CmPauseDeck(int deck)
{
    if (IsDeck(deck))
        m_main.CmPauseDeck(static_cast<unsigned long>(deck));
}

void MainWindowHandlers::CmClearDeck(int deck)
{
    m_main.CmClearDeck(Deck(deck));
}

void MainWindowHandlers::CmDeckCue(int deck, long cue)
{
    if (cue >= 0)
        m_main.CmDeckCue(Deck(deck), static_cast<unsigned long>(cue));
}

void MainWindowHandlers::CmDeckCueClear(int deck, long cue)
{
    if (cue >= 0)
        m_main.CmDeckCueClear(Deck(deck), static_cast<unsigned long>(cue));
}

void MainWindowHandlers::CmDeckCueBeatLoop(int deck, long cue)
{
    if (cue >= 0)
        m_main.CmDeckCueBeatLoop(Deck(deck), static_cast<unsigned long>(cue));
}

void MainWindowHandlers::CmDeckCueBeatLoopClear(int deck, long cue)
{
    if (cue >= 0)
        m_main.CmDeckCueBeatLoopClear(Deck(deck), static_cast<unsigned long>(cue));
}

void MainWindowHandlers::CmDeckCueBeatSetToggleLock(int deck)
{
    m_main.CmDeckCueBeatSetToggleLock(Deck(deck));
}

void MainWindowHandlers::CmDeckWholeTrackLoopToggle(int deck)
{
    m_main.CmDeckWholeTrackLoopToggle(Deck(deck));
}

void MainWindowHandlers::CmDeckIncreaseBeatLoop(int deck)
{
    m_main.CmDeckIncreaseBeatLoop(Deck(deck));
}

void MainWindowHandlers::CmDeckDecreaseBeatLoop(int deck)
{
    m_main.CmDeckDecreaseBeatLoop(Deck(deck));
}

void MainWindowHandlers::CmSaveDeckLoop(int deck)
{
    m_main.CmSaveDeckLoop(Deck(deck));
}

void MainWindowHandlers::CmUpdateDeckCueBeatLoop(int deck)
{
    m_main.CmUpdateDeckCueBeatLoop(Deck(deck));
}

void MainWindowHandlers::SaveCuePoint(long itemId, int deck, long cue)
{
    DJDeck* engineDeck = IsDeck(deck) ? m_main.GetConsole().GetDeck(Deck(deck)) : nullptr;
    if (engineDeck != nullptr && cue >= 0 && itemId >= 0 && itemId <= INT32_MAX)
        m_main.SaveCuePoint(int(itemId), *engineDeck, static_cast<unsigned long>(cue));
}

void MainWindowHandlers::UpdateAllCuePoints(long itemId)
{
    if (itemId >= 0 && itemId <= INT32_MAX)
        m_main.UpdateAllCuePoints(int(itemId));
}

void MainWindowHandlers::CmDeckPitch(int deck, long pitch)
{
    m_main.GetDeckPitch().Pitch(deck, int(std::clamp<long>(pitch, INT32_MIN / 16, INT32_MAX / 16)));
}
