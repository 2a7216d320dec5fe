/*
 * Hosts five vertical sliders and converts their positions to decibels on demand. No gain is
 * stored: a slider's movement comes in as a message, goes on to the parent as it is, and
 * GetSliderDBValues computes the gains afresh from the current positions. Slider order, names,
 * tips and control ids all follow one index, 0 for low to 4 for high.
 */
#include "VEqualizerRack.h"

#include <cmath>
#include <numbers>

namespace {

struct BandNames {
    const char* name;
    const char* label;
    const char* tip; // the slider's short label alone does not say what it does
};
constexpr BandNames kBandNames[VEqualizerRack::kBands] = {
    { "Low", "L", "Low (bass) equaliser band: drag up to boost, down to cut. Double-click resets it." },
    { "Low Mid", "LM", "Low mid equaliser band: drag up to boost, down to cut. Double-click resets it." },
    { "Mid", "M", "Mid equaliser band: drag up to boost, down to cut. Double-click resets it." },
    { "High Mid", "HM", "High mid equaliser band: drag up to boost, down to cut. Double-click resets it." },
    { "High", "H", "High (treble) equaliser band: drag up to boost, down to cut. Double-click resets it." },
};

constexpr int kMessageBandMoved = DJVerticalSlider::kMessagePosition;
// Controls are made off screen and placed by the first layout.
constexpr int kParkedY = -300;
constexpr int kParkedWidth = 500;
constexpr int kParkedHeight = 30;
// Ten more than the parked width, so the parked controls do not overlap.
constexpr int kParkedStep = 510;

} // namespace

VEqualizerRack::VEqualizerRack() : LEmbeddedWindow(false, false)
{
    for (int i = 0; i < kBands; ++i)
        bands[i].SetLabels(kBandNames[i].name, kBandNames[i].label);
}

signed char VEqualizerRack::DBFromPosition(int position)
{
    if (position <= DJVerticalSlider::kPositionMin)
        return 12;
    // The cast drops the fraction: position 25 gives 25 * 0.24 = 6 dB, 45 gives 1.2 and so 1, and
    // 46 gives 0.96 and so 0.
    if (position < DJVerticalSlider::kPositionCentre)
        return static_cast<signed char>((DJVerticalSlider::kPositionCentre - position) * 0.24);
    if (position == DJVerticalSlider::kPositionCentre)
        return 0;
    // Tested before the cosine, which falls to about zero at the bottom, where the logarithm would
    // run far outside a signed char.
    if (position >= DJVerticalSlider::kPositionMax)
        return kOff;
    // A quarter cosine from the centre to the bottom: the further down, the
    // deeper the cut, with no way back up before the band is off.
    const double factor = std::cos((position - DJVerticalSlider::kPositionCentre) * std::numbers::pi / 100.0);
    const double dB = std::round(20.0 * std::log10(factor)); // half away from zero
    // Just below the centre the rounding yields negative zero, which this test also catches.
    // Positions 51 to 60 still give 0 dB; 61 is the first to give -1.
    return static_cast<signed char>(dB == 0.0 ? 0 : dB);
}

void VEqualizerRack::ResetValues()
{
    for (DJVerticalSlider& band : bands)
        band.SetPosition(DJVerticalSlider::kPositionCentre);
}

void VEqualizerRack::GetSliderDBValues(LdB<signed char>& low, LdB<signed char>& lowMid, LdB<signed char>& mid,
                                       LdB<signed char>& highMid, LdB<signed char>& high) const
{
    low = DBFromPosition(bands[0].GetPosition());
    lowMid = DBFromPosition(bands[1].GetPosition());
    mid = DBFromPosition(bands[2].GetPosition());
    highMid = DBFromPosition(bands[3].GetPosition());
    high = DBFromPosition(bands[4].GetPosition());
}

void VEqualizerRack::InitDialog()
{
    PaintBackgroundInit(*this);
    SetBackgroundSolidColor(pTheme->GetColour(DJColour::kDeckBox));
    for (int i = 0; i < kBands; ++i) {
        // The control must exist before Init, which receives the same id.
        _AddPaintControl(kFirstBandId + i, i * kParkedStep, kParkedY, kParkedWidth, kParkedHeight, {});
        bands[i].Init(*this, kFirstBandId + i);
    }
    HandleInterWinMessage(*this, kMessageBandMoved);
    ToolListItem tips[kBands];
    for (int i = 0; i < kBands; ++i)
        tips[i] = { kFirstBandId + i, kBandNames[i].tip };
    AddTools(tips, kBands, nullptr, 0);
}

void VEqualizerRack::DestroyDialog()
{
    PaintBackgroundDestroy();
}

void VEqualizerRack::LayoutControls(int, int, int width, int height)
{
    // The 6 is a one-pixel margin at each side plus four gaps. A width of 506 gives bands of 100
    // at 1, 102, 203, 304 and 405; a remainder of the division stays free at the right.
    const int band = (width - 6) / 5;
    for (int i = 0; i < kBands; ++i)
        MoveControlPixels(kFirstBandId + i, 1 + i * (band + 1), 5, band, height - 10);
}

void VEqualizerRack::EvInterWinMessage(int id, long a, long b)
{
    SendParentInterWinMessage(id, a, b);
}
