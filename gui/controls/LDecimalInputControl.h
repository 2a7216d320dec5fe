#pragma once
// A decimal number field made of a window's up-down pair (arrows N, input
// N + 1): the field shows the number with a fixed count of decimals, the up
// arrow adds one step and the down arrow takes one away (clamped to the
// range), and typing runs the field's change command after each key that
// edits, except while the text is a lone minus sign. GetValue reads the
// typed number clamped to the range. Main thread only.

#include "LWindowCommands.h"

#include <cstdint>

class LWindow;
struct _GtkWidget;

class LDecimalInputControl {
public:
    static constexpr uint8_t kDefaultDecimals = 3;
    static constexpr double kDefaultMinimum = 0.002;
    static constexpr double kDefaultMaximum = 3600;
    static constexpr double kDefaultStep = 0.1;
    // The arrows' own range once bound (they hold no value of ours).
    static constexpr int kArrowsRange = 65535;

    LDecimalInputControl() = default;
    ~LDecimalInputControl();
    LDecimalInputControl(const LDecimalInputControl&) = delete;
    LDecimalInputControl& operator=(const LDecimalInputControl&) = delete;

    // Binds to the up-down pair N of window: the arrows step this control,
    // the field's keys are watched, and its change runs command N + 1 until
    // HandleChange binds another.
    void Init(LWindow& window, int id);
    void HandleChange(LWindow& window, int command);
    // The field's number clamped to [minimum, maximum]; the minimum while
    // unbound or when the field holds no number.
    double GetValue(const LWindow& window) const;
    // Writes value (not clamped) with the control's decimals; the field's
    // change command runs when the text changed.
    void SetValue(LWindow& window, double value);
    // Steps the value by -n steps, clamped; an empty field counts as 0 for a
    // step and stays empty for none. Nothing is written when the value does
    // not change.
    void AdjustAmount(LWindow& window, int n);

    // The leading decimal number of text (either separator), 0 for none.
    static double ParseLeadingNumber(const char* text);
    // Whether a key the field handled edits its number: the deleting keys,
    // Return and the printable characters.
    static bool IsEditingKey(uint32_t packedKey);
    // The field after a key: runs the bound change command unless the text
    // is a lone minus sign.
    void AfterKey(uint32_t packedKey);

    bool IsBound() const { return pField != nullptr; }

    uint8_t iDecimals = kDefaultDecimals;
    double fMinimum = kDefaultMinimum;
    double fMaximum = kDefaultMaximum;
    double fStep = kDefaultStep;

private:
    void Unbind();
    void WriteField(LWindow& window, double value);

    uint32_t iWindowHandle = 0;
    int iUpDownId = 0;
    _GtkWidget* pField = nullptr; // cleared by the toolkit when the field goes
    unsigned long keySignal = 0;
};
