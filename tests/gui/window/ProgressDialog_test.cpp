// The progress dialog: jobs run inside it on the main thread, events are
// dispatched only inside the job's calls, Cancel becomes the stop the job
// sees, progress in whole percent, status lines copied and shown as given,
// errors in alerts, and direct use with DirectOpen and DirectClose; the box
// paints while a busy job runs beside workers' posts and timers.
#include "support/DialogTestSupport.h"

#include "LAlert.h"
#include "LProgressDialog.h"

#include <gtest/gtest.h>

#include "EventLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kJobLimitMs = 10000;

// A job that polls until it is stopped; it clicks Cancel itself once the
// dialog is on screen (clicks once more when twice is set).
struct PollingJob {
    bool clickTwice = false;
    int polls = 0;
    int pollsAfterStop = 0;
    bool cancelSensitiveAfterFirstClick = true;
    bool timedOut = false;
};

LProcessResult Process(LProcessInterface& job, PollingJob& data)
{
    auto& dialog = static_cast<LProgressDialog&>(job);
    const int64_t deadline = MonotonicMs() + kJobLimitMs;
    bool clicked = false;
    job.SetStatus("Polling", 0);
    while (!job.IsToStop()) {
        ++data.polls;
        if (MonotonicMs() > deadline) {
            data.timedOut = true;
            return kProcessFailed;
        }
        GtkWidget* cancel = dialog.FindControl(kIdCancel);
        if (!clicked && IsOnScreen(dialog.GetGtkWindow()) && cancel != nullptr && gtk_widget_get_mapped(cancel)) {
            clicked = true;
            // Queued as the user's click would be: it arrives in a later call.
            g_idle_add(
                [](gpointer d) -> gboolean {
                    auto* p = static_cast<std::pair<LProgressDialog*, PollingJob*>*>(d);
                    GtkWidget* button = p->first->FindControl(kIdCancel);
                    ClickButton(button);
                    p->second->cancelSensitiveAfterFirstClick = gtk_widget_get_sensitive(button);
                    if (p->second->clickTwice)
                        ClickButton(button);
                    delete p;
                    return G_SOURCE_REMOVE;
                },
                new std::pair<LProgressDialog*, PollingJob*>(&dialog, &data));
        }
    }
    // The stop stays requested.
    for (int i = 0; i < 3; ++i)
        data.pollsAfterStop += job.IsToStop() ? 1 : 0;
    return kProcessStopped;
}

class ProgressDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
    }
};

TEST_F(ProgressDialog, CancelStopsAPollingJobWhichReturnsOne)
{
    for (bool twice : { false, true }) {
        PollingJob data;
        data.clickTwice = twice;
        LProcessDialog<PollingJob> dialog("Adding Files", data);
        EXPECT_EQ(dialog.result, kProcessFailed);
        ASSERT_TRUE(dialog.Open(nullptr)) << twice;
        EXPECT_FALSE(data.timedOut);
        EXPECT_EQ(dialog.result, kProcessStopped) << twice;
        EXPECT_GT(data.polls, 0);
        EXPECT_EQ(data.pollsAfterStop, 3);
        // The first click disables Cancel, so a second one does nothing more.
        EXPECT_FALSE(data.cancelSensitiveAfterFirstClick);
        EXPECT_FALSE(dialog.HasWindow());
    }
}

// A job that polls until it is stopped (failing after a while instead of
// hanging); with inner set it first runs the same job in a box of its own.
struct StoppableJob {
    StoppableJob* inner = nullptr;
    bool stopped = false;
};

LProcessResult Process(LProcessInterface& job, StoppableJob& data)
{
    if (data.inner != nullptr) {
        LProcessDialog<StoppableJob> box("Inner", *data.inner);
        box.Open(&static_cast<LProgressDialog&>(job));
    }
    const int64_t deadline = MonotonicMs() + kJobLimitMs;
    while (!job.IsToStop())
        if (MonotonicMs() > deadline)
            return kProcessFailed;
    data.stopped = true;
    return kProcessStopped;
}

// A quit the system asked for stops every job running under a box, the
// innermost and the one around it; boxes gone are forgotten (the sanitizer
// would catch a stop sent to one).
TEST_F(ProgressDialog, StopEveryJobStopsEachRunningJob)
{
    StoppableJob inner, outer;
    outer.inner = &inner;
    g_timeout_add(300, [](gpointer) -> gboolean {
        LProgressDialog::StopEveryJob();
        return G_SOURCE_REMOVE;
    }, nullptr);
    {
        LProcessDialog<StoppableJob> dialog("Adding Files", outer);
        ASSERT_TRUE(dialog.Open(nullptr));
        EXPECT_TRUE(inner.stopped);
        EXPECT_TRUE(outer.stopped);
        EXPECT_EQ(dialog.result, kProcessStopped);
    }
    LProgressDialog::StopEveryJob();
}

