/*
 * Keeps a number field and a horizontal slider showing the same integer. A drag or an edit arrives
 * in Command, which converts between the value and a slider position of 0 to 100, writes the other
 * control and then tells the parent; SetValue writes both controls from code. bUpdating is raised
 * around these writes so that the change commands they cause do not loop back. iMinimum and
 * iMaximum have to be set before Init, because InitDialog hands them to the field.
 */
#include "LEditSlider.h"

#include "LControlFlags.h"
#include "LEditFlags.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kTagEditCommand = platform::FourCC("Edit");
// Controls laid out later wait off view.
constexpr int kParkedX = 0;
constexpr int kParkedY = -300;
constexpr int kParkedWidth = 500;
constexpr int kFieldX = 5;
constexpr int kFieldWidth = 95;
constexpr int kSliderX = 105;
constexpr int kSliderRightMargin = 5;
constexpr int kArrowStepsPerRange = 32;
// Positions computed from a value that is exact on paper (10005 of
// 10..20000 is 50) must not lose a step to rounding.
constexpr double kPositionTolerance = 1e-9;

} // namespace

bool LEditSlider::InitOnPane(LWindow& parent, int paneId)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!parent.IsControlValid(paneId) || !Init(parent))
        return false;
    parent.GetControlPixels(paneId, x, y, width, height);
    parent.ShowControl(paneId, false);
    MoveWindowPixels(x, y, width, height);
    return true;
}

void LEditSlider::AddFieldAndSlider()
{
    AddInputUpDown(kIdUpDown, LInputFlags {}, kParkedX, kParkedY, kFieldWidth);
    AddHTrackBar(kIdSlider, LTrackBarFlags {}, kParkedX + kParkedWidth, kParkedY, kParkedWidth, 0, kSliderRange);
}

void LEditSlider::InitDialog()
{
    AddFieldAndSlider();
    // An arrow steps a 32nd of the range in whole numbers, but at least 1: 0..100 gives 100 / 32 =
    // 3, while 0..10 would give 0 and is raised to 1.
    UDInit(kIdUpDown, iMinimum, iMaximum, std::max((iMaximum - iMinimum) / kArrowStepsPerRange, 1));
    HandleControlEvent(kTagEditCommand, kIdField, kCmdFieldChanged);
    HandleControlFocusChange(kIdField, kCmdFieldLostFocus, true);
    TBInit(kIdSlider, 0, kSliderRange);
    _HandleTBChange(kIdSlider, kCmdSliderMoved, false);
}

void LEditSlider::CmHelp()
{
    if (LWindow* parent = GetParentWindow())
        parent->SendCommand(kCmdHelp);
}

void LEditSlider::LayoutControls(int, int, int width, int height)
{
    MoveInputUpDownPixels(kIdUpDown, kFieldX, 0, kFieldWidth);
    MoveControlPixels(kIdSlider, kSliderX, 0, width - kSliderX - kSliderRightMargin, height);
}

int LEditSlider::SliderPositionOf(double value, double minimum, double maximum)
{
    if (!(maximum > minimum))
        return 0; // a range of one value has its thumb at the start
    // Truncated, not rounded: 55 in 0..200 is 27.5 and gives 27.
    return int(std::trunc((value - minimum) / (maximum - minimum) * kSliderRange + kPositionTolerance));
}

void LEditSlider::NotifyParent()
{
    if (iCommand != 0)
        SendParentCommand(iCommand);
}

void LEditSlider::SetValueNoNotify(int value)
{
    bUpdating = true;
    TBSetPosition(kIdSlider, SliderPositionOf(value, iMinimum, iMaximum));
    UDSetInt(kIdUpDown, value);
    bUpdating = false;
}

void LEditSlider::SetValue(int value)
{
    SetValueNoNotify(value);
    NotifyParent();
}

void LEditSlider::Command(int id, int)
{
    if (bUpdating)
        return;
    switch (id) {
    case kCmdSliderMoved: {
        // Position 55 over 0..10 gives 5.5, written as 5. Were bUpdating not set for that write,
        // the field's change command would pull the thumb back to 50 during the drag. The maximum
        // is widened to double first so that subtracting the minimum of a very wide range cannot
        // overflow an int.
        const double value = iMinimum + TBGetPosition(kIdSlider) * 0.01 * (double(iMaximum) - iMinimum);
        bUpdating = true;
        UDSetInt(kIdUpDown, int(std::trunc(value)));
        bUpdating = false;
        NotifyParent();
        break;
    }
    case kCmdFieldChanged:
        bUpdating = true;
        TBSetPosition(kIdSlider, SliderPositionOf(UDGetInt(kIdUpDown), iMinimum, iMaximum));
        bUpdating = false;
        NotifyParent();
        break;
    // Only the text is rewritten here; the parent gets no command.
    case kCmdFieldLostFocus:
        // The text again from the clamped value: what was typed outside the
        // range or half typed goes.
        bUpdating = true;
        UDSetInt(kIdUpDown, UDGetInt(kIdUpDown));
        bUpdating = false;
        break;
    default:
        break;
    }
}
