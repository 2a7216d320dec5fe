#include "VDeckClock.h"

#include <cstring>

namespace {
constexpr int kRegularWeight = 400;
} // namespace

VDeckClock::VDeckClock() : font(kFontSize, kRegularWeight, 0, false, false, nullptr, false) {}

VDeckClock::~VDeckClock() = default;

void VDeckClock::ShowTime(LSoundTime shown)
{
    char before[kSoundTimeTextBytes], after[kSoundTimeTextBytes];
    time._GetTextHMMSSFF(before);
    shown._GetTextHMMSSFF(after);
    time = shown;
    // A cleared deck shows 0 at once; a playing one with the frame.
    if (shown.GetMilliseconds() == 0)
        UpdateNow();
    else if (std::strcmp(before, after) != 0)
        Update();
}

void VDeckClock::Prepaint(LPaintContext& context)
{
    // The time is centred in the whole clock, not in the part being redrawn.
    const int x = 0, y = 0;
    int width, height;
    context.GetClientAreaDimensions(width, height);

    FillRect(context, LGuiSolidBrush(pTheme->GetColour(DJColour::kClockFace)), x, y, width, height);

    context.SelectFont(font);
    context.SetTextColour(pTheme->GetColour(DJColour::kClockText));
    char text[kSoundTimeTextBytes];
    time._GetTextHMMSSFF(text);
    DrawText(context, text, x, y, width, height, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis);

    pTheme->DrawButtonBorder(context, pTheme->GetPen(DJPen::kPanelBorder));
}
