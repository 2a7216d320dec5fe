// The program's icon: the desktop icons kept in share/icons are what the
// program draws for its windows today, at every size, and the windows carry
// the program's class so the desktop finds its entry and icon.
#include "LAppIcon.h"
#include "LAppFolder.h"
#include "LGuiInit.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up in
// the tests as text that is not found.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after each match, so overlapping matches would count too.
// "<path" cannot overlap itself, so here the result is the number of path elements.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Differing pixels between two PNG files of the same size; -1 when either
// cannot be read or the sizes differ.
int DifferingPixels(const std::string& a, const std::string& b)
{
    // On failure cairo returns a surface in an error state rather than null, so both can be asked
    // for their status and both can be destroyed below whether or not the read worked.
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    int differing = -1;
    // The status checks come first, so sizes are read from good surfaces and the pixel loop runs
    // when both pictures have the same width and height. Otherwise differing keeps its -1.
    if (cairo_surface_status(first) == CAIRO_STATUS_SUCCESS && cairo_surface_status(second) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(first) == cairo_image_surface_get_width(second) &&
        cairo_image_surface_get_height(first) == cairo_image_surface_get_height(second)) {
        differing = 0;
        const int width = cairo_image_surface_get_width(first), height = cairo_image_surface_get_height(first);
        for (int y = 0; y < height; ++y) {
            // The stride is in bytes and may be larger than the width needs, so the row offset is
            // added to the byte pointer before the cast to 32-bit pixels.
            const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(first) +
                                                              y * cairo_image_surface_get_stride(first));
            const auto* q = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(second) +
                                                              y * cairo_image_surface_get_stride(second));
            for (int x = 0; x < width; ++x)
                differing += p[x] != q[x];
        }
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return differing;
}

TEST(AppIcon, TheShippedDesktopIconsAreWhatTheProgramDraws)
{
    const std::string shipped = std::string(VORN_SOURCE_DIR) + "/share/icons/hicolor/";
    const std::string tmp = std::getenv("TMPDIR");
    // For 48 the program draws icon-48.png in the temporary folder, and it is compared with
    // 48x48/apps/ under the shipped folder, named after the application id.
    for (int size : {48, 128, 256}) {
        const std::string drawn = tmp + "/icon-" + std::to_string(size) + ".png";
        // A failed write ends the test here, so the comparison below does not run on a picture
        // that was not written this time.
        ASSERT_TRUE(LAppIconWritePNG(drawn.c_str(), size));
        const std::string kept =
            shipped + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + kLApplicationId + ".png";
        // Zero is the one passing result: a positive count means the drawing has changed, and -1
        // means a shipped file is missing, unreadable or of another size.
        EXPECT_EQ(DifferingPixels(drawn, kept), 0)
            << kept << " is out of date: run vorn-artwork --desktop-icons share/icons";
    }
    const std::string svg = ReadFile(shipped + "scalable/apps/" + kLApplicationId + ".svg");
    // The closing quote is left out of the searched text, so a unit after the number, as in 256pt,
    // still matches.
    EXPECT_NE(svg.find("width=\"256"), std::string::npos);
    EXPECT_NE(svg.find("height=\"256"), std::string::npos);
    const std::string drawnSvg = tmp + "/icon.svg";
    ASSERT_TRUE(LAppIconWriteSVG(drawnSvg.c_str(), 256));
    // The two SVG files are compared by their number of paths, not byte by byte, so differences in
    // how numbers are written do not matter.
    EXPECT_EQ(Count(svg, "<path"), Count(ReadFile(drawnSvg), "<path"));
    // Without this lower limit, two files that could not be read would both count 0 paths and pass
    // as equal.
    EXPECT_GE(Count(svg, "<path"), 5) << "the tile and two platters of two parts each";
}

TEST(AppIcon, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    // The folder is never created here, so both writers fail when they open their file and must
    // answer false.
    const std::string folder = std::string(std::getenv("TMPDIR")) + "/no-such-folder";
    EXPECT_FALSE(LAppIconWritePNG((folder + "/icon.png").c_str(), 48));
    EXPECT_FALSE(LAppIconWriteSVG((folder + "/icon.svg").c_str(), 48));
    // The target folder is the one the first test writes to, so the refusal here has to come from
    // the size of 0.
    EXPECT_FALSE(LAppIconWritePNG((std::string(std::getenv("TMPDIR")) + "/zero.png").c_str(), 0));
}

TEST(AppIcon, WindowsCarryTheProgramsClassAndIcon)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    // The names and the default icons checked below are those in force after LGuiInit, so it has
    // to succeed first.
    ASSERT_TRUE(LGuiInit());
    EXPECT_STREQ(g_get_prgname(), kLApplicationId);
    EXPECT_STREQ(gdk_get_program_class(), kLApplicationId);
    // The caller owns the returned list but not the pixbufs in it, which is why g_list_free is
    // enough below and the icons are not unreferenced.
    GList* icons = gtk_window_get_default_icon_list();
    bool has48 = false;
    for (GList* i = icons; i != nullptr; i = i->next)
        has48 = has48 || gdk_pixbuf_get_width(GDK_PIXBUF(i->data)) == 48;
    g_list_free(icons);
    EXPECT_TRUE(has48);
}

TEST(AppIcon, TheToolkitsThemeIsItsDarkVariant)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    ASSERT_TRUE(LGuiInit());
    gboolean dark = FALSE;
    // The value arrives through a pointer to a gboolean, which has the size of an int, so a C++
    // bool would not do here. The null pointer ends the argument list.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    EXPECT_TRUE(dark);
    // A window's background is the dark theme's, not the light one's.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Each channel runs from 0 to 1, so the sum runs from 0 to 3 and 1.5 is the middle. A grey of
    // 0.2 gives 0.6 and passes, while white gives 3.0 and fails.
    GdkRGBA colour {};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_get_background_color(gtk_widget_get_style_context(window), GTK_STATE_FLAG_NORMAL, &colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
    EXPECT_LT(colour.red + colour.green + colour.blue, 1.5) << colour.red << " " << colour.green << " " << colour.blue;
    gtk_widget_destroy(window);
}

} // namespace
