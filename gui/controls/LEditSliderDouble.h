#pragma once
// The edit slider for a decimal number: the field is a decimal input with a
// fixed count of decimals whose arrows step a 32nd of the range. The owner
// sets fMinimum, fMaximum, iDecimals and bUseDecimals before Init and reads
// the value with GetValueDouble when the command arrives. Main thread only.

#include "LDecimalInputControl.h"
#include "LEditSlider.h"

#include <cstdint>

class LEditSliderDouble : public LEditSlider {
public:
    static constexpr double kArrowStepOfRange = 0.03125;
    // The decimals shown when decimals are used but none were given.
    static constexpr uint8_t kFallbackDecimals = 3;

    void InitDialog() override;
    void Command(int id, int value) override;

    void SetValueDouble(double value);
    void SetValueDoubleNoNotify(double value);
    double GetValueDouble() const { return mDecimal.GetValue(*this); }
    LDecimalInputControl& GetDecimalInput() { return mDecimal; }

    double fMinimum = 0;
    double fMaximum = 1;
    uint8_t iDecimals = 0;
    bool bUseDecimals = true;

private:
    void ShowValue(double value, bool notify);

    LDecimalInputControl mDecimal;
};
