// The "Edit BPM" dialog: tap tempo on a fake clock (series, gaps, skipped
// intervals, the space bar), the validation table of both fields with the
// refusals shown at their controls, Cancel leaving the caller's values, and
// the real BPM queue on a private BPM folder: a stored BPM with "Use current
// values" queues nothing, and a scan of a click track made by sox shows its
// progress, then "Rescan" and the tempo.
#include "ChildProgram.h"
#include "LBeatDetection.h"
#include "LBubbleTip.h"
#include "LThreadRunOnMainThread.h"
#include "Screenshot.h"
#include "TempPath.h"
#include "VBPMDatabase.h"
#include "VBPMEditDlg.h"
#include "VBPMManager.h"
#include "VBPMProcessor.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The user's data (the BPM folder) in a private folder for the test's life.
class PrivateHome {
public:
    PrivateHome()
    {
        // mkdtemp replaces the tail of the pattern in place, so on success the pattern itself
        // holds the folder's name. On failure root stays empty, and Ok() reports that to SetUp.
        std::string pattern = testsupport::TempPattern("bpmedit");
        root = mkdtemp(pattern.data()) != nullptr ? pattern : "";
        for (const char* name : { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" }) {
            const char* value = std::getenv(name);
            // An empty string stands for a variable that was unset; the destructor unsets it
            // again.
            saved.emplace_back(name, value != nullptr ? value : "");
        }
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        // Must follow the setenv calls, so that the BPM data is set up with the private folders in
        // force.
        BPMDatabaseInit();
    }
    ~PrivateHome()
    {
        for (const auto& [name, value] : saved)
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        // Runs again once the old environment is back and before the folder is deleted, so that
        // later tests do not go on with a BPM folder that is gone.
        BPMDatabaseInit();
        std::error_code ignored;
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root, ignored);
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
    bool Ok() const { return !root.empty(); }

private:
    std::string root;
    std::vector<std::pair<std::string, std::string>> saved;
};

// A press and release (a second press without a release would be a repeat).
void TypeKey(GtkWidget* toplevel, guint keyval)
{
    PutKeyTo(toplevel, keyval);
    PutKeyTo(toplevel, keyval, GDK_KEY_RELEASE);
}

std::string FieldText(const LWindow& dialog, int id)
{
    char text[LWindow::kControlTextBytes] = "";
    dialog.GetText(id, text, sizeof text);
    return text;
}

std::string ButtonLabel(const LWindow& dialog, int id)
{
    GtkWidget* button = dialog.FindControl(id);
    // A missing control, or one that is not a button, reads as an empty label; GTK may also return
    // null for a button without one, which the next line turns into an empty string.
    const char* label = button != nullptr && GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : "";
    return label != nullptr ? label : "";
}

// The real detector, held before it starts until the test lets it go.
std::atomic<bool> gDetectorGate { true };

// Stands in for the detector through SetDetectFunction. While the gate is closed the job counts as
// active but makes no headway, which lets a test look at the dialog in the middle of a scan.
LProcessResult GatedDetect(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    while (!gDetectorGate.load())
        if (job.ProcessWait(2) == kWaitStopped || job.IsToStop())
            return kProcessStopped;
    return Process(job, record);
}

class BPMEditDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a display the test is skipped, not failed.
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(home.Ok());
        LThreadRunOnMainThread::Init();
        ASSERT_TRUE(owner.CreateResizableModelessWindow(300, 200));
        track = home.Path("track.wav");
        FILE* f = std::fopen(track.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Four bytes are enough for a file that exists. The tests that really detect a tempo make
        // their own click tracks.
        std::fputs("RIFF", f);
        std::fclose(f);
    }
    void TearDown() override
    {
        // The detect function and the gate are static, so they outlive the test. Opening the gate
        // here also releases a job still held in GatedDetect before the manager member is
        // destroyed.
        VBPMProcessor::SetDetectFunction(nullptr);
        gDetectorGate = true;
    }

