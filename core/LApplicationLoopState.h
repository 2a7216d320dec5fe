// Whether the application event loop has ended. Once it has, work that
// worker threads hand to the main thread is dropped instead of queued.
#pragma once

// Called by the main window when it closes; the flag never resets.
void LApplicationSetEventLoopFinished();
bool LApplicationIsEventLoopFinished(); // any thread
