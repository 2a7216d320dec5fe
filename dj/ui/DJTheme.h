#pragma once
// The one compiled-in look of the mixing surface: colours, brushes, pens,
// pictures and fonts every DJ panel draws with, and the painters of the
// standard buttons so that every panel draws them alike. There is one
// instance per process, made on first use and destroyed with the main
// window; it has no settings and reads nothing but its pictures.
//
// Labels: colour Cn is GetColour(n), brush Bn GetBrush(n), pen Pn GetPen(n),
// image In GetImage(n), icon Kn GetIcon(n), picture Gn GetPicture(n) (drawn
// through GetPictureImage(n)), font Fn GetFont(n). Panels name the labels
// they use from DJThemeLabels.h.

#include "DJDeckPosition.h"
#include "DJThemeLabels.h"
#include "LGuiBrush.h"
#include "LGuiColor.h"
#include "LGuiFont.h"
#include "LGuiIcon.h"
#include "LGuiImage.h"
#include "LGuiPen.h"
#include "LImageBuffer.h"
#include "LPaintContext.h"
#include "LPaintSurface.h"

#include <array>
#include <mutex>
#include <vector>

class DJTheme : public LPaintSurface {
public:
    static constexpr int kColourCount = 82;
    static constexpr int kBrushCount = 37;
    static constexpr int kPenCount = 21;
    static constexpr int kImageCount = 22;
    static constexpr int kIconCount = 3;
    static constexpr int kPictureCount = 33;
    static constexpr int kFontCount = 13;

    // Resource numbers of images I0..I21, icons K0..K2 and pictures G0..G32.
    static constexpr int kImageResources[kImageCount] = {352, 353, 355, 354, 356, 357, 360, 361, 362, 363, 364,
                                                         365, 366, 367, 368, 369, 370, 371, 381, 382, 417, 416};
    static constexpr int kIconResources[kIconCount] = {380, 378, 379};
    static constexpr int kPictureResources[kPictureCount] = {383, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393,
                                                             394, 395, 396, 397, 398, 399, 400, 405, 406, 403, 404,
                                                             401, 402, 413, 414, 415, 407, 408, 409, 410, 411, 412};
    // The one picture kept as a BMP (G4); the others are PNG.
    static constexpr int kBMPPicture = 4;

    // The instance, made first when there is none.
    static DJTheme* GetInstance();
    // Destroys the instance when there is one.
    static void DestroyInstance();

    DJTheme();
    ~DJTheme() override;
    DJTheme(const DJTheme&) = delete;
    DJTheme& operator=(const DJTheme&) = delete;

    // C51 for deck A, C52 for deck B, black for any other position.
    LGuiColor GetDeckColour(DJDeckPosition position) const;

    // The tables by label number; a number out of range reads the first entry.
    const LGuiColor& GetColour(int label) const;
    const LGuiSolidBrush& GetBrush(int label) const;
    const LGuiPen& GetPen(int label) const;
    const LGuiFont& GetFont(int label) const;
    // Empty (0 x 0) when the resource is missing.
    const LGuiJPG& GetImage(int label) const;
    const LGuiIcon& GetIcon(int label) const;
    const LImageBuffer& GetPicture(int label) const;
    const LGuiImage& GetPictureImage(int label) const;

    // Painters. Each paints into the context's paint rectangle; where it
    // centres or places something it uses the control's size with the origin
    // at the control's top-left corner. An empty picture draws nothing, the
    // face and border still do.

    // A frame from (1, 1) to (w - 2, h - 2), anti-aliasing off; P2 without a pen.
    void DrawButtonBorder(LPaintContext& context, const LGuiPen& pen) const;
    void DrawButtonBorder(LPaintContext& context) const;
    // P6 from (0, 0) to (w - 1, h - 1), one pixel outside the ordinary border.
    void DrawButtonBorderHot(LPaintContext& context) const;
    void DrawPNGButtonUpDown(LPaintContext& context, bool down, const LGuiImage& upPicture,
                             const LGuiImage& downPicture) const;
    void DrawDeckPlayButton(LPaintContext& context, bool playing, bool loaded, bool shownPaused) const;
    void DrawDeckPauseButton(LPaintContext& context, bool shownPaused) const;
    void DrawPlayControlTextButton(LPaintContext& context, bool down, const char* text, bool smallFont) const;
    void DrawLoopButton(LPaintContext& context, bool down, const char* label, const char* smallLabel) const;
    void DrawMicrophoneButton(LPaintContext& context, bool on) const;
    void DrawAutoplayButton(LPaintContext& context, bool on) const;
    void DrawShuffleButton(LPaintContext& context, bool on) const;
    void DrawRecordingButton(LPaintContext& context, bool on) const;
    void DrawSafemodeButton(LPaintContext& context, bool on, bool alertFlash) const;
    void DrawHeadPhonesButton(LPaintContext& context, bool enabled, bool on) const;
    void DrawBeatStateButton(LPaintContext& context, bool on) const;
    void DrawCuePointButton(LPaintContext& context, bool set, bool small) const;
    void DrawCueClearButton(LPaintContext& context) const;
    void DrawBeatLoopButton(LPaintContext& context, bool down, bool small) const;
    // Light top and left edges (dark when pressed), the other colour right
    // and bottom; light and dark are base plus and minus amount per
    // component, clamped to 0..255.
    void DrawBevelButtonBorder(LPaintContext& context, int x1, int y1, int x2, int y2, LGuiColorRef base,
                               bool pressed, int amount) const;
    void DrawBottomButton(LPaintContext& context, const char* text, bool down) const;

    static DJTheme* pTheme;

private:
    // Decode the entry of that index on its first use.
    const LGuiJPG& LoadImage(int index) const;
    const LGuiIcon& LoadIcon(int index) const;
    void LoadPicture(int index) const;

    std::array<LGuiColor, kColourCount> mColours;
    std::vector<LGuiSolidBrush> mBrushes;
    std::array<LGuiPen, kPenCount> mPens;
    mutable std::array<LGuiJPG, kImageCount> mImages;
    mutable std::array<LGuiIcon, kIconCount> mIcons;
    mutable std::array<LImageBuffer, kPictureCount> mPictures;
    mutable std::array<LGuiImage, kPictureCount> mPictureImages; // mPictures as drawn
    mutable std::array<std::once_flag, kImageCount> mImageLoads;
    mutable std::array<std::once_flag, kIconCount> mIconLoads;
    mutable std::array<std::once_flag, kPictureCount> mPictureLoads;
    std::array<LGuiFont, kFontCount> mFonts;
};

// Carried by every panel and control that paints with the theme.
class DJThemeUser {
public:
    // Makes the theme first when there is none. Users never free it.
    DJThemeUser() : pTheme(DJTheme::GetInstance()) {}

    DJTheme* pTheme;
};
