// The main window's info bar (sizes, growing and shrinking the window, the
// strip in the layout, clicks) and the click regions of a window.

#include "LInfoBar.h"
#include "LMouseClickRegions.h"
#include "LUserSetting.h"
#include "PinnedFonts.h"
#include "TempPath.h"
#include "TestCanvas.h"
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the display shows of the window's root view.
cairo_surface_t* GrabRootView(LWindow& window)
{
    GtkWidget* root = window.GetRootView();
    GdkWindow* gdkWindow = gtk_widget_get_window(root);
    // Pending redraws are carried out now and the sync waits until the X server has dealt with
    // them. Without both, the grab could return what was on screen before the last change.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gdkWindow, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_display_sync(gdk_display_get_default());
    GtkAllocation a;
    gtk_widget_get_allocation(root, &a);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdkWindow, a.x, a.y, a.width, a.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    cairo_t* cr = cairo_create(surface);
    // A failed grab leaves the new surface black, so the caller gets a surface either way and has
    // to destroy it.
    if (pixbuf != nullptr) {
        gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
        cairo_paint(cr);
        g_object_unref(pixbuf);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// A click of the first button where the pointer is, made by the X server
// itself (XTest, looked up at run time), as a user's is.
bool ServerClick()
{
    using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
    // The statics limit the look-up to the first call. The library stays open because fake points
    // into it.
    static void* library = dlopen("libXtst.so.6", RTLD_NOW);
    static auto fake = library != nullptr ? reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent")) : nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (fake == nullptr || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    // The third argument is 1 for the press and 0 for the release, and the last is a delay of
    // none. The flush sends both requests, which could otherwise wait in Xlib's output buffer.
    fake(x, 1, 1, 0);
    fake(x, 1, 0, 0);
    gdk_display_flush(display);
    return true;
}

// The IDs differ from each other and from -1, which Show takes as "no command".
constexpr int kCmdFirst = 7001, kCmdSecond = 7002, kCmdClose = 7003;

// Stands in for the main window and records what the bar does to it: the commands it sends, in
// order, and the height the last layout left for the controls.
class TestShell : public LMainWindow {
public:
    std::vector<int> commands;
    int layoutHeight = -1;
    // Runs after each command is recorded (the notes queue putting up its
    // next note as the last is clicked away).
    std::function<void(int)> afterCommand;
    void CmSettings() override { }
    void Command(int id, int) override
    {
        commands.push_back(id);
        if (afterCommand)
            afterCommand(id);
    }
    void LayoutControls(int, int height) override { layoutHeight = height; }
};

// The bar of a window the test declares maximised (a display without a
// window manager maximises nothing).
class TestBar : public LInfoBar<LMainWindow> {
public:
    using LInfoBar::LInfoBar;
    bool maximized = false;

protected:
    // The flag can only add to the real state: while it is false, the base class decides.
    bool IsOwnerMaximized() const override { return maximized || LInfoBar::IsOwnerMaximized(); }
};

// Gives each test a visible main window with its bar still hidden. width0 and height0 are the
// client size in that state, and the tests measure growing and shrinking against them.
class InfoBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        pattern = testsupport::TempPattern("vorn-infobar");
        // mkdtemp fills in the pattern in place and returns a pointer into it, so folder is valid
        // only as long as pattern is left alone.
        folder = mkdtemp(pattern.data());
        ASSERT_NE(folder, nullptr);
        // An unset TMPDIR is remembered as an empty string, which TearDown turns back into
        // unsetting it.
        oldTemp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        setenv("TMPDIR", folder, 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        shell = std::make_unique<TestShell>();
        // The bar is built on a reference to the shell, so the shell comes first here and the bar
        // is released first in TearDown.
        bar = std::make_unique<TestBar>(*shell);
        ASSERT_TRUE(shell->CreateResizableModelessWindow(640, 300));
        shell->InitInfoBar();
        view = shell->FindControl(LMainWindow::kInfoBarId);
        ASSERT_NE(view, nullptr);
        shell->bOpen = true;
        g_signal_connect(shell->GetGtkWindow(), "size-allocate", G_CALLBACK(OnSizeAllocate), shell.get());
        ASSERT_TRUE(ShowAndWait(*shell, shell->GetRootView()));
        shell->GetClientSize(width0, height0);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then shell and folder may still be
        // null. A test may also have closed the window itself.
        if (shell != nullptr && shell->HasWindow())
            shell->DestroyCommon();
        bar.reset();
        shell.reset();
        if (oldTemp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTemp.c_str(), 1);
        if (folder != nullptr)
            std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    }
    int ClientHeight() const
    {
        int w = 0, h = 0;
        shell->GetClientSize(w, h);
        return h;
    }
    // The new size arrives through the main loop after Show or Hide has returned, so the loop has
    // to run before the height can be compared. Returns false if the height was not reached.
    bool WaitForHeight(int height)
    {
        const bool reached = RunLoopUntil([&] { return ClientHeight() == height; });
        Drain();
        return reached;
    }
    // The running program's layout on every size change.
    static void OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data)
    {
        // _LayoutBase works out the area left for the controls, and LayoutControls records its
        // height. This is how layoutHeight comes to leave out the strip.
        auto* self = static_cast<TestShell*>(data);
        int x = 0, y = 0, w = 0, h = 0;
        self->_LayoutBase(x, y, w, h);
        self->LayoutControls(w, h);
    }
    // Paints the bar at its size so that its hit rectangles are known.
    void PaintBar()
    {
        // A bar that was just shown may not have its width yet, and rectangles worked out from a
        // smaller one would send the test's clicks to the wrong place. The canvas itself is thrown
        // away.
        RunLoopUntil([&] { return bar->GetWidth() > 100; });
        TestCanvas canvas(bar->GetWidth(), bar->GetHeight());
        bar->Prepaint(canvas.Context());
    }
    static int MidX(const LInfoBarBase::HitRect& r) { return (r.left + r.right) / 2; }
    static int MidY(const LInfoBarBase::HitRect& r) { return (r.top + r.bottom) / 2; }

    std::string pattern;
    char* folder = nullptr;
    std::string oldTemp;
    std::unique_ptr<TestShell> shell;
    std::unique_ptr<TestBar> bar;
    GtkWidget* view = nullptr;
    int width0 = 0, height0 = 0;
};

