// The deck and mixer actions of the dispatch, carried out by the window.
#include "MainWindowHandlers.h"

#include <algorithm>
#include <cstdint>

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

void MainWindowHandlers::CmSetDeckStereoPan(int deck)
{
    m_main.CmSetDeckStereoPan(Deck(deck));
}

void MainWindowHandlers::EvDisplayDeckPan(int deck)
{
    m_main.EvDisplayDeckPan(Deck(deck));
}

void MainWindowHandlers::DeckUpdateEQRack(int deck)
{
    m_main.DeckUpdateEQRack(Deck(deck));
}

void MainWindowHandlers::CmRecord()
{
    m_main.CmRecord();
}

void MainWindowHandlers::ToggleMicrophoneMode()
{
    m_main.ToggleMicrophoneMode();
}

void MainWindowHandlers::CmSetCrossfadePosition(int position)
{
    m_main.CmSetCrossfadePosition(position);
}

void MainWindowHandlers::SetCrossfadePosition(int position)
{
    m_main.SetCrossfadePosition(position);
}

void MainWindowHandlers::CmAutoCrossFade(int deck)
{
    m_main.CmAutoCrossFade(Deck(deck));
}

void MainWindowHandlers::CmDeckSyncToggle(int deck)
{
    m_main.CmDeckSyncToggle(Deck(deck));
}

void MainWindowHandlers::CmDeckSync(int deck)
{
    m_main.CmDeckSync(Deck(deck));
}

void MainWindowHandlers::CmDeckUnsync(int deck)
{
    m_main.CmDeckUnsync(Deck(deck));
}

void MainWindowHandlers::CmDeckPitchLock(int deck, bool on)
{
    m_main.CmDeckPitchLock(Deck(deck), on);
}

void MainWindowHandlers::CmDeckPitch(int deck, long pitch)
{
    m_main.CmDeckPitch(Deck(deck), int(std::clamp<long>(pitch, INT32_MIN / 16, INT32_MAX / 16)));
}

void MainWindowHandlers::CmDeckPitchNudge(int deck, long pitch)
{
    m_main.CmDeckPitchNudge(Deck(deck), int(std::clamp<long>(pitch, INT32_MIN, INT32_MAX)));
}

void MainWindowHandlers::CmDeckBeginScratch(int deck, long position)
{
    m_main.CmDeckBeginScratch(Deck(deck), int(std::clamp<long>(position, INT32_MIN, INT32_MAX)));
}

void MainWindowHandlers::CmDeckScratch(int deck, long position)
{
    m_main.CmDeckScratch(Deck(deck), int(std::clamp<long>(position, INT32_MIN / 16, INT32_MAX / 16)));
}

void MainWindowHandlers::CmDeckEndScratch(int deck)
{
    m_main.CmDeckEndScratch(Deck(deck));
}
