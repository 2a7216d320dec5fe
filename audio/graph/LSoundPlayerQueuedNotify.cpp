/*
 * Funnels posts from other threads into EvNotify calls on the main event loop, with one shared
 * handler serving all instances through the object pointer carried in each event.
 */
#include "LSoundPlayerQueuedNotify.h"

#include "EventLoop.h"

#include <mutex>

namespace {

constexpr uint32_t kPlayerNotifyEventClass = platform::FourCC("LSPn");

} // namespace

LSoundPlayerQueuedNotify::LSoundPlayerQueuedNotify()
{
    InstallHandler();
}

LSoundPlayerQueuedNotify::~LSoundPlayerQueuedNotify()
{
    ThreadQueuedNotifyDestroy();
}

void LSoundPlayerQueuedNotify::InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::EventLoop::Main().AddHandler(kPlayerNotifyEventClass, 0, [](const platform::LoopEvent& event) {
            auto* target = static_cast<LSoundPlayerQueuedNotify*>(event.first);
            // Cleared before the call, so a post made while EvNotify runs queues a fresh event
            // instead of being lost.
            target->queued.store(false);
            target->EvNotify();
            return true;
        });
    });
}

void LSoundPlayerQueuedNotify::PostQueueNotify()
{
    // The exchange lets a single caller through, even when several threads post together.
    if (queued.exchange(true))
        return;
    platform::LoopEvent event;
    event.eventClass = kPlayerNotifyEventClass;
    event.first = this;
    platform::EventLoop::Main().Post(event);
}

void LSoundPlayerQueuedNotify::ThreadQueuedNotifyDestroy()
{
    platform::EventLoop::Main().RemoveMatching(
        [this](const platform::LoopEvent& event) { return event.eventClass == kPlayerNotifyEventClass && event.first == this; });
    queued.store(false);
}
