/*
 * Paints the length field and its two arrows, and turns arrow presses, menu picks and the owner's
 * calls into one table index. That index lives in the field control, and the paths that change it
 * end in Changed, which repaints the field and posts a message without the value, so the owner
 * reads it back through GetIndex. A click on the field posts a message to the window around it,
 * which then pops up the menu; the pick returns through Command. InitDialog makes the controls off
 * screen, and LayoutControls gives them their places.
 */
#include "VBeatLoopLength.h"

#include "LGraphicsPath.h"
#include "LMenu.h"

#include <algorithm>

// The last entry ends the menu loop, while stepping and range checks use kLengths, so a new length
// needs the array size and kLengths raised together.
const char* const arBeatLoopLengths[13] = { "1/8", "1/4", "1/2", "1", "2", "3", "4", "6", "8", "12", "16", "32", "" };

namespace {

constexpr int kUpPressed = 1970, kUpReleased = 1969;
constexpr int kDownPressed = 1973, kDownReleased = 1972;
// Given for the right mouse button; Command ignores it, since it lies below kFirstMenuCommand.
constexpr int kNoCommand = 0;


constexpr int kParkedY = -300, kParkedWidth = 500, kParkedHeight = 30, kParkedStep = 510;

void FillTriangle(LPaintContext& context, const LGuiBrush& brush, const LPointTemplate<float> (&points)[3])
{
    LGraphicsPath path;
    path.AddLine(points[0], points[1]);
    path.AddLine(points[1], points[2]);
    path.AddClose();
    LPaintSurface::FillPath(context, brush, path);
}

} // namespace

void VBeatLoopLengthInput::Prepaint(LPaintContext& context)
{
    const int width = GetWidth(), height = GetHeight();
    FillRect(context, LGuiSolidBrush(pTheme->GetColour(DJColour::kLoopLengthFace)), int(context.fAreaX),
             int(context.fAreaY), int(context.fAreaWidth), int(context.fAreaHeight));
    context.SetAntiAlias(false);
    StrokeRect(context, 1, 1, std::max(width - 2, 0), std::max(height - 3, 0));
    context.SetAntiAlias(true);
    // The index is a public field, so it is checked here before it reaches the table.
    if (index < VBeatLoopLengthUpDown::kLengths) {
        const LGuiFont previous = context.mFont;
        context.SelectFont(pTheme->GetFont(DJFont::kLabel));
        context.SetTextColour(pTheme->GetColour(DJColour::kLoopLengthText));
        DrawText(context, arBeatLoopLengths[index], 2, 2, width - 3, height - 4, kAlignCentreX, kAlignCentreY,
                 kWrapNone, kTrimEllipsis);
        context.SelectFont(previous);
    }
}

void VBeatLoopLengthInput::EvLButtonDown(int, int)
{
    if (LWindow* owner = GetOwner())
        owner->PostInterWinMessage(VBeatLoopLengthUpDown::kMessageOpenMenu, 0, 0);
}

VBeatLoopLengthUpDown::VBeatLoopLengthUpDown() : LEmbeddedWindow(false, false) {}

void VBeatLoopLengthUpDown::SetDeckCueBeatLoopLength(unsigned long index)
{
    // The parameter is unsigned, so a caller's -1 arrives as a huge number and is refused here
    // too.
    if (index >= kLengths)
        return;
    input.index = index;
    Changed();
}

void VBeatLoopLengthUpDown::Changed()
{
    input.UpdateNow();
    PostParentInterWinMessage(kMessageChanged, 0, 0);
}

void VBeatLoopLengthUpDown::InitDialog()
{
    CoolButtonContainerInit(*this);
    _AddPaintControl(kIdInput, 0, kParkedY, kParkedWidth, kParkedHeight, {});
    input.Init(*this, kIdInput);
    _AddPaintControl(kIdUp, kParkedStep, kParkedY, kParkedWidth, kParkedHeight, {});
    _AddPaintControl(kIdDown, 2 * kParkedStep, kParkedY, kParkedWidth, kParkedHeight, {});
    CoolButtonInitUpDownMouseButtonCustomDraw(kIdUp, kUpReleased, kUpPressed, kNoCommand, kNoCommand);
    CoolButtonInitUpDownMouseButtonCustomDraw(kIdDown, kDownReleased, kDownPressed, kNoCommand, kNoCommand);
    HandleInterWinMessage(*this, kMessageOpenMenu);
    AddTool(FindControl(kIdInput), "Set Beat Loop Length", nullptr, nullptr, 0);
}

