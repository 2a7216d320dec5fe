// Wizards: invalid pages skipped by Next and Back, Back disabled on the first
// page, pages built once, the window's size from the largest page, the page
// table's limit, refusals by a page, and a job page whose Cancel stops the
// job and closes the wizard only after the job has returned.
#include "LWizard.h"
#include "LWizardProcessBase.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kPageTextId = 1;

// A page whose validity and answer to OK are set by the test and which counts the calls it
// receives. Both flags are read afresh at each call, so a script can change them while the wizard
// runs.
class CountingPage : public LWizardPage {
public:
    bool valid = true;
    bool allowOk = true;
    int inits = 0;
    int activations = 0;
    int deactivations = 0;

    void InitDialog() override
    {
        ++inits;
        AddStatic(kPageTextId, "Choose the folders to scan for tracks.", kMarginPixels, kMarginPixels, 400);
    }
    bool IsPageValid() const override { return valid; }
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    bool CmOk() override { return allowOk; }
};

// Sets only the size; the other generator fields keep their defaults.
LWizardGenData PageOfSize(int width, int height)
{
    LWizardGenData generator;
    generator.width = width;
    generator.height = height;
    return generator;
}

// Runs script once the wizard's modal loop is going.
void WhenRunning(std::function<void()> script)
{
    // Queued before Open, the timer cannot fire until a loop turns, which is the wizard's own
    // modal loop. Scripts capture locals by reference, so those must live until Open has returned.
    platform::EventLoop::Main().AddTimer(0, std::move(script));
}

// A control that does not exist counts as disabled. The widget's own flag is read, not that of the
// containers around it.
bool IsEnabled(LWindow& window, int id)
{
    GtkWidget* control = window.FindControl(id);
    return control != nullptr && gtk_widget_get_sensitive(control);
}

// Works for any control with text; the wizard's title line is read through it as well.
std::string ButtonText(LWindow& window, int id)
{
    char text[LWindow::kControlTextBytes];
    window.GetText(id, text, sizeof text);
    return text;
}

// After the toolkit has laid the window out and drawn it once.
bool WaitUntilDrawn(LWindow& window)
{
    // The window is looked up on every turn because it may not exist yet. GTK reports a width of 1
    // for a widget that has had no layout, hence the comparison with 1.
    return RunLoopUntil([&] {
        GtkWidget* w = window.GetGtkWindow();
        return w != nullptr && gtk_widget_get_mapped(w) && gtk_widget_get_allocated_width(window.GetRootView()) > 1;
    });
}

// ASSERT_TRUE can only be used in a function returning void, so the pixel is handed back through
// the reference.
void Screenshot(LWindow& window, const std::string& name, uint32_t& cornerPixel)
{
    // A button enabled a moment ago would still be fading in.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    ASSERT_TRUE(WaitUntilDrawn(window));
    // The result is not checked: if events keep arriving, the picture is taken after a second
    // anyway.
    RunLoopUntil([] { return !gtk_events_pending(); }, 1000);
    cairo_surface_t* surface = RenderRootView(window);
    cornerPixel = PixelAt(surface, 2, 2);
    SaveScreenshot(surface, name);
    cairo_surface_destroy(surface);
}

// A dim booth: the background is dark.
bool IsDark(uint32_t pixel)
{
    // Every channel must be below 0x40: 0x203030 is dark, 0x204030 is not, because its green is
    // exactly at the limit.
    return ((pixel >> 16) & 0xFF) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40;
}

TEST(Wizard, AllPagesInvalidClosesWithOkAtOnce)
{
    REQUIRE_GUI();
    LWizard wizard;
    CountingPage first, second;
    first.valid = second.valid = false;
    ASSERT_TRUE(wizard.AddPage(first, PageOfSize(300, 200), "First", "", true));
    ASSERT_TRUE(wizard.AddPage(second, PageOfSize(300, 200), "Second", "", true));
    // No script is queued to close the wizard, so entering the modal loop here would hang the
    // test.
    EXPECT_TRUE(wizard.Open(nullptr, "Import"));
    EXPECT_EQ(first.inits + second.inits, 0);
    EXPECT_EQ(first.activations + second.activations, 0);
    EXPECT_FALSE(wizard.HasWindow());
}

