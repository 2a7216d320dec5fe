#pragma once
// The eight preset shapes both EQ editors offer (Band Pass, Band Stop/Cut,
// High Pass, Low Pass, Notch, Boost, High Pass Shelf, Low Pass Shelf;
// indices 1-8 of the preset list): the visual EQ's corner points and the
// band EQ's gain at a band's centre, from the values of the shape dialogs.
// No window needed.

#include <vector>

enum EqPresetShape : int {
    kEqPresetSelect = 0,
    kEqPresetBandPass = 1,
    kEqPresetBandStop = 2,
    kEqPresetHighPass = 3,
    kEqPresetLowPass = 4,
    kEqPresetNotch = 5,
    kEqPresetBoost = 6,
    kEqPresetHighShelf = 7,
    kEqPresetLowShelf = 8,
};

// What the shape dialogs hold (Hz and dB, whole numbers).
struct EqShapeValues {
    // Band pass, band stop and boost: start, end, transition width, amplitude.
    int bandStart = 8000, bandEnd = 12000, bandSlope = 1000, bandAmplitude = 20;
    // High and low pass: cut-off and transition width.
    int passFrequency = 4000, passSlope = 1000;
    // Notch: start and end.
    int notchStart = 9750, notchEnd = 10250;
    // Shelves: corner, width, amplitude.
    int shelfFrequency = 4000, shelfSlope = 1000, shelfAmplitude = 20;
};

struct EqCurvePoint {
    float frequency;  // Hz
    float gain;       // dB
    bool operator==(const EqCurvePoint&) const = default;
};

// A level held within -60..+20 dB.
int EqPresetLevel(int amplitude);

// The shape's corner points in the order they are added; empty for an index
// outside 1..8.
std::vector<EqCurvePoint> EqPresetPoints(int preset, const EqShapeValues& values);

// The gain in whole dB (truncated toward zero) of a band centred on
// frequency; false (gain untouched) for an index outside 1..8. A pass with
// a transition width of 0 gives 0 dB at its cut-off.
bool EqPresetBandGain(int preset, const EqShapeValues& values, int frequency, int& gain);
