#pragma once
// The resizable-layout mix-in: watches a window's size and lays it out again
// when the size has changed (a move alone only reports EvBoundsChanged). The
// window's _LayoutBase places its bars first; LayoutControls then receives
// the area that is left. Main thread only.

#include "LWindow.h"

class LResizable {
public:
    // Window sizes of resizable dialogs and frame windows are given in
    // dialog units of 8 pixels across and 17 down.
    static constexpr int kUnitWidthPixels = 8;
    static constexpr int kUnitHeightPixels = 17;

    LResizable() = default;
    virtual ~LResizable();
    LResizable(const LResizable&) = delete;
    LResizable& operator=(const LResizable&) = delete;

    // The owner places its controls in the area below its bars.
    virtual void LayoutControls(int width, int height) = 0;
    // Every size or position change, before any layout.
    virtual void EvBoundsChanged() { }

    // Starts watching window; the first size seen after it lays out.
    void ResizableInit(LWindow& window);
    void ResizableDestroy();
    // The relayout message: lays an open window out now, whatever its size.
    void Relayout();
    LWindow* GetResizableWindow() const;

    // The toolkit's notifications (public for the signal trampolines).
    void OnSizeAllocate(int width, int height);
    void OnBoundsChanged();

    int lastWidth = 0;
    int lastHeight = 0;

private:
    LWindowHandle watched = 0; // by handle: a window gone meanwhile is never touched
    _GtkWidget* watchedWidget = nullptr;
    unsigned long signalIds[2] = { 0, 0 };
};
