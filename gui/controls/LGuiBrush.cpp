/*
 * Sets a brush's plain colour as the cairo source and computes gradient colour stops: SetTwoStops
 * lays down the end colours, from which SetBlend then derives a longer ramp.
 */
#include "LGuiBrush.h"

#include <cairo.h>

#include <algorithm>

void LGuiBrush::Apply(cairo_t* context) const
{
    cairo_set_source_rgba(context, LGuiChannel(mColour.red), LGuiChannel(mColour.green), LGuiChannel(mColour.blue),
                          LGuiAlpha(mColour.alpha));
}

// Truncated to 0..255; NaN counts as 0.
static uint8_t ByteOf(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, also lands here instead
    // of reaching the cast.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : uint8_t(v);
}

static uint16_t BlendChannel(float factor, uint16_t first, uint16_t last)
{
    // Blends high bytes only, leaving the low byte zero: factor 0.5 from 0 to 0xFFFF gives 127.5,
    // cut to 127, stored as 0x7F00.
    const float f = float(first >> 8), l = float(last >> 8);
    return uint16_t(ByteOf(factor * (l - f) + f) << 8);
}

void LGuiGradientStops::SetBlend(const float* factors, const float* newPositions, unsigned long newCount)
{
    if (!factors || !newPositions || newCount == 0)
        return;
    // Copied because the loop overwrites colours[0] first. A later call starts from the blended
    // ends.
    const LGuiColorAlpha first = colours[0];
    const LGuiColorAlpha last = count > 0 ? colours[count - 1] : colours[0];
    // The arrays hold 20 stops: more factors than that are left out.
    const int kept = int(std::min<unsigned long>(newCount, kGradientMaxStops));
    for (int i = 0; i < kept; ++i) {
        const float f = factors[i];
        LGuiColorAlpha& c = colours[i];
        c.red = BlendChannel(f, first.red, last.red);
        c.green = BlendChannel(f, first.green, last.green);
        c.blue = BlendChannel(f, first.blue, last.blue);
        c.alpha = ByteOf(f * (float(last.alpha) - float(first.alpha)) + float(first.alpha));
        positions[i] = newPositions[i];
    }
    count = kept;
}

void LGuiGradientStops::SetTwoStops(const LGuiColorAlpha& first, const LGuiColorAlpha& last)
{
    colours[0] = first;
    colours[1] = last;
    positions[0] = 0;
    positions[1] = 1;
    count = 2;
}
