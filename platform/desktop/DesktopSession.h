#pragma once
// The graphical session: GTK is brought up once, on first need, on the
// thread that asks (the main thread). Without a display everything that
// needs one reports failure instead.

namespace platform {

// True when a display could be opened (GTK initialised).
bool DesktopSessionAvailable();

} // namespace platform
