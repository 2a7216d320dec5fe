/*
 * Answers no to each stop question, so the owner never ends a wait.
 */
#include "LProcessEventsHandlerNeverStop.h"

bool LProcessEventsHandlerNeverStop::IsProcessEventHandlerToStop() const
{
    return false;
}
