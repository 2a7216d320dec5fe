#pragma once
// The application object's services: a little application-wide state, and
// the window layer's answers about the program's place on the desktop.

#include "LSignalObjectRef.h"

class LApplication
{
public:
    // The first line of "resources/ref.txt" in the resources folder into out
    // (260 bytes); empty when the file is missing.
    static void GetRefFromResourcesRefTxt(char* out);

    // Set by the scheduler's entry of the program.
    static void SetLaunchedFromScheduler();
    static bool IsLaunchedFromScheduler();

    // Set once, when the main window closes; after that nothing more is
    // delivered across threads. Any thread may ask, or wait on the signal.
    static void SetApplicationEventLoopFinished();
    static bool IsApplicationEventLoopFinished();
    static LSignalObjectRef GetApplicationEventLoopFinishedSignal();

    // The program's windows shown and in front (the window layer's answer).
    static void ShowApplication();
    // True when the program is the front one; false when that cannot be told.
    static bool IsApplicationForeground();
    // There are no desktop notification marks to take back: does nothing.
    static void RemoveNotificationMark();
    // Passed to the main menu, which counts them.
    static void DisableMenus();
    static void EnableMenus();

    // What the window layer installs at start-up; until then showing does
    // nothing, the program is not in front and the menus only count.
    struct WindowHooks {
        void (*showApplication)() = nullptr;
        bool (*isApplicationForeground)() = nullptr;
        void (*disableMenus)() = nullptr;
        void (*enableMenus)() = nullptr;
    };
    static void SetWindowHooks(const WindowHooks& hooks);
    // Disables minus enables so far, while no main menu is installed.
    static int GetMenuDisableCount();
};
