/*
 * Wraps each notification in a heap record that the channel then owns.
 */
#include "LThreadQueuedNotify.h"

void LThreadQueuedNotify::PostQueueNotify()
{
    m_channel.RunOnMainThread(new LThreadQueuedNotifyData(*this));
}

void LThreadQueuedNotify::ThreadQueuedNotifyDestroy()
{
    m_channel.FlushAndDisable();
}
