/*
 * Loads windowed real input into a frame and reorders or completes its arrays in place.
 */
#include "LFFTFrame.h"

#include "LFFTWindow.h"

#include <algorithm>
#include <utility>

void LFFTFrame::LoadRealSamples(const int* samples, unsigned long n, const LFFTWindow& window,
                                unsigned char channels, unsigned char channel)
{
    const double* w = window.GetValues();
    const int* in = samples + channel;
    for (unsigned long i = 0; i < n; ++i)
        re[i] = static_cast<double>(in[i * channels]) * w[i];
    std::fill_n(im.Data(), n, 0.0);
}

void LFFTFrame::LoadRealSamples(const double* values, unsigned long n, const LFFTWindow& window)
{
    const double* w = window.GetValues();
    for (unsigned long i = 0; i < n; ++i)
        re[i] = values[i] * w[i];
    std::fill_n(im.Data(), n, 0.0);
}

void LFFTFrame::ShiftHalf(unsigned long n)
{
    // Only the real array moves, which is enough while the imaginary one still holds the zeros
    // from loading.
    const unsigned long half = n / 2;
    for (unsigned long i = 0; i < half; ++i)
        std::swap(re[i], re[i + half]);
}

void LFFTFrame::MirrorTopHalf(unsigned long n)
{
    // With n = 8, bins 5, 6 and 7 come from 3, 2 and 1; sources lie below n/2, so no bin written
    // here is read back.
    for (unsigned long k = n / 2 + 1; k < n; ++k) {
        re[k] = re[n - k];
        im[k] = -im[n - k];
    }
}
