/*
 * Paints a strip with a message, up to two buttons and a close box, and turns clicks on it into
 * commands for the owning window. Show stores the content, then resizes the window and lays it out
 * again; Hide takes the same steps back. Prepaint also places the elements: it records the hit
 * rectangles that ElementAt and the mouse handlers test, so a button cannot be clicked before it
 * has been painted. Hover and press are remembered as command numbers, not as element pointers.
 */
#include "LInfoBarBase.h"

#include "LControlLookup.h"
#include "LFixedView.h"
#include "LGuiBrush.h"
#include "LPaintSurface.h"
#include "LTextCopy.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Wider than kInitialWidth, so the new area starts clear of a 500 pixel wide one in the previous
// slot.
constexpr int kOffViewStepX = 510;
constexpr int kOffViewY = -300;
constexpr int kInitialWidth = 500;
constexpr int kInitialHeight = 30;
constexpr int kMessageBoxHeight = 18;
constexpr int kUnlimitedWidth = 9999;
constexpr int kCloseRightInset = 16;
constexpr int kCloseSize = 8;
constexpr int kButtonHalfHeight = 10;
constexpr int kCornerCut = 2;

const LGuiColor kGradientTop = LGuiColor::FromRGB(255, 246, 187);
const LGuiColor kGradientBottom = LGuiColor::FromRGB(255, 237, 134);
const LGuiColor kOutline = LGuiColor::FromRGB(155, 138, 50);
const LGuiColor kOutlineHovered = LGuiColor::FromRGB(155, 138, 50);
const LGuiColor kCorner = LGuiColor::FromRGB(209, 196, 123);
const LGuiColor kText = LGuiColor::FromRGB(0, 0, 0);

void Line(LPaintContext& context, LGuiColor colour, int x1, int y1, int x2, int y2)
{
    LPaintSurface::DrawLine(context, LGuiPen { false, colour, 1 }, x1, y1, x2, y2);
}

} // namespace

LInfoBarBase::LInfoBarBase(LWindow& owner) : mOwner(owner) { }

LInfoBarBase::~LInfoBarBase()
{
    DestroyPaintControl();
}

void LInfoBarBase::Init()
{
    // Without a root view there is nothing to place the control in, and no drawing area is made.
    if (mOwner.GetRootView() == nullptr)
        return;
    // A drawing area of its own: a pane would paint the window's background
    // over the bar after every draw.
    mOwner.iNextHiddenX += kOffViewStepX;
    GtkWidget* area = gtk_drawing_area_new();
    LSetControlId(area, kControlId);
    LFixedViewPut(mOwner.GetRootView(), area, mOwner.iNextHiddenX, kOffViewY, kInitialWidth, kInitialHeight);
    if (!LPaintControl::Init(mOwner, kControlId))
        return;
    ShowControl(false);
    // Off until Show sets a text; GTK turns the tooltip on again for a text that is not empty.
    gtk_widget_set_has_tooltip(pView, FALSE);
}

void LInfoBarBase::ShowControl(bool show)
{
    if (pView != nullptr)
        gtk_widget_set_sensitive(pView, show);
    mOwner.ShowControl(kControlId, show);
}

// Also replaces the content of a bar that is already up. The window has its extra height by then,
// so only a repaint follows.
void LInfoBarBase::Show(const char* message, const char* caption1, int command1, const char* caption2,
                        int command2, int closeCommand)
{
    CopyOnCharacterBoundary(szMessage, sizeof szMessage, message);
    Button* buttons[2] = { &mFirst, &mSecond };
    const char* captions[2] = { caption1, caption2 };
    const int commands[2] = { command1, command2 };
    for (int i = 0; i < 2; ++i) {
        buttons[i]->present = captions[i] != nullptr;
        CopyOnCharacterBoundary(buttons[i]->caption, sizeof buttons[i]->caption, captions[i]);
        buttons[i]->command = commands[i];
        // An empty rectangle contains no point. Clicks therefore miss the new buttons until
        // Prepaint has placed them, and an absent button is never hit.
        buttons[i]->hit = {};
    }
    // -1 is also kNoElement. Kept as it is, it would equal iHoverId and iPressedId while the
    // pointer is on nothing, and the close box would count as pressed. 0 closes the bar without
    // sending a command.
    iCloseCommand = closeCommand == -1 ? 0 : closeCommand;
    // VORN_REPORT_INFO_BAR=1: each message on standard error too, so a
    // start can be checked from outside.
    if (const char* report = std::getenv("VORN_REPORT_INFO_BAR"); report != nullptr && report[0] == '1')
        std::fprintf(stderr, "info bar: %s\n", szMessage);
    // A message cut by the ellipsis can be read whole.
    if (pView != nullptr)
        gtk_widget_set_tooltip_text(pView, szMessage);
    if (bShown) {
        Repaint();
        return;
    }
    // Set before the layout runs, so that code asking IsShown() during it gets the new state. Hide
    // clears it early for the same reason.
    bShown = true;
    ShowControl(true);
    ResizeOwner(+1);
    if (mOwner.bOpen)
        RelayoutOwner();
    Repaint();
}