TEST(Wizard, NextSkipsAnInvalidPageAndBackReturnsToTheFirst)
{
    REQUIRE_GUI();
    LWizard wizard;
    CountingPage pages[3];
    pages[1].valid = false;
    for (CountingPage& page : pages)
        ASSERT_TRUE(wizard.AddPage(page, PageOfSize(400, 240), "Import tracks", "Step", true));
    // A snapshot of the wizard at one step, taken while its controls exist; they are gone by the
    // time the checks run.
    struct Seen {
        int page;
        bool backEnabled;
        std::string next;
        std::string title;
    };
    std::vector<Seen> seen;
    const auto note = [&] {
        seen.push_back({ wizard.GetCurrentPage(), IsEnabled(wizard, LWizard::kIdBack),
                         ButtonText(wizard, LWizard::kIdNext), ButtonText(wizard, LWizard::kIdTitle) });
    };
    uint32_t corner = 0;
    // The route is page 0, Next to 2, Back to 0, Next to 2, then Next once more to finish. The
    // first three stops are noted.
    WhenRunning([&] {
        note();
        Screenshot(wizard, "WizardPage", corner);
        wizard.SendCommand(LWizard::kIdNext);
        note();
        wizard.SendCommand(LWizard::kIdBack);
        note();
        wizard.SendCommand(LWizard::kIdNext);
        wizard.SendCommand(LWizard::kIdNext); // Finish
    });
    EXPECT_TRUE(wizard.Open(nullptr, "Import"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].page, 0);
    EXPECT_FALSE(seen[0].backEnabled);
    EXPECT_EQ(seen[0].next, "Next");
    EXPECT_EQ(seen[0].title, "Import tracks");
    EXPECT_EQ(seen[1].page, 2);
    EXPECT_TRUE(seen[1].backEnabled);
    // Page 2 is the last valid page, so its button offers to finish.
    EXPECT_EQ(seen[1].next, "Finish");
    EXPECT_EQ(seen[2].page, 0);
    EXPECT_EQ(pages[0].inits, 1) << "a page is built once";
    EXPECT_EQ(pages[2].inits, 1);
    EXPECT_EQ(pages[1].inits + pages[1].activations, 0);
    // Page 0 is activated at opening and again by Back; page 2 is deactivated by Back and again by
    // finishing.
    EXPECT_EQ(pages[0].activations, 2);
    EXPECT_EQ(pages[2].deactivations, 2);
    EXPECT_TRUE(IsDark(corner)) << std::hex << corner;
}

