// "Edit Play Count": the count shown, a typed count taken on OK, a count out
// of range refused at the field with the dialog left open, and text that is
// no number read as 0.
#include "LBubbleTip.h"
#include "Screenshot.h"
#include "VPlayCountDlg.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the real dialog on a GTK display and answers it from inside. Each test first hands
// WhenReady a condition and an action, then calls VOpenPlayCountDialog; the action finds the open
// window, types, presses a button and stores what it saw in locals that are checked once the call
// has returned. The limit here is one below the largest 32-bit int, so the first count too large
// still fits an int.
constexpr int kMaximum = 2147483646;

std::string FieldText(const LWindow& dialog)
{
    char text[LWindow::kControlTextBytes] = "";
    dialog.GetText(VPlayCountDlg::kIdField, text, sizeof text);
    return text;
}

class PlayCountDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(owner.CreateResizableModelessWindow(300, 200));
    }
    ControlTestWindow owner;
};

TEST_F(PlayCountDlgTest, ShowsTheCountAndTakesATypedOne)
{
    int count = 5;
    std::string shown, caption;
    WhenReady([] { return OpenWindowOf<VPlayCountDlg>() != nullptr; }, [&] {
        VPlayCountDlg& dialog = *OpenWindowOf<VPlayCountDlg>();
        shown = FieldText(dialog);
        caption = gtk_window_get_title(GTK_WINDOW(dialog.GetGtkWindow()));
        cairo_surface_t* surface = RenderWidget(dialog.GetGtkWindow());
        WriteScreenshot("PlayCountDlg", surface);
        cairo_surface_destroy(surface);
        dialog.SetText(VPlayCountDlg::kIdField, "12");
        dialog.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(VOpenPlayCountDialog(&owner, "Play Count for \"Song\"", kMaximum, count));
    EXPECT_EQ(shown, "5");
    EXPECT_EQ(caption, "Play Count for \"Song\"");
    EXPECT_EQ(count, 12);
}

TEST_F(PlayCountDlgTest, RefusesCountsOutOfRangeAndReadsTextAsZero)
{
    struct Step {
        const char* typed;
        bool refused;
    } steps[] = { { "-1", true }, { "2147483647", true }, { "99999999999999999999", true }, { "abc", false } };
    for (const Step& s : steps) {
        int count = 5;
        std::string bubble;
        bool stillOpen = false;
        WhenReady([] { return OpenWindowOf<VPlayCountDlg>() != nullptr; }, [&] {
            VPlayCountDlg& dialog = *OpenWindowOf<VPlayCountDlg>();
            dialog.SetText(VPlayCountDlg::kIdField, s.typed);
            dialog.SendCommand(kCmdOk);
            // The look-up comes first, so bClosed is read only while a dialog window is still
            // found.
            stillOpen = OpenWindowOf<VPlayCountDlg>() != nullptr && !dialog.bClosed;
            if (stillOpen) {
                bubble = dialog.GetBubbleTip().GetText();
                // A refused count leaves the dialog waiting, so it has to be cancelled here for
                // the opening call to return; that is also why it then answers false.
                dialog.SendCommand(kCmdCancel);
            }
        });
        const bool ok = VOpenPlayCountDialog(&owner, nullptr, kMaximum, count);
        EXPECT_EQ(ok, !s.refused) << s.typed;
        EXPECT_EQ(stillOpen, s.refused) << s.typed;
        if (s.refused) {
            EXPECT_EQ(bubble, "Please choose a number between 0 and 2147483646.") << s.typed;
            // Refusal followed by Cancel must leave the caller's variable at its starting 5.
            EXPECT_EQ(count, 5) << s.typed;
        } else {
            EXPECT_EQ(count, 0) << s.typed;
        }
    }
}

} // namespace