void LInfoBarBase::Hide()
{
    if (!bShown)
        return;
    bShown = false;
    ShowControl(false);
    ResizeOwner(-1);
    if (mOwner.bOpen)
        RelayoutOwner();
}

void LInfoBarBase::ResizeOwner(int direction)
{
    if (!mOwner.HasWindow() || IsOwnerMaximized())
        return;
    int width = 0, height = 0;
    mOwner.GetClientSize(width, height);
    // A hide and a show in one frame (the next message put up as the last is
    // clicked away): the toolkit has not yet given the window the size the
    // first asked for, so the second starts from that size, not from the one
    // still allocated.
    const int allocated = height;
    // With 600 allocated, Hide asks for 568. A Show in the same frame still reads 600, starts from
    // 568 and asks for 600 again, where 632 would be wrong. Once the allocation has changed, the
    // real height is used.
    if (iAskedHeight > 0 && allocated == iAllocatedWhenAsked && allocated != iAskedHeight)
        height = iAskedHeight;
    iAllocatedWhenAsked = allocated;
    iAskedHeight = std::max(height + direction * kHeight, 1);
    // The client area's size: the menu bar above it is the window's too.
    mOwner.SetClientSizePixels(std::max(width, 1), iAskedHeight);
}

int LInfoBarBase::ButtonWidth(const Button& button) const
{
    return std::max(LWindow::MeasureButtonWidthPixels(button.caption), kMinButtonWidth);
}

// Two buttons at the minimum width take 34 + 130 + 130 = 294 pixels. The spacing counted with each
// button also keeps the leftmost one clear of the message.
int LInfoBarBase::MeasureButtons() const
{
    int width = kCloseArea;
    for (const Button* button : { &mFirst, &mSecond })
        if (button->present)
            width += ButtonWidth(*button) + kButtonSpacing;
    return width;
}

void LInfoBarBase::Prepaint(LPaintContext& context)
{
    const int w = iWidth, h = iHeight, c = h / 2;
    LPaintSurface::_FillRectGradient(context, kGradientTop, kGradientBottom, true, 0, 0, w, h);
    LPaintSurface::DrawLine(context, mBorderPen, 0, 0, w, 0);
    // Made at the first paint and kept for later ones.
    if (!bFontMade) {
        mFont.CreateFromDialog(0, false, false);
        bFontMade = true;
    }
    // Saved here and put back at the end, so the caller's context leaves with the font and text
    // colour it came with.
    const LGuiFont previousFont = context.mFont;
    const LGuiColorAlpha previousColour = context.mTextColour;
    context.SelectFont(mFont);
    context.SetTextColour(kText);
    int textWidth = 0, textHeight = 0;
    // Measured with practically no width limit to get the length of the whole message; the
    // ellipsis is needed only when that exceeds the limit below.
    LPaintSurface::_MeasureText(context, szMessage, kUnlimitedWidth, textWidth, textHeight);
    // In a bar 800 wide with two minimum buttons this is 800 - 294 - 24 = 482, so the message ends
    // at 506 at the latest. A narrow bar gives 0, not a negative width.
    const int limit = std::max(w - MeasureButtons() - kMessageLeft, 0);
    LPaintSurface::DrawText(context, szMessage, kMessageLeft, c - textHeight / 2 + 1, std::min(textWidth, limit),
                            kMessageBoxHeight, kAlignLeft, kAlignTop, kWrapNone, kTrimEllipsis3);
    DrawCloseButton(context);
    // Buttons are placed from the right, the second one first. At 800 wide with minimum widths,
    // the second covers 646 to 766 and the first 516 to 636. A missing second button leaves its
    // place to the first.
    int x = w - kCloseArea;
    for (Button* button : { &mSecond, &mFirst }) {
        if (!button->present)
            continue;
        const int width = ButtonWidth(*button);
        DrawButton(context, x - width, width, *button);
        x -= width + kButtonSpacing;
    }
    context.SelectFont(previousFont);
    context.mTextColour = previousColour;
}

