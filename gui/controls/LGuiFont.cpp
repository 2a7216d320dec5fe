/*
 * Keeps a text style as a Pango description plus flags and colours of its own, and finds the
 * desktop's system font. The stored size follows a convention tied to szFaceName: the full size
 * with a face, 0.75 of it without. CreateFont applies the convention, SetName and SetFontID
 * rescale when a face appears or goes, and GetSize converts back. Code that changes the face
 * therefore has to change the size with it. The system font is kept in a process-wide record once
 * found, and CreateFromDialog and GetName draw on it.
 */
#include "LGuiFont.h"

#include "LFontsInstalledIterator.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

namespace {

constexpr int kBoldWeight = 600;
constexpr int kDefaultSystemFontSize = 13;
constexpr const char* kFallbackSystemFace = "DejaVu Sans";

// Until known is true, name is empty and size is the default 13. The setting member holds what
// SetSystemFontSetting gave, not the value read from GTK.
struct SystemFont {
    bool known = false;
    std::string name;
    int32_t id = 0;
    int size = kDefaultSystemFontSize;
    std::string setting; // "Family Size" as the desktop gives it
};

SystemFont& System()
{
    static SystemFont font;
    return font;
}

void CopyFace(char* out, const char* face)
{
    // Cuts a long name to 259 bytes plus the closing zero; a null face becomes an empty one.
    std::snprintf(out, LGuiFont::kFaceNameBytes, "%s", face ? face : "");
}

} // namespace

LGuiFont::LGuiFont(int size, bool bold, bool underline, bool italic, const char* face, bool strikeThrough)
{
    mBackgroundColour = LGuiColorAlpha::FromRGBA(0, 0, 0);
    mOutlineColour = LGuiColorAlpha::FromRGBA(0, 0, 0);
    // The face goes in before CreateFont so that the size is stored in full. Size 14 with an
    // installed face stores 14; when SetName fails instead, it clears the face and stores 10.5,
    // which GetSize still reads back as 14.
    CopyFace(szFaceName, face);
    CreateFont(float(size), bold, underline, italic, strikeThrough, LGuiColorAlpha::FromRGBA(0, 0, 0));
    if (face && *face)
        SetName(face);
}

LGuiFont::LGuiFont(int size, int weight, int, bool underline, bool italic, const char* face, bool strikeThrough)
    : LGuiFont(size, weight >= kBoldWeight, underline, italic, face, strikeThrough)
{
}

LGuiFont::LGuiFont(const LGuiFont& other)
{
    // SetFont leaves out the outline colour and width, so a full copy takes them here.
    mOutlineColour = other.mOutlineColour;
    fOutlineWidth = other.fOutlineWidth;
    SetFont(other);
}

LGuiFont& LGuiFont::operator=(const LGuiFont& other)
{
    if (this != &other) {
        mOutlineColour = other.mOutlineColour;
        fOutlineWidth = other.fOutlineWidth;
        SetFont(other);
    }
    return *this;
}

LGuiFont::~LGuiFont()
{
    DestroyStyle();
}

void LGuiFont::DestroyStyle()
{
    if (pStyle)
        pango_font_description_free(pStyle);
    pStyle = nullptr;
}