struct ReportingJob {
    std::vector<int> shown;         // the bar's value after each SetProgress
    std::vector<double> fractions;  // what it set
    char statusBuffer[64] = {};
    std::string line0, line1;
    bool labelsMarkup = true;
};

LProcessResult Process(LProcessInterface& job, ReportingJob& data)
{
    auto& dialog = static_cast<LProgressDialog&>(job);
    for (double f : data.fractions) {
        job.SetProgress(f);
        data.shown.push_back(dialog.GetControlValue(LProgressDialog::kProgressBarId));
    }
    // Status texts are copied when set and shown as they are.
    std::strcpy(data.statusBuffer, "Reading <b>A & B</b>_1.mp3");
    job.SetStatus(data.statusBuffer, 0);
    std::strcpy(data.statusBuffer, "overwritten");
    job.SetStatus("line 1", 1);
    job.SetStatus("ignored", 2);
    job.SetStatus("ignored", -1);
    char text[LWindow::kControlTextBytes];
    dialog.GetText(LProgressDialog::kStatusLine0Id, text, sizeof text);
    data.line0 = text;
    dialog.GetText(LProgressDialog::kStatusLine1Id, text, sizeof text);
    data.line1 = text;
    data.labelsMarkup = gtk_label_get_use_markup(GTK_LABEL(dialog.FindControl(LProgressDialog::kStatusLine0Id)));
    // Indeterminate, then a fraction again: the bar shows the fraction.
    job.SetProgressIndeterminateOn();
    job.IsToStop();
    job.SetProgress(0.25);
    data.shown.push_back(dialog.GetControlValue(LProgressDialog::kProgressBarId));
    return kProcessDone;
}

TEST_F(ProgressDialog, ProgressInWholePercentAndStatusTextsCopied)
{
    ReportingJob data;
    data.fractions = { 0.0, 0.5, 0.999, 1.0, 1.5, -0.2, NAN };
    LProcessDialog<ReportingJob> dialog("Converting", data);
    ASSERT_TRUE(dialog.Open(nullptr));
    EXPECT_EQ(dialog.result, kProcessDone);
    // NaN leaves the bar as it was.
    EXPECT_EQ(data.shown, (std::vector<int> { 0, 50, 99, 100, 100, 0, 0, 25 }));
    EXPECT_EQ(data.line0, "Reading <b>A & B</b>_1.mp3");
    EXPECT_EQ(data.line1, "line 1");
    EXPECT_FALSE(data.labelsMarkup);
}

TEST_F(ProgressDialog, WindowIsFixedSizeWithTheControlsInTheirPlaces)
{
    LProcessDialogRunInterface dialog("Decoding");
    ASSERT_TRUE(dialog.DirectOpen(nullptr));
    RunLoopUntil([&] { return IsOnScreen(dialog.GetGtkWindow()); });
    int w = 0, h = 0;
    ClientSize(dialog, w, h);
    EXPECT_EQ(w, 440);
    EXPECT_EQ(h, 120);
    const Rect bar = Pixels(dialog, LProgressDialog::kProgressBarId);
    EXPECT_EQ(bar.x, 90);
    EXPECT_EQ(bar.y, 60);
    EXPECT_EQ(bar.width, 334);
    const Rect cancel = Pixels(dialog, kIdCancel);
    EXPECT_EQ(cancel.y, 120 - 36);
    EXPECT_EQ(cancel.x + cancel.width, 440 - 16);
    EXPECT_EQ(Pixels(dialog, LProgressDialog::kStatusLine1Id).y, 36);
    char caption[LWindow::kCaptionBytes];
    dialog.GetCaption(caption, sizeof caption);
    EXPECT_STREQ(caption, "Decoding");
    dialog.SetStatus("Decoding Summer Set.flac", 0);
    dialog.SetStatus("2:10 of 5:42", 1);
    dialog.SetProgress(0.38);
    ControlTestWindow::Settle();
    ScreenshotOf(dialog.GetGtkWindow(), "ProgressDialog");
}

