/*
 * Switches the mode and tells other commands whether it forbids them now. The public refusals each
 * work out a busy condition from the console and hand it to Refuses, the one place that shows the
 * tip. Asking therefore has a visible effect, so a caller should ask only when the action is
 * really wanted.
 */
#include "SafeLiveMode.h"

#include <cstdint>
#include <utility>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' code of Ctrl+L.
constexpr uint32_t kCtrlBit = 0x00010000;

} // namespace

void SafeLiveMode::Toggle()
{
    const bool on = !m_state.IsOn();
    m_state.SetOn(on);
    m_show.ShowMode(on);
    m_show.CopyToPanels(on);
}

void SafeLiveMode::CopyToPanels()
{
    m_show.CopyToPanels(m_state.IsOn());
}

bool SafeLiveMode::Refuses(bool busy)
{
    if (!m_state.IsOn() || !busy)
        return false;
    m_show.ShowRefusal();
    return true;
}

bool SafeLiveMode::RefusesWhilePlaying()
{
    return Refuses(m_state.IsOn() && m_console.IsAnyDeckPlaying());
}

bool SafeLiveMode::RefusesWhileOutput()
{
    return Refuses(m_state.IsOn() && m_console.IsOutputRunning());
}

bool SafeLiveMode::RefusesStartOrStop(int deck)
{
    // A faded-out deck leaves before the play test, so it may start or stop while the other one
    // plays.
    if (!m_state.IsOn() || m_console.IsDeckFadedOut(deck))
        return false;
    return Refuses(m_console.IsDeckPlaying(deck) || m_console.IsDeckPlaying(deck == 0 ? 1 : 0));
}

bool SafeLiveMode::RefusesUnsafeDeck(int deck)
{
    return Refuses(m_state.IsOn() && m_console.IsDeckHeard(deck));
}

bool SafeLiveMode::Register(CommandTable& table)
{
    CommandRow row;
    row.id = MainCommand::kSafeLiveMode;
    row.owner = kOwner;
    row.handler = [this](int) { Toggle(); };
    row.checked = [](const MenuSnapshot& s) { return s.safeLive; };
    row.defaultKey = kCtrlBit | 'L';
    return table.Register(std::move(row));
}