TEST(Wizard, BackWithNoEarlierValidPageActivatesTheCurrentPageAgain)
{
    REQUIRE_GUI();
    LWizard wizard;
    CountingPage hidden, shown;
    hidden.valid = false;
    wizard.AddPage(hidden, PageOfSize(300, 200), "Hidden", "", true);
    wizard.AddPage(shown, PageOfSize(300, 200), "Shown", "", true);
    int pageAfterBack = -1;
    WhenRunning([&] {
        // Sent as a command, not by a click, so it reaches the wizard whatever state the Back
        // button is in.
        wizard.SendCommand(LWizard::kIdBack);
        pageAfterBack = wizard.GetCurrentPage();
        wizard.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(wizard.Open(nullptr, "Import"));
    EXPECT_EQ(pageAfterBack, 1);
    // One activation comes from opening and one from Back. The single deactivation is the total
    // for Back and Cancel together, so only one of the two may deactivate the page.
    EXPECT_EQ(shown.activations, 2);
    EXPECT_EQ(shown.deactivations, 1);
}

TEST(Wizard, PageRefusingOkKeepsTheWizardOnIt)
{
    REQUIRE_GUI();
    LWizard wizard;
    CountingPage first, second;
    first.allowOk = false;
    wizard.AddPage(first, PageOfSize(300, 200), "First", "", true);
    wizard.AddPage(second, PageOfSize(300, 200), "Second", "", true);
    int pageAfterNext = -1;
    WhenRunning([&] {
        wizard.SendCommand(LWizard::kIdNext);
        pageAfterNext = wizard.GetCurrentPage();
        first.allowOk = true;
        // Set while the wizard is running: the second Next leaves page 0 and closes with OK,
        // though a valid page follows.
        wizard.bFinishOnNext = true;
        wizard.SendCommand(LWizard::kIdNext);
    });
    EXPECT_TRUE(wizard.Open(nullptr, "Import"));
    EXPECT_EQ(pageAfterNext, 0);
    EXPECT_EQ(second.inits, 0) << "finish on next skips the rest";
}

TEST(Wizard, WindowSizeComesFromTheLargestPage)
{
    REQUIRE_GUI();
    LWizard wizard;
    CountingPage wide, tall;
    wizard.AddPage(wide, PageOfSize(650, 400), "Wide", "", true);
    wizard.AddPage(tall, PageOfSize(500, 450), "Tall", "", false);
    int clientWidth = 0, clientHeight = 0;
    int lineX = 0, lineY = 0, lineWidth = 0, lineHeight = 0;
    int nextX = 0, nextY = 0, nextWidth = 0, nextHeight = 0;
    // Both start opposite to what is expected, so a script that never ran would fail the checks.
    bool helpOnFirst = false, helpOnSecond = true;
    WhenRunning([&] {
        // Control positions are only meaningful after the first layout.
        WaitUntilDrawn(wizard);
        wizard.GetClientSize(clientWidth, clientHeight);
        wizard.GetControlPixels(LWizard::kIdBottomLine, lineX, lineY, lineWidth, lineHeight);
        wizard.GetControlPixels(LWizard::kIdNext, nextX, nextY, nextWidth, nextHeight);
        helpOnFirst = wizard.IsControlShown(kIdHelp);
        wizard.SendCommand(LWizard::kIdNext);
        helpOnSecond = wizard.IsControlShown(kIdHelp);
        wizard.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(wizard.Open(nullptr, "Sizes"));
    // Width and height are each taken from the page that is larger in that direction: 650 + 20
    // from the wide page and 450 + 20 from the tall one. The window adds 119 below and above that
    // area, 470 + 119 = 589.
    EXPECT_EQ(wizard.GetPageAreaWidth(), 670);
    EXPECT_EQ(wizard.GetPageAreaHeight(), 470);
    EXPECT_EQ(wizard.GetWindowHeight(), 589);
    EXPECT_EQ(clientWidth, 670);
    EXPECT_EQ(clientHeight, 589);
    EXPECT_EQ(lineY, 529);
    EXPECT_EQ(nextY, 589 - 36);
    // The button is held by its right edge, 16 pixels from the window's side, so a wider button
    // grows to the left.
    EXPECT_EQ(nextX + nextWidth, 670 - 16);
    EXPECT_GE(nextWidth, 100);
    EXPECT_TRUE(helpOnFirst);
    EXPECT_FALSE(helpOnSecond) << "the second page was added without Help";
}

TEST(Wizard, PageSizedInUnitsIsTwiceAsManyPixels)
{
    LWizard wizard;
    CountingPage page;
    // This overload takes the size in units, after the texts: 325 by 202 units become 650 by 404
    // pixels.
    ASSERT_TRUE(wizard.AddPage(page, "Units", "", 325, 202, true));
    EXPECT_EQ(page.iWidth, 650);
    EXPECT_EQ(page.iHeight, 404);
    LRectangle rect;
    page.GetClientRect(rect);
    // Right and bottom are the last pixels inside the page: 10 + 650 - 1 = 659 and 69 + 404 - 1 =
    // 472. No window is needed to ask for this.
    EXPECT_EQ(rect, (LRectangle{ 10, 69, 659, 472 }));
}

TEST(Wizard, ThirtyThirdPageIsRefused)
{
    LWizard wizard;
    // Held by pointer so that each page keeps its address while the vector grows.
    std::vector<std::unique_ptr<CountingPage>> pages;
    for (int i = 0; i < LWizard::kMaxPages + 1; ++i)
        pages.push_back(std::make_unique<CountingPage>());
    for (int i = 0; i < LWizard::kMaxPages; ++i)
        ASSERT_TRUE(wizard.AddPage(*pages[size_t(i)], PageOfSize(100, 100), "Page", "", true)) << i;
    // The refused page leaves the count at the limit.
    EXPECT_FALSE(wizard.AddPage(*pages.back(), PageOfSize(100, 100), "One too many", "", true));
    EXPECT_EQ(wizard.GetPageCount(), LWizard::kMaxPages);
    LWizard other;
    // Being in a full wizard does not stop a page from joining another one; adding it twice to the
    // same wizard is what is refused.
    ASSERT_TRUE(other.AddPage(*pages[0], PageOfSize(100, 100), "Once", "", true));
    EXPECT_FALSE(other.AddPage(*pages[0], PageOfSize(100, 100), "Twice", "", true));
}

// A job that reports, then waits for a stop request, checking it the way a
// copy loop does between files.
class CopyJobPage : public LWizardProcessBase {
public:
    // Queued from Start, so it runs from the loop turns made by the waiting job, with Start still
    // below it on the stack.
    std::function<void()> whileRunning;
    int starts = 0;
    bool sawStop = false;
    bool windowAliveAfterStop = false;
    std::string statusAfterStop;

    void InitDialog() override
    {
        AddStatusLinesAndProgress(kMarginPixels, kMarginPixels, 420);
        LWizardProcessBase::InitDialog();
    }
    void Start() override
    {
        ++starts;
        SetStatus("Copying 3 of 12 tracks", 0);
        SetStatus("Night Drive.flac", 1);
        // 3 of 12 tracks as a fraction.
        SetProgress(0.25);
        if (whileRunning)
            WhenRunning(whileRunning);
        // The job shares its thread with the window. Without the turns made in ProcessWait,
        // neither the script nor a click on Cancel could be handled, and IsToStop would never
        // change.
        while (!IsToStop())
            ProcessWait(5);
        sawStop = true;
        // The controls are still there to report to.
        SetStatus("Stopped", 2);
        windowAliveAfterStop = HasWindow();
        // Read back now and kept as a string, since the control is destroyed before the test can
        // check it.
        char text[kControlTextBytes];
        GetText(kIdStatus2, text, sizeof text);
        statusAfterStop = text;
    }
};

TEST(Wizard, CancelDuringAJobStopsItAndClosesOnceItHasReturned)
{
    REQUIRE_GUI();
    LWizard wizard;
    CountingPage intro;
    CopyJobPage job;
    wizard.AddPage(intro, PageOfSize(440, 160), "Copy tracks", "The tracks are copied to the music folder.", true);
    wizard.AddPage(job, PageOfSize(440, 160), "Copying", "Cancel stops after the current file.", true);
    bool stillOpenAfterCancel = false;
    bool jobWasRunning = false;
    bool backEnabled = false;
    uint32_t corner = 0;
    job.whileRunning = [&] {
        Screenshot(wizard, "WizardJobPage", corner);
        jobWasRunning = job.IsJobRunning();
        backEnabled = IsEnabled(wizard, LWizard::kIdBack);
        // Goes through the real button, unlike the SendCommand calls elsewhere, so the button's
        // connection to the wizard is tested too.
        gtk_button_clicked(GTK_BUTTON(wizard.FindControl(kIdCancel)));
        // The job is below this on the stack: it has not seen the stop yet.
        RunLoopUntil([&] { return platform::EventLoop::Main().Count() == 0; });
        // Cancel has been handled, yet the wizard must stay open: the job has not returned and
        // still has a last status to write.
        stillOpenAfterCancel = wizard.HasWindow() && !wizard.bClosed && !job.sawStop;
    };
    // The wizard opens on the intro page; this step brings up the job page and with it the job.
    WhenRunning([&] { wizard.SendCommand(LWizard::kIdNext); });
    EXPECT_FALSE(wizard.Open(nullptr, "Copy"));
    EXPECT_EQ(job.starts, 1);
    EXPECT_TRUE(jobWasRunning);
    EXPECT_TRUE(backEnabled);
    EXPECT_TRUE(job.sawStop);
    EXPECT_TRUE(stillOpenAfterCancel);
    EXPECT_TRUE(job.windowAliveAfterStop);
    EXPECT_EQ(job.statusAfterStop, "Stopped");
    EXPECT_FALSE(wizard.HasWindow());
    EXPECT_TRUE(IsDark(corner)) << std::hex << corner;
}

// A job that fails: the error is shown over the wizard and the job goes on
// once the user has read it.
class FailingJobPage : public LWizardProcessBase {
public:
    // Stays false until SetError has returned, which tells whether the job waited for the user's
    // answer.
    bool returnedFromError = false;
    void InitDialog() override
    {
        AddStatusLinesAndProgress(kMarginPixels, kMarginPixels, 420);
        LWizardProcessBase::InitDialog();
    }
    void Start() override
    {
        SetProgressIndeterminateOn();
        SetError("The music folder is full.");
        returnedFromError = true;
        SetProgressIndeterminateOff();
    }
};

TEST(Wizard, JobErrorIsShownOverTheWizard)
{
    REQUIRE_GUI();
    LWizard wizard;
    FailingJobPage job;
    wizard.AddPage(job, PageOfSize(440, 160), "Copying", "", true);
    std::string shown;
    bool returnedBeforeAnswer = true;
    // A named std::function, not a plain lambda, so that it can queue itself again until the
    // message appears.
    std::function<void()> look = [&] {
        GtkWidget* notice = nullptr;
        // The list holds every toplevel, the wizard's own window included, so the loop picks out a
        // message dialog that is on screen. Only the list is freed afterwards; the widgets are not
        // owned by it.
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr; w = w->next)
            if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
                notice = GTK_WIDGET(w->data);
        g_list_free(windows);
        if (notice == nullptr) {
            WhenRunning(look);
            return;
        }
        shown = AlertMessage(notice);
        // Noted before the response is sent, while the job must still be waiting in SetError.
        returnedBeforeAnswer = job.returnedFromError;
        gtk_dialog_response(GTK_DIALOG(notice), GTK_RESPONSE_OK);
        // Cancel is left to a later turn, because SetError is still below this function on the
        // stack and cannot return until it does.
        WhenRunning([&] {
            RunLoopUntil([&] { return job.returnedFromError; });
            wizard.SendCommand(kCmdCancel);
        });
    };
    WhenRunning(look);
    EXPECT_FALSE(wizard.Open(nullptr, "Copy"));
    EXPECT_EQ(shown, "The music folder is full.");
    EXPECT_FALSE(returnedBeforeAnswer);
    EXPECT_TRUE(job.returnedFromError);
}

TEST(Wizard, CancelOnAnIdleJobPageClosesAtOnce)
{
    REQUIRE_GUI();
    LWizard wizard;
    CopyJobPage job;
    wizard.AddPage(job, PageOfSize(440, 160), "Copying", "", true);
    // The job ends by itself; Cancel then finds nothing running.
    job.whileRunning = [&] { job.Deactivate(); };
    WhenRunning([&] {
        // sawStop is set before Start has finished, so the running flag is awaited as well;
        // otherwise Cancel could still meet a running job.
        RunLoopUntil([&] { return job.sawStop && !job.IsJobRunning(); });
        wizard.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(wizard.Open(nullptr, "Copy"));
    EXPECT_EQ(job.starts, 1);
}

} // namespace