// The sum is 34 for the close area plus, for each button present, its width and a gap of 10. One
// short caption gives 34 + 120 + 10 = 164, and only a caption that needs more than 120 widens its
// button.
TEST_F(InfoBar, ButtonsMeasureAtLeast120PixelsBesideTheCloseArea)
{
    bar->Show("Message", nullptr, 0, nullptr, 0, -1);
    EXPECT_EQ(bar->MeasureButtons(), 34);
    bar->Show("Message", nullptr, 0, "OK", kCmdSecond, -1);
    EXPECT_EQ(bar->MeasureButtons(), 34 + 120 + 10);
    const char* wide = "Open the audio preferences and choose another device";
    const int wideWidth = LWindow::MeasureButtonWidthPixels(wide);
    ASSERT_GT(wideWidth, 120);
    bar->Show("Message", wide, kCmdFirst, "OK", kCmdSecond, -1);
    EXPECT_EQ(bar->MeasureButtons(), 34 + wideWidth + 10 + 120 + 10);

    PaintBar();
    // Buttons are placed from the right: button 1 ends where the close area begins, 34 from the
    // edge, and button 0 ends 10 before it.
    const auto& ok = bar->GetButton(1).hit;
    EXPECT_EQ(ok.right - ok.left, 120);
    EXPECT_EQ(ok.right, bar->GetWidth() - 34);
    EXPECT_EQ(bar->GetButton(0).hit.right, ok.left - 10);
    EXPECT_EQ(bar->GetCloseRect().right, bar->GetWidth() - 16);
}

