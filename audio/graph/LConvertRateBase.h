#pragma once
#include <memory>

// The polyphase windowed-sinc design shared by the rate converters: a ratio L/M
// between the rates (L output frames per M input frames) and L rows of taps of a
// Kaiser-windowed low-pass filter, one row per fractional input offset i/L. Each
// row's gain at 0 Hz is 65536 (Q16). The ratio is always the exact one unless an
// approximation is asked for, so lengths and positions follow the rates exactly;
// where L is large (44100 -> 44099 has 44099 phases) the table holds rows for
// offsets in steps of 1/kMaxTableRows instead and each phase takes the nearest.
class LConvertRateBase {
public:
    static constexpr int kUnityGainQ16 = 65536;
    // Phases beyond this share the rows of a table of this many offset steps
    // (plus the row for a whole frame), so the table stays small for any pair.
    static constexpr int kMaxTableRows = 1024;
    static constexpr int kMaxApproximateDenominator = 255;
    static constexpr double kApproximateGoodEnough = 0.00001;

    // narrow widens the cut-off margin when reducing the rate; approximate picks
    // the ratio by a search over small denominators instead of exactly.
    LConvertRateBase(int inRate, int outRate, int taps, bool narrow, bool approximate);

    // L and M for the rates (both above 0); also used by the tests and benchmarks.
    static void ChooseRatio(int inRate, int outRate, bool approximate, int& phases, int& step);

    int GetPhases() const { return phases; }
    int GetStep() const { return step; }
    int GetTaps() const { return taps; }
    // Rows in the table: L, or kMaxTableRows + 1 when L is larger.
    int GetRowCount() const { return rowCount; }
    // The table row for phase (0 to L - 1).
    int GetRowIndex(int phase) const
    {
        if (rowCount == phases)
            return phase;
        // Nearest offset step; the last row is the offset of one whole frame.
        return static_cast<int>((static_cast<long long>(phase) * kMaxTableRows + phases / 2) / phases);
    }
    const int* GetRow(int phase) const { return GetTableRow(GetRowIndex(phase)); }
    const int* GetTableRow(int row) const { return coefficients.get() + static_cast<long>(row) * taps; }

protected:
    int phases = 1;  // L
    int step = 1;    // M
    int taps;
    int rowCount = 1;
    std::unique_ptr<int[]> coefficients;

private:
    void DesignCoefficients(int inRate, int outRate, bool narrow);
};
