/*
 * Computes each window's table once, in its constructor, so loading a frame only multiplies by
 * stored values.
 */
#include "LFFTWindow.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kHammingA0 = 0.54;
constexpr double kHammingA1 = 0.46;
} // namespace

LCosineWindow::LCosineWindow(unsigned long n) : LFFTWindow(n)
{
    // For one point the divisor n - 1 is zero and 0/0 would give NaN, so the formula's starting
    // value, about 0, is stored directly.
    if (n == 1) {
        values[0] = std::cos(-kPi / 2);
        return;
    }
    for (unsigned long i = 0; i < n; ++i)
        values[i] = std::cos(kPi * static_cast<double>(i) / static_cast<double>(n - 1) - kPi / 2);
}

LHammingWindow::LHammingWindow(unsigned long n) : LFFTWindow(n)
{
    for (unsigned long i = 0; i < n; ++i)
        values[i] = kHammingA0 - kHammingA1 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n));
}

LHanningWindow::LHanningWindow(unsigned long n) : LFFTWindow(n)
{
    // Dividing by n leaves out the closing zero: n = 4 gives 0, 0.5, 1, 0.5.
    for (unsigned long i = 0; i < n; ++i)
        values[i] = 0.5 * (1.0 - std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n)));
}

LRectangularWindow::LRectangularWindow(unsigned long n) : LFFTWindow(n)
{
    for (unsigned long i = 0; i < n; ++i)
        values[i] = 1.0;
}
