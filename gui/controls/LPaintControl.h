#pragma once
// A custom-drawn control: a drawing area of a window, found by its control
// id, drawn through a paint context built for each draw (origin moved half a
// pixel, half alpha while the window is in the background or the control
// disabled, an optional rounded clip), and fed the mouse through its capture.
//
// Update and UpdateNow may be called from any thread: requests are folded per
// control (the union of their rectangles, or the whole control when any asks
// for it) and reach the main thread as one queued event that names the control
// by a handle, never by its address; a control destroyed before the loop
// serves the event is simply not found.

#include "LKeyboardFocus.h"
#include "LMouseCapture.h"
#include "LPaintContext.h"
#include "LPaintSurface.h"

#include <atomic>
#include <cstdint>

class LWindow;

using LPaintControlHandle = uint32_t;

class LPaintControl : public LPaintSurface, public LMouseCapture {
public:
    LPaintControl() = default;
    ~LPaintControl() override;

    // Binds to control id of window (a GtkDrawingArea, or any widget).
    bool Init(LWindow& window, int id);
    bool InitOnView(LWindow& window, GtkWidget* view);
    void DestroyPaintControl();

    virtual void PaintControlCommand(int /*id*/, int /*value*/) { }
    virtual void Paint(LPaintContext& context) = 0;
    virtual void EvSize() { }
    virtual void EvShow(bool /*visible*/) { }
    // A step key (an arrow, Page Up/Down, Home, End) while the control has
    // the keyboard focus; false leaves the key to the window's shortcuts.
    virtual bool EvStepKey(LStepKey /*step*/) { return false; }

    void UpdateSize();
    static LPaintControl* GetThisProperty(GtkWidget* view);
    // Any thread.
    void Update();
    void Update(int x, int y, int width, int height);
    void UpdateNow();
    void UpdateNow(int x, int y, int width, int height);
    // Main thread: the area is drawn with the next repaint another control
    // asks for, or after kNextFrameWaitMs should none come, so that a display
    // fed by a clock of its own (a level meter) shares the frames of the
    // decks' ticks instead of making frames of its own. From another thread,
    // the same as Update.
    static constexpr uint32_t kNextFrameWaitMs = 40;
    void UpdateWithNextFrame(int x, int y, int width, int height);

    // Main thread, after binding: the view is given a window of its own on
    // the display, now or when it is realized. The toolkit paints each such
    // window's changed areas as one picture spanning all of them, so controls
    // repainted every frame at opposite ends of a window would otherwise have
    // everything between them painted and sent again each frame. Where a draw
    // does not say it covers the control opaque (IsOpaque), the panes'
    // backgrounds behind it are painted first, as the window would.
    void PaintOnOwnWindow();
    bool PaintsOnOwnWindow() const { return bOwnWindow; }

    void PostParentInterWinMessage(int id, long a, long b);
    long SendParentInterWinMessage(int id, long a, long b);

    // The drawing step of a draw: skipped while the window is hidden.
    void EvPaint(LPaintContext& context);
    // Serves a draw of the view (the toolkit's "draw").
    void Draw(cairo_t* cr);

    bool IsBound() const { return pView != nullptr; }
    // Whether a draw now covers every pixel of the view with opaque colour:
    // the background behind the view is then not painted.
    virtual bool IsOpaque() const { return false; }
    // Whether a draw paints every pixel of the area it is asked for with
    // opaque colour before anything else, unless dimmed (what is behind then
    // never shows): on its own window the panes' backgrounds behind the view
    // are not painted, while the drawing still goes into the picture.
    virtual bool CoversItself() const { return false; }
    // Whether the view takes input (true without a view).
    bool IsControlEnabled() const;
    GtkWidget* GetView() const { return pView; }
    LWindow* GetOwner() const { return pOwner; }
    LPaintControlHandle GetPaintHandle() const { return handle.load(); }
    int GetWidth() const { return iWidth; }
    int GetHeight() const { return iHeight; }
    // The live control of a handle (main thread), or null.
    static LPaintControl* FromHandle(LPaintControlHandle handle);

    bool bDimWhenInactive = true;
    int iCornerRadius = 0;
    bool bSizeFromSuperview = false;
    // Set by controls that take clicks (sliders, tabs, seek bars) before
    // they are bound: Tab reaches them and the focus ring shows on them.
    bool bTakesKeyboardFocus = false;

protected:
    void PostRequest(bool whole, bool now, int x, int y, int width, int height);
    // Whether the view draws faded now (backdrop window or disabled view).
    bool IsDimmed() const;

    GtkWidget* pView = nullptr;
    LWindow* pOwner = nullptr;
    std::atomic<LPaintControlHandle> handle { 0 };
    int iWidth = 0, iHeight = 0;
    // The drawing origin: the scroll position of the scrollable variant.
    int iDrawOriginX = 0, iDrawOriginY = 0;
    unsigned long viewSignals[7] = { 0, 0, 0, 0, 0, 0, 0 };
    bool bOwnWindow = false;

private:
    // Whether a pane behind the view paints all of it opaque.
    bool IsBehindOpaque() const;
    void PaintWhatIsBehind(cairo_t* cr);
    void DrawOn(cairo_t* cr);
};

// The variant almost every control derives from: Paint calls Prepaint.
class LPaintControlPrePaint : public LPaintControl {
public:
    void Paint(LPaintContext& context) override { Prepaint(context); }
    virtual void Prepaint(LPaintContext& context) = 0;
};