void VBeatLoopLengthUpDown::DestroyDialog()
{
    CoolButtonContainerInit(*this);
}

void VBeatLoopLengthUpDown::Command(int id, int)
{
    switch (id) {
    case kUpPressed:
        bUpPressed = true;
        SetCoolButtonDown(kIdUp, true);
        // The press does the step and the release just restores the look. From index 6 ("4") it
        // goes to 7 ("6"); at 11 ("32") the arrow still shows pressed, but nothing changes and no
        // message is posted.
        if (input.index + 1 < kLengths) {
            ++input.index;
            Changed();
        }
        return;
    case kUpReleased:
        bUpPressed = false;
        SetCoolButtonDown(kIdUp, false);
        return;
    case kDownPressed:
        bDownPressed = true;
        SetCoolButtonDown(kIdDown, true);
        // Tested before the decrement because the index is unsigned and would wrap from 0 to a
        // huge value.
        if (input.index > 0) {
            --input.index;
            Changed();
        }
        return;
    case kDownReleased:
        bDownPressed = false;
        SetCoolButtonDown(kIdDown, false);
        return;
    default:
        // Menu commands run from 1000 to 1011: 1003 gives index 3, the label "1".
        if (id >= kFirstMenuCommand && id < kFirstMenuCommand + kLengths) {
            input.index = static_cast<unsigned long>(id - kFirstMenuCommand);
            Changed();
        }
        return;
    }
}

void VBeatLoopLengthUpDown::LayoutControls(int, int, int width, int height)
{
    // A 36 by 30 client area gives arrows 12 wide and 15 high beside a field of 24. The down arrow
    // hangs from the bottom edge, so an odd height leaves its spare pixel between the arrows.
    const int arrowWidth = GetClientAreaWidth() / 3;
    const int arrowHeight = GetClientAreaHeight() / 2;
    MoveControlPixels(kIdInput, 0, 0, width - arrowWidth, height);
    MoveControlPixels(kIdUp, width - arrowWidth, 0, arrowWidth, arrowHeight);
    MoveControlPixels(kIdDown, width - arrowWidth, height - arrowHeight, arrowWidth, arrowHeight);
}

void VBeatLoopLengthUpDown::EvInterWinMessage(int id, long, long)
{
    if (id == kMessageOpenMenu)
        CmShowPopupMenu();
}

void VBeatLoopLengthUpDown::CmShowPopupMenu()
{
    _GtkWidget* menu = LMenu::Create();
    for (int i = 0; arBeatLoopLengths[i][0] != 0; ++i) {
        LMenu::AddItem(menu, kFirstMenuCommand + i, arBeatLoopLengths[i]);
        LMenu::CheckItem(menu, kFirstMenuCommand + i, static_cast<unsigned long>(i) == input.index);
    }
    LMenu::Popup(*this, menu);
}

void VBeatLoopLengthUpDown::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    const bool up = id == kIdUp;
    if (up || id == kIdDown) {
        const bool pressed = up ? bUpPressed : bDownPressed;
        const int face = pressed ? DJColour::kLoopArrowPressedFace : DJColour::kLoopArrowFace;
        LPaintSurface::FillRect(context, LGuiSolidBrush(pTheme->GetColour(face)), int(context.fAreaX),
                                int(context.fAreaY), int(context.fAreaWidth), int(context.fAreaHeight));
        pTheme->DrawButtonBorder(context);
        const LGuiBrush& brush = pTheme->GetBrush(pressed ? DJBrush::kButtonLight : DJBrush::kButtonDark);
        // The corner points are fixed pixels that suit an arrow about 12 wide; they do not scale
        // with the button.
        if (up)
            FillTriangle(context, brush, { { 2, 8 }, { 10, 8 }, { 6, 3 } });
        else
            FillTriangle(context, brush, { { 3, 5 }, { 10, 5 }, { 6, 9 } });
    }
    if (IsCoolButtonHot(id))
        pTheme->DrawButtonBorderHot(context);
}