    // A stored detection of path, as a finished scan leaves it.
    static bool StoreBPM(const std::string& path, double storedBPM, int storedOffset)
    {
        LProcessBPMDetectionData stored;
        // Fills the record by hand and puts it in the library, so a test can start from a known
        // BPM and offset without running a detector.
        stored.SetFile(path.c_str());
        stored.bpm = storedBPM;
        stored.offset = storedOffset;
        stored.sampleRate = 44100;
        return AddBPMDataToLibrary(stored);
    }
    // A click track made by sox: a 20 ms click per beat at 60 / beatSeconds BPM.
    static bool MakeClickTrack(const std::string& path, const char* beatSeconds, const char* repeats)
    {
        // The silence fills the rest of the beat after the 20 ms click: for 0.46875 s it is
        // 0.44875 s.
        const std::string silence = std::to_string(std::atof(beatSeconds) - 0.02);
        // The repeat count is the number of extra passes, so "63" gives 64 beats. A result other
        // than 0 makes the callers skip their test.
        return RunChildProgram({ "sox", "-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth", "0.02", "sine",
                                 "1000", "fade", "0", "0.02", "0.015", "pad", "0", silence, "repeat", repeats }) == 0;
    }

    // Declared first, so it is built before the manager and destroyed after it: the manager lives
    // wholly within the private environment.
    PrivateHome home;
    ControlTestWindow owner;
    std::string track;
    VBPMManager manager { 2 };
    double bpm = 100;
    int offset = 0;
};

// The tempo is 60000 * counted intervals / (last tap - series start). A skipped interval is not
// counted, and the start moves forward by its length. After 18600 the start is 18000; the skipped
// 250 ms makes it 18250, so the tap at 19250 gives 2 intervals over 1000 ms, 120 BPM. The skipped
// 3 s makes it 21250, and the tap at 22750 gives 3 intervals over 1500 ms, again 120.
TEST_F(BPMEditDlgTest, TapsAverageTheCountedIntervalsOfTheirSeries)
{
    VBPMEditDlg dialog(manager, bpm, offset);
    uint32_t now = 0;
    // The clock reads now by reference, so setting now before a command decides the time of that
    // tap.
    dialog.SetClock([&] { return now; });
    struct Tap {
        const char* name;
        uint32_t at;
        const char* field;
    } taps[] = {
        { "first tap starts a series", 10000, "100.00" },
        { "500 ms", 10500, "120.00" },
        { "500 ms", 11000, "120.00" },
        { "500 ms", 11500, "120.00" },
        { "4 counted over 2000 ms", 12000, "120.00" },
        { "same instant", 12000, "120.00" },
        { "a 6 s gap starts a new series", 18000, "120.00" },
        { "600 ms: 100 BPM", 18600, "100.00" },
        { "250 ms (240 BPM) is skipped", 18850, "100.00" },
        { "the series start moved by 250 ms", 19250, "120.00" },
        { "too slow (3 s) is skipped", 22250, "120.00" },
        { "the start moved by 3 s", 22750, "120.00" },
    };
    std::vector<std::pair<std::string, std::string>> seen;
    // The callback is registered before Open because Open returns only once the dialog has been
    // closed; the taps happen inside that call.
    WhenShown(dialog, [&] {
        for (const Tap& t : taps) {
            now = t.at;
            dialog.SendCommand(VBPMEditDlg::kIdTap);
            // The field is read right after the command, so the tap has to be handled before
            // SendCommand returns.
            seen.emplace_back(t.name, FieldText(dialog, VBPMEditDlg::kIdBPMField));
        }
        dialog.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(dialog.Open(&owner, track.c_str()));
    // Checked before the loop, so that a callback that never ran fails here instead of passing
    // with nothing compared.
    ASSERT_EQ(seen.size(), std::size(taps));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].second, taps[i].field) << seen[i].first;
    EXPECT_EQ(bpm, 100) << "Cancel leaves the caller's values after taps";
    EXPECT_EQ(offset, 0);
}

TEST_F(BPMEditDlgTest, TheSpaceBarTaps)
{
    VBPMEditDlg dialog(manager, bpm, offset);
    std::vector<uint32_t> clock = { 20000, 20500 };
    size_t calls = 0;
    // Each reading takes the next time and later ones repeat the last. Counting the readings also
    // shows that a key press taps exactly once: a repeat would bring calls above 2.
    dialog.SetClock([&] { return clock[std::min(calls++, clock.size() - 1)]; });
    std::string field;
    WhenShown(dialog, [&] {
        TypeKey(dialog.GetGtkWindow(), GDK_KEY_space);
        TypeKey(dialog.GetGtkWindow(), GDK_KEY_space);
        // The field is read only after both presses have reached the clock. 500 ms between them
        // gives 60000 / 500 = 120 BPM.
        WhenReady([&] { return calls >= 2; }, [&] {
            field = FieldText(dialog, VBPMEditDlg::kIdBPMField);
            dialog.SendCommand(kCmdCancel);
        });
    });
    dialog.Open(&owner, track.c_str());
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(field, "120.00");
}