void LInfoBarBase::DrawCloseButton(LPaintContext& context)
{
    int e = iWidth - kCloseRightInset;
    int c = iHeight / 2;
    const bool hovered = iHoverId == iCloseCommand;
    // A pressed element moves one pixel right and down. Dragging off it changes iHoverId, which
    // takes the shift back while iPressedId stays.
    if (hovered && iPressedId == iCloseCommand) {
        ++e;
        ++c;
    }
    const LGuiColor colour = hovered ? kOutlineHovered : kOutline;
    // Three parallel diagonals each way read as a bold X.
    for (int k = 0; k < 3; ++k) {
        Line(context, colour, e - kCloseSize + k - 1, c - 4, e + k - 1, c + 4);
        Line(context, colour, e - kCloseSize + k - 1, c + 4, e + k - 1, c - 4);
    }
    // Right and bottom are exclusive. At rest in a bar 800 x 32, e is 784 and c is 16, so the box
    // covers x 776 to 783 and y 11 to 19.
    mCloseHit = { e - kCloseSize, c - 5, e, c + 4 };
}

void LInfoBarBase::DrawButton(LPaintContext& context, int x, int width, Button& button)
{
    const bool hovered = iHoverId == button.command;
    const LGuiColor outline = hovered ? kOutlineHovered : kOutline;
    int c = iHeight / 2;
    int left = x;
    if (hovered && iPressedId == button.command) {
        ++left;
        ++c;
    }
    const int top = c - kButtonHalfHeight, bottom = c + kButtonHalfHeight, right = left + width;
    const int k = kCornerCut;
    // Edges, the steps at the cut corners, and a diagonal across each corner.
    Line(context, outline, left + k, top, right - k, top);
    Line(context, outline, left + k, bottom, right - k, bottom);
    Line(context, outline, left, top + k, left, bottom - k);
    Line(context, outline, right, top + k, right, bottom - k);
    Line(context, outline, left + 1, top + 1, left + 2, top + 1);
    Line(context, outline, right - 1, top + 1, right, top + 1);
    Line(context, outline, left + 1, bottom - 1, left + 2, bottom - 1);
    Line(context, outline, right - 1, bottom - 1, right, bottom - 1);
    Line(context, kCorner, left, top + 1, left + 1, top);
    Line(context, kCorner, right - 1, top, right, top + 1);
    Line(context, kCorner, left, bottom - 1, left + 1, bottom);
    Line(context, kCorner, right - 1, bottom, right, bottom - 1);
    LPaintSurface::DrawText(context, button.caption, left, top, width, 2 * kButtonHalfHeight, kAlignCentreX,
                            kAlignCentreY, kWrapNone, kTrimEllipsis);
    // Built from x and the unshifted middle, not from left and c, so the clickable area stays put
    // while the button is drawn pressed.
    button.hit = { x, iHeight / 2 - kButtonHalfHeight, x + width, iHeight / 2 + kButtonHalfHeight };
}

// Gives the command of the element under the point, or kNoElement. Elements sharing a command
// cannot be told apart by the result.
int LInfoBarBase::ElementAt(int x, int y) const
{
    if (mFirst.hit.Contains(x, y))
        return mFirst.command;
    if (mSecond.hit.Contains(x, y))
        return mSecond.command;
    if (mCloseHit.Contains(x, y))
        return iCloseCommand;
    return kNoElement;
}

void LInfoBarBase::EvMouseMove(int x, int y)
{
    // Moves within one element change nothing, so they cause no repaint.
    const int id = ElementAt(x, y);
    if (id == iHoverId)
        return;
    iHoverId = id;
    Repaint();
}

void LInfoBarBase::EvMouseOut()
{
    // The press is forgotten along with the hover, so it cannot be completed by a later release.
    iHoverId = iPressedId = kNoElement;
}

void LInfoBarBase::EvLButtonDown(int x, int y)
{
    iHoverId = iPressedId = ElementAt(x, y);
    Repaint();
}

// A click counts only when the button is released over an element with the command that was
// pressed. Releasing elsewhere cancels it, and the bar stays up.
void LInfoBarBase::EvLButtonUp(int x, int y)
{
    int chosen = kNoElement;
    bool found = false;
    for (const Button* button : { &mFirst, &mSecond })
        if (!found && button->command == iPressedId && button->hit.Contains(x, y)) {
            chosen = button->command;
            found = true;
        }
    if (!found && iCloseCommand == iPressedId && mCloseHit.Contains(x, y)) {
        chosen = iCloseCommand;
        found = true;
    }
    iHoverId = iPressedId = kNoElement;
    if (!found) {
        Repaint();
        return;
    }
    // Hidden before the command goes out: a handler that calls Show for the next message would
    // otherwise have it hidden again at once. The command is already in a local variable, so new
    // content cannot change it.
    Hide();
    if (chosen > 0)
        mOwner.SendCommand(chosen);
}
