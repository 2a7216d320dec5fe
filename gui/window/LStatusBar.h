#pragma once
// A window's status bar along its bottom edge: control 800, 30 pixels high,
// up to eight parts, each with a text, an optional 16 x 16 icon, an optional
// tip and an optional command run by a click on it. The window's layout keeps
// the bar at the bottom and takes its height off the layout area while it is
// visible (StatusBarLayout). The bar is drawn by the window layer itself, in
// the dark theme's colours. Main thread only.

#include "LWindow.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

class LStatusBar {
public:
    static constexpr int kControlId = 800;
    static constexpr int kHeightPixels = 30;
    static constexpr int kMaxParts = 8;
    static constexpr int kDefaultPartWidth = 2000;
    static constexpr int kTextBytes = LWindow::kControlTextBytes;
    static constexpr int kTextInsetPixels = 10;     // text (or icon) from the part's left edge
    static constexpr int kTextAfterIconPixels = 26; // text from the left edge beside an icon
    static constexpr int kTextTopPixels = 7;
    static constexpr int kIconPixels = 16;
    static constexpr int kParkedWidth = 500;
    static constexpr int kParkedTop = -300;

    struct Part {
        char text[kTextBytes] = "";
        char tip[kTextBytes] = "";
        int width = kDefaultPartWidth;
        cairo_surface_t* icon = nullptr; // owned
        int command = -1;                // -1: a click runs nothing
    };

    LStatusBar() = default;
    virtual ~LStatusBar();
    LStatusBar(const LStatusBar&) = delete;
    LStatusBar& operator=(const LStatusBar&) = delete;

    // Makes the bar in window (control 800, added when missing): one part
    // over the whole width, no text.
    void StatusBarInit(LWindow& window, int = 0);
    // Part index 0..7 (the count grows to include it); repaints.
    void StatusBarSetText(const char* text, int index);
    // n parts (cut to 8; 0 or less: none) whose right edges are given in
    // pixels from the left; -1 runs to the right end of the window.
    void StatusBarSetParts(int n, const int* rightEdges);
    // A part's tip, icon (a picture file; null clears) and command.
    void StatusBarSetTip(int index, const char* tip);
    bool StatusBarSetIcon(int index, const char* path);
    void StatusBarSetCommand(int index, int command);
    static LStatusBar* StatusBarGetThisProperty(GtkWidget* control);

    // Moves the bar along the bottom of the client area, width wide, and,
    // while it is visible, takes its height off height.
    void StatusBarLayout(int width, int& height);
    // The height the bar takes from the layout now (0 without a bar).
    int StatusBarHeightPixels() const;
    bool HasStatusBar() const { return pControl != nullptr; }
    // Hides or shows the bar; the window's next layout gives or takes its room.
    void StatusBarShow(bool shown);
    bool IsStatusBarShown() const { return pControl != nullptr && bVisible; }
    GtkWidget* GetStatusBarControl() const { return pControl; }

    // The part under x, or -1 past the last one.
    int PartAt(int x) const;
    int PartLeft(int index) const;

    // The painter's mouse and drawing (public for the signal trampolines).
    void OnPainterMouseMove(int x, int y);
    void OnPainterMouseOut();
    void OnPainterLButtonUp(int x, int y);
    void OnPainterEvent(const GdkEvent* event);
    void Paint(cairo_t* cr);
    // The bar's control went with its window: the bar is gone until the next
    // StatusBarInit.
    void OnControlDestroyed();

    Part parts[kMaxParts];
    int count = 1;
    bool bTipShown = false;
    bool bVisible = true;
    // The left button went down over the bar: only its release there clicks.
    bool bPressed = false;

private:
    void Repaint();
    void Unbind();

    LWindow* pWindow = nullptr;
    LWindowHandle windowHandle = 0;
    GtkWidget* pControl = nullptr;
    GtkWidget* pToplevel = nullptr;
    unsigned long signalIds[4] = { 0, 0, 0, 0 };
};
