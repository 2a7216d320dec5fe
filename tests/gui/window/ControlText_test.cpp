// Control texts, values, styles and measurement: buffers cut on a character,
// only 1 is on, style members that stay and go, widths in the control's font.
#include "support/ControlTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A text longer than the buffer is set, then read back into buffers of three sizes. The same
// control is then given invalid and valid replacements, so the later checks depend on the text
// left by the earlier ones.
TEST(ControlText, LongTextComesBackCutOnACharacterBoundary)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    std::string text;
    while (text.size() < 300)
        text += "\xC3\xA9"; // é, two bytes each
    // The text is now 1 + 300 = 301 bytes: one single-byte letter, then 150 two-byte characters,
    // so whole characters end at odd lengths.
    text = "x" + text; // odd start: byte 259 falls inside a character
    w._AddStatic(10, text.c_str(), 10, 10, 200, 18);
    char buffer[LWindow::kControlTextBytes];
    // The filler holds no zero byte, so the terminator that strlen finds must have been written by
    // GetText.
    std::memset(buffer, 'Z', sizeof buffer);
    w.GetText(10, buffer, sizeof buffer);
    const size_t n = std::strlen(buffer);
    EXPECT_LE(n, 259u);
    // 259 = 1 + 129 × 2, the x and 129 whole characters, with one byte of the buffer left for the
    // terminator.
    EXPECT_EQ(n, 259u);
    EXPECT_TRUE(g_utf8_validate(buffer, -1, nullptr));
    EXPECT_EQ(std::string(buffer), text.substr(0, n));
    char tiny[2];
    w.GetText(10, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "x");
    // Two bytes are free before the terminator here, but the second would be the first half of é,
    // so it is dropped.
    char three[3];
    w.GetText(10, three, sizeof three);
    EXPECT_STREQ(three, "x"); // "x" + half a character would not be valid
    // Invalid UTF-8 is refused whole.
    w.SetStaticText(10, "bad \xFF text");
    w.GetText(10, buffer, sizeof buffer);
    // The refused call leaves the earlier long text in place, so the same cut comes back.
    EXPECT_EQ(std::string(buffer), text.substr(0, n));
    w.SetText(10, "new");
    w.GetText(10, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "new");
}

TEST(ControlText, OnlyValueOneIsOn)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    w.AddCheckBox(20, "Check", 10, 10, 100, 20);
    struct Case {
        int value;
        bool on;
    } cases[] = { { 0, false }, { 1, true }, { 2, false } };
    // The value 2 is kept and read back as 2, yet GetCheck reports off: it tests for 1, not for
    // non-zero.
    for (const Case& c : cases) {
        w.SetControlValue(20, c.value);
        EXPECT_EQ(w.GetControlValue(20), c.value);
        EXPECT_EQ(w.GetCheck(20), c.on) << c.value;
    }
    // Setting a value from code must not be reported as a command, as a click by the user would
    // be.
    EXPECT_TRUE(w.commands.empty());
}

