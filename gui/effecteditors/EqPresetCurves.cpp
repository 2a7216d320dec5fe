#include "EqPresetCurves.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTop = 20000;
constexpr float kFloor = -60.0f;

struct BandEdges {
    int S, E, s;
};

BandEdges EdgesOf(const EqShapeValues& v)
{
    BandEdges b;
    b.S = v.bandStart;
    b.E = std::min(std::max(v.bandEnd, v.bandStart), kTop);
    b.s = std::min(v.bandStart, v.bandSlope);
    if (b.E + b.s > kTop)
        b.s = kTop - b.E;
    return b;
}

BandEdges NotchEdgesOf(const EqShapeValues& v)
{
    BandEdges b;
    b.S = v.notchStart;
    b.E = std::min(v.notchEnd > v.notchStart ? v.notchEnd : v.notchStart + 1, kTop);
    b.s = std::min(v.notchStart, 0);
    if (b.E + b.s > kTop)
        b.s = kTop - b.E;
    return b;
}

int ShelfWidth(int preset, const EqShapeValues& v)
{
    const int F = std::min(v.shelfFrequency, kTop);
    if (preset == kEqPresetHighShelf && F < v.shelfSlope)
        return F;
    return std::min(kTop - F, v.shelfSlope);
}

// The six corners of a band shape: `outside` beyond the ramps, `inside` between S and E.
std::vector<EqCurvePoint> BandPoints(const BandEdges& b, float outside, float inside)
{
    return { { 10, outside }, { float(b.S - b.s), outside }, { float(b.S), inside },
             { float(b.E), inside }, { float(b.E + b.s), outside }, { float(kTop), outside } };
}

// Band gain of a band shape: a pass is 0 between S and E and L beyond the
// ramps; the others are X between S and E and 0 beyond.
float BandGain(const BandEdges& b, bool pass, float X, int f)
{
    if (f < b.S - b.s)
        return pass ? X : 0;
    if (b.s != 0 && f <= b.S)
        return pass ? X * float(b.S - f) / float(b.s) : X * (1.0f - float(b.S - f) / float(b.s));
    if (f <= b.E)
        return pass ? 0 : X;
    if (b.s != 0 && f <= b.E + b.s)
        return pass ? X * float(f - b.E) / float(b.s) : X * (1.0f - float(f - b.E) / float(b.s));
    return pass ? X : 0;
}

// -60 dB times the part of the transition crossed; 0 at the cut-off itself,
// whatever the width.
float PassGain(int distance, int width)
{
    if (distance == 0)
        return 0;
    if (width == 0)
        return kFloor;
    const float t = float(distance) / float(width);
    return t >= 1 ? kFloor : kFloor * t;
}

} // namespace

int EqPresetLevel(int amplitude)
{
    return std::clamp(amplitude, -60, 20);
}

std::vector<EqCurvePoint> EqPresetPoints(int preset, const EqShapeValues& v)
{
    switch (preset) {
    case kEqPresetBandPass:
        return BandPoints(EdgesOf(v), float(EqPresetLevel(-v.bandAmplitude)), 0);
    case kEqPresetBandStop:
        return BandPoints(EdgesOf(v), 0, float(EqPresetLevel(-v.bandAmplitude)));
    case kEqPresetBoost:
        return BandPoints(EdgesOf(v), 0, float(EqPresetLevel(v.bandAmplitude)));
    case kEqPresetNotch:
        return BandPoints(NotchEdgesOf(v), 0, kFloor);
    case kEqPresetHighPass: {
        const int F = std::min(v.passFrequency, kTop), W = v.passSlope;
        if (F >= W)
            return { { 10, kFloor }, { float(F - W), kFloor }, { float(F), 0 }, { float(kTop), 0 } };
        return { { 10, kFloor * float(F) / float(W) }, { float(F), 0 }, { float(kTop), 0 } };
    }
    case kEqPresetLowPass: {
        const int F = std::min(v.passFrequency, kTop), W = v.passSlope;
        if (W <= kTop - F)
            return { { 10, 0 }, { float(F), 0 }, { float(F + W), kFloor }, { float(kTop), kFloor } };
        return { { 10, 0 }, { float(F), 0 }, { float(kTop), kFloor * float(kTop - F) / float(W) } };
    }
    case kEqPresetHighShelf: {
        const int F = std::min(v.shelfFrequency, kTop), w = ShelfWidth(preset, v);
        const float L = float(EqPresetLevel(-v.shelfAmplitude));
        return { { 10, L }, { float(F - w), L }, { float(F), 0 }, { float(kTop), 0 } };
    }
    case kEqPresetLowShelf: {
        const int F = std::min(v.shelfFrequency, kTop), w = ShelfWidth(preset, v);
        const float L = float(EqPresetLevel(-v.shelfAmplitude));
        return { { 10, 0 }, { float(F), 0 }, { float(F + w), L }, { float(kTop), L } };
    }
    default:
        return {};
    }
}

bool EqPresetBandGain(int preset, const EqShapeValues& v, int f, int& gain)
{
    float g = 0;
    switch (preset) {
    case kEqPresetBandPass:
        g = BandGain(EdgesOf(v), true, float(EqPresetLevel(-v.bandAmplitude)), f);
        break;
    case kEqPresetBandStop:
        g = BandGain(EdgesOf(v), false, float(EqPresetLevel(-v.bandAmplitude)), f);
        break;
    case kEqPresetBoost:
        g = BandGain(EdgesOf(v), false, float(EqPresetLevel(v.bandAmplitude)), f);
        break;
    case kEqPresetNotch:
        g = BandGain(NotchEdgesOf(v), false, kFloor, f);
        break;
    case kEqPresetHighPass: {
        const int F = std::min(v.passFrequency, kTop);
        g = f <= F ? PassGain(F - f, v.passSlope) : 0;
        break;
    }
    case kEqPresetLowPass: {
        const int F = std::min(v.passFrequency, kTop);
        g = f >= F ? PassGain(f - F, v.passSlope) : 0;
        break;
    }
    case kEqPresetHighShelf: {
        const int F = std::min(v.shelfFrequency, kTop), w = ShelfWidth(preset, v);
        const float L = float(EqPresetLevel(-v.shelfAmplitude));
        g = f > F ? 0 : (f <= F - w ? L : L * float(F - f) / float(w));
        break;
    }
    case kEqPresetLowShelf: {
        const int F = std::min(v.shelfFrequency, kTop), w = ShelfWidth(preset, v);
        const float L = float(EqPresetLevel(-v.shelfAmplitude));
        g = f < F ? 0 : (f >= F + w ? L : L * float(f - F) / float(w));
        break;
    }
    default:
        return false;
    }
    gain = int(std::trunc(g));
    return true;
}
