#pragma once

#include "LGuiColor.h"

#include <cstddef>
#include <cstdint>

typedef struct _PangoFontDescription PangoFontDescription;

// A text style with the extra attributes the paint surface draws: a
// background box, an outline. Sizes are given in pixels; the style keeps
// 0.75 x the size while the font has no resolved face, and the size itself
// once a named face was found, and every reading converts back.
class LGuiFont {
public:
    static constexpr size_t kFaceNameBytes = 260;
    static constexpr float kFacelessSizeFactor = 0.75f;
    // The smallest text a DJ is asked to read in a dim booth: 8 points on a
    // 96 dpi screen.
    static constexpr float kReadablePixels = 8.0f * 96.0f / 72.0f;

    explicit LGuiFont(int size = 14, bool bold = false, bool underline = false, bool italic = false,
                      const char* face = nullptr, bool strikeThrough = false);
    // Bold when weight is 600 or more; the third number is not used.
    LGuiFont(int size, int weight, int unused, bool underline, bool italic, const char* face, bool strikeThrough);
    LGuiFont(const LGuiFont& other);
    LGuiFont& operator=(const LGuiFont& other);
    ~LGuiFont();

    // A new style of |size| pixels (stored by the convention above).
    void CreateFont(float size, bool bold, bool underline, bool italic, bool strikeThrough, const LGuiColorAlpha& colour);
    // The system font at its size plus delta.
    void CreateFromDialog(int delta, bool bold, bool underline);

    // Copies the other's style, flags, background colour, face and id; keeps
    // this font's outline colour and width.
    void SetFont(const LGuiFont& other);
    // Looks the face up among the installed fonts; false when missing.
    bool SetName(const char* face);
    // Re-targets the style to an installed font (an id from LGetFontID).
    void SetFontID(int32_t id);

    void SetColor(const LGuiColorAlpha& colour) { mColour = colour; }
    void SetColor(const LGuiColor& colour) { mColour = LGuiColorAlpha::FromColor(colour); }
    const LGuiColorAlpha& GetColor() const { return mColour; }
    void SetBold(bool bold);
    void SetUnderline(bool underline) { bUnderline = underline; }
    bool IsBold() const;
    bool IsItalic() const;
    bool IsUnderlined() const { return pStyle && bUnderline; }
    bool IsStrikeThrough() const { return pStyle && bStrikeThrough; }

    // The size in pixels as given (the stored size converted back); 0
    // without a style.
    float GetSize() const;
    // The size the style holds.
    float GetStoredSize() const;
    // Raises the style to at least kReadablePixels, for the captions of
    // controls a DJ touches; larger text is left as it is.
    void MakeReadable();
    // Ascent and descent of the style in pixels; 0 when they cannot be read.
    float GetAscent() const;
    float GetDescent() const;

    // The face name when a face is resolved (true); else the system font's
    // name when asked, or an empty string (false).
    bool GetName(char* buffer, size_t size, bool systemIfNone) const;
    int32_t GetFontID() const { return iFontID; }

    void DestroyStyle();
    const PangoFontDescription* GetStyle() const { return pStyle; }

    bool bBackground = false;
    bool bOutline = false;
    LGuiColorAlpha mBackgroundColour;
    LGuiColorAlpha mOutlineColour;
    float fOutlineWidth = 1.5f;

    // The system font: the one named by SetSystemFontSetting, else GTK's
    // "gtk-font-name" when there is a display; DejaVu Sans when that face is
    // not installed.
    static void GetSystemFont();
    static int GetSystemFontSize();
    static void GetSystemFontName(char* buffer, size_t size);
    // Names the desktop's font ("Family Size"); empty or null reads it anew.
    static void SetSystemFontSetting(const char* gtkFontName);

private:
    bool HasResolvedFace() const { return szFaceName[0] != '\0' && iFontID != 0; }
    void ScaleStoredSize(float factor);

    PangoFontDescription* pStyle = nullptr;
    LGuiColorAlpha mColour;
    bool bUnderline = false;
    bool bStrikeThrough = false;
    char szFaceName[kFaceNameBytes] = {};
    int32_t iFontID = 0;
};
