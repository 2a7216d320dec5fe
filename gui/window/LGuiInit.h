#pragma once
// Bringing up the toolkit on the shared loop: the display, the dark theme and
// the program's window icon. Main thread, once, before any window.

// False when there is no display to open; the caller reports it and ends.
bool LGuiInit();
bool LGuiIsInitialised();
// Whether the toolkit in use is at least major.minor.micro.
bool LGuiToolkitAtLeast(unsigned major, unsigned minor, unsigned micro);

// Installs the window layer's answers for the core: showing the program and
// whether it is in front, the question the crash report asks (an alert) and
// the progress dialog that component installs run under.
void LGuiInstallApplicationHooks();

// Ends the alerts on screen, if any, with their second (non-committal)
// answer: the system asked the program to quit.
void LGuiCancelQuestion();
