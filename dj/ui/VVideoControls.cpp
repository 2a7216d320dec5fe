/*
 * Turns mouse and button input into transport requests for a video player and paints the controls
 * involved. The slider maps a mouse x to a percent and, during a drag, sends its parent a message
 * without a value; the strip answers by reading the slider's position and sending it upwards as a
 * seek. Button releases become commands to the strip's parent, while the down flags are pushed to
 * the buttons by EnableControls and read again when they are drawn. The display area paints an
 * idle picture on request and reports double clicks as a fullscreen toggle.
 */
#include "VVideoControls.h"

#include "LGraphicsPath.h"
#include "LGuiPen.h"
#include "LPaintSurface.h"
#include "LWindow.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr LGuiColor kSliderFace = LGuiColor::FromRGB(34, 36, 40);
constexpr LGuiColor kThumbFace = LGuiColor::FromRGB(92, 98, 108);
constexpr LGuiColor kGrooveLight = LGuiColor::FromRGB(70, 74, 82);
constexpr LGuiColor kGrooveDark = LGuiColor::FromRGB(18, 19, 22);
constexpr LGuiColor kMarks = LGuiColor::FromRGB(120, 126, 136);
constexpr LGuiColor kGripLight = LGuiColor::FromRGB(150, 156, 166);
constexpr LGuiColor kGripDark = LGuiColor::FromRGB(52, 55, 60);
constexpr LGuiColor kVideoBackground = LGuiColor::FromRGB(12, 13, 16);
constexpr LGuiColor kIdleMark = LGuiColor::FromRGB(58, 62, 70);
constexpr LGuiColor kIdleText = LGuiColor::FromRGB(120, 126, 136);
constexpr LGuiColor kButtonFace = LGuiColor::FromRGB(44, 47, 53);
constexpr LGuiColor kButtonFaceDown = LGuiColor::FromRGB(28, 30, 34);
constexpr LGuiColor kSymbol = LGuiColor::FromRGB(200, 204, 212);
constexpr LGuiColor kSymbolActive = LGuiColor::FromRGB(96, 196, 255);

void Line(LPaintContext& context, LGuiColor colour, int x1, int y1, int x2, int y2)
{
    LGuiPen pen;
    pen.mColour = colour;
    LPaintSurface::DrawLine(context, pen, x1, y1, x2, y2);
}

// Controls are created above the visible area and stay there until LayoutControls gives them their
// real place.
constexpr int kSliderOffscreenY = -300;

} // namespace

// ---- seek slider

VHorizontalSlider::VHorizontalSlider() : mBackground(kSliderFace), mThumb(kThumbFace) { }

// Maps x to 0..100, clamped at both ends: with a track of 200, x = kInset + 50 gives 25. An empty
// or negative track, as in a very narrow control, gives 0 and avoids the division.
int VHorizontalSlider::PositionFromX(int x, int track)
{
    if (track <= 0)
        return 0;
    const double p = double(x - kInset) / double(track);
    if (p < 0)
        return 0;
    if (p > 1)
        return 100;
    return int(std::lround(100.0 * p));
}

// Outside a drag this only moves the thumb, so a position set by code is not reported as a seek.
// The message carries no value, so iPosition must be stored before it is sent. The range is not
// checked here; PositionFromX does that for mouse input.
void VHorizontalSlider::SetPosition(int position)
{
    if (position != iPosition) {
        iPosition = position;
        Update();
    }
    if (bDragging && pOwner != nullptr)
        SendParentInterWinMessage(kMessagePosition, 0, 0);
}

void VHorizontalSlider::SetFromX(int x)
{
    // Taken from the current width, as the control may have been resized since the last paint set
    // iTrack.
    iTrack = GetWidth() - 2 * kInset;
    SetPosition(PositionFromX(x, iTrack));
}

void VHorizontalSlider::EvLButtonDown(int x, int)
{
    // With the capture, moves keep arriving when the pointer leaves the control, and the clamping
    // then holds the thumb at 0 or 100. bDragging has to be set before SetFromX, or the click
    // itself would move the thumb without reporting it.
    SetCapture();
    bDragging = true;
    SetFromX(x);
}

void VHorizontalSlider::EvMouseMove(int x, int)
{
    if (bDragging)
        SetFromX(x);
}

void VHorizontalSlider::EvLButtonUp(int, int)
{
    ReleaseCapture();
    bDragging = false;
}

void VHorizontalSlider::EvDoubleClick(int, int)
{
    SetPosition(50);
}

