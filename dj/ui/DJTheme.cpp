/*
 * Turns the constant tables into ready colours, brushes, pens and fonts when the theme is
 * constructed, and leaves images, icons and pictures to be decoded at their first lookup, with one
 * once-flag per entry. The getters pass a label through InRange before reading or loading, so the
 * loaders receive valid indices. The button painters pick table entries from state flags, then
 * mostly lay down face, content and border through the helpers at the top. They keep no button
 * state: what they show comes from the arguments and the context, and a font or text colour they
 * select stays selected afterwards.
 */
#include "DJTheme.h"

#include "DJThemeTables.h"
#include "LImage.h"

#include <algorithm>
#include <mutex>
#include <string>

// DJThemeUser objects copy this pointer when they are constructed. DestroyInstance clears only
// this one, so no such object may paint with its copy after that.
DJTheme* DJTheme::pTheme = nullptr;

namespace {

// The constructor indexes the tables up to these counts. A table that grows or shrinks without its
// count stops the build here instead of being read past its end.
static_assert(std::size(DJThemeTables::kColours) == DJTheme::kColourCount);
static_assert(std::size(DJThemeTables::kBrushes) == DJTheme::kBrushCount);
static_assert(std::size(DJThemeTables::kPens) == DJTheme::kPenCount);
static_assert(std::size(DJThemeTables::kFonts) == DJTheme::kFontCount);

// F0 is made from a size and a weight; the others from size and style flags.
constexpr int kRegularWeight = 400;

// Where the fixed-offset images of the console's buttons sit.
constexpr int kImageOffsetX = 2;
constexpr int kImageOffsetY = 1;
constexpr int kTallImageOffsetY = 2;

// The small label of a loop button sits this far inside the bottom-right corner.
constexpr int kSmallLabelRightInset = 4;
constexpr int kSmallLabelBottomInset = 2;

LGuiColor ToColour(DJThemeTables::RGB rgb)
{
    return LGuiColor::FromRGB(rgb.r, rgb.g, rgb.b);
}

// The control's own size (the area's size off screen).
void ControlSize(const LPaintContext& context, int& width, int& height)
{
    context.GetClientAreaDimensions(width, height);
}

// Covers only the part being repainted, unlike the centring helpers, which work from the whole
// control.
void FillPaintRect(LPaintContext& context, const LGuiBrush& brush)
{
    LPaintSurface::FillRect(context, brush, int(context.fAreaX), int(context.fAreaY), int(context.fAreaWidth),
                            int(context.fAreaHeight));
}

// A frame through the pixels from (x1, y1) to (x2, y2) with anti-aliasing
// off; corners given the wrong way round are swapped so that the rectangle
// never has a negative size.
void StrokeFrame(LPaintContext& context, const LGuiPen& pen, int x1, int y1, int x2, int y2)
{
    // A control one pixel wide makes DrawButtonBorder pass x from 1 to -1; the swap turns that
    // into a rectangle at -1 of width 2.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const bool antiAlias = context.bAntiAlias;
    context.SetAntiAlias(false);
    LPaintSurface::ApplyPen(context, pen);
    LPaintSurface::StrokeRect(context, float(x1), float(y1), float(x2 - x1), float(y2 - y1));
    if (pen.bDashed) // later strokes of the same paint are solid again
        LPaintSurface::ApplyPen(context, LGuiPen{false, pen.mColour, pen.iWidth});
    context.SetAntiAlias(antiAlias);
}

// A picture at its own size, centred in the control.
void DrawCentred(LPaintContext& context, const LGuiImage& picture)
{
    if (picture.IsEmpty())
        return;
    int width, height;
    ControlSize(context, width, height);
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    // A picture larger than the control gets a negative offset and overhangs on both sides: 30
    // pixels in a control of 20 start at -5.
    picture.Draw(context, (width - pw) / 2, (height - ph) / 2, pw, ph);
}

void DrawAt(LPaintContext& context, const LGuiImage& image, int x, int y)
{
    if (!image.IsEmpty())
        image.Draw(context, x, y, image.GetWidth(), image.GetHeight());
}

// One line centred in the control, cut with an ellipsis when too long.
void DrawCentredText(LPaintContext& context, const char* text)
{
    int width, height;
    ControlSize(context, width, height);
    LPaintSurface::DrawText(context, text, 0, 0, width, height, kAlignCentreX, kAlignCentreY, kWrapNone,
                            kTrimEllipsis);
}

// Channels hold 16 bits, but the shift works on the upper 8 and leaves the lower 8 at zero.
// Clamping before shifting back prevents wrap-around: 0xF000 is 240, plus 40 gives 280, cut to 255
// and returned as 0xFF00.
uint16_t ShiftChannel(uint16_t channel, int amount)
{
    return uint16_t(std::clamp(int(channel >> 8) + amount, 0, 255) << 8);
}

LGuiColor ShiftColour(LGuiColor colour, int amount)
{
    return {ShiftChannel(colour.red, amount), ShiftChannel(colour.green, amount), ShiftChannel(colour.blue, amount)};
}

} // namespace

