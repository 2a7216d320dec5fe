#pragma once
// Handing things to the desktop: web pages and files open in the user's
// programs (xdg-open), files are shown in the file manager, and the sound
// settings open in the desktop's mixer. The opener runs with the address or
// path as its one argument; nothing waits for it. VORN_DESKTOP_OPENER names
// another opener in test builds (TestSwitch.h; tests point it at a
// stand-in).

// An address without "://" is opened as "http://" + address.
void LOpenWebPage(const char* address);
// Whether the opener is installed (a desktop without xdg-utils has none).
bool LDesktopOpenerAvailable();
// The opener's path, for telling the user what is missing.
const char* LDesktopOpenerPath();
// The desktop's sound mixer, when one is installed; false otherwise.
bool LOpenSoundPane();
// A folder opens in the file manager; a file is shown selected in its folder
// (or, when no file manager answers over D-Bus, its folder opens).
void LRevealInFileManager(const char* path);
