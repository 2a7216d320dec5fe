// Pointer shapes: hot spots read from cursor files, theme and custom cursors
// applied to a window under the display, the hidden pointer coming back.

#include "LGuiCursor.h"
#include "TempResources.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Cursor files are first read for their hot spots alone, then theme and custom cursors are applied
// to a realised GTK window and checked twice: through what LGuiCursor reports as applied and
// through the cursor GDK holds for the window. LGuiCursor works through static calls and static
// state, so the fixture names the target window and restores the arrow before each test, and
// withdraws the target before destroying the window. Custom cursors are looked up by number among
// temporary resources.
std::string Fixture(const char* name)
{
    return std::string(VORN_SOURCE_DIR "/tests/gui/controls/fixtures/") + name;
}

TEST(Cursors, HotSpotsComeFromCursorFilesOnly)
{
    struct Case {
        const char* file;
        bool read;
        int x, y;
    };
    const Case cases[] = {
        {"hotspot-5-7.cur", true, 5, 7},   {"huge-count.cur", true, 3, 9},     {"icon-type-1.cur", false, 11, 12},
        {"count-0.cur", false, 11, 12},    {"truncated.cur", false, 11, 12},   {"missing.cur", false, 11, 12},
        {"blue-3x3.jpg", false, 11, 12},
    };
    for (const Case& c : cases) {
        // The starting values are unlike those of the readable files, so a refused file is seen to
        // leave both coordinates untouched.
        int x = 11, y = 12; // the caller's spot
        EXPECT_EQ(LGuiCursor::GetCursorFileHotspot(Fixture(c.file).c_str(), x, y), c.read) << c.file;
        EXPECT_EQ(x, c.x) << c.file;
        EXPECT_EQ(y, c.y) << c.file;
    }
    int x = 1, y = 2;
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(VORN_SOURCE_DIR "/tests/gui/controls/fixtures", x, y));
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(nullptr, x, y));
}

// A realised window under the display that cursors are applied to.
class CursorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unlike gtk_init, this returns false without a display, so the tests can be skipped
        // instead of ending the program.
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Realising creates the GDK window that a cursor is attached to, without having to show
        // it.
        gtk_widget_realize(window);
        LGuiCursor::SetTargetWindow(gtk_widget_get_window(window));
        LGuiCursor::Restore();
    }
    void TearDown() override
    {
        LGuiCursor::SetTargetWindow(nullptr);
        // The pointer is still null when SetUp skipped.
        if (window)
            gtk_widget_destroy(window);
    }
    GdkCursorType Shown() const
    {
        GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(window));
        // A window with no cursor set reports the pixmap type, so a result other than blank does
        // not prove that a cursor is there; the restore test checks for null as well.
        return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_CURSOR_IS_PIXMAP;
    }

    GtkWidget* window = nullptr;
};

TEST_F(CursorWindow, RestoreAfterHidingShowsTheArrow)
{
    LGuiCursor::SetCursor(kThemeResizeLeftRightCursor);
    EXPECT_EQ(LGuiCursor::iMouseHandlerCursorType, kThemeResizeLeftRightCursor);
    EXPECT_STREQ(LGuiCursor::GetApplied().name, "ew-resize");
    LGuiCursor::Hide();
    EXPECT_EQ(LGuiCursor::GetApplied().kind, LGuiCursor::Applied::Hidden);
    EXPECT_EQ(Shown(), GDK_BLANK_CURSOR);
    LGuiCursor::Restore();
    EXPECT_EQ(LGuiCursor::GetApplied().kind, LGuiCursor::Applied::Theme);
    EXPECT_STREQ(LGuiCursor::GetApplied().name, "default");
    EXPECT_NE(Shown(), GDK_BLANK_CURSOR);
    EXPECT_NE(gdk_window_get_cursor(gtk_widget_get_window(window)), nullptr);
    EXPECT_EQ(LGuiCursor::iMouseHandlerCursorType, 0);
    EXPECT_EQ(LGuiCursor::iMouseHandlerIconId, 0);
}

TEST_F(CursorWindow, CustomCursorsTakeTheirPictureAndTheFilesHotSpot)
{
    TempResources resources;
    // A custom cursor is made of two files with the same number: the picture from the PNG and the
    // hot spot from the cur file.
    ASSERT_TRUE(resources.WritePNG("png/376.png", 16, 16, 0xFFFFA000));
    ASSERT_TRUE(resources.CopyFixture("hotspot-5-7.cur", "cur/376.cur"));
    ASSERT_TRUE(resources.WritePNG("png/377.png", 16, 16, 0xFF00A0FF));
    ASSERT_TRUE(resources.CopyFixture("icon-type-1.cur", "cur/377.cur"));

    LGuiCursor::SetResource(376);
    EXPECT_EQ(LGuiCursor::iMouseHandlerIconId, 376);
    EXPECT_EQ(LGuiCursor::GetApplied().kind, LGuiCursor::Applied::Custom);
    EXPECT_EQ(LGuiCursor::GetApplied().customId, 376);
    EXPECT_EQ(LGuiCursor::GetApplied().hotX, 5);
    EXPECT_EQ(LGuiCursor::GetApplied().hotY, 7);
    EXPECT_NE(Shown(), GDK_BLANK_CURSOR);

    LGuiCursor::SetCustomCursor(377, 2, 3); // not a cursor file: the caller's spot
    EXPECT_EQ(LGuiCursor::GetApplied().hotX, 2);
    EXPECT_EQ(LGuiCursor::GetApplied().hotY, 3);
}

TEST_F(CursorWindow, ACustomCursorWithoutItsPictureFallsBackToTheArrow)
{
    TempResources resources;
    ASSERT_TRUE(resources.CopyFixture("hotspot-5-7.cur", "cur/378.cur"));
    // Hiding first makes the fallback prove more: it has to bring a hidden pointer back.
    LGuiCursor::Hide();
    LGuiCursor::SetResource(378);
    // The requested number is still recorded, although the arrow is what gets applied.
    EXPECT_EQ(LGuiCursor::iMouseHandlerIconId, 378);
    EXPECT_EQ(LGuiCursor::GetApplied().kind, LGuiCursor::Applied::Theme);
    EXPECT_STREQ(LGuiCursor::GetApplied().name, "default");
    EXPECT_NE(Shown(), GDK_BLANK_CURSOR);
}

} // namespace
