// Fonts (the 0.75 size convention, look-up by any of a font's names, the
// system font) and pictures and icons from the resources folder.

#include "LFontsInstalledIterator.h"
#include "LGuiArtwork.h"
#include "LGuiCursor.h"
#include "LGuiFont.h"
#include "LGuiIcon.h"
#include "LGuiImage.h"
#include "LImagePainter.h"
#include "LPaintSurface.h"
#include "PinnedFonts.h"
#include "Screenshot.h"
#include "TempResources.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <strings.h>
#include <string>
#include <unistd.h>

namespace {

// A font without a face, or with one that is not found, stores 0.75 of the size asked for (14 *
// 0.75 = 10.5), while a font whose face is found stores 14 as it is. GetSize undoes the factor and
// must give 14 in all three cases, so a change on the storing side alone shows up here.
TEST(GuiResources, FacelessFontsStoreThreeQuartersOfTheirSize)
{
    const LGuiFont font(14);
    EXPECT_FLOAT_EQ(font.GetStoredSize(), 10.5f);
    EXPECT_FLOAT_EQ(font.GetSize(), 14.0f);
    const LGuiFont named(14, false, false, false, "DejaVu Sans");
    EXPECT_FLOAT_EQ(named.GetStoredSize(), 14.0f);
    EXPECT_FLOAT_EQ(named.GetSize(), 14.0f);
    EXPECT_NE(named.GetFontID(), 0);
    const LGuiFont missing(14, false, false, false, "No Such Face");
    EXPECT_FLOAT_EQ(missing.GetStoredSize(), 10.5f);
    EXPECT_FLOAT_EQ(missing.GetSize(), 14.0f);
}

// The stored size is converted only on a step between having a face and having none: 10.5 / 0.75 =
// 14 when a face is gained, 14 * 0.75 = 10.5 when it is lost. GetSize stays at 14 on both ways.
TEST(GuiResources, SetNameConvertsTheSizeOnlyWhenTheFaceChanges)
{
    LGuiFont faceless(14);
    EXPECT_TRUE(faceless.SetName("DejaVu Sans"));
    EXPECT_FLOAT_EQ(faceless.GetStoredSize(), 14.0f);
    EXPECT_FLOAT_EQ(faceless.GetSize(), 14.0f);
    char name[LGuiFont::kFaceNameBytes];
    EXPECT_TRUE(faceless.GetName(name, sizeof name, false));
    EXPECT_STREQ(name, "DejaVu Sans");

    LGuiFont named(14, false, false, false, "DejaVu Sans");
    EXPECT_FALSE(named.SetName("No Such Face"));
    EXPECT_FLOAT_EQ(named.GetStoredSize(), 10.5f);
    // Going from no face to no face must not convert again. Applying 0.75 on each of the three
    // rounds would bring 10.5 down to about 4.43.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(named.SetName("Still No Such Face"));
    EXPECT_FLOAT_EQ(named.GetStoredSize(), 10.5f);
    EXPECT_FLOAT_EQ(named.GetSize(), 14.0f);
    // The failed SetName left the font without a face, so GetName returns false. It also empties
    // the buffer, which still held "DejaVu Sans" from the first half.
    EXPECT_FALSE(named.GetName(name, sizeof name, false));
    EXPECT_STREQ(name, "");
}

TEST(GuiResources, FontsAreFoundByFamilyFullAndPostScriptNameInAnyCase)
{
    int32_t family = 0;
    ASSERT_TRUE(LGetFontID(family, "DejaVu Sans", true));
    // The first two are the family name in other cases and the other three the PostScript name.
    // All must lead to the family's own ID, so a look-up that minds case or tries only one kind of
    // name fails.
    for (const char* name : {"dejavu sans", "DEJAVU SANS", "DejaVuSans", "dejavusans", "DEJAVUSANS"}) {
        int32_t id = 0;
        EXPECT_TRUE(LGetFontID(id, name, true)) << name;
        EXPECT_EQ(id, family) << name;
    }
    char buffer[260];
    ASSERT_TRUE(LGetFontName(buffer, sizeof buffer, family, kFontNamePostScript));
    EXPECT_STREQ(buffer, "DejaVuSans");
    ASSERT_TRUE(LGetFontName(buffer, sizeof buffer, family, kFontNameStyle));
    // The regular style may be called Book or Regular, so either passes.
    EXPECT_EQ(strcasecmp(buffer, "Book") == 0 || strcasecmp(buffer, "Regular") == 0, true) << buffer;
    // A style of the family by its own full name.
    int32_t bold = 0;
    ASSERT_TRUE(LGetFontID(bold, "DejaVu Sans Bold", true));
    EXPECT_NE(bold, family);
    int32_t none = 0;
    // An empty name is refused like an unknown one. ID 0 stands for no font, and asking for its
    // name clears the buffer, which held the style name until then.
    EXPECT_FALSE(LGetFontID(none, "No Such Face", true));
    EXPECT_FALSE(LGetFontID(none, "", true));
    EXPECT_FALSE(LGetFontName(buffer, sizeof buffer, 0, kFontNameFamily));
    EXPECT_STREQ(buffer, "");
}

// Each full name is compared, ignoring case, with the one before it. The first entry passes
// because previous starts empty, and an empty string sorts before any other.
TEST(GuiResources, InstalledFamiliesAreListedOnceSortedByFullName)
{
    std::string previous;
    int dejaVuSans = 0;
    for (LFontsInstalledIterator it; it.IsValid(); it.Next()) {
        const std::string family = it.GetFontName();
        // The comparison adds 1 or 0, which counts how often the family turns up. The exact 1
        // expected below also fails on an empty list, which the loop alone would let through.
        dejaVuSans += family == "DejaVu Sans";
        char full[260];
        ASSERT_TRUE(LGetFontName(full, sizeof full, it.GetFontID(), kFontNameFull)) << family;
        EXPECT_LE(strcasecmp(previous.c_str(), full), 0) << previous << " then " << full;
        previous = full;
    }
    EXPECT_EQ(dejaVuSans, 1);
}

TEST(GuiResources, TheSystemFontComesFromTheDesktopSetting)
{
    struct Case {
        const char* setting;
        const char* name;
        int size;
    };
    // An unknown family falls back to DejaVu Sans but keeps the size given with it, 12. A setting
    // without a number takes its family and gets size 13.
    for (const Case c : {Case{"DejaVu Serif 11", "DejaVu Serif", 11}, {"No Such Face 12", "DejaVu Sans", 12},
                         {"DejaVu Sans", "DejaVu Sans", 13}}) {
        LGuiFont::SetSystemFontSetting(c.setting);
        char name[260];
        LGuiFont::GetSystemFontName(name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.setting;
        EXPECT_EQ(LGuiFont::GetSystemFontSize(), c.size) << c.setting;
        LGuiFont font;
        // The first argument is added to the system font's size, so a setting of 11 gives a font
        // of 13. The size is checked through GetSize, which does not depend on whether the face
        // was found.
        font.CreateFromDialog(2, true, false);
        EXPECT_FLOAT_EQ(font.GetSize(), float(c.size + 2)) << c.setting;
        EXPECT_TRUE(font.IsBold());
    }
    // The setting is static and would otherwise keep the last case's value for the tests that run
    // after this one.
    LGuiFont::SetSystemFontSetting("");
}

TEST(GuiResources, PicturesAreLookedUpInCurThenPngThenJpg)
{
    TempResources resources;
    ASSERT_TRUE(resources.WritePNG("png/both.png", 2, 1, 0xFFFF0000));
    ASSERT_TRUE(resources.CopyFixture("blue-3x3.jpg", "jpg/both.jpg"));
    ASSERT_TRUE(resources.CopyFixture("blue-3x3.jpg", "jpg/only.jpg"));
    ASSERT_TRUE(resources.CopyFixture("hotspot-5-7.cur", "cur/cursor.cur"));
    ASSERT_TRUE(resources.WritePNG("png/cursor.png", 4, 4, 0xFF00FF00));

    struct Case {
        const char* name;
        bool loads;
        int width; // of the picture held afterwards
    };
    // The width tells which file was loaded. The PNG called "both" is 2 wide and the JPEG is 3, so
    // a width of 2 means that the PNG was preferred; "only" has no PNG and falls through to the
    // JPEG.
    for (const Case c : {Case{"both", true, 2}, {"only", true, 3}, {"cursor", true, 4}}) {
        LGuiJPG picture;
        EXPECT_EQ(picture.LoadFromResource(c.name), c.loads) << c.name;
        EXPECT_EQ(picture.GetWidth(), c.width) << c.name;
    }
    // A failed load must leave the picture already held in place, so the width is still that of
    // "only".
    LGuiJPG kept;
    ASSERT_TRUE(kept.LoadFromResource("only"));
    EXPECT_FALSE(kept.LoadFromResource("missing"));
    EXPECT_EQ(kept.GetWidth(), 3);
}

TEST(GuiResources, IconsPickTheirBestSizeAndMissingOnesDrawNothing)
{
    TempResources resources;
    ASSERT_TRUE(resources.WritePNG("icns/deck-16.png", 16, 16, 0xFFFF0000));
    ASSERT_TRUE(resources.WritePNG("icns/deck-32.png", 32, 32, 0xFF0000FF));
    const LGuiIcon icon("deck");
    ASSERT_FALSE(icon.IsEmpty());
    // The size picked is the smallest one not below the request, or the largest there is when the
    // request exceeds them all: 10 gives 16, 20 gives 32 and 64 gives 32. The image keeps its
    // file's size and is not scaled to the request.
    EXPECT_EQ(icon.GetLargestSize(), 32);
    EXPECT_EQ(icon.CreateImage().GetWidth(), 32);
    EXPECT_EQ(icon.CreateImageWithSpecificSize(10).GetWidth(), 16);
    EXPECT_EQ(icon.CreateImageWithSpecificSize(20).GetWidth(), 32);
    EXPECT_EQ(icon.CreateImageWithSpecificSize(64).GetWidth(), 32);

    TestCanvas canvas(40, 40);
    // The two files differ in colour, so a red pixel proves that the 16-pixel file was drawn and
    // not the 32-pixel one scaled down. The drawing covers pixels 0 to 15, which leaves (16, 16)
    // clear.
    icon.Draw(canvas.Context(), 0, 0, 16, 16);
    EXPECT_EQ(canvas.Pixel(8, 8), 0xFFFF0000u);
    EXPECT_EQ(canvas.Alpha(16, 16), 0);
    const LGuiIcon missing("no-such-icon");
    EXPECT_TRUE(missing.IsEmpty());
    // Drawing an empty icon must be a no-op. (28, 28) is the middle of the square it would have
    // filled.
    missing.Draw(canvas.Context(), 20, 20, 16, 16);
    EXPECT_EQ(canvas.Alpha(28, 28), 0);
    const LGuiIcon byNumber(404);
    EXPECT_TRUE(byNumber.IsEmpty());
}

TEST(GuiResources, PicturesDrawWholePartOrFaded)
{
    LGuiImage picture;
    {
        // The inner block ends the painter's life before the picture is drawn from.
        LImagePainter painter(picture, 4, 2);
        LPaintSurface::FillRect(painter.GetContext(), LGuiSolidBrush(LGuiColor::FromRGB(255, 0, 0)), 0, 0, 2, 2);
        LPaintSurface::FillRect(painter.GetContext(), LGuiSolidBrush(LGuiColor::FromRGB(0, 0, 255)), 2, 0, 2, 2);
    }
    TestCanvas canvas(20, 10);
    // At double size the colours meet at x = 4. Pixels 1 and 6 lie well away from that edge, where
    // scaling may blend red into blue.
    picture.Draw(canvas.Context(), 0, 0, 8, 4); // scaled twice
    EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(6, 2), 0xFF0000FFu);
    EXPECT_EQ(canvas.Alpha(8, 1), 0);
    // The first four numbers are the target rectangle and the last four the part of the picture to
    // take, here its columns 2 and 3.
    picture.DrawSubImage(canvas.Context(), 10, 0, 2, 2, 2, 0, 2, 2); // the blue half only
    EXPECT_EQ(canvas.Pixel(10, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.Pixel(11, 1), 0xFF0000FFu);
    EXPECT_EQ(canvas.Alpha(12, 0), 0);
    // Half of 255 is 127.5, so the tolerance of 1 allows for rounding either way.
    picture.DrawTransparent(canvas.Context(), 14, 6, 4, 2, 0.5f);
    EXPECT_NEAR(canvas.Alpha(14, 6), 128, 1);
    // An empty picture draws nothing. (1, 7) is inside its target but below the first drawing,
    // which ended at row 3.
    LGuiImage().Draw(canvas.Context(), 0, 6, 4, 4);
    EXPECT_EQ(canvas.Alpha(1, 7), 0);
}

// The program ships the artwork its own code draws, all of it loadable.
TEST(GuiResources, OurArtworkShipsEveryIconAndCursor)
{
    const std::string shipped = VORN_SOURCE_DIR "/share/vorn/resources/";
    {
        // The artwork is generated afresh into a temporary folder, and each icon file must exist
        // both there and in the source tree. An icon added to the code without its files being
        // shipped fails on the second check.
        TempResources fresh;
        ASSERT_TRUE(LGuiArtwork::Write(fresh.Path("")));
        for (const std::string& name : LGuiArtwork::IconNames())
            for (int size : LGuiArtwork::kIconSizes) {
                const std::string file = "icns/" + name + "-" + std::to_string(size) + ".png";
                EXPECT_EQ(access(fresh.Path(file).c_str(), F_OK), 0) << file;
                EXPECT_EQ(access((shipped + file).c_str(), F_OK), 0) << "not shipped: " << file;
            }
    }
    // The icons and pictures below are loaded by name, so the look-up is pointed at the shipped
    // folder. The variable names the parent of "resources", not that folder itself.
    setenv("VORN_RESOURCES_DIR", VORN_SOURCE_DIR "/share/vorn", 1);
    // Each icon has a column 40 pixels wide, after a margin of 10.
    TestCanvas sheet(40 * int(LGuiArtwork::IconNames().size()) + 10, 150);
    LPaintSurface::FillRect(sheet.Context(), LGuiSolidBrush(LGuiColor::FromRGB(24, 26, 30)), 0, 0,
                            int(sheet.Context().fAreaWidth), 150);
    int x = 10;
    for (const std::string& name : LGuiArtwork::IconNames()) {
        const LGuiIcon icon(name.c_str());
        ASSERT_FALSE(icon.IsEmpty()) << name;
        EXPECT_EQ(icon.GetLargestSize(), 128) << name;
        icon.Draw(sheet.Context(), x, 10, 32, 32);
        icon.Draw(sheet.Context(), x + 8, 50, 16, 16);
        // This is the centre of the 32-pixel drawing, which starts at (x, 10): 10 + 16 = 26.
        EXPECT_GT(sheet.Alpha(x + 16, 26), 0) << name;
        x += 40;
    }
    x = 10;
    for (int id : {LGuiArtwork::kScratchCursor, LGuiArtwork::kWaveformCursor}) {
        // Neither -1 can match the expected hot spot, so a call that left them unset would be
        // noticed.
        int hotX = -1, hotY = -1;
        const std::string cursorFile = shipped + "cur/" + std::to_string(id) + ".cur";
        EXPECT_TRUE(LGuiCursor::GetCursorFileHotspot(cursorFile.c_str(), hotX, hotY));
        // An even size has no middle pixel, so the hot spot is the one up and left of the centre;
        // a size of 32 would give 15.
        EXPECT_EQ(hotX, LGuiArtwork::kCursorPixels / 2 - 1);
        EXPECT_EQ(hotY, LGuiArtwork::kCursorPixels / 2 - 1);
        LGuiJPG picture;
        ASSERT_TRUE(picture.LoadFromResource(std::to_string(id).c_str())) << id;
        EXPECT_EQ(picture.GetWidth(), LGuiArtwork::kCursorPixels);
        picture.Draw(sheet.Context(), x, 90, 24, 24);
        picture.Draw(sheet.Context(), x + 40, 80, 48, 48);
        // The two drawings of a cursor reach 40 + 48 = 88 pixels from x, so a step of 110 keeps
        // the cursors apart.
        x += 110;
    }
    unsetenv("VORN_RESOURCES_DIR");
    EXPECT_FALSE(WriteScreenshot("artwork-icons-and-cursors", sheet.surface).empty());
}

} // namespace

namespace {

// File icons come from the desktop's icon theme, by the file or its type.
TEST(GuiResources, FileIconsComeFromTheIconTheme)
{
    // gtk_init_check reports a missing display, where gtk_init would end the whole test program.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    // The second path does not exist, so its icon can only be chosen by the type its name
    // suggests.
    for (const char* path : {VORN_SOURCE_DIR "/tests/gui/controls/fixtures/blue-3x3.jpg", "/no/such/folder/track.mp3"}) {
        LGuiIcon icon;
        EXPECT_TRUE(icon.LoadFromFileInfo(path)) << path;
        EXPECT_EQ(icon.GetLargestSize(), LGuiIcon::kFileIconSize) << path;
        EXPECT_EQ(icon.CreateImage().GetWidth(), LGuiIcon::kFileIconSize) << path;
    }
    LGuiIcon none;
    EXPECT_FALSE(none.LoadFromFileInfo(""));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(GuiResources, TheSystemFontFollowsGtkSettings)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    GtkSettings* settings = gtk_settings_get_default();
    gchar* before = nullptr;
    // The settings object is shared by the whole process, so the old value is kept and put back at
    // the end. g_object_get hands out a copy of the string, which g_free releases.
    g_object_get(settings, "gtk-font-name", &before, nullptr);
    g_object_set(settings, "gtk-font-name", "DejaVu Serif 9", nullptr);
    // Null drops the setting given by hand and makes the font follow GtkSettings. It is called
    // again after the old value is restored, so that the test's font is not left in use.
    LGuiFont::SetSystemFontSetting(nullptr);
    char name[260];
    LGuiFont::GetSystemFontName(name, sizeof name);
    EXPECT_STREQ(name, "DejaVu Serif");
    EXPECT_EQ(LGuiFont::GetSystemFontSize(), 9);
    g_object_set(settings, "gtk-font-name", before, nullptr);
    g_free(before);
    LGuiFont::SetSystemFontSetting(nullptr);
}

} // namespace

// Eight points are 8 * 96 / 72, about 10.67 pixels, which is the least that MakeReadable leaves in
// the stored size.
TEST(FontReadability, SmallCaptionsAreRaisedToEightPointsAndLargerTextIsKept)
{
    // The pitch scale's 8 and the band labels' 11 (6 and 8.25 pixels by the
    // faceless rule) come up to 8 points; larger text keeps its size.
    for (int size : { 8, 11 }) {
        LGuiFont font(size);
        font.MakeReadable();
        EXPECT_NEAR(font.GetStoredSize(), LGuiFont::kReadablePixels, 0.01) << size; // the style keeps 1/1024 pixel
    }
    // A faceless 20 stores 15 pixels, already above the limit, so MakeReadable must not touch it.
    LGuiFont large(20);
    const float before = large.GetStoredSize();
    ASSERT_GT(before, LGuiFont::kReadablePixels);
    large.MakeReadable();
    EXPECT_FLOAT_EQ(large.GetStoredSize(), before);
    EXPECT_NEAR(LGuiFont::kReadablePixels * 72.0f / 96.0f, 8.0f, 1e-4);
}