TEST_F(BPMEditDlgTest, FieldsAreCheckedBPMFirstThenOffset)
{
    // A null refusal means the text is accepted. The rows fix the range as above 1 and up to 240
    // inclusive. Zero is refused as not valid while -5 is too low; surrounding spaces are dropped
    // and a comma serves as the decimal sign.
    struct BPMCase {
        const char* text;
        const char* refusal;
        double value;
    } bpmCases[] = {
        { "240", nullptr, 240 },
        { "240.01", "Please enter a BPM value less than 240.000000.", 0 },
        { "1.0", VBPMEditDlg::kTooLowText, 0 },
        { "1", VBPMEditDlg::kTooLowText, 0 },
        { "1.01", nullptr, 1.01 },
        { "-5", VBPMEditDlg::kTooLowText, 0 },
        { "0", VBPMEditDlg::kNotValidText, 0 },
        { "", VBPMEditDlg::kNotValidText, 0 },
        { "12a", VBPMEditDlg::kNotValidText, 0 },
        { "1.2.3", VBPMEditDlg::kNotValidText, 0 },
        { " 128,5 ", nullptr, 128.5 },
    };
    for (const BPMCase& c : bpmCases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        const char* refusal = VBPMEditDlg::CheckBPM(c.text, value);
        // EXPECT_STREQ treats two null pointers as equal, so accepted rows pass here too.
        EXPECT_STREQ(refusal, c.refusal);
        if (c.refusal == nullptr) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    // Unlike the BPM, an empty offset is accepted and means 0. Fractions are refused, and so is
    // 99999999999, which does not fit in a 32-bit int.
    struct OffsetCase {
        const char* text;
        const char* refusal;
        int value;
    } offsetCases[] = {
        { "12a", VBPMEditDlg::kOffsetNotNumberText, 0 },
        { "-5", VBPMEditDlg::kNegativeOffsetText, 0 },
        { "", nullptr, 0 },
        { " 42 ", nullptr, 42 },
        { "0", nullptr, 0 },
        { "99999999999", VBPMEditDlg::kOffsetNotNumberText, 0 },
        { "4.5", VBPMEditDlg::kOffsetNotNumberText, 0 },
    };
    for (const OffsetCase& c : offsetCases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, so the rows that expect 0 show that CheckOffset really wrote the value.
        int value = -1;
        const char* refusal = VBPMEditDlg::CheckOffset(c.text, value);
        EXPECT_STREQ(refusal, c.refusal);
        if (c.refusal == nullptr) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(BPMEditDlgTest, OkShowsEachRefusalAtItsControlAndKeepsTheCallersValuesUntilValid)
{
    // A start value other than 0 makes both the prefilled field and the final change to 0 visible.
    offset = 7;
    VBPMEditDlg dialog(manager, bpm, offset);
    // The third row has both fields wrong and expects the BPM title, because the BPM is checked
    // first. The offset refusals show only once the BPM is valid.
    struct Step {
        const char* bpm;
        const char* offset;
        const char* title;
        const char* text;
    } steps[] = {
        { "240.01", "0", VBPMEditDlg::kInvalidBPMTitle, "Please enter a BPM value less than 240.000000." },
        { "1.0", "0", VBPMEditDlg::kInvalidBPMTitle, VBPMEditDlg::kTooLowText },
        { "abc", "12a", VBPMEditDlg::kInvalidBPMTitle, VBPMEditDlg::kNotValidText },
        { "128", "12a", VBPMEditDlg::kInvalidOffsetTitle, VBPMEditDlg::kOffsetNotNumberText },
        { "128", "-5", VBPMEditDlg::kInvalidOffsetTitle, VBPMEditDlg::kNegativeOffsetText },
    };
    struct Seen {
        std::string title, text;
        bool open;
        double bpm;
    };
    std::vector<Seen> seen;
    WhenShown(dialog, [&] {
        EXPECT_EQ(FieldText(dialog, VBPMEditDlg::kIdBPMField), "100.00");
        EXPECT_EQ(FieldText(dialog, VBPMEditDlg::kIdOffset), "7");
        cairo_surface_t* surface = RenderWidget(dialog.GetGtkWindow());
        WriteScreenshot("BPMEditDlg", surface);
        cairo_surface_destroy(surface);
        for (const Step& s : steps) {
            dialog.SetText(VBPMEditDlg::kIdBPMField, s.bpm);
            dialog.SetText(VBPMEditDlg::kIdOffset, s.offset);
            dialog.SendCommand(kCmdOk);
            LBubbleTip& tip = dialog.GetBubbleTip();
            // Copies the caller's bpm at this moment, so the check after Open can tell that no
            // refused OK had written to it.
            seen.push_back({ tip.GetTitle(), tip.GetText(), dialog.GetGtkWindow() != nullptr && !dialog.bClosed,
                             bpm });
        }
        // Both texts are valid now, so this OK closes the dialog and makes Open return true.
        // Without it Open would not return.
        dialog.SetText(VBPMEditDlg::kIdBPMField, "240");
        dialog.SetText(VBPMEditDlg::kIdOffset, "");
        dialog.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(dialog.Open(&owner, track.c_str()));
    ASSERT_EQ(seen.size(), std::size(steps));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(steps[i].text);
        EXPECT_EQ(seen[i].title, steps[i].title);
        EXPECT_EQ(seen[i].text, steps[i].text);
        EXPECT_TRUE(seen[i].open) << "the dialog stays";
        EXPECT_EQ(seen[i].bpm, 100);
    }
    EXPECT_EQ(bpm, 240);
    EXPECT_EQ(offset, 0) << "an empty offset is 0";
}

TEST_F(BPMEditDlgTest, UseCurrentValuesShowsTheStoredOnesWithoutQueueing)
{
    ASSERT_TRUE(StoreBPM(track, 126.5, 1234));

    VBPMEditDlg dialog(manager, bpm, offset);
    int asked = 0;
    // Replaces the alert with a direct answer. False means "keep the stored values", so the dialog
    // fills its fields from the library.
    dialog.SetRecalculateQuestion([&](LWindow&) {
        ++asked;
        return false;
    });
    std::string shownBPM, shownOffset;
    // Starts as true so that the test fails if the callback never runs.
    bool queued = true;
    WhenShown(dialog, [&] {
        dialog.SendCommand(VBPMEditDlg::kIdScan);
        shownBPM = FieldText(dialog, VBPMEditDlg::kIdBPMField);
        shownOffset = FieldText(dialog, VBPMEditDlg::kIdOffset);
        // A queued track may be waiting or already active, so both states have to be ruled out.
        queued = manager.IsTrackWaiting(track.c_str()) || manager.IsTrackActive(track.c_str());
        dialog.SendCommand(kCmdCancel);
    });
    dialog.Open(&owner, track.c_str());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shownBPM, "126.50");
    EXPECT_EQ(shownOffset, "1234");
    EXPECT_FALSE(queued);
    EXPECT_EQ(bpm, 100) << "Cancel after a scan changes nothing";
}

TEST_F(BPMEditDlgTest, AStoredBPMAsksThroughTheAlertWithItsTwoAnswers)
{
    ASSERT_TRUE(StoreBPM(track, 126.5, 12));
    VBPMEditDlg dialog(manager, bpm, offset);
    std::string message, useCurrent;
    WhenShown(dialog, [&] {
        // The watcher is set up before the scan command, so it can answer the alert even while
        // that command is still waiting for the answer.
        WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
            GtkWidget* alert = OpenMessageDialog();
            message = AlertMessage(alert);
            GtkWidget* second = gtk_dialog_get_widget_for_response(GTK_DIALOG(alert), 2);
            useCurrent = second != nullptr ? gtk_button_get_label(GTK_BUTTON(second)) : "";
            // Response 2 belongs to the second button, whose label was read just above.
            gtk_dialog_response(GTK_DIALOG(alert), 2);
            // Cancel goes to the dialog only after the alert is gone.
            WhenReady([] { return OpenMessageDialog() == nullptr; }, [&] { dialog.SendCommand(kCmdCancel); });
        });
        dialog.SendCommand(VBPMEditDlg::kIdScan);
    });
    dialog.Open(&owner, track.c_str());
    EXPECT_EQ(message, VBPMEditDlg::kCalculatedText);
    EXPECT_EQ(useCurrent, VBPMEditDlg::kUseCurrentButton);
}

TEST_F(BPMEditDlgTest, ScanningAClickTrackShowsProgressThenRescanAndItsTempo)
{
    // 64 beats of 60 / 128 = 0.46875 s.
    const std::string clicks = home.Path("clicks128.wav");
    if (!MakeClickTrack(clicks, "0.46875", "63"))
        GTEST_SKIP() << "sox is not installed";
    // Closed before the scan is asked for; otherwise a fast detection could end before the
    // "Scanning..." label was ever polled.
    gDetectorGate = false;
    VBPMProcessor::SetDetectFunction(GatedDetect);
    VBPMEditDlg dialog(manager, bpm, offset);
    std::vector<std::string> labels;
    std::string field;
    WhenShown(dialog, [&] {
        dialog.SendCommand(VBPMEditDlg::kIdScan);
        WhenReady(
            [&] {
                const std::string label = ButtonLabel(dialog, VBPMEditDlg::kIdScan);
                // The condition is polled many times, so a label is recorded only when it differs
                // from the one before. The list then holds the sequence of labels and not the
                // number of polls.
                if (labels.empty() || labels.back() != label)
                    labels.push_back(label);
                // rfind with position 0 is a test for the prefix; the percentage after it varies.
                if (label.rfind("Scanning...", 0) == 0)
                    gDetectorGate = true; // seen running: let it finish
                return label == VBPMEditDlg::kRescanText;
            },
            [&] {
                field = FieldText(dialog, VBPMEditDlg::kIdBPMField);
                dialog.SendCommand(kCmdCancel);
            },
            120000);
    });
    dialog.Open(&owner, clicks.c_str());
    // The least that can be seen is the idle label, one progress label and the rescan label. More
    // progress labels may come between.
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels.front(), "Scan for BPM");
    EXPECT_EQ(labels[1].rfind("Scanning...", 0), 0u) << labels[1];
    EXPECT_EQ(labels[1].back(), '%');
    EXPECT_EQ(labels.back(), VBPMEditDlg::kRescanText);
    // The beat length gives 60 / 0.46875 = 128 BPM, and the detector may be off by 0.1.
    EXPECT_NEAR(std::atof(field.c_str()), 128.0, 0.1) << field;
    EXPECT_EQ(bpm, 100) << "Cancel leaves the caller's values after a scan";
    double stored = 0;
    int storedOffset = 0;
    // The detection is kept in the library although the dialog was cancelled.
    EXPECT_TRUE(manager.GetCalculatedBPM(clicks.c_str(), stored, storedOffset));
}

