// The engine's dialogs in real windows: the low-disk alert of a track
// conversion with its check box, the conversion's copy under its progress
// dialog, the open path's decode job cancelled from its dialog, and its
// error box.
#include "EngineDialogs.h"

#include "FileConversion.h"
#include "FileConverter.h"
#include "LFile.h"
#include "LGenSourceOpeners.h"
#include "LProgressDialog.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "ProcessGenSourceOpenSource.h"
#include "support/DialogTestSupport.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace fixtures;
using namespace opentest;

namespace {

// Notes in *seen when a progress dialog's window comes on screen (however
// briefly), until the next call.
void WatchMappedProgressDialogs(bool* seen)
{
    // Both statics outlive the call. The hook is added once for the process and stays; later calls
    // only change where it writes, so repeated calls do not stack hooks.
    static bool* target = nullptr;
    static gulong hook = 0;
    // Null turns the noting off. The caller must do this before its bool goes out of scope, since
    // the hook would otherwise write through a dangling pointer.
    target = seen;
    if (hook != 0)
        return;
    // An emission hook runs for the signal on every widget, so a dialog mapped and gone between
    // two polls is still noted, and nothing has to be connected to a window that does not exist
    // yet.
    hook = g_signal_add_emission_hook(
        g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer) -> gboolean {
            GObject* object = G_OBJECT(g_value_get_object(&values[0]));
            auto* owner = static_cast<LWindow*>(g_object_get_data(object, "Thiw"));
            // Child widgets emit map as well, so the object must itself be a window. The owner is
            // null where no pointer was stored under the key.
            if (GTK_IS_WINDOW(object) && owner != nullptr && dynamic_cast<LProgressDialog*>(owner) != nullptr &&
                target != nullptr)
                *target = true;
            // TRUE keeps the hook. FALSE would remove it while its id stays nonzero, and no later
            // call would add it again.
            return TRUE;
        },
        nullptr, nullptr);
}

class EngineDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LThreadRunOnMainThread::Init();
        EngineDialogsInstall();
        cache = scratch.Path("cache");
        ASSERT_TRUE(LFile::CreateFolderTree(cache.c_str()));
        // Converted copies go to this test's scratch folder, so the first test may empty it.
        Set(kSettingCachePath, cache.c_str());
    }
    void TearDown() override
    {
        // The conversion dialogs and the openers are put back so that tests run later in the same
        // process start without them.
        FileConversionUI::Install(nullptr);
        LGenSourceSetOpeners(LGenSourceDefaultOpeners());
        LThreadRunOnMainThread::Destroy();
    }
    static void Set(const char* name, const char* value)
    {
        // A failed assertion returns from this helper only; the calling test records the failure
        // and runs on.
        ASSERT_TRUE(LUserSettingSetString(kConversionSettingsSection, name, value));
    }
    static std::string Get(const char* name)
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString(kConversionSettingsSection, name, "", value);
        return value;
    }

    ScratchFolder scratch;
    std::string cache;
};