void VHorizontalSlider::Prepaint(LPaintContext& context)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    iTrack = w - 2 * kInset;
    LPaintSurface::FillRect(context, mBackground, 0, 0, w, h);
    Line(context, LGuiColor {}, kInset, h / 2 - 1, w - 3, h / 2 - 1);
    Line(context, kGrooveLight, kInset, h / 2, w - 3, h / 2);
    Line(context, kGrooveDark, kInset, h / 2 - 2, w - 3, h / 2 - 2);
    // End marks run inwards from the top and bottom edges and stop short of the middle: at h = 24
    // they cover 0 to 10 and 24 back to 14.
    const int mark = (h - 3) / 2;
    for (int x : { kInset, w - kInset }) {
        Line(context, kMarks, x, 0, x, mark);
        Line(context, kMarks, x, h, x, h - mark);
    }
    // The inverse of PositionFromX, without the inset: a track of 200 at position 25 gives x0 =
    // 50, and the 7 pixel thumb starts at 51.
    const int x0 = int(std::lround(double(iPosition) * iTrack / 100.0));
    LPaintSurface::FillRect(context, mThumb, x0 + 1, 1, 7, h - 2);
    if (pTheme != nullptr)
        pTheme->DrawBevelButtonBorder(context, x0 + 1, 1, x0 + 8, h - 1, kThumbFace, false, 30);
    Line(context, kGripLight, x0 + 4, 4, x0 + 4, h - 4);
    Line(context, kGripDark, x0 + 5, 4, x0 + 5, h - 4);
}

// ---- display area

void VVideoSink::EvDoubleClick(int, int)
{
    if (pOwner != nullptr)
        SendParentInterWinMessage(kMessageToggleFullscreen, 0, 0);
}

void VVideoSink::Prepaint(LPaintContext& context)
{
    // With the flag off nothing is painted, not even the background.
    if (!bShowIdlePicture)
        return;
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    LPaintSurface::FillRect(context, LGuiSolidBrush(kVideoBackground), 0, 0, w, h);
    // Our idle picture: a film frame with a play mark, and a line under it.
    const int fw = std::min(160, w / 3), fh = fw * 2 / 3;
    // Raised 12 pixels from the centre to leave room for the text below. In a 640 by 360 area the
    // frame is 160 by 106 at (240, 115), and the text starts at y = 235.
    const int fx = (w - fw) / 2, fy = (h - fh) / 2 - 12;
    // Below a width of 72 the frame would be under 24 pixels, so only the background is drawn,
    // without the text.
    if (fw < 24)
        return;
    LGraphicsPath frame;
    frame.AddLine(float(fx), float(fy), float(fx + fw), float(fy));
    frame.AddLine(float(fx + fw), float(fy), float(fx + fw), float(fy + fh));
    frame.AddLine(float(fx + fw), float(fy + fh), float(fx), float(fy + fh));
    frame.AddClose();
    LPaintSurface::DrawPath(context, kIdleMark, frame, 3.0f);
    for (int i = 0; i < 6; ++i) {
        // Spreads six holes evenly with equal margins. Multiplying before dividing keeps the
        // rounding from adding up: at fw = 160 the offsets from fx are 5, 33, 62, 91, 120 and 149,
        // and the last hole ends 5 pixels before the right edge.
        const int hx = fx + 8 + i * (fw - 16) / 5 - 3;
        LPaintSurface::FillRect(context, LGuiSolidBrush(kIdleMark), hx, fy + 5, 6, 5);
        LPaintSurface::FillRect(context, LGuiSolidBrush(kIdleMark), hx, fy + fh - 10, 6, 5);
    }
    LGraphicsPath play;
    const float cx = float(fx + fw / 2), cy = float(fy + fh / 2), r = float(fh) / 5;
    play.AddLine(cx - r * 0.7f, cy - r, cx + r, cy);
    play.AddLine(cx + r, cy, cx - r * 0.7f, cy + r);
    play.AddClose();
    LPaintSurface::FillPath(context, kIdleMark, play);
    context.SetTextColour(kIdleText);
    LPaintSurface::DrawText(context, "No video playing", 0, fy + fh + 14, w, 20, kAlignCentreX, kAlignCentreY, kWrapNone,
                            kTrimEllipsis);
}

// ---- transport strip

VVideoControlPanel::VVideoControlPanel() : LEmbeddedWindow(false, false) { }

VVideoControlPanel::~VVideoControlPanel() = default;

int VVideoControlPanel::SliderWidthFor(int width)
{
    // 196 is the slider's left edge in LayoutControls, 191, plus a margin of 5, so the two must
    // change together. Width 400 gives 204; from 496 on it stays at 300. Narrow strips can give a
    // negative result, which the caller must raise.
    return std::min(width - 196, 300);
}