// Creation and destruction take no lock, so the first call must not run alongside another call or
// DestroyInstance.
DJTheme* DJTheme::GetInstance()
{
    if (!pTheme)
        pTheme = new DJTheme;
    return pTheme;
}

void DJTheme::DestroyInstance()
{
    delete pTheme;
    // Without this reset GetInstance would hand out the deleted object; with it, a later call
    // builds a new theme.
    pTheme = nullptr;
}

DJTheme::DJTheme()
{
    for (int i = 0; i < kColourCount; ++i)
        mColours[i] = ToColour(DJThemeTables::kColours[i]);
    mBrushes.reserve(kBrushCount);
    for (const DJThemeTables::RGB& rgb : DJThemeTables::kBrushes)
        mBrushes.emplace_back(ToColour(rgb));
    for (int i = 0; i < kPenCount; ++i)
        mPens[i] = {false, ToColour(DJThemeTables::kPens[i].colour), DJThemeTables::kPens[i].width};
    // F0 takes the constructor with an explicit weight, so the loop below starts at 1; starting at
    // 0 would overwrite it.
    mFonts[0] = LGuiFont(DJThemeTables::kFonts[0].size, kRegularWeight, 0, false, false, nullptr, false);
    for (int i = 1; i < kFontCount; ++i)
        mFonts[i] = LGuiFont(DJThemeTables::kFonts[i].size, DJThemeTables::kFonts[i].bold,
                             DJThemeTables::kFonts[i].underline);
    // Images, icons and pictures are decoded on first use: the first frame
    // draws only a few of them.
}

DJTheme::~DJTheme() = default;

const LGuiJPG& DJTheme::LoadImage(int index) const
{
    // Threads that ask for the same entry at once wait until the one decode has finished. The flag
    // counts as done even if the resource was not found, so an ordinary failure is not tried again
    // during this theme's life.
    std::call_once(mImageLoads[size_t(index)],
                   [&] { mImages[size_t(index)].LoadFromResource(std::to_string(kImageResources[index]).c_str()); });
    return mImages[size_t(index)];
}

const LGuiIcon& DJTheme::LoadIcon(int index) const
{
    std::call_once(mIconLoads[size_t(index)],
                   [&] { mIcons[size_t(index)].LoadIcon(std::to_string(kIconResources[index]).c_str()); });
    return mIcons[size_t(index)];
}

// Fills the raw buffer and its drawable image together under one flag, so GetPicture and
// GetPictureImage agree whichever is asked first.
void DJTheme::LoadPicture(int index) const
{
    std::call_once(mPictureLoads[size_t(index)], [&] {
        const int encoding = index == kBMPPicture ? LImage::kEncodingBMP : LImage::kEncodingPNG;
        LImageBuffer& picture = mPictures[size_t(index)];
        LGuiImage& image = mPictureImages[size_t(index)];
        // The order matters: the validity test runs only after a successful load, and the image is
        // built only from a valid buffer. If any of the three fails, both entries are emptied, so
        // a half-loaded pair is never kept.
        if (LImage::LoadResource(picture, kPictureResources[index], encoding) == 0 || !picture.IsValid() ||
            !image.SetFromImageBuffer(picture, false)) {
            picture.Reset(); // a missing or broken picture stays empty
            image.Release();
        }
    });
}

