/*
 * Runs the field and slider pair for a decimal value, with mDecimal reading, writing and limiting
 * the field's number. InitDialog copies the range, step and decimals into mDecimal, so they have
 * to be set before Init. Values set from code go through ShowValue with bUpdating raised, while
 * user changes come in through Command.
 */
#include "LEditSliderDouble.h"

#include <algorithm>

void LEditSliderDouble::InitDialog()
{
    AddFieldAndSlider();
    mDecimal.Init(*this, kIdUpDown);
    mDecimal.fMinimum = std::min(fMinimum, fMaximum);
    mDecimal.fMaximum = std::max(fMinimum, fMaximum);
    mDecimal.fStep = (mDecimal.fMaximum - mDecimal.fMinimum) * kArrowStepOfRange;
    // bUseDecimals false gives 0 decimals whatever iDecimals holds; otherwise an iDecimals of 2
    // gives 2, and 0 gives 3.
    mDecimal.iDecimals = !bUseDecimals ? 0 : iDecimals != 0 ? iDecimals : kFallbackDecimals;
    mDecimal.AdjustAmount(*this, 0);
    mDecimal.HandleChange(*this, kCmdFieldChanged);
    HandleControlFocusChange(kIdField, kCmdFieldLostFocus, true);
    TBInit(kIdSlider, 0, kSliderRange);
    _HandleTBChange(kIdSlider, kCmdSliderMoved, false);
}

void LEditSliderDouble::ShowValue(double value, bool notify)
{
    bUpdating = true;
    mDecimal.SetValue(*this, value);
    // The thumb is placed from the value as passed, not from the text the field shows after
    // rounding.
    TBSetPosition(kIdSlider, SliderPositionOf(value, fMinimum, fMaximum));
    bUpdating = false;
    if (notify)
        NotifyParent();
}

void LEditSliderDouble::SetValueDouble(double value)
{
    ShowValue(value, true);
}

void LEditSliderDouble::SetValueDoubleNoNotify(double value)
{
    ShowValue(value, false);
}

void LEditSliderDouble::Command(int id, int)
{
    if (bUpdating)
        return;
    switch (id) {
    case kCmdFieldChanged: {
        const double value = mDecimal.GetValue(*this);
        bUpdating = true;
        TBSetPosition(kIdSlider, SliderPositionOf(value, fMinimum, fMaximum));
        bUpdating = false;
        NotifyParent();
        break;
    }
    case kCmdFieldLostFocus:
        bUpdating = true;
        mDecimal.SetValue(*this, mDecimal.GetValue(*this));
        bUpdating = false;
        break;
    // bUpdating stays down on purpose, since the nested change command has work to do. The slider
    // position is read before the field is written, so the nested command cannot alter the value
    // being set.
    case kCmdSliderMoved:
        // Writing the field runs its change command (the slider follows the
        // rounded value and the parent hears of it), then the parent hears
        // of the move itself.
        mDecimal.SetValue(*this, fMinimum + TBGetPosition(kIdSlider) * 0.01 * (fMaximum - fMinimum));
        NotifyParent();
        break;
    default:
        break;
    }
}