TEST_F(ProgressDialog, DirectCloseTwiceAndAfterAFailedOpenDoesNothingMore)
{
    LDialog parent;
    WhenShown(parent, [&] {
        {
            LProcessDialogRunInterface dialog("Direct");
            dialog.DirectClose(); // never opened
            ASSERT_TRUE(dialog.DirectOpen(&parent));
            EXPECT_FALSE(parent.IsWindowEnabled());
            // Opening again fails: the window is there already.
            EXPECT_FALSE(dialog.DirectOpen(&parent));
            dialog.SetStatus("working", 0);
            EXPECT_FALSE(dialog.IsToStop());
            dialog.DirectClose();
            EXPECT_FALSE(dialog.HasWindow());
            EXPECT_TRUE(parent.IsWindowEnabled());
            dialog.DirectClose();
            EXPECT_TRUE(parent.IsWindowEnabled());
        } // the destructor closes once more
        EXPECT_TRUE(parent.IsWindowEnabled());
        {
            LProcessDialogRunInterface closedByScope("Scope");
            ASSERT_TRUE(closedByScope.DirectOpen(&parent));
            EXPECT_FALSE(parent.IsWindowEnabled());
        }
        EXPECT_TRUE(parent.IsWindowEnabled());
        parent.SendCommand(kCmdCancel);
    });
    const LDialog::OpenGenData data { 400, 200, "Parent", true, DlgGendlgBLANK };
    parent.Open(nullptr, data);
}

TEST_F(ProgressDialog, ErrorsShowAnAlertWithContinueOverTheDialogOrAloneOnceItIsGone)
{
    LProcessDialogRunInterface dialog("Importing");
    ASSERT_TRUE(dialog.DirectOpen(nullptr));
    RunLoopUntil([&] { return IsOnScreen(dialog.GetGtkWindow()); });
    struct Seen {
        GtkWindow* transientFor = nullptr;
        std::string button;
        std::string caption;
    };
    const auto answer = [](Seen& seen) {
        WhenReady([] { return OpenMessageDialog() != nullptr; }, [&seen] {
            GtkWidget* alert = OpenMessageDialog();
            seen.transientFor = gtk_window_get_transient_for(GTK_WINDOW(alert));
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(alert), 1);
            seen.button = button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "";
            bool markup = false;
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(alert));
            GList* children = gtk_container_get_children(GTK_CONTAINER(area));
            seen.caption = gtk_label_get_text(GTK_LABEL(children->data));
            g_list_free(children);
            (void)markup;
            gtk_dialog_response(GTK_DIALOG(alert), 1);
        });
    };
    Seen open;
    answer(open);
    dialog.SetError("The file <x> could not be read.");
    EXPECT_EQ(open.transientFor, GTK_WINDOW(dialog.GetGtkWindow()));
    EXPECT_EQ(open.button, "Continue");
    EXPECT_EQ(open.caption, "Importing");

    // The job goes on after its window has gone: no dead parent.
    dialog.DirectClose();
    Seen gone;
    gone.transientFor = reinterpret_cast<GtkWindow*>(1);
    answer(gone);
    dialog.SetError("Late error");
    EXPECT_EQ(gone.transientFor, nullptr);
    EXPECT_EQ(gone.button, "Continue");
}

struct WaitingJob {
    int waitResult = -1;
};

LProcessResult Process(LProcessInterface& job, WaitingJob& data)
{
    auto& dialog = static_cast<LProgressDialog&>(job);
    // Cancel pressed while the job waits ends the wait with a stop.
    WhenShown(dialog, [&dialog] { dialog.PressDefaultOrCancel(true); });
    data.waitResult = job.ProcessWait(kJobLimitMs);
    return job.IsToStop() ? kProcessStopped : kProcessDone;
}

TEST_F(ProgressDialog, CancelDuringAWaitEndsTheWaitWithAStop)
{
    WaitingJob data;
    LProcessDialog<WaitingJob> dialog("Waiting", data);
    ASSERT_TRUE(dialog.Open(nullptr));
    EXPECT_EQ(data.waitResult, kWaitStopped);
    EXPECT_EQ(dialog.result, kProcessStopped);
}

} // namespace

namespace {

// A job that keeps the main thread busy for a while, moving the bar every
// 50 ms and noting when each move was asked for and when the bar was drawn.
struct BusyJob {
    int64_t runMs = 2000;
    std::vector<int64_t> asked;
    std::vector<int64_t> drawn;
};

gboolean NoteBarDrawn(GtkWidget*, cairo_t*, gpointer data)
{
    static_cast<BusyJob*>(data)->drawn.push_back(MonotonicMs());
    return FALSE;
}

LProcessResult Process(LProcessInterface& job, BusyJob& data)
{
    auto& dialog = static_cast<LProgressDialog&>(job);
    const int64_t start = MonotonicMs();
    bool watching = false;
    while (MonotonicMs() - start < data.runMs && !job.IsToStop()) {
        GtkWidget* bar = dialog.FindControl(LProcessDialogRunInterface::kProgressBarId);
        if (!watching && bar != nullptr && IsOnScreen(dialog.GetGtkWindow())) {
            g_signal_connect(bar, "draw", G_CALLBACK(NoteBarDrawn), &data);
            watching = true;
        }
        const int64_t now = MonotonicMs();
        if (watching && (data.asked.empty() || now - data.asked.back() >= 50)) {
            data.asked.push_back(now);
            job.SetProgress(int(data.asked.size() % 100));
        }
    }
    return kProcessDone;
}

} // namespace

