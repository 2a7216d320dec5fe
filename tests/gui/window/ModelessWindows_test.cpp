// Modeless windows: the close box asks CmCancel, OK and Cancel close the
// window without ending anyone's modal run, the object opens again, floating
// windows are utility windows, and events after the window has gone are
// ignored.
#include "LModeless.h"
#include "LToolBar.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts the calls that a modeless dialog makes on its subclass and lets a test choose the answer
// to CmCancel. The counters belong to the object, not the window, so they can be read after a
// close and add up over several opens.
class Palette : public LModelessDialog {
public:
    void InitDialog() override
    {
        ++initDialogs;
        SetCaption("Palette");
        AddOkButton(20, 150, 80);
        AddCancelButton(120, 150, 80);
    }
    bool CmCancel() override
    {
        // Counted before the answer is given, so a refused close still shows that CmCancel was
        // asked.
        ++cancels;
        return allowCancel;
    }
    bool CmOk() override
    {
        ++oks;
        return true;
    }
    void Click(int id)
    {
        // The click signal runs its handlers before gtk_button_clicked returns, so callers can
        // check the window straight afterwards. A button that is not found is passed over, and the
        // caller's own checks then fail.
        if (GtkWidget* button = FindControl(id))
            gtk_button_clicked(GTK_BUTTON(button));
    }

    bool allowCancel = true;
    int initDialogs = 0, cancels = 0, oks = 0;
};

class ModelessWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    static bool Mapped(LWindow& w)
    {
        // HasWindow comes first because the window may be absent, and only an existing one can be
        // asked whether it is mapped.
        return RunLoopUntil([&] { return w.HasWindow() && gtk_widget_get_mapped(w.GetGtkWindow()); });
    }
};

TEST_F(ModelessWindows, CloseBoxKeepsTheWindowWhenCancelRefuses)
{
    Palette palette;
    palette.allowCancel = false;
    ASSERT_TRUE(palette.OpenModeless(nullptr, 300, 200));
    ASSERT_TRUE(Mapped(palette));
    cairo_surface_t* picture = RenderRootView(palette);
    SaveScreenshot(picture, "ModelessDialog");
    cairo_surface_destroy(picture);
    // The toolkit sends the close request later from the event loop, so nothing has happened yet
    // when this call returns. The wait on the counter is needed before the window is checked.
    gtk_window_close(GTK_WINDOW(palette.GetGtkWindow()));
    EXPECT_TRUE(RunLoopUntil([&] { return palette.cancels == 1; }));
    EXPECT_TRUE(palette.HasWindow()) << "CmCancel false keeps the window";
    palette.allowCancel = true;
    gtk_window_close(GTK_WINDOW(palette.GetGtkWindow()));
    EXPECT_TRUE(RunLoopUntil([&] { return !palette.HasWindow(); }));
    EXPECT_FALSE(palette.bOpen);
}

TEST_F(ModelessWindows, OkAndCancelCloseWithoutEndingAModalRun)
{
    // A modal dialog is running; the palette is opened and closed from
    // inside its run.
    struct Host : LDialog {
        Palette palette;
        // The outcomes are stored while the dialog runs and judged after OpenModal has returned.
        bool okClosedPalette = false, cancelClosedPalette = false, stillModal = false, reopened = false;
        // Posted instead of called, so that the work is done inside the modal run and not while
        // the dialog is still being set up.
        void InitDialog() override { PostCommand(100); }
        void Command(int id, int) override
        {
            if (id != 100)
                return;
            palette.OpenModeless(this, 300, 200);
            palette.Click(kIdOk);
            okClosedPalette = !palette.HasWindow() && palette.bResultOk;
            reopened = palette.OpenModeless(this, 300, 200) && palette.HasWindow();
            palette.Click(kIdCancel);
            // The result was true after the first close, so false here shows that the second run
            // of the same object set its own result.
            cancelClosedPalette = !palette.HasWindow() && !palette.bResultOk;
            stillModal = FrontmostModalWindow() == this && !bClosed;
            // Ends the host's run; without it OpenModal would go on waiting and the test would not
            // return.
            PostCommand(kCmdOk);
        }
    } host;
    EXPECT_TRUE(host.OpenModal(nullptr, 400, 300)) << "the modal run ends with its own OK";
    EXPECT_TRUE(host.okClosedPalette);
    EXPECT_TRUE(host.reopened) << "a closed modeless dialog opens again";
    EXPECT_TRUE(host.cancelClosedPalette);
    EXPECT_TRUE(host.stillModal) << "closing the palette left the modal run going";
    // InitDialog runs once for each opening, as every open builds a new window.
    EXPECT_EQ(host.palette.initDialogs, 2);
}

TEST_F(ModelessWindows, SecondOpenOnlyBringsItForward)
{
    Palette palette;
    ASSERT_TRUE(palette.OpenModeless(nullptr, 300, 200));
    GtkWidget* first = palette.GetGtkWindow();
    // False means that no new window was opened. The unchanged widget and the single InitDialog
    // call confirm it.
    EXPECT_FALSE(palette.OpenModeless(nullptr, 300, 200));
    EXPECT_EQ(palette.GetGtkWindow(), first);
    EXPECT_EQ(palette.initDialogs, 1);
}

TEST_F(ModelessWindows, FloatingDialogIsAUtilityWindowKeptAbove)
{
    Palette palette;
    // Set before the open, since the window gets its class and type hint as it is created.
    palette.floating = true;
    ASSERT_TRUE(palette.OpenModeless(nullptr, 300, 200));
    EXPECT_EQ(palette.GetWindowClass(), LWindowClass::Floating);
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(palette.GetGtkWindow())), GDK_WINDOW_TYPE_HINT_UTILITY);
    EXPECT_FALSE(palette.IsModal());
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(palette.GetGtkWindow())));
}

TEST_F(ModelessWindows, EventsAfterTheWindowHasGoneAreIgnored)
{
    Palette palette;
    ASSERT_TRUE(palette.OpenModeless(nullptr, 300, 200));
    palette.Click(kIdCancel);
    ASSERT_FALSE(palette.HasWindow());
    // Taken after the click, so that only calls caused by the late events below would change the
    // count.
    const int cancels = palette.cancels;
    EXPECT_FALSE(palette.OnModelessCloseBox()) << "left to the toolkit";
    palette.OnModelessFocus(true);
    EXPECT_EQ(palette.cancels, cancels);
    EXPECT_FALSE(palette.bFocusHeld);
    // A window without a toolbar: the modal machinery finds none.
    EXPECT_EQ(LToolBar::Get(&palette), nullptr);
    // There is no result to check: the call passes by returning normally for a window that has
    // neither a toolbar nor a toolkit window.
    LToolBar::UpdateDropdownItems(&palette, false);
}

} // namespace
