#pragma once
// The info bar bound to the window class that owns it: the shell creates its
// control and leaves room for it in the layout.

#include "LInfoBarBase.h"

template <class TWindow>
class LInfoBar : public LInfoBarBase {
public:
    explicit LInfoBar(TWindow& owner) : LInfoBarBase(owner), mWindow(owner) { mWindow.SetInfoBarHook(this); }
    ~LInfoBar() override { mWindow.SetInfoBarHook(nullptr); }

protected:
    void RelayoutOwner() override
    {
        int x = 0, y = 0, width = 0, height = 0;
        mWindow._LayoutBase(x, y, width, height);
        mWindow.LayoutControls(width, height);
    }

private:
    TWindow& mWindow;
};
