#pragma once
// The mouse handler bound to one control: in and out from the pointer's
// crossings of the control, the wanted cursor set on the control's window,
// capture as a toolkit grab (the control keeps the mouse while dragging
// outside it), and points in the control's own coordinates. A pointer that
// leaves while the left button is down is reported out at the release.

#include "LMouseHandler.h"

class LMouseCapture : public LMouseHandler {
public:
    LMouseCapture() = default;
    ~LMouseCapture() override;

    // Registers with window and binds control (null: only the registration).
    bool _MouseCaptureInit(LWindow& window, GtkWidget* control);
    void MouseCaptureUnbind();

    // A value control takes the wheel only once clicked (until the pointer
    // leaves it) or focused; before, the wheel is the pane's.
    void SetWheelAfterClick(bool on) { bWheelAfterClick = on; }

    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return bCaptured; }
    GtkWidget* GetCaptureControl() const { return pControl; }

    // The base's point less the control's place in the root view.
    void GetPointFromEvent(int& x, int& y, const GdkEvent* event) const override;
    bool InterestedInEvent(const GdkEvent* event) override;

    // The crossings of the control (its toolkit signals).
    void OnControlEnter(const GdkEvent* event);
    void OnControlLeave(const GdkEvent* event);
    // The wheel over the control: true when the control took it (the pane
    // under it must not scroll as well).
    bool OnControlWheel(const GdkEvent* event);

protected:
    void AfterLeftButtonUp() override;
    bool EnterOnPress(const GdkEvent* event, int x, int y) override;
    bool IsControlLive() const;
    void EnterStep();

    GtkWidget* pControl = nullptr;
    bool bCaptured = false;
    bool bMouseOutPending = false;
    bool bWheelAfterClick = false;
    bool bClickedSinceEntered = false;
    unsigned long signalIds[4] = { 0, 0, 0, 0 };
};
