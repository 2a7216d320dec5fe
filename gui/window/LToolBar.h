#pragma once
// The toolbar a window may carry (found on its window as "Tool"), with
// drop-down items that the modal machinery disables while a modal window is
// open over it. No window of the program makes one yet, so these calls find
// none and return at once.

class LWindow;

class LToolBar {
public:
    // Enables or disables the drop-down items of window's toolbar.
    static void UpdateDropdownItems(LWindow* window, bool enable);
    static void ShowToolBar(LWindow* window, bool show);
    // Whether window carries a toolbar.
    static LToolBar* Get(LWindow* window);

    void ShowToolBar(bool show);

    bool bCreated = false;
};
