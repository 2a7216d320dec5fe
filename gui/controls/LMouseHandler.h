#pragma once
// The mouse mix-in of windows, panels and painted controls: every handler
// registered on a window is offered each of the window's pointer events in
// turn and receives those that concern it as virtual calls, in its own
// integer coordinates. A double click arrives as EvDoubleClick instead of the
// second down; a Super-click counts as a right click; one wheel line is 120
// (1200 with Alt); hover comes 0.4 s after the last move. Main thread only.

#include <cstdint>

class LWindow;
typedef union _GdkEvent GdkEvent;
typedef struct _GtkWidget GtkWidget;

class LMouseHandler {
public:
    static constexpr int kWheelDeltaPerLine = 120;
    static constexpr int kWheelDeltaPerLineFast = 1200;
    static constexpr unsigned kHoverDelayMs = 400;

    LMouseHandler() = default;
    virtual ~LMouseHandler();
    LMouseHandler(const LMouseHandler&) = delete;
    LMouseHandler& operator=(const LMouseHandler&) = delete;

    virtual void EvMouseIn() { }
    virtual void EvMouseOut() { }
    virtual void EvLButtonDown(int, int) { }
    virtual void EvDoubleClick(int, int) { }
    virtual void EvLButtonUp(int, int) { }
    virtual void EvRButtonUp(int, int) { }
    virtual void EvRButtonDown(int, int) { }
    virtual void EvMouseMove(int, int) { }
    virtual void EvMouseHover(int, int) { }
    virtual void EvMouseWheel(int, int, int) { }
    virtual void EvMouseHWheel(int, int, int) { }
    // The event's position relative to the window's root view, less the
    // origin offset.
    virtual void GetPointFromEvent(int& x, int& y, const GdkEvent* event) const;
    // Whether the event concerns this handler: in the base, any event over
    // the window's root view.
    virtual bool InterestedInEvent(const GdkEvent* event);

    // Registers with the window (installing the window's dispatch with the
    // first handler); the handler receives nothing before.
    bool MouseHandlerInit(LWindow& window);
    // Unregisters; safe from inside one of the handler's own callbacks.
    void MouseHandlerDestroy();
    bool IsMouseHandlerRegistered() const { return pMouseWindow != nullptr; }

    // The dispatch entry of the window's toolkit signals (also used by views
    // that swallow an event the handlers must still see).
    static void DispatchEvent(GtkWidget* toplevel, const GdkEvent* event);

    bool IsMouseInside() const { return bInside; }
    bool IsHoverPending() const { return hoverTimer != 0; }
    void SetWheelOff(bool off) { bWheelOff = off; }
    void SetOriginOffset(int x, int y) { iOriginX = x; iOriginY = y; }
    // The modifier flags (LKey::kMod...) held at the button event being
    // served, so a click handler can tell a Ctrl- or Shift-click.
    uint32_t GetClickModifiers() const { return iClickModifiers; }

protected:
    void HandleClickEvent(const GdkEvent* event);
    void HandleWheelEvent(const GdkEvent* event, int x, int y);
    void HandleMoveEvent(const GdkEvent* event);
    void LeaveStep();
    void StartHoverTimer();
    void RemoveHoverTimer();
    bool PassesGuards(const GdkEvent* event);
    // A press while not inside is taken as the pointer coming in, and goes no
    // further; unless this says it landed where the handler lives (and did
    // the handler's entering), so the click counts as well.
    virtual bool EnterOnPress(const GdkEvent*, int, int) { return false; }
    // The step every left-button up ends with (a mouse-out held back while
    // pressed is given here by the control variant).
    virtual void AfterLeftButtonUp() { }

    // A button went down: the focused control of the window gives up the
    // keyboard focus.
    void ClearKeyboardFocus();
    LWindow* pMouseWindow = nullptr;
    GtkWidget* pMouseToplevel = nullptr;
    bool bInside = false;
    bool bWheelOff = false;
    bool bDragging = false;
    bool bLeftDown = false;
    bool bRightDown = false;
    bool bOutByTracking = false;
    unsigned hoverTimer = 0;
    int iOriginX = 0, iOriginY = 0;
    int iLastX = 0, iLastY = 0;
    uint32_t iClickModifiers = 0;
    // Smooth wheel deltas not yet making a whole line.
    double fWheelRestX = 0, fWheelRestY = 0;
};
