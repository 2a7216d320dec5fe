#pragma once
// Buttons that send commands on mouse down and on mouse up instead of on a
// click, separately for the left and the right button, and may be drawn
// entirely by the owning window. A plain cool button sends its command when
// released over it; one with a down command acts at once and then sends its
// up command wherever the mouse is released. The owner's EnableControls runs
// after each step. Main thread only.

#include "LPaintControl.h"

class LCoolButtonContainer;

// The paint control of a button drawn by its owner.
class LCoolButtonCustomDraw : public LPaintControl {
public:
    LCoolButtonCustomDraw(LCoolButtonContainer& container, int id) : rContainer(container), iId(id) { }
    void Paint(LPaintContext& context) override;
    void EvMouseIn() override { Update(); }
    void EvMouseOut() override { Update(); }

    LCoolButtonCustomDraw* pNext = nullptr;

private:
    LCoolButtonContainer& rContainer;
    int iId;
};

class LCoolButtonContainer {
public:
    static constexpr int kCoolButtonFontPoints = 12;

    LCoolButtonContainer() = default;
    virtual ~LCoolButtonContainer();
    LCoolButtonContainer(const LCoolButtonContainer&) = delete;
    LCoolButtonContainer& operator=(const LCoolButtonContainer&) = delete;

    virtual void CoolButtonCustomDraw(LPaintContext& /*context*/, int /*id*/) { }

    void CoolButtonContainerInit(LWindow& window) { pCoolWindow = &window; }
    void CoolButtonInit(int id, bool = false, bool = false) { CoolButtonInitUpDown(id, id, -1); }
    void CoolButtonInitUpDown(int id, int upCommand, int downCommand, bool = false, bool = false);
    void CoolButtonInitUpDownCustomDraw(int id, int upCommand, int downCommand);
    void CoolButtonInitUpDownMouseButtonCustomDraw(int id, int leftUp, int leftDown, int rightUp, int rightDown);
    // The pressed look, as the control's value (1 down, 0 up).
    void SetCoolButtonDown(int id, bool down);
    bool IsCoolButtonDown(int id) const;
    // Whether the pointer is over the button now.
    bool IsCoolButtonHot(int id) const;

    // The command steps of a press and of its release (button 1 or 3).
    bool OnCoolButtonDown(GtkWidget* control, unsigned button);
    void OnCoolButtonUp(GtkWidget* control, unsigned button);

    LWindow* GetCoolButtonWindow() const { return pCoolWindow; }

private:
    bool InstallHandler(int id);
    void AddCustomDraw(int id);

    LWindow* pCoolWindow = nullptr;
    LCoolButtonCustomDraw* pCustomDrawn = nullptr; // newest first
};
