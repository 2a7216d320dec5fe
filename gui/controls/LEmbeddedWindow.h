#pragma once
// A complete window (controls with ids, commands, timers, messages, its own
// layout) living as a pane inside another window, optionally inside a scroll
// view that scrolls it. Its owner places it with MovePixels; a move to the
// rectangle it already has lays nothing out, and a scrolling pane whose
// scroll bars come or go during its layout is laid out once more for the
// space they take (at most two layouts per move). Showing, hiding, enabling
// and disabling its pane activate and deactivate it. Main thread only.

#include "LDialog.h"
#include "LScrollView.h"

// The scroll view of a scrolling pane, holding the pane's fixed-position view.
class LEmbeddedScrollView : public LScrollView {
public:
    bool InitWithPane(LWindow& host, GtkWidget* pane);
};

class LEmbeddedWindow : public LDialog {
public:
    static constexpr int kScrollBarPixels = 16;

    LEmbeddedWindow(bool horizontal, bool vertical);
    ~LEmbeddedWindow() override;

    // Embeds the window in parent, then InitDialog, EnableControls and the
    // activation handling. False when it is embedded already or parent has
    // no view.
    bool Init(LWindow& parent);
    void EmbeddedWindowInitCommon();
    // DestroyDialog, then the pane (and its scroll view) go.
    void Destroy();

    // Places the pane (its scroll view) at the rectangle of the parent.
    void MovePixels(int x, int y, int width, int height);
    void MoveWindowPixels(int x, int y, int width, int height) override { MovePixels(x, y, width, height); }
    void RelayoutWindow();
    // The owner places its controls in the rectangle (x and y are 0).
    virtual void LayoutControls(int x, int y, int width, int height) = 0;

    void SetContentSize(int width, int height);
    void GetContentSize(int& width, int& height) const;
    int GetClientAreaWidth() const;
    int GetClientAreaHeight() const;
    // The pane's place in the parent (below the parent's toolbar).
    void GetPositionPixels(int& x, int& y) const;
    void SetScrollPosition(int x, int y);
    void ScrollY(int y);

    void CmHelp() override;
    void ShowWindow(bool show) override;
    void RedrawWindow() override;

    LWindow* GetParentWindow() const { return LWindow::FromHandle(parentHandle); }
    bool IsScrolling() const { return bHorizontalScroll || bVerticalScroll; }
    LEmbeddedScrollView& GetScrollView() { return scrollView; }
    // The pane's own view, or its scroll view when it scrolls.
    GtkWidget* GetPlacedView() const;

    // The toolkit's notifications (public for the signal trampolines).
    void OnPaneVisibility(bool visible);
    void OnPaneEnabled(bool enabled);

private:
    LEmbeddedScrollView scrollView;
    LWindowHandle parentHandle = 0;
    const bool bHorizontalScroll;
    const bool bVerticalScroll;
};
