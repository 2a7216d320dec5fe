// Cool buttons: commands on press and on release, per mouse button, with the
// owner's EnableControls after each step, and the owner's drawing.
#include "LCoolButtonContainer.h"
#include "support/ControlTestWindow.h"

namespace {

// Synthetic clicks on three drawing areas go through the button container, and the resulting
// commands are read from window.log, where "E" marks an EnableControls call. The class is both
// window and container, so the container calls back into its CoolButtonCustomDraw. SetUp attaches
// the container to the window, creates the areas and only then turns them into buttons by id. It
// clears the log last, so a test sees only its own steps.
class ButtonWindow : public ControlTestWindow, public LCoolButtonContainer {
public:
    int customDraws = 0;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override
    {
        ++customDraws;
        // The state is asked for at drawing time, so the colour follows the button without being
        // stored here.
        const bool down = IsCoolButtonDown(id);
        LPaintSurface::FillRect(context, LGuiSolidBrush(down ? LGuiColor::FromRGB(255, 160, 0) : LGuiColor::FromRGB(40, 90, 200)),
                                0, 0, 40, 20);
    }
};

using Log = std::vector<std::string>;

struct CoolFixture : ::testing::Test {
    ButtonWindow window;
    GtkWidget* plain = nullptr;
    GtkWidget* downUp = nullptr;
    GtkWidget* byButton = nullptr;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(200, 100));
        window.CoolButtonContainerInit(window);
        plain = AddArea(window, 12, 10, 10, 40, 20);
        downUp = AddArea(window, 13, 60, 10, 40, 20);
        byButton = AddArea(window, 5, 110, 10, 40, 20);
        window.CoolButtonInit(12);
        window.CoolButtonInitUpDownCustomDraw(13, 31, 30);
        // The up command comes before the down command in each pair, the left button's pair first:
        // a left click logs 11 then 10, a right click 21 then 20.
        window.CoolButtonInitUpDownMouseButtonCustomDraw(5, 10, 11, 20, 21);
        ASSERT_TRUE(ShowAndWait(window, byButton));
        window.log.clear();
    }
};

TEST_F(CoolFixture, APlainButtonSendsItsIdWhenReleasedInsideAndNothingOutside)
{
    SendButton(plain, GDK_BUTTON_PRESS, 1, 5, 5);
    SendButton(plain, GDK_BUTTON_RELEASE, 1, 6, 6);
    EXPECT_EQ(window.log, (Log { "E", "12", "E" }));
    window.log.clear();
    SendButton(plain, GDK_BUTTON_PRESS, 1, 5, 5);
    SendButton(plain, GDK_BUTTON_RELEASE, 1, -30, 6);
    EXPECT_EQ(window.log, (Log { "E" })) << "only the down step's EnableControls";
}

TEST_F(CoolFixture, ADownCommandRunsAtOnceAndItsUpCommandWhereverTheReleaseFalls)
{
    SendButton(downUp, GDK_BUTTON_PRESS, 1, 5, 5);
    EXPECT_EQ(window.log, (Log { "30", "E" }));
    // The point (300, 80) is far outside the 40 by 20 area, yet the up command 31 must follow,
    // unlike the plain button, which drops its command.
    SendButton(downUp, GDK_BUTTON_RELEASE, 1, 300, 80);
    EXPECT_EQ(window.log, (Log { "30", "E", "31", "E" }));
}

TEST_F(CoolFixture, TheRightButtonRunsTheRightButtonsCommands)
{
    SendButton(byButton, GDK_BUTTON_PRESS, 3, 5, 5);
    SendButton(byButton, GDK_BUTTON_RELEASE, 3, 5, 5);
    EXPECT_EQ(window.log, (Log { "21", "E", "20", "E" }));
    window.log.clear();
    SendButton(byButton, GDK_BUTTON_PRESS, 1, 5, 5);
    SendButton(byButton, GDK_BUTTON_RELEASE, 1, 5, 5);
    EXPECT_EQ(window.log, (Log { "11", "E", "10", "E" }));
}

TEST_F(CoolFixture, TheOwnerDrawsItsButtonsAndTheirPressedLook)
{
    window.SetCoolButtonDown(13, true);
    ASSERT_TRUE(RunLoopUntil([&] { return window.customDraws > 0; }));
    cairo_surface_t* surface = RenderRootView(window);
    SaveScreenshot(surface, "CoolButtons");
    // x 70 lies in the area starting at 60 and x 120 in the one starting at 110. The expected
    // values are the two fill colours in hex, for example 40, 90, 200 as 28, 5A, C8.
    EXPECT_EQ(PixelAt(surface, 70, 20), 0xFFA000u) << "pressed";
    EXPECT_EQ(PixelAt(surface, 120, 20), 0x285AC8u) << "up";
    cairo_surface_destroy(surface);
}

} // namespace