TEST_F(InfoBar, ShowingGrowsTheWindowOnceAndHidingShrinksItOnce)
{
    ASSERT_FALSE(gtk_widget_get_visible(view));
    bar->Show("First", nullptr, 0, nullptr, 0, -1);
    EXPECT_TRUE(gtk_widget_get_visible(view));
    ASSERT_TRUE(WaitForHeight(height0 + 32));
    // Showing again while the bar is up only replaces its contents. A second growth would give
    // height0 + 64.
    bar->Show("Second", "OK", kCmdFirst, nullptr, 0, -1);
    Drain();
    EXPECT_EQ(ClientHeight(), height0 + 32);
    EXPECT_STREQ(bar->GetMessage(), "Second");

    // The strip sits at the bottom of the layout area, as wide as it.
    EXPECT_EQ(shell->layoutHeight, height0);
    int x = 0, y = 0, w = 0, h = 0;
    shell->GetControlPixels(LMainWindow::kInfoBarId, x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, height0);
    EXPECT_EQ(w, width0);
    EXPECT_EQ(h, 32);

    bar->Hide();
    ASSERT_TRUE(WaitForHeight(height0));
    // Hiding a hidden bar must not shrink the window again, to height0 - 32.
    bar->Hide();
    Drain();
    EXPECT_EQ(ClientHeight(), height0);
    EXPECT_FALSE(gtk_widget_get_visible(view));
}

TEST_F(InfoBar, QuittingWithTheBarShownKeepsTheWindowsOwnHeight)
{
    bar->Show("Shown at the end", nullptr, 0, nullptr, 0, -1);
    ASSERT_TRUE(WaitForHeight(height0 + 32));
    // The window is closed while it is 32 pixels taller than its own height. The size saved must
    // leave the strip out, or the bar's height would be taken for the window's.
    shell->bSystemQuit = true;
    shell->MainWindowDestroyCommon();
    char height[64];
    _LUserSettingGetString(LMainWindow::kSizeSection, "Height", "", height);
    EXPECT_EQ(std::atoi(height), height0);
    EXPECT_FALSE(bar->IsShown());
}

TEST_F(InfoBar, MaximisedTheWindowKeepsItsSizeButTheLayoutGainsTheStrip)
{
    // A maximised window cannot grow, so the 32 pixels are taken from the layout and given back on
    // Hide. The flag is set before Show so that Show already sees it.
    bar->maximized = true;
    const int before = ClientHeight();
    bar->Show("Maximised", nullptr, 0, nullptr, 0, -1);
    Drain();
    EXPECT_EQ(ClientHeight(), before);
    EXPECT_EQ(shell->layoutHeight, before - 32);
    bar->Hide();
    Drain();
    EXPECT_EQ(ClientHeight(), before);
    EXPECT_EQ(shell->layoutHeight, before);
}

TEST_F(InfoBar, PressLeaveReleaseSendsNothingAndAButtonClickHidesAndSends)
{
    bar->Show("Press", "Go", kCmdFirst, "Stay", kCmdSecond, kCmdClose);
    PaintBar();
    const auto first = bar->GetButton(0).hit;
    bar->EvLButtonDown(MidX(first), MidY(first));
    EXPECT_EQ(bar->GetPressedId(), kCmdFirst);
    // Row 1 is above the button, so the release happens outside it. That drops the press, sends
    // nothing and sets the pressed ID back to -1.
    bar->EvMouseMove(MidX(first), 1);
    bar->EvLButtonUp(MidX(first), 1);
    EXPECT_TRUE(shell->commands.empty());
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->GetPressedId(), -1);

    bar->EvLButtonDown(MidX(first), MidY(first));
    // Leaving the bar cancels the press for good, even though the release then comes over the same
    // button.
    bar->EvMouseOut();
    bar->EvLButtonUp(MidX(first), MidY(first));
    EXPECT_TRUE(shell->commands.empty());
    EXPECT_TRUE(bar->IsShown());

    bar->EvLButtonDown(MidX(first), MidY(first));
    bar->EvLButtonUp(MidX(first), MidY(first));
    EXPECT_EQ(shell->commands, std::vector<int> { kCmdFirst });
    EXPECT_FALSE(bar->IsShown());
}

