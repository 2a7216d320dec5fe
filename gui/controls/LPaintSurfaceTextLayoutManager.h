#pragma once

#include "LPaintSurface.h"
#include "LTextGlyphCache.h"

#include <string>

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoLayoutLine PangoLayoutLine;

// Lays out and draws one text for one call of LPaintSurface::DrawText or
// _MeasureText in the context's current font: nothing is kept between calls
// but the glyphs of readout characters (LTextGlyphCache), which a plain row
// of them is composed from. Rows share one line height and are placed and
// aligned here; Pango breaks the lines, cuts the last visible row with an
// ellipsis and falls back to other fonts for characters the font lacks.
class LPaintSurfaceTextLayoutManager {
public:
    // Sizes of 5 pixels or less are laid out ten times larger and drawn
    // scaled down, so that their metrics keep their precision.
    static constexpr float kSmallSizePixels = 5.0f;
    static constexpr double kSmallSizeScale = 0.1;
    // Hard breaks alone split a text laid out without a box width.
    static constexpr float kUnboundedWidthPixels = 10000.0f;
    static constexpr int kShadowBlurPixels = 2;

    LPaintSurfaceTextLayoutManager(LPaintContext& context, const char* text);
    ~LPaintSurfaceTextLayoutManager();
    LPaintSurfaceTextLayoutManager(const LPaintSurfaceTextLayoutManager&) = delete;
    LPaintSurfaceTextLayoutManager& operator=(const LPaintSurfaceTextLayoutManager&) = delete;

    // False when the font has no style (nothing is measured or drawn).
    bool Create(float boxWidth, float boxHeight, LAlignmentX alignX, LAlignmentY alignY, LTextWrapping wrapping,
                LTextTrimming trimming);
    // Draws the block in the box whose top-left corner is (x, y).
    void DrawText(float x, float y, bool noBackground);

    float GetWidestWidth() const { return fWidest; }
    float GetTotalHeight() const { return fTotalHeight; }
    float GetLineHeight() const { return fLineHeight; }
    float GetAscent() const { return fAscent; }
    int GetLineCount() const;
    // Characters no installed font could draw.
    int GetUnknownGlyphCount() const;
    // Null when the text was composed from kept glyphs.
    PangoLayout* GetLayout() const { return pLayout; }

private:
    bool IsTrimming() const { return eTrimming == kTrimEllipsis || eTrimming == kTrimEllipsis3; }
    bool Compose();
    void ReadLineMetrics();
    void BreakLines();
    void Measure();
    int RowsToDraw() const;
    float LineWidth(PangoLayoutLine* line) const;
    void DrawBackground(float x, float top);
    void DrawRow(PangoLayoutLine* line, float x, float baseline);
    void DrawShadow(PangoLayoutLine* line, float x, float baseline);

    LPaintContext& mContext;
    std::string mText; // valid UTF-8
    PangoLayout* pLayout = nullptr;
    LTextGlyphCache::Run mRun{}; // when composed (mRun.glyphs set)
    float fBoxWidth = 0, fBoxHeight = 0;
    LAlignmentX eAlignX = kAlignLeft;
    LAlignmentY eAlignY = kAlignTop;
    LTextWrapping eWrapping = kWrapNone;
    LTextTrimming eTrimming = kTrimNone;
    bool bHardBreak = false;
    double fGlyphScale = 1.0;
    float fAscent = 0, fDescent = 0, fLineHeight = 0;
    float fWidest = 0, fTotalHeight = 0, fLeft = 0, fRight = 0;
};
