// A mouse handler bound to one control: the held-back mouse-out of a press,
// control coordinates, and capture.
#include "LMouseCapture.h"
#include "support/ControlTestWindow.h"

#include <string>

namespace {

// Checks a mouse handler bound to a single control by sending GTK events and comparing the
// recorded callbacks, in order, with an expected list. The fixture puts a 100 by 50 control at 20,
// 30 in a window, binds the recorder to it and shows the window before a test sends anything. Move
// entries carry their coordinates, button entries only their kind.
class CaptureRecorder : public LMouseCapture {
public:
    std::vector<std::string> calls;
    void EvMouseIn() override { calls.push_back("in"); }
    void EvMouseOut() override { calls.push_back("out"); }
    void EvLButtonDown(int, int) override { calls.push_back("ldown"); }
    void EvLButtonUp(int, int) override { calls.push_back("lup"); }
    void EvMouseMove(int x, int y) override { calls.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
};

using Calls = std::vector<std::string>;

struct CaptureFixture : ::testing::Test {
    ControlTestWindow window;
    GtkWidget* area = nullptr;
    CaptureRecorder capture;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(200, 120));
        area = AddArea(window, 7, 20, 30, 100, 50);
        ASSERT_TRUE(capture._MouseCaptureInit(window, area));
        ASSERT_TRUE(ShowAndWait(window, area));
    }
};

TEST_F(CaptureFixture, LeavingWhilePressedHoldsTheMouseOutBackUntilTheRelease)
{
    SendCrossing(area, GDK_ENTER_NOTIFY, 1, 1);
    SendMotion(area, 2, 2);
    SendButton(area, GDK_BUTTON_PRESS, 1, 2, 2);
    // The leave event says button 1 is still down, which is what holds "out" back; it follows
    // "lup" once the release arrives.
    SendCrossing(area, GDK_LEAVE_NOTIFY, -5, 2, GDK_BUTTON1_MASK);
    EXPECT_EQ(capture.calls, (Calls { "in", "move 2,2", "ldown" }));
    SendButton(area, GDK_BUTTON_RELEASE, 1, -5, 2);
    EXPECT_EQ(capture.calls, (Calls { "in", "move 2,2", "ldown", "lup", "out" }));
    EXPECT_FALSE(capture.IsMouseInside());
}

TEST_F(CaptureFixture, LeavingWithNoButtonDownIsReportedAtOnce)
{
    SendCrossing(area, GDK_ENTER_NOTIFY, 1, 1);
    SendCrossing(area, GDK_LEAVE_NOTIFY, 120, 1);
    EXPECT_EQ(capture.calls, (Calls { "in", "out" }));
}

TEST_F(CaptureFixture, ACapturedControlGetsPointsOutsideItInItsOwnCoordinates)
{
    GtkWidget* toplevel = window.GetGtkWindow();
    int rootX = 0, rootY = 0;
    // Events sent to the toplevel use its coordinates, so the root view's offset inside it is
    // added to every point.
    ASSERT_TRUE(gtk_widget_translate_coordinates(window.GetRootView(), toplevel, 0, 0, &rootX, &rootY));
    SendMotion(toplevel, rootX + 20, rootY + 30);
    EXPECT_TRUE(capture.calls.empty()) << "not over the control and not captured";
    capture.SetCapture();
    EXPECT_TRUE(capture.IsCaptured());
    SendMotion(toplevel, rootX + 20, rootY + 30);
    // The control starts at 20, 30, so 5, 10 lies outside it and becomes 5 - 20 = -15 and 10 - 30
    // = -20.
    SendMotion(toplevel, rootX + 5, rootY + 10);
    EXPECT_EQ(capture.calls, (Calls { "in", "move 0,0", "move -15,-20" }));
    capture.ReleaseCapture();
    EXPECT_FALSE(capture.IsCaptured());
}

TEST(MouseCapture, SetCaptureOnAnUnboundObjectDoesNothing)
{
    // No _MouseCaptureInit call here, so there is no control to capture for.
    LMouseCapture unbound;
    unbound.SetCapture();
    EXPECT_FALSE(unbound.IsCaptured());
}

} // namespace