TEST_F(EngineDialogs, LowDiskAlertComesUpAndItsCheckBoxStopsTheWarning)
{
    // A mono 22.05 kHz track: decks need a converted copy.
    const std::string track = MakeToneWave(scratch, "track.wav", 22050, 1, 1.0);
    Set(kSettingRemainMB, "999999999999"); // above any disk's free space
    struct Case {
        const char* name;
        bool tick;
        int press;
        LProcessResult expected;
        const char* warnAfter;
    } cases[] = {
        { "cancel, box left", false, kCmdCancel, kProcessStopped, "1" },
        { "continue, box ticked", true, kCmdOk, kProcessDone, "0" },
    };
    for (const Case& c : cases) {
        // Ticking the box switches this setting off for good, so each pass turns it on again
        // first.
        Set(kSettingWarnWhenDiskLow, "1");
        char headline[LWindow::kControlTextBytes] = {};
        char continueText[LWindow::kControlTextBytes] = {};
        bool copyDialogSeen = false;
        // The answer is set up before the conversion starts, because that call does not return
        // until the alert has been answered. The lambda writes to this pass's locals, which stay
        // alive through the call.
        WhenReady([] { return OpenWindowOf<LAlertWithButtonTextAndCheckBox>() != nullptr; }, [&] {
            auto* alert = OpenWindowOf<LAlertWithButtonTextAndCheckBox>();
            alert->GetText(LAlertWithButtonTextAndCheckBox::kHeadlineId, headline, sizeof headline);
            alert->GetText(kIdOk, continueText, sizeof continueText);
            // The tick comes before the press, as the press ends the alert.
            if (c.tick)
                ClickButton(alert->FindControl(LAlertWithButtonTextAndCheckBox::kCheckBoxId));
            ClickButton(alert->FindControl(c.press));
            // Continuing, the copy runs under its progress dialog.
            if (c.press == kCmdOk)
                WatchMappedProgressDialogs(&copyDialogSeen);
        });
        const LProcessResult result = FileConverter::ConvertWithProgressDialog(nullptr, track.c_str(), nullptr);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_STREQ(headline, "Low Disk Space") << c.name;
        EXPECT_STREQ(continueText, "Continue") << c.name;
        EXPECT_EQ(Get(kSettingWarnWhenDiskLow), c.warnAfter) << c.name;
        // copyDialogSeen ends with this pass while the hook stays in place.
        WatchMappedProgressDialogs(nullptr);
        // The flag is watched only after Continue, so for Cancel it says nothing.
        if (c.press == kCmdOk) {
            EXPECT_TRUE(copyDialogSeen) << c.name;
        }
    }
    // Warned no more.
    bool asked = false;
    WhenReady([] { return OpenWindowOf<LAlertWithButtonTextAndCheckBox>() != nullptr; }, [&] {
        asked = true;
        // Should the alert come after all, it is answered, so that the test fails on asked and
        // does not hang.
        OpenWindowOf<LAlertWithButtonTextAndCheckBox>()->SendCommand(kCmdOk);
    }, 2000);
    // The Continue case left its converted copy here. With it gone the next call has to convert
    // again, so a silent run shows the setting at work and not a reused copy.
    for (const auto& entry : std::filesystem::directory_iterator(cache))
        std::filesystem::remove(entry.path());
    EXPECT_EQ(FileConverter::ConvertWithProgressDialog(nullptr, track.c_str(), nullptr), kProcessDone);
    EXPECT_FALSE(asked);
}

TEST_F(EngineDialogs, DecodeCancelledMidwayReturnsOneAndLeavesNoTemporaryFile)
{
    TempFolderScope temp(scratch);
    FakeDecoderRoot root(scratch, { "oggdec", "ffmpeg" });
    root.SetMode("hang");
    const std::string in = scratch.Path("in.ogg");
    // The content does not matter: 64 times x is no Ogg stream, and it is the fake decoder that
    // gets run.
    WriteBytes(in, Bytes(64, 'x'));
    std::string status;
    // Midway: the decoder program runs (it has written its process id).
    WhenReady([&] { return OpenWindowOf<LProgressDialog>() != nullptr && LFile::Exists(root.PidPath().c_str()); },
              [&] {
                  LProgressDialog* dialog = OpenWindowOf<LProgressDialog>();
                  char text[LWindow::kControlTextBytes];
                  // The status line is copied out before Cancel, since the dialog may be gone
                  // afterwards.
                  dialog->GetText(LProgressDialog::kStatusLine0Id, text, sizeof text);
                  status = text;
                  ClickButton(dialog->FindControl(kIdCancel));
              });
    bool interactive = true;
    LGenSourceOpenInterfaceGUI gui(&interactive, nullptr);
    LSoundSource source;
    EXPECT_EQ(ProcessGenSourceOpenSource(source, in.c_str(), gui, false, ""), kProcessStopped);
    EXPECT_EQ(status, "Decoding .ogg file");
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(temp.List().empty()) << temp.List().front();
}

TEST_F(EngineDialogs, ErrorBoxIsAStopAlertOverTheWindow)
{
    std::string text;
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        GtkWidget* alert = OpenMessageDialog();
        // GTK's message area holds the primary label first and the secondary one after it, so
        // index 1 below is the secondary text.
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(alert));
        GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
        text = gtk_label_get_text(GTK_LABEL(g_list_nth_data(labels, 1)));
        // Frees the list cells only; the labels belong to the dialog.
        g_list_free(labels);
        gtk_dialog_response(GTK_DIALOG(alert), 1);
    });
    LGenSourceGetOpeners().showErrorBox(nullptr, "The file \"a<b>.ogg\" could not be opened.");
    // Read as Pango markup, the b in angle brackets would be an unclosed tag and the text would
    // not parse. Getting the same string back shows that the box takes its message as plain text.
    EXPECT_EQ(text, "The file \"a<b>.ogg\" could not be opened.");
}

} // namespace
