#pragma once
// The main window's info bar: a painted strip 32 pixels high above the status
// bar with one message line, up to two text buttons and a close box. Showing
// it makes the window 32 pixels taller, hiding it shorter again (not while
// maximised); a click on a button or the close box hides it and sends the
// element's command to the window. Message and captions are copies, cut on a
// character boundary. Main thread only.

#include "LGuiFont.h"
#include "LGuiPen.h"
#include "LMainWindow.h"
#include "LPaintControl.h"

class LInfoBarBase : public LPaintControlPrePaint, public LMainWindowInfoBarHook {
public:
    static constexpr int kTextBytes = 260;
    static constexpr int kControlId = LMainWindow::kInfoBarId;
    static constexpr int kHeight = LMainWindow::kInfoBarHeight;
    static constexpr int kNoElement = -1;
    static constexpr int kMinButtonWidth = 120;
    static constexpr int kButtonSpacing = 10;
    static constexpr int kCloseArea = 34;
    static constexpr int kMessageLeft = 24;

    explicit LInfoBarBase(LWindow& owner);
    ~LInfoBarBase() override;

    // Adds control 9599 off view, binds the bar to it and hides it.
    void Init() override;
    bool IsShown() const override { return bShown; }
    // Null captions make no button; a close command of -1 means none.
    void Show(const char* message, const char* caption1, int command1, const char* caption2, int command2,
              int closeCommand);
    void Hide() override;
    // What the buttons and the close box take at the right end.
    int MeasureButtons() const;

    void Prepaint(LPaintContext& context) override;
    void EvMouseMove(int x, int y) override;
    void EvMouseOut() override;
    void EvLButtonDown(int x, int y) override;
    // The second press of two quick ones: notes put up one after another are
    // closed by quick clicks on the same spot, each of which must count.
    void EvDoubleClick(int x, int y) override { EvLButtonDown(x, y); }
    void EvLButtonUp(int x, int y) override;

    struct HitRect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    };
    struct Button {
        bool present = false;
        char caption[kTextBytes] = "";
        int command = 0;
        HitRect hit;
    };
    const char* GetMessage() const { return szMessage; }
    const Button& GetButton(int index) const { return index == 0 ? mFirst : mSecond; }
    const HitRect& GetCloseRect() const { return mCloseHit; }
    int GetHoverId() const { return iHoverId; }
    int GetPressedId() const { return iPressedId; }

protected:
    // The owner's layout again at its current size.
    virtual void RelayoutOwner() = 0;
    virtual void Repaint() { Update(); }
    virtual bool IsOwnerMaximized() const { return mOwner.IsWindowMaximized(); }
    // Grows (+1) or shrinks (-1) the window by the bar's height.
    void ResizeOwner(int direction);
    void ShowControl(bool show);
    int ElementAt(int x, int y) const;
    int ButtonWidth(const Button& button) const;
    void DrawButton(LPaintContext& context, int x, int width, Button& button);
    void DrawCloseButton(LPaintContext& context);

    LWindow& mOwner;
    bool bShown = false;
    char szMessage[kTextBytes] = "";
    Button mFirst, mSecond;
    int iCloseCommand = 0;
    HitRect mCloseHit;
    int iHoverId = kNoElement;
    // The client height last asked for, and the one allocated then.
    int iAskedHeight = 0;
    int iAllocatedWhenAsked = 0;
    int iPressedId = kNoElement;
    LGuiPen mBorderPen { false, LGuiColor::FromRGB(145, 145, 145), 1 };
    LGuiFont mFont;
    bool bFontMade = false;
};