LGuiColor DJTheme::GetDeckColour(DJDeckPosition position) const
{
    switch (position) {
    case kDeckA: return mColours[51];
    case kDeckB: return mColours[52];
    default: return LGuiColor::FromRGB(0, 0, 0);
    }
}

namespace {
// Entry 0 stands in for any bad label: with 82 colours, 81 is accepted while 82 and -1 both give
// 0. Taking the size from the table itself lets arrays and the brush vector share the check.
template <typename Table> int InRange(const Table& table, int label)
{
    return label >= 0 && size_t(label) < std::size(table) ? label : 0;
}
} // namespace

const LGuiColor& DJTheme::GetColour(int label) const { return mColours[InRange(mColours, label)]; }
const LGuiSolidBrush& DJTheme::GetBrush(int label) const { return mBrushes[InRange(mBrushes, label)]; }
const LGuiPen& DJTheme::GetPen(int label) const { return mPens[InRange(mPens, label)]; }
const LGuiFont& DJTheme::GetFont(int label) const { return mFonts[InRange(mFonts, label)]; }
const LGuiJPG& DJTheme::GetImage(int label) const { return LoadImage(InRange(mImages, label)); }
const LGuiIcon& DJTheme::GetIcon(int label) const { return LoadIcon(InRange(mIcons, label)); }
const LImageBuffer& DJTheme::GetPicture(int label) const
{
    const int index = InRange(mPictures, label);
    LoadPicture(index);
    return mPictures[size_t(index)];
}
const LGuiImage& DJTheme::GetPictureImage(int label) const
{
    const int index = InRange(mPictureImages, label);
    LoadPicture(index);
    return mPictureImages[size_t(index)];
}

// Borders

void DJTheme::DrawButtonBorder(LPaintContext& context, const LGuiPen& pen) const
{
    int width, height;
    ControlSize(context, width, height);
    // In a control of 100 by 30 this runs from (1, 1) to (98, 28), which leaves the outermost ring
    // of pixels free for the hot border.
    StrokeFrame(context, pen, 1, 1, width - 2, height - 2);
}

void DJTheme::DrawButtonBorder(LPaintContext& context) const
{
    DrawButtonBorder(context, mPens[2]);
}

void DJTheme::DrawButtonBorderHot(LPaintContext& context) const
{
    int width, height;
    ControlSize(context, width, height);
    StrokeFrame(context, mPens[6], 0, 0, width - 1, height - 1);
}

void DJTheme::DrawBevelButtonBorder(LPaintContext& context, int x1, int y1, int x2, int y2, LGuiColorRef base,
                                    bool pressed, int amount) const
{
    // A base component of 100 with amount 40 gives 140 for light and 60 for dark. Near the ends
    // the clamp flattens the effect: on 255 the light edge keeps the base value.
    const LGuiPen light{false, ShiftColour(base, amount), 1};
    const LGuiPen dark{false, ShiftColour(base, -amount), 1};
    const LGuiPen& topLeft = pressed ? dark : light;
    const LGuiPen& bottomRight = pressed ? light : dark;
    DrawLine(context, topLeft, x1, y1, x2, y1);
    DrawLine(context, topLeft, x1, y1, x1, y2);
    // The right line starts one pixel lower so that the top-right corner keeps the top colour. The
    // bottom line comes last and starts at x1, so it takes the bottom-left corner. Both lie at x2
    // - 1 and y2 - 1, just inside the given corner.
    DrawLine(context, bottomRight, x2 - 1, y1 + 1, x2 - 1, y2);
    DrawLine(context, bottomRight, x1, y2 - 1, x2 - 1, y2 - 1);
}

// Picture buttons

void DJTheme::DrawPNGButtonUpDown(LPaintContext& context, bool down, const LGuiImage& upPicture,
                                  const LGuiImage& downPicture) const
{
    FillPaintRect(context, mBrushes[down ? 1 : 6]);
    DrawCentred(context, down ? downPicture : upPicture);
    // The border is drawn last so that it stays visible over a picture that reaches the edge.
    DrawButtonBorder(context);
}

