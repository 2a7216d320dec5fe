#pragma once
// One page of an LWizard: a pane of the wizard's window (the page shares the
// wizard's toolkit window and adds its controls to its own pane), built the
// first time it is shown and kept while the user moves back and forth.
// Page controls are placed in pane pixels: the pane's origin is the wizard
// window's (0, kPaneTopPixels), below the title area.

#include "LRectangle.h"
#include "LWindow.h"

class LWizard;

class LWizardPage : public LWindow {
public:
    static constexpr int kPaneTopPixels = 59;
    static constexpr int kMarginPixels = 10;

    // The page becomes current, or is left.
    virtual void Activate() { }
    virtual void Deactivate() { }
    // The page's area in the wizard window's pixels: left 10, top 69,
    // right width + 9, bottom height + 68.
    virtual void GetClientRect(LRectangle& rect) const;
    // Pages that answer false are skipped by Next and Back.
    virtual bool IsPageValid() const { return true; }

    LWizard* GetWizard() const { return pWizard; }
    // Enables or disables the control id of window (nothing when missing).
    static void EnableControlById(LWindow& window, int id, bool enable);

    int iWidth = 0;  // pixels, from the page's generator data
    int iHeight = 0;
    bool bCreated = false;
    LWizard* pWizard = nullptr;
};