// An import's workers post their results all the time and its timers tick
// every few milliseconds; both outrank the toolkit's painting. The box must
// still paint its bar (and a key's answer) while the job runs, not at its end.
TEST_F(ProgressDialog, ABusyJobsBarIsPaintedWhileWorkersPostAndTimersTick)
{
    std::atomic<bool> stop { false };
    std::thread poster([&stop] {
        while (!stop.load()) {
            platform::LoopEvent event;
            event.eventClass = 0x7465'7374; // nobody handles it
            platform::EventLoop::Main().Post(event);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const guint ticker = g_timeout_add(4, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    BusyJob data;
    LProcessDialog<BusyJob> dialog("Adding Files", data);
    const bool opened = dialog.Open(nullptr);
    stop = true;
    poster.join();
    g_source_remove(ticker);
    ASSERT_TRUE(opened);
    ASSERT_GE(data.asked.size(), 10u) << "the box never came on screen";
    // Every move asked for before the last half second is drawn before the
    // job ends (before the fix, two frames in two seconds were drawn).
    const int64_t end = data.asked.front() + data.runMs;
    int64_t slowest = 0;
    for (int64_t asked : data.asked) {
        if (asked > end - 500)
            break;
        auto next = std::lower_bound(data.drawn.begin(), data.drawn.end(), asked);
        ASSERT_NE(next, data.drawn.end()) << "a move asked for at " << asked - data.asked.front()
                                          << " ms was never drawn; frames drawn: " << data.drawn.size();
        slowest = std::max(slowest, *next - asked);
    }
    std::printf("bar drawn within %lld ms of each move (%zu moves, %zu frames)\n", static_cast<long long>(slowest),
                data.asked.size(), data.drawn.size());
}

namespace {

void CountStateChange(GtkWidget*, GtkStateFlags, gpointer count)
{
    ++*static_cast<int*>(count);
}

struct ParentWatch {
    LWindow* parent = nullptr;
    bool enabledDuringJob = false;
    bool boxModal = false;
};

LProcessResult Process(LProcessInterface& job, ParentWatch& data)
{
    auto& dialog = static_cast<LProgressDialog&>(job);
    data.enabledDuringJob = data.parent->IsWindowEnabled();
    data.boxModal = gtk_window_get_modal(GTK_WINDOW(dialog.GetGtkWindow()));
    return kProcessDone;
}

} // namespace

// Only a modal parent is disabled under the box, as under any modal window.
// A big main window that is disabled and enabled again is restyled and
// repainted whole twice, each time holding its loop for a tenth of a second
// at 50,000 library rows; the box being application-modal is what keeps
// the user's input away from it.
TEST_F(ProgressDialog, OnlyAModalParentIsDisabledWhileTheBoxRuns)
{
    // A window that is not modal, through a job run in the box and opened
    // directly: never disabled, its widgets never restyled.
    LWindow modeless;
    ASSERT_TRUE(modeless.CreateResizableModelessWindow(300, 200));
    modeless.ShowWindow(true);
    int stateChanges = 0;
    g_signal_connect(modeless.GetRootView(), "state-flags-changed", G_CALLBACK(CountStateChange), &stateChanges);
    ParentWatch watch;
    watch.parent = &modeless;
    LProcessDialog<ParentWatch> dialog("Adding Files", watch);
    ASSERT_TRUE(dialog.Open(&modeless));
    EXPECT_TRUE(watch.enabledDuringJob) << "a window that is not modal stays enabled";
    EXPECT_TRUE(watch.boxModal) << "the box keeps the input to itself";
    {
        LProcessDialogRunInterface direct("Direct");
        ASSERT_TRUE(direct.DirectOpen(&modeless));
        EXPECT_TRUE(modeless.IsWindowEnabled());
        direct.DirectClose();
    }
    EXPECT_TRUE(modeless.IsWindowEnabled());
    EXPECT_EQ(stateChanges, 0) << "the parent's look was changed and changed back";
    // A modal parent: disabled while the job runs, enabled again after it.
    LDialog modal;
    ParentWatch underModal;
    underModal.parent = &modal;
    WhenShown(modal, [&] {
        LProcessDialog<ParentWatch> box("Decoding", underModal);
        EXPECT_TRUE(box.Open(&modal));
        EXPECT_TRUE(modal.IsWindowEnabled());
        modal.SendCommand(kCmdCancel);
    });
    const LDialog::OpenGenData data { 400, 200, "Parent", true, DlgGendlgBLANK };
    modal.Open(nullptr, data);
    EXPECT_FALSE(underModal.enabledDuringJob) << "a modal parent is disabled while the box runs";
}