void DJTheme::DrawDeckPlayButton(LPaintContext& context, bool playing, bool loaded, bool shownPaused) const
{
    // Brush, picture and pen are chosen together so that they always describe one state. Playing
    // wins over the other flags; a loaded deck gets its own look only while it is not shown
    // paused. A loaded, paused deck therefore looks idle here, and DrawDeckPauseButton carries the
    // highlight.
    int brush = 6, picture = 3, pen = 2; // idle
    if (playing) {
        brush = 2, picture = 0, pen = 3;
    } else if (loaded && !shownPaused) {
        brush = 3, picture = 1, pen = 5;
    }
    FillPaintRect(context, mBrushes[brush]);
    DrawCentred(context, GetPictureImage(picture));
    DrawButtonBorder(context, mPens[pen]);
}

void DJTheme::DrawDeckPauseButton(LPaintContext& context, bool shownPaused) const
{
    FillPaintRect(context, mBrushes[shownPaused ? 4 : 6]);
    DrawCentred(context, GetPictureImage(shownPaused ? 2 : 6));
    DrawButtonBorder(context, mPens[shownPaused ? 4 : 2]);
}

void DJTheme::DrawMicrophoneButton(LPaintContext& context, bool on) const
{
    FillPaintRect(context, mBrushes[on ? 1 : 6]);
    // Placed at a fixed offset instead of centred, so the image keeps its distance from the
    // top-left corner whatever the control's size.
    DrawAt(context, GetImage(on ? 7 : 6), kImageOffsetX, kImageOffsetY);
    DrawButtonBorder(context);
}

void DJTheme::DrawAutoplayButton(LPaintContext& context, bool on) const
{
    FillPaintRect(context, mBrushes[on ? 1 : 6]);
    DrawAt(context, GetImage(on ? 9 : 8), kImageOffsetX, kTallImageOffsetY);
    DrawButtonBorder(context);
}

void DJTheme::DrawShuffleButton(LPaintContext& context, bool on) const
{
    FillPaintRect(context, mBrushes[on ? 1 : 6]);
    DrawAt(context, GetImage(on ? 2 : 3), kImageOffsetX, kTallImageOffsetY);
    DrawButtonBorder(context);
}

void DJTheme::DrawRecordingButton(LPaintContext& context, bool on) const
{
    // On, the image is the whole button: no face, no border.
    if (on) {
        DrawAt(context, GetImage(5), 0, 0);
        return;
    }
    FillPaintRect(context, mBrushes[6]);
    DrawAt(context, GetImage(4), kImageOffsetX, kImageOffsetY);
    DrawButtonBorder(context);
}

void DJTheme::DrawSafemodeButton(LPaintContext& context, bool on, bool alertFlash) const
{
    // The alert look overrides both on and off. Nothing is timed here: the button flashes only if
    // the caller changes alertFlash between paints.
    int brush = 6, image = 15;
    if (alertFlash) {
        brush = 5, image = 17;
    } else if (on) {
        brush = 1, image = 16;
    }
    FillPaintRect(context, mBrushes[brush]);
    DrawAt(context, GetImage(image), kImageOffsetX, kImageOffsetY);
    DrawButtonBorder(context);
}

void DJTheme::DrawHeadPhonesButton(LPaintContext& context, bool enabled, bool on) const
{
    // While disabled, the value of on is ignored, so a disabled button looks the same in both
    // states.
    int brush = 7, picture = 24; // disabled
    if (enabled) {
        brush = on ? 1 : 0;
        picture = on ? 26 : 25;
    }
    FillPaintRect(context, mBrushes[brush]);
    DrawCentred(context, GetPictureImage(picture));
    DrawButtonBorder(context);
}

void DJTheme::DrawBeatStateButton(LPaintContext& context, bool on) const
{
    FillPaintRect(context, mBrushes[on ? 1 : 6]);
    DrawCentred(context, GetImage(on ? 19 : 18));
    DrawButtonBorder(context);
}

void DJTheme::DrawBeatLoopButton(LPaintContext& context, bool down, bool small) const
{
    if (!small) {
        // The large form uses the same pair of pictures as DrawLoopButton; the small form below
        // has its own images.
        DrawPNGButtonUpDown(context, down, GetPictureImage(16), GetPictureImage(17));
        return;
    }
    FillPaintRect(context, mBrushes[down ? 1 : 6]);
    DrawCentred(context, GetImage(down ? 21 : 20));
    DrawButtonBorder(context);
}