void LGuiFont::CreateFont(float size, bool bold, bool underline, bool italic, bool strikeThrough,
                          const LGuiColorAlpha& colour)
{
    DestroyStyle();
    pStyle = pango_font_description_new();
    // A negative size counts by its magnitude. Size 16 without a face is stored as 12, which is 12
    // * PANGO_SCALE in Pango's units; being absolute, it is not scaled by the screen's dpi.
    const float stored = std::fabs(size) * (szFaceName[0] ? 1.0f : kFacelessSizeFactor);
    pango_font_description_set_absolute_size(pStyle, double(stored) * PANGO_SCALE);
    pango_font_description_set_weight(pStyle, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(pStyle, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    if (szFaceName[0])
        pango_font_description_set_family(pStyle, szFaceName);
    else
        pango_font_description_set_family(pStyle, kFallbackSystemFace);
    bUnderline = underline;
    bStrikeThrough = strikeThrough;
    mColour = colour;
}

void LGuiFont::CreateFromDialog(int delta, bool bold, bool underline)
{
    GetSystemFont();
    // With the face cleared, CreateFont stores the reduced size and SetName scales it up on
    // success. System size 13 and delta 2 give 15, stored as 11.25 and then as 15 again. If no
    // face is found, the reduced size is already the right one.
    szFaceName[0] = '\0';
    iFontID = 0;
    CreateFont(float(System().size + delta), bold, underline, false, false, LGuiColorAlpha::FromRGBA(0, 0, 0));
    if (!System().name.empty())
        SetName(System().name.c_str());
}

void LGuiFont::SetFont(const LGuiFont& other)
{
    if (this == &other)
        return;
    DestroyStyle();
    // A source without a style leaves this font without one too, while its colour, flags and face
    // stay as they were.
    if (!other.pStyle)
        return;
    pStyle = pango_font_description_copy(other.pStyle);
    mColour = other.mColour;
    bUnderline = other.bUnderline;
    bStrikeThrough = other.bStrikeThrough;
    bBackground = other.bBackground;
    bOutline = other.bOutline;
    mBackgroundColour = other.mBackgroundColour;
    std::memcpy(szFaceName, other.szFaceName, sizeof szFaceName);
    iFontID = other.iFontID;
}

void LGuiFont::MakeReadable()
{
    // Compares the stored size, not the one GetSize reports. A faceless 14 is stored as 10.5,
    // which is below 8 * 96 / 72 = 10.67, so it is raised.
    if (pStyle != nullptr && GetStoredSize() < kReadablePixels)
        pango_font_description_set_absolute_size(pStyle, double(kReadablePixels) * PANGO_SCALE);
}

void LGuiFont::ScaleStoredSize(float factor)
{
    if (pStyle)
        pango_font_description_set_absolute_size(pStyle, double(GetStoredSize() * factor) * PANGO_SCALE);
}

bool LGuiFont::SetName(const char* face)
{
    int32_t id = 0;
    char family[kFaceNameBytes];
    if (LGetFontID(id, face, true) && LGetFontName(family, sizeof family, id, kFontNameFamily)) {
        // Has to be read before szFaceName is overwritten, since it decides whether to rescale.
        // The style gets the family name found for the id, while szFaceName keeps the name that
        // was asked for.
        const bool wasFaceless = szFaceName[0] == '\0';
        if (pStyle)
            pango_font_description_set_family(pStyle, family);
        iFontID = id;
        if (wasFaceless)
            ScaleStoredSize(1.0f / kFacelessSizeFactor);
        CopyFace(szFaceName, face);
        return true;
    }
    // Only a font that had a face changes convention; converting a faceless
    // one again would shrink it with every failed call.
    const bool hadFace = szFaceName[0] != '\0';
    iFontID = 0;
    szFaceName[0] = '\0';
    if (pStyle)
        pango_font_description_set_family(pStyle, kFallbackSystemFace);
    if (hadFace)
        ScaleStoredSize(kFacelessSizeFactor);
    return false;
}

void LGuiFont::SetFontID(int32_t id)
{
    char family[kFaceNameBytes];
    // An id without a family name changes nothing, unlike a failed SetName, which drops the face.
    if (!LGetFontName(family, sizeof family, id, kFontNameFamily))
        return;
    const bool wasFaceless = szFaceName[0] == '\0';
    if (pStyle)
        pango_font_description_set_family(pStyle, family);
    iFontID = id;
    CopyFace(szFaceName, family);
    if (wasFaceless)
        ScaleStoredSize(1.0f / kFacelessSizeFactor);
}

void LGuiFont::SetBold(bool bold)
{
    if (pStyle)
        pango_font_description_set_weight(pStyle, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
}

bool LGuiFont::IsBold() const
{
    // PANGO_WEIGHT_SEMIBOLD is 600, the same limit as kBoldWeight. The mask test makes a style
    // whose weight was not set count as not bold.
    return pStyle && (pango_font_description_get_set_fields(pStyle) & PANGO_FONT_MASK_WEIGHT) &&
           pango_font_description_get_weight(pStyle) >= PANGO_WEIGHT_SEMIBOLD;
}

bool LGuiFont::IsItalic() const
{
    return pStyle && (pango_font_description_get_set_fields(pStyle) & PANGO_FONT_MASK_STYLE) &&
           pango_font_description_get_style(pStyle) != PANGO_STYLE_NORMAL;
}

float LGuiFont::GetStoredSize() const
{
    return pStyle ? float(pango_font_description_get_size(pStyle)) / PANGO_SCALE : 0.0f;
}

float LGuiFont::GetSize() const
{
    return HasResolvedFace() ? GetStoredSize() : GetStoredSize() / kFacelessSizeFactor;
}

static float Metric(const PangoFontDescription* style, bool ascent)
{
    if (!style)
        return 0;
    // The default font map belongs to Pango and must not be released here; the context and the
    // metrics are this function's own and are.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, style, nullptr);
    float value = 0;
    if (metrics) {
        value = float(ascent ? pango_font_metrics_get_ascent(metrics) : pango_font_metrics_get_descent(metrics)) /
                PANGO_SCALE;
        pango_font_metrics_unref(metrics);
    }
    g_object_unref(context);
    return value;
}

float LGuiFont::GetAscent() const
{
    return Metric(pStyle, true);
}

float LGuiFont::GetDescent() const
{
    return Metric(pStyle, false);
}

bool LGuiFont::GetName(char* buffer, size_t size, bool systemIfNone) const
{
    if (!buffer || size == 0)
        return false;
    if (iFontID != 0) {
        std::snprintf(buffer, size, "%s", szFaceName);
        return true;
    }
    buffer[0] = '\0';
    // The buffer can hold the system font's name although the result is false: false means that
    // this font has no resolved face of its own.
    if (systemIfNone)
        GetSystemFontName(buffer, size);
    return false;
}

void LGuiFont::SetSystemFontSetting(const char* gtkFontName)
{
    SystemFont& system = System();
    // Replacing the whole record also clears known, so the next GetSystemFont looks the font up
    // again, even for an unchanged setting.
    system = SystemFont();
    system.setting = gtkFontName ? gtkFontName : "";
}

void LGuiFont::GetSystemFont()
{
    SystemFont& system = System();
    if (system.known)
        return;
    // "Family Size" as GtkSettings' "gtk-font-name" has it, read from the
    // desktop when nobody named one.
    std::string setting = system.setting;
    // Without a default screen there are no GtkSettings to ask, so the setting stays empty and the
    // fallback face is tried.
    if (setting.empty() && gdk_screen_get_default()) {
        gchar* name = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
        setting = name ? name : "";
        g_free(name);
    }
    PangoFontDescription* desktop = pango_font_description_from_string(setting.c_str());
    const char* family = pango_font_description_get_family(desktop);
    // Whole numbers only: 10.5 becomes 10. A setting without a size gives 0, and the record then
    // keeps its default.
    int size = pango_font_description_get_size(desktop) / PANGO_SCALE;
    int32_t id = 0;
    std::string name;
    if (family && LGetFontID(id, family, true)) {
        name = family;
    } else if (LGetFontID(id, kFallbackSystemFace, true)) {
        // Only the face is replaced; a size found in the setting is still used.
        name = kFallbackSystemFace;
    }
    // The family pointer belongs to this description, so the name had to be copied before the
    // free.
    pango_font_description_free(desktop);
    if (name.empty())
        return; // tried again next time
    system.known = true;
    system.name = name;
    system.id = id;
    if (size > 0)
        system.size = size;
}

int LGuiFont::GetSystemFontSize()
{
    GetSystemFont();
    return System().size;
}

void LGuiFont::GetSystemFontName(char* buffer, size_t size)
{
    GetSystemFont();
    if (buffer && size)
        std::snprintf(buffer, size, "%s", System().name.c_str());
}
