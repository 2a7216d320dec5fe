#pragma once
// The help bubble every top-level window owns: an optional title line and a
// body text in one small font on a light box, shown beside a control or at a
// screen point, kept on the monitor of the window it belongs to, hidden after
// 10 s or when clicked. It is a pop-up window that never takes the keyboard
// focus; with a compositor it is drawn with rounded transparent corners,
// without one (plain X servers) as an opaque box. Main thread only.

#include "LWindow.h"

#include <cstdint>

typedef struct _GtkWidget GtkWidget;

// A screen rectangle, right and bottom exclusive.
struct LBubbleMonitor {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// What the placement beside a control looks at.
struct LBubbleAnchor {
    int x = 0, y = 0;          // the control's top-left corner on the screen
    int width = 0, height = 0; // its size (or that of its scroll view)
    bool isList = false;       // a list, over which a tip that fits is centred
};

class LBubbleTip {
public:
    static constexpr unsigned kShowTimeMs = 10000;
    static constexpr int kFontPixels = 11;
    static constexpr int kTextBytes = LWindow::kControlTextBytes;
    static constexpr int kMarginX = 8;   // text inset from the box's left edge
    static constexpr int kMarginTop = 4; // first line from the top
    static constexpr int kPadWidth = 16; // box width beyond the widest line
    static constexpr int kPadHeight = 8; // box height beyond one block of text
    static constexpr int kTitleGap = 4;  // extra height between title and text

    LBubbleTip();
    ~LBubbleTip();
    LBubbleTip(const LBubbleTip&) = delete;
    LBubbleTip& operator=(const LBubbleTip&) = delete;

    // Shows the tip beside control (one of window's), or at the screen point.
    // Nothing while the window is disabled or a pop-up menu is open; a null
    // title or text is empty. Both are copied, cut on a character boundary.
    void Show(LWindow& window, GtkWidget* control, const char* title, const char* text);
    void Show(LWindow& window, int x, int y, const char* title, const char* text);
    // Replaces the body text for the next Show or Move.
    void SetText(const char* text);
    // Hides and shows again at the screen point with the same title and text.
    void Move(LWindow& window, int x, int y);
    void Hide(bool fade);

    // The show timer's action.
    void TimerAction() { Hide(true); }

    bool IsShown() const;
    bool IsTimerPending() const { return showTimer != 0; }
    GtkWidget* GetPopup() const { return popup; }
    const char* GetTitle() const { return title; }
    const char* GetText() const { return text; }
    // Where the box went the last time it was shown (screen pixels).
    int GetX() const { return boxX; }
    int GetY() const { return boxY; }
    int GetWidth() const { return boxWidth; }
    int GetHeight() const { return boxHeight; }

    // The box for measured title and text sizes (0 x 0 for an empty one).
    static void BoxSize(int titleWidth, int titleHeight, int textWidth, int textHeight, int& width, int& height);
    // Beside the anchor: centred over a list it fits, else left of the
    // control when it fits on the monitor there, else right of it;
    // vertically centred on the control.
    static void PlaceBesideControl(const LBubbleAnchor& anchor, int width, int height, const LBubbleMonitor& monitor,
                                   int& x, int& y);
    // Keeps one axis on the monitor: a start before it moves to its start,
    // an end past it pulls the box back (a box larger than the monitor
    // starts at the monitor's start).
    static int ClampToMonitor(int coordinate, int size, int start, int end);

    // The popup's draw (public for the signal trampoline).
    void Draw(struct _cairo* cr);

private:
    void _Show(LWindow& window, GtkWidget* control, int x, int y, const char* newTitle, const char* newText);
    bool CreateWindow();
    void Measure();
    void StartTimer();
    void StopTimer();

    GtkWidget* popup = nullptr;
    bool translucent = false;
    char title[kTextBytes] = "";
    char text[kTextBytes] = "";
    int titleWidth = 0, titleHeight = 0;
    int textWidth = 0, textHeight = 0;
    int boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    unsigned showTimer = 0;
};