// Notes queued at a start come one after another: the next is put up as the
// last is clicked away, under a pointer that does not move. The X server
// moves the pointer and clicks, so the toolkit makes its own crossings; the
// second note's first click must close it as the first's did.
TEST_F(InfoBar, ANoteShownUnderAStillPointerTakesItsFirstClick)
{
    std::vector<std::string> queued { "Second note", "Third note" };
    // The next note is shown from inside the command of the one being closed. The bar must
    // therefore hide before it sends the command; hiding afterwards would take the new note down
    // with the old one.
    shell->afterCommand = [&](int id) {
        if (id == kCmdClose && !queued.empty()) {
            bar->Show(queued.front().c_str(), nullptr, 0, nullptr, 0, kCmdClose);
            queued.erase(queued.begin());
        }
    };
    bar->Show("First note", nullptr, 0, nullptr, 0, kCmdClose);
    ASSERT_TRUE(WaitForHeight(height0 + LMainWindow::kInfoBarHeight));
    PaintBar();
    const auto close = bar->GetCloseRect();
    GtkWidget* top = shell->GetGtkWindow();
    int x = 0, y = 0;
    // The warp takes screen coordinates, so the middle of the close box is first translated to the
    // top-level window and then moved by that window's origin.
    ASSERT_TRUE(gtk_widget_translate_coordinates(view, top, MidX(close), MidY(close), &x, &y));
    GdkWindow* topWindow = gtk_widget_get_window(top);
    int originX = 0, originY = 0;
    gdk_window_get_origin(topWindow, &originX, &originY);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_device_warp(pointer, gdk_window_get_screen(topWindow), originX + x, originY + y);
    // The warp takes effect only as events come in. Clicking before the bar knows of the pointer
    // would not test what a user does.
    ASSERT_TRUE(RunLoopUntil([&] { return bar->IsMouseInside(); })) << "the pointer never came over the bar";
    // The pointer is not moved again, so the second and third clicks land on notes that appeared
    // beneath it. Each click must add one command before the next is made, and Drain lets the new
    // note settle.
    for (std::size_t clicks = 1; clicks <= 3; ++clicks) {
        ASSERT_TRUE(ServerClick());
        EXPECT_TRUE(RunLoopUntil([&] { return shell->commands.size() == clicks; }))
            << "click " << clicks << " on the close box was lost (" << shell->commands.size() << " taken)";
        Drain();
    }
    EXPECT_EQ(shell->commands, (std::vector<int> { kCmdClose, kCmdClose, kCmdClose }));
    EXPECT_FALSE(bar->IsShown());
    // The third click finds the queue empty, so nothing is shown again and the window returns to
    // its own height.
    EXPECT_TRUE(WaitForHeight(height0));
}

TEST_F(InfoBar, CloseBoxWithoutACommandOnlyHides)
{
    bar->Show("Closing", nullptr, 0, nullptr, 0, -1);
    PaintBar();
    const auto close = bar->GetCloseRect();
    bar->EvLButtonDown(MidX(close), MidY(close));
    bar->EvLButtonUp(MidX(close), MidY(close));
    EXPECT_FALSE(bar->IsShown());
    EXPECT_TRUE(shell->commands.empty());
}

TEST_F(InfoBar, TheFirstOfTwoElementsWithOneCommandTakesTheHover)
{
    bar->Show("Same", "A", kCmdFirst, "B", kCmdFirst, -1);
    PaintBar();
    const auto second = bar->GetButton(1).hit;
    bar->EvMouseMove(MidX(second), MidY(second));
    // Hover is reported as a command ID, so both buttons give the same answer. (2, 2) is on
    // neither and gives -1.
    EXPECT_EQ(bar->GetHoverId(), kCmdFirst);
    const auto first = bar->GetButton(0).hit;
    bar->EvMouseMove(MidX(first), MidY(first));
    EXPECT_EQ(bar->GetHoverId(), kCmdFirst);
    bar->EvMouseMove(2, 2);
    EXPECT_EQ(bar->GetHoverId(), -1);
}

TEST_F(InfoBar, MessageAndCaptionsAreCopiesCutOnACharacter)
{
    std::string caption = "Retry";
    std::string message;
    for (int i = 0; i < 200; ++i)
        message += "\xC3\xA9"; // é, two bytes
    bar->Show(message.c_str(), caption.c_str(), kCmdFirst, nullptr, 0, -1);
    // The caller's strings are overwritten after Show, so a bar that had kept pointers instead of
    // copies would now show X and Z.
    caption.assign("XXXXX");
    message.assign(message.size(), 'Z');
    EXPECT_STREQ(bar->GetButton(0).caption, "Retry");
    const std::string kept = bar->GetMessage();
    // The 200 characters take 400 bytes, of which 258 are kept: 129 whole characters. The validity
    // check shows that the cut did not split one of the pairs.
    EXPECT_EQ(kept.size(), 258u);
    EXPECT_TRUE(g_utf8_validate(kept.c_str(), -1, nullptr));
    EXPECT_FALSE(bar->GetButton(1).present);
}