TEST_F(BPMEditDlgTest, AScanThatEndsAfterItsDialogClosedReachesNothing)
{
    const std::string clicks = home.Path("late.wav");
    // 16 beats of 0.5 s, 8 s in all.
    if (!MakeClickTrack(clicks, "0.5", "15"))
        GTEST_SKIP() << "sox is not installed";
    gDetectorGate = false;
    VBPMProcessor::SetDetectFunction(GatedDetect);
    {
        VBPMEditDlg dialog(manager, bpm, offset);
        WhenShown(dialog, [&] {
            dialog.SendCommand(VBPMEditDlg::kIdScan);
            // Cancels only once the job is active, so that it is held at the gate and not still
            // waiting in the queue when the dialog closes.
            WhenReady([&] { return manager.IsTrackActive(clicks.c_str()); },
                      [&] { dialog.SendCommand(kCmdCancel); });
        });
        dialog.Open(&owner, clicks.c_str());
        EXPECT_EQ(bpm, 100);
    }
    // The job finishes with its dialog gone; its result is posted and
    // delivered without touching it (the sanitizer would say otherwise).
    gDetectorGate = true;
    double stored = 0;
    int storedOffset = 0;
    // The stored result is the sign that the job ran to its end after the cancel. The event loop
    // keeps running meanwhile.
    EXPECT_TRUE(RunLoopUntil([&] { return manager.GetCalculatedBPM(clicks.c_str(), stored, storedOffset); }, 60000));
    // The library may have the result before the manager is idle, so wait for that too; then the
    // loop below delivers what the job posted last.
    RunLoopUntil([&] { return !manager.IsProcessingActive(); }, 10000);
    while (LProcessClearEventQueue(nullptr) == 0) {
    }
}

} // namespace
