/*
 * Routes the display messages of the panels, strip and engine to the strip or the window. Register
 * binds every id in kMessages to Deliver, whose switch picks the call and settles what a and b
 * mean for that id. An id needs both an entry in the list and a case in the switch to have an
 * effect.
 */
#include "DeckDisplay.h"

#include "CommandIds.h"
#include "CommandTable.h"

namespace {

bool IsDeck(long a)
{
    return a == 0 || a == 1;
}

// The strip's displays take deck A for a value that names no deck, as the
// senders have always relied on.
int StripDeck(long a)
{
    return IsDeck(a) ? int(a) : 0;
}

constexpr int kMessages[] = {
    CommandId::kMessageRefreshControls, CommandId::kMessageSyncTime, CommandId::kMessageResetSyncDisplay,
    CommandId::kMessageSafeModeRefused, CommandId::kMessageDeckTime, CommandId::kMessageTutorial,
    CommandId::kMessageDeckFailed, CommandId::kMessageEnableDeckTiming, CommandId::kMessageRefusedAutoPlay,
};

} // namespace

bool DeckDisplay::Register(CommandTable& table)
{
    bool all = true;
    // Captures message by value because the loop variable is gone when the handler runs. A refusal
    // makes the result false but does not stop the later ids.
    for (int message : kMessages)
        all = table.RegisterMessage(message, kOwner, [this, message](long a, long b) { Deliver(message, a, b); }) &&
              all;
    return all;
}

void DeckDisplay::Deliver(int message, long a, long b)
{
    switch (message) {
    case CommandId::kMessageRefreshControls:
        m_window.RefreshControls();
        break;
    case CommandId::kMessageSyncTime:
        // Here a is a position and not a deck, so it must not go through StripDeck, which would
        // turn most values into 0.
        m_strip.UpdateSyncTiming(static_cast<unsigned long>(a), int(b));
        break;
    case CommandId::kMessageResetSyncDisplay:
        m_strip.ResetSyncDisplay(StripDeck(a));
        break;
    case CommandId::kMessageSafeModeRefused:
        m_strip.ShowSafeModeRefused();
        break;
    case CommandId::kMessageDeckTime:
        // A deck that is not there has no time to show.
        if (IsDeck(a))
            m_window.ShowDeckTime(int(a), int(b));
        break;
    case CommandId::kMessageTutorial:
        m_window.TutorialReached(int(a));
        break;
    case CommandId::kMessageDeckFailed:
        m_strip.ShowDeckFailed(StripDeck(a));
        break;
    case CommandId::kMessageEnableDeckTiming:
        m_strip.EnableDeckTiming(StripDeck(a), b != 0);
        break;
    case CommandId::kMessageRefusedAutoPlay:
        m_strip.ShowAutoplayRefused();
        break;
    default:
        break;
    }
}