// Text buttons

void DJTheme::DrawPlayControlTextButton(LPaintContext& context, bool down, const char* text, bool smallFont) const
{
    // Font and colour have to be set before DrawCentredText, which draws with whatever the context
    // holds.
    context.SelectFont(mFonts[smallFont ? 8 : 1]);
    context.SetTextColour(mColours[down ? 28 : 27]);
    FillPaintRect(context, mBrushes[down ? 1 : 0]);
    DrawCentredText(context, text);
    DrawButtonBorder(context);
}

void DJTheme::DrawLoopButton(LPaintContext& context, bool down, const char* label, const char* smallLabel) const
{
    // The complete button, border included, goes down first; both labels are then drawn over it.
    DrawPNGButtonUpDown(context, down, GetPictureImage(16), GetPictureImage(17));
    context.SelectFont(mFonts[0]);
    context.SetTextColour(mColours[down ? 28 : 27]);
    // Laid out in the whole button: a part exposed alone is drawn as the whole is.
    const int left = 0, top = 0;
    int width, height;
    ControlSize(context, width, height);

    int labelWidth, unwrappedHeight, wrappedWidth, labelHeight;
    // Two measurements serve one layout: the first, with 0 as width, supplies the label's width,
    // the second, at the control's width, its height. A label 21 wide in a button of 60 then
    // starts at (60 - 21) / 2 = 19.
    _MeasureText(context, label, 0, labelWidth, unwrappedHeight);
    _MeasureText(context, label, width, wrappedWidth, labelHeight);
    if (labelWidth > 0)
        DrawText(context, label, left + (width - labelWidth) / 2, top + (height - labelHeight) / 2, labelWidth,
                 labelHeight, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);

    int smallWidth, smallHeight;
    _MeasureText(context, smallLabel, 0, smallWidth, smallHeight);
    // Measured from the far corner: in a button of 60 by 30, a label of 10 by 12 starts at x = 60
    // - 10 - 4 = 46 and y = 30 - 12 - 2 = 16. A label that measures no width is skipped.
    if (smallWidth > 0)
        DrawText(context, smallLabel, left + width - smallWidth - kSmallLabelRightInset,
                 top + height - smallHeight - kSmallLabelBottomInset, smallWidth, smallHeight, kAlignLeft, kAlignTop,
                 kWrapNone, kTrimNone);
}

void DJTheme::DrawCuePointButton(LPaintContext& context, bool set, bool small) const
{
    if (set && !small) {
        // The same picture is passed for up and down because this state has no pressed look; down
        // is fixed to false.
        DrawPNGButtonUpDown(context, false, GetPictureImage(4), GetPictureImage(4));
        return;
    }
    FillPaintRect(context, mBrushes[6]);
    DrawButtonBorder(context);
    context.SetTextColour(mColours[27]);
    // A large button that is set has already returned, so a large one here is unset and reads
    // "Set". A small one shows "P" when set and "S" when not. No font is selected, so the text
    // uses the context's current one.
    DrawCentredText(context, !small ? "Set" : set ? "P" : "S");
}

void DJTheme::DrawCueClearButton(LPaintContext& context) const
{
    FillPaintRect(context, mBrushes[6]);
    context.SelectFont(mFonts[0]);
    context.SetTextColour(mColours[27]);
    DrawCentredText(context, "X");
    DrawButtonBorder(context);
}

void DJTheme::DrawBottomButton(LPaintContext& context, const char* text, bool down) const
{
    // Laid out in the whole button: a part exposed alone is drawn as the whole is.
    const int left = 0, top = 0;
    int width, height;
    ControlSize(context, width, height);
    FillRect(context, LGuiSolidBrush(mColours[25]), left, top, width, height);
    // The inner fill is inset by one pixel on each side, so the first fill remains as a one-pixel
    // edge: 80 by 24 leaves 78 by 22 inside.
    FillRect(context, mBrushes[down ? 17 : 16], left + 1, top + 1, width - 2, height - 2);
    // The caller chooses font and text colour beforehand; this painter sets neither.
    DrawText(context, text, left, top, width, height, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis);
}