TEST_F(InfoBar, ScreenshotOfTheMainWindowWithTheBarShown)
{
    bar->Show("The sound card was lost: playing to the null output.", "Audio Settings", kCmdFirst, "Dismiss",
              kCmdSecond, kCmdClose);
    ASSERT_TRUE(WaitForHeight(height0 + 32));
    RunLoopUntil([&] { return bar->GetWidth() == width0 && bar->GetHeight() == 32; });
    Drain();
    // The bar's yellow at its left end, below its top line, once drawn.
    auto yellow = [](uint32_t p) { return (p >> 16) == 0xFFu && ((p >> 8) & 0xFF) > 0xE0u && (p & 0xFF) < 0xC0u; };
    cairo_surface_t* surface = nullptr;
    // Each try frees the surface of the one before, so the last grab is left for the checks and
    // the screenshot and is destroyed at the end.
    EXPECT_TRUE(RunLoopUntil([&] {
        if (surface != nullptr)
            cairo_surface_destroy(surface);
        surface = GrabRootView(*shell);
        // The strip is 32 high and begins at height0, so height0 + 16 is its middle row; the check
        // below looks as far above its top edge.
        return yellow(PixelAt(surface, 5, height0 + 16));
    }));
    EXPECT_FALSE(yellow(PixelAt(surface, 5, height0 - 16))) << "the window's own area above the bar";
    SaveScreenshot(surface, "InfoBar-main-window");
    cairo_surface_destroy(surface);
}

class ClickRegions : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateModalWindow(200, 100, false, true));
        regions.SetWindow(&window);
        // The numbers are the ID, the left, top, width and height, then the click command and the
        // hover command. Region 1 spans columns 0 to 99 and region 2 columns 50 to 149, so they
        // share 50 to 99.
        regions.AddRegion({ 1, 0, 0, 100, 50, 11, 21 });
        regions.AddRegion({ 2, 50, 0, 100, 50, 12, 22 }); // newest, over the right half of 1
    }
    void TearDown() override
    {
        if (window.HasWindow())
            window.DestroyCommon();
    }
    // Commands are posted and arrive only when the main loop runs, hence the Drain. The list is
    // not cleared, so each expectation holds all commands since the test began.
    std::vector<int> Posted()
    {
        Drain();
        return window.commands;
    }
    ControlTestWindow window;
    LMouseClickRegions regions;
};

TEST_F(ClickRegions, TheNewestRegionTakesTheClick)
{
    // Column 75 is in both regions and the later one wins. Column 25 is only in region 1, and row
    // 80 is below both, so the last click adds nothing.
    regions.EvLButtonDown(75, 10);
    EXPECT_EQ(Posted(), std::vector<int> { 12 });
    regions.EvLButtonDown(25, 10);
    EXPECT_EQ(Posted(), (std::vector<int> { 12, 11 }));
    regions.EvLButtonDown(25, 80);
    EXPECT_EQ(Posted(), (std::vector<int> { 12, 11 }));
}

TEST_F(ClickRegions, AHoverCommandIsPostedOncePerEntry)
{
    regions.EvMouseMove(10, 10);
    // A move within the region already entered posts nothing more.
    regions.EvMouseMove(20, 10);
    EXPECT_EQ(Posted(), std::vector<int> { 21 });
    regions.EvMouseMove(75, 10); // into the newer region over the older one
    regions.EvMouseMove(80, 12);
    EXPECT_EQ(Posted(), (std::vector<int> { 21, 22 }));
    // Leaving sets the hover region back to 0, so coming back to region 2 counts as a new entry
    // and posts 22 again.
    regions.EvMouseMove(180, 80); // outside all
    EXPECT_FALSE(regions.IsInside());
    EXPECT_EQ(regions.GetHoverRegionId(), 0);
    regions.EvMouseMove(80, 12);
    EXPECT_EQ(Posted(), (std::vector<int> { 21, 22, 22 }));
}

} // namespace
