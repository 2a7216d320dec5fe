#pragma once
#include <memory>

// The polyphase windowed-sinc design shared by the rate converters: a ratio L/M
// between the rates (L output frames per M input frames) and L rows of taps of a
// Kaiser-windowed low-pass filter, one row per fractional input offset i/L. Each
// row's gain at 0 Hz is 65536 (Q16).
class LConvertRateBase {
public:
    static constexpr int kUnityGainQ16 = 65536;
    // Exact ratios whose table would need more phases than this use the
    // approximate ratio instead (44100 -> 44099 would otherwise need 44099 rows).
    static constexpr int kMaxExactPhases = 1024;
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
    const int* GetRow(int phase) const { return coefficients.get() + static_cast<long>(phase) * taps; }

protected:
    int phases = 1;  // L
    int step = 1;    // M
    int taps;
    std::unique_ptr<int[]> coefficients;

private:
    void DesignCoefficients(int inRate, int outRate, bool narrow);
};
