// The deck and mixer actions of the dispatch, carried out by the window.
#include "MainWindowHandlers.h"

#include <algorithm>
#include <cstdint>

#include "DeckPitch.h"
#include "MainDialog.h"

#include "DJConsole.h"

namespace {

// Negative numbers have to be stopped before the casts to unsigned long, where -1 would become a
// huge deck number.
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

// The clamp works on the long, before the narrowing to int. A pitch of 200000000 goes on as
// 134217727, which can still be multiplied by 16 within 32 bits.
void MainWindowHandlers::CmDeckPitch(int deck, long pitch)
{
    m_main.GetDeckPitch().Pitch(deck, int(std::clamp<long>(pitch, INT32_MIN / 16, INT32_MAX / 16)));
}