TEST(ControlText, StyleMembersStayAndGoAsSet)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    w._AddStatic(30, "Styled", 10, 10, 200, 40);
    w.SetStaticTextSize(30, 24);
    w.SetStaticTextColor(30, 0xFFFF, 0, 0);
    LControlFontStyle style;
    ASSERT_TRUE(w.GetControlFontStyle(30, style));
    // Size and colour were set by separate calls; both flags must be present, so the second call
    // has not wiped the first.
    EXPECT_TRUE(style.flags & LControlFontStyle::kUseSize);
    EXPECT_EQ(style.size, 24);
    EXPECT_TRUE(style.flags & LControlFontStyle::kUseColour);
    ControlTestWindow::Settle();
    cairo_surface_t* surface = RenderRootView(w);
    SaveScreenshot(surface, "ControlTextRed24");
    // Some pixel of the text is red.
    bool red = false;
    // The scan covers 100 by 40 pixels from the control's corner at (10, 10) and stops at the
    // first hit.
    for (int y = 10; y < 50 && !red; ++y)
        for (int x = 10; x < 110 && !red; ++x) {
            const uint32_t p = PixelAt(surface, x, y);
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The limits are loose
            // because smoothed glyph edges blend with the background.
            red = ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        }
    EXPECT_TRUE(red);
    cairo_surface_destroy(surface);
    // Taken while the text is still at size 24, for the comparison after the font is replaced.
    const int bigWidth = w.MeasureTextWidth(30);

    // A font replaces the style: the colour goes; its own colour is x 65025.
    w.SetControlFontStyle(30, nullptr, 12, true, false, false, false, 0, 0, 0);
    ASSERT_TRUE(w.GetControlFontStyle(30, style));
    EXPECT_FALSE(style.flags & LControlFontStyle::kUseColour);
    EXPECT_EQ(style.size, 12);
    // Compared for equality rather than by bit, so no other face bit may be set beside bold.
    EXPECT_EQ(style.face, LControlFontStyle::kBold);
    EXPECT_LT(w.MeasureTextWidth(30), bigWidth);
    w.SetControlFontStyle(30, "DejaVu Sans", 12, false, false, false, true, 1.0f, 0.5f, 0.0f);
    ASSERT_TRUE(w.GetControlFontStyle(30, style));
    // Fractions are scaled by 255 × 255 = 65025 and cut to whole numbers: 0.5 gives 32512.5,
    // stored as 32512.
    EXPECT_EQ(style.red, 65025);
    EXPECT_EQ(style.green, 32512);
    EXPECT_EQ(style.blue, 0);
}

TEST(ControlText, MeasurementInTheControlsOwnFont)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    w._AddStatic(40, "Measure me", 10, 10, 200, 18);
    w._AddStatic(41, "Measure me", 10, 40, 200, 18);
    w.SetStaticTextSize(41, 30);
    // An empty string passed in measures as 0, while leaving the argument out measures the
    // control's own text.
    EXPECT_EQ(w.MeasureTextWidth(40, ""), 0);
    EXPECT_EQ(w.MeasureTextHeight(40, "", 100), 0);
    EXPECT_EQ(LWindow::MeasureStaticTextWidthPixels(""), 0);
    EXPECT_GT(w.MeasureTextWidth(40), 0);
    EXPECT_GT(w.MeasureTextWidth(41), w.MeasureTextWidth(40));
    // Wrapping at a narrow width takes more lines.
    const char* words = "one two three four five six seven";
    EXPECT_GT(w.MeasureTextHeight(40, words, 40), w.MeasureTextHeight(40, words, 1000));
    // Control 40 never had a size set, so the measurement without a control must use the same
    // default font.
    EXPECT_EQ(LWindow::MeasureStaticTextWidthPixels("Measure me"), w.MeasureTextWidth(40));
}

TEST(ControlText, PictureViewTakesThePicturesSize)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    w.AddBitmap(50, 20, 30, 100, 100);
    char dir[] = "/tmp/vorn-ctl-XXXXXX";
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/vorn-ctl-XXXXXX";
    // mkdtemp replaces the X's inside the string itself, so folder holds the real name from here
    // on and the paths below can be built from it.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    (void)dir;
    const std::string png = folder + "/p.png";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 12, 7);
    ASSERT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    EXPECT_TRUE(w.SetControlImageFile(50, png.c_str()));
    int x, y, width, height;
    w.GetControlPixels(50, x, y, width, height);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    // The view was added as 100 by 100; the 12 by 7 picture replaces that size and the corner
    // stays put.
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 7);
    // A file that is no picture clears the view to nothing at its corner.
    const std::string bad = folder + "/bad.png";
    FILE* f = fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not a picture", f);
    fclose(f);
    EXPECT_FALSE(w.SetControlImageFile(50, bad.c_str()));
    w.GetControlPixels(50, x, y, width, height);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The files go first, because rmdir removes only an empty folder.
    remove(png.c_str());
    remove(bad.c_str());
    rmdir(folder.c_str());
}

} // namespace
