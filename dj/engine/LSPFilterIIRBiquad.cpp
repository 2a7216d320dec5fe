/*
 * Runs each sample through a chain of biquad sections, the output of one being the input of the
 * next. The filter object only carries the settings; the source it opens holds the running state
 * in w1 and w2, which lasts from one Read to the next, so block sizes don't affect the result.
 */
#include "LSPFilterIIRBiquad.h"

#include <algorithm>
#include <cmath>
#include <limits>

LSoundSource LSPFilterIIRBiquad::OpenSource(LSoundSource& upstream)
{
    // The table is passed on as a pointer, so it must outlive the opened source.
    return LSoundSource(new LSRCFilterIIRBiquad(upstream, sections, table, gain));
}

LSRCFilterIIRBiquad::LSRCFilterIIRBiquad(const LSoundSource& upstream, int sectionCount, const double (*coefficients)[5],
                                         double inputGain)
    : LSoundProcessBase(upstream),
      sections(std::clamp(sectionCount, 0, LSPFilterIIRBiquad::kMaxSections)),
      table(coefficients),
      gain(inputGain)
{
    // With no sections, Read gives silence, not the unfiltered input.
    if (!table)
        sections = 0;
}

void LSRCFilterIIRBiquad::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    const size_t count = size_t(std::max(frames, 0)) * channels;
    for (size_t i = 0; i < count; ++i) {
        if (sections == 0) {
            buffer[i] = 0;
            continue;
        }
        double y = gain * buffer[i];
        for (int s = 0; s < sections; ++s) {
            const double* c = table[s];
            // With b0 = 1, a1 = -0.5, the other coefficients 0 and a gain of 1, the inputs 100, 0
            // give 100, 50.
            const double w = y - c[3] * w1[s] - c[4] * w2[s];
            y = c[0] * w + c[1] * w1[s] + c[2] * w2[s];
            // The older value must move first, or w1 would be overwritten before w2 takes it.
            w2[s] = w1[s];
            w1[s] = w;
        }
        // Truncation toward zero; a value beyond 32 bits (only from a wildly
        // overloaded input) is held at the limit instead of being undefined.
        constexpr double kHigh = std::numeric_limits<int>::max(), kLow = std::numeric_limits<int>::min();
        buffer[i] = std::isnan(y) ? 0 : static_cast<int>(std::clamp(std::trunc(y), kLow, kHigh));
    }
}
