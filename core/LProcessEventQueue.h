// Dispatching the events that wait in the main queue while a job runs on the
// main thread, so windows redraw, Stop buttons work and worker threads'
// notifications arrive. None of these waits for new events. Each returns 1
// when the job asked to stop, 0 when at least one event was dispatched and 2
// when none was. A null job never asks to stop. Main thread only.
#pragma once

#include "EventLoop.h"
#include "LSignalObjectRef.h"

class LProcessInterface;

// Event codes the pump selects by.
constexpr uint32_t kEventClassMouse = platform::FourCC("mous");
constexpr uint32_t kEventClassControl = platform::FourCC("cntl");
constexpr uint32_t kEventControlDraw = 4;
constexpr uint32_t kEventControlInvalidateForSizeChange = 22;
constexpr uint32_t kEventControlBoundsChanged = 154;
// The library's own queued events.
constexpr uint32_t kEventClassLibrary = platform::FourCC("cmds");
constexpr uint32_t kEventLibraryPaintUpdate = platform::FourCC("PaiU");
constexpr uint32_t kEventLibraryPaintSync = platform::FourCC("PaiS");
constexpr uint32_t kEventLibraryPostedMessage = platform::FourCC("Psmg");
constexpr uint32_t kEventLibrarySentMessage = platform::FourCC("Smsg");
// Posted when a watched signal object becomes readable; value = its descriptor.
constexpr uint32_t kEventClassSignalWakeUp = platform::FourCC("LSnc");
constexpr uint32_t kEventSignalWakeUp = platform::FourCC("LSnk");

// A few rounds over what is waiting, bounded so that a job that reports very
// often does not starve itself.
int LProcessClearEventQueue(LProcessInterface* job);
// As many rounds as events wait; mouse events stay queued, in order, for the
// application loop.
int LProcessClearEventQueueSkipMouseEvents(LProcessInterface* job);
// Only the library's own queued events.
int LProcessClearZEriEvents(LProcessInterface* job);
// Only drawing work and the cross-thread deliveries.
int LProcessUpdateGUI(LProcessInterface* job);

// Signal waits of the alert and file-dialog loops: dispatch events until the
// signal is set (0) or ms passed (2).
int ProcessWaitSignalObjectAndProcessEvents(LSignalObjectRef ref, unsigned ms);
int ProcessWaitSignalObjectAndProcessEvents(LSignalObjectRef ref);

// Takes the next waiting event without waiting and dispatches it; when the
// queue is empty, serves one non-blocking turn of the loop (timers,
// descriptor watches, the toolkit). True when something was dispatched.
bool LProcessDispatchNextWaiting();
// Dispatches an event taken from the main queue; wake-up events are only
// released.
void LProcessDispatchTaken(const platform::LoopEvent& event);