void VVideoControlPanel::InitDialog()
{
    SetBackgroundSolidColor(pTheme->GetColour(DJColour::kPanelFace));
    PaintBackgroundInit(*this);
    CoolButtonContainerInit(*this);
    const int buttons[3][2] = { { kIdPlay, kCmdPlayReleased }, { kIdPause, kCmdPauseReleased },
                                { kIdStop, kCmdStopReleased } };
    for (const auto& b : buttons) {
        _AddPaintControl(b[0], 0, kSliderOffscreenY, kButtonWidth, kButtonHeight, LPaintControlFlags { 1, 0, 0 });
        // Only the release gets a command, and Command acts on those release ids alone.
        CoolButtonInitUpDownCustomDraw(b[0], b[1], -1);
    }
    _AddPaintControl(kIdSlider, 0, kSliderOffscreenY, 100, kButtonHeight, LPaintControlFlags { 1, 0, 0 });
    mSlider.Init(*this, kIdSlider);
    // Registers for the slider's message, which EvInterWinMessage turns into a seek.
    HandleInterWinMessage(*this, VHorizontalSlider::kMessagePosition);
    static constexpr ToolListItem kTips[] = { { kIdPlay, "Play Video" },
                                              { kIdPause, "Pause Video" },
                                              { kIdStop, "Stop Video" },
                                              { kIdSlider, "Seek the currently playing video" } };
    AddTools(kTips, 4, nullptr, 0);
}

void VVideoControlPanel::DestroyDialog()
{
    InterWinMessageHandlerDestroy();
    mSlider.DestroyPaintControl();
    PaintBackgroundDestroy();
}

void VVideoControlPanel::LayoutControls(int, int, int width, int height)
{
    const int y = (height - kButtonHeight) / 2;
    MoveControlPixels(kIdPlay, 5, y, kButtonWidth, kButtonHeight);
    MoveControlPixels(kIdPause, 67, y, kButtonWidth, kButtonHeight);
    MoveControlPixels(kIdStop, 129, y, kButtonWidth, kButtonHeight);
    // The floor of 10 keeps the width positive when the strip is narrower than 206.
    MoveControlPixels(kIdSlider, 191, y, std::max(SliderWidthFor(width), 10), kButtonHeight);
    UpdateIfResized();
}

void VVideoControlPanel::Command(int id, int)
{
    switch (id) {
    case kCmdPlayReleased: SendParentCommand(kIdPlay); break;
    case kCmdPauseReleased: SendParentCommand(kIdPause); break;
    case kCmdStopReleased:
        // Stop counts as down only while the parent handles the command, so an EnableControls or
        // redraw during that call shows it pressed. Play and Pause keep their flags, which are not
        // changed here.
        bStopDown = true;
        SendParentCommand(kIdStop);
        bStopDown = false;
        break;
    default: break;
    }
}

void VVideoControlPanel::EvInterWinMessage(int id, long, long)
{
    // The position is read from the slider because the message's own arguments are zero.
    if (id == VHorizontalSlider::kMessagePosition)
        SendParentInterWinMessage(kMessageSeek, mSlider.GetPosition(), 0);
}

void VVideoControlPanel::EnableControls()
{
    SetCoolButtonDown(kIdPlay, bPlayDown);
    SetCoolButtonDown(kIdPause, bPauseDown);
    SetCoolButtonDown(kIdStop, bStopDown);
}

void VVideoControlPanel::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    // An id other than Play or Pause is treated as Stop, both here and in the choice of symbol
    // below.
    const bool down = id == kIdPlay ? bPlayDown : id == kIdPause ? bPauseDown : bStopDown;
    LPaintSurface::FillRect(context, LGuiSolidBrush(down ? kButtonFaceDown : kButtonFace), 0, 0, w, h);
    pTheme->DrawBevelButtonBorder(context, 0, 0, w - 1, h - 1, kButtonFace, down, 30);
    const LGuiColor symbol = down ? kSymbolActive : kSymbol;
    const float cx = float(w) / 2, cy = float(h) / 2, r = 7;
    LGraphicsPath path;
    if (id == kIdPlay) {
        path.AddLine(cx - r * 0.8f, cy - r, cx + r, cy);
        path.AddLine(cx + r, cy, cx - r * 0.8f, cy + r);
        path.AddClose();
        LPaintSurface::FillPath(context, symbol, path);
    } else if (id == kIdPause) {
        // Two bars 4 pixels wide with a gap of 4, from cx - 6 to cx + 6, as wide as the stop
        // square.
        LPaintSurface::FillRect(context, LGuiSolidBrush(symbol), int(cx - 6), int(cy - r), 4, int(2 * r));
        LPaintSurface::FillRect(context, LGuiSolidBrush(symbol), int(cx + 2), int(cy - r), 4, int(2 * r));
    } else {
        LPaintSurface::FillRect(context, LGuiSolidBrush(symbol), int(cx - 6), int(cy - 6), 12, 12);
    }
    // Drawn last so that the highlight lies over the face and the bevel.
    if (IsCoolButtonHot(id))
        pTheme->DrawButtonBorderHot(context);
}
