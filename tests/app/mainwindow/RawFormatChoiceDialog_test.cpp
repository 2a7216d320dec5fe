// "Raw Encoder Options": the lists show the stored format, the user's
// choices reach the settings and the store, Cancel and a refused rate keep
// what was stored, and opening a headerless file asks through it.
#include "EngineDialogs.h"

#include "FileConversionUI.h"
#include "LGenSourceOpeners.h"
#include "LBubbleTip.h"
#include "LRawSettingsDialog.h"
#include "LUserSetting.h"
#include "ProcessGenSourceOpenSource.h"
#include "support/DialogTestSupport.h"
#include "support/FormatFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

using namespace fixtures;

namespace {

using Model = LRawSettingsDialogModel;

std::string Stored(const char* section, const char* key)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(section, key, "<none>", value);
    return value;
}

// The text a pull-down list shows.
std::string Shown(LWindow& window, int id)
{
    // Starts empty, so a call that writes no text gives an empty string and not stray bytes.
    char text[LWindow::kControlTextBytes] = "";
    window.PDLGetText(id, window.PDLGetCurSel(id), text);
    return text;
}

// Chooses an item of a pull-down list as the user does: its menu item is
// activated.
bool Choose(LWindow& window, int id, const char* text)
{
    // A missing control or one of another kind gives false, so the caller's EXPECT_TRUE reports it
    // instead of GTK being handed a wrong widget.
    GtkWidget* button = window.FindControl(id);
    if (button == nullptr || !GTK_IS_MENU_BUTTON(button))
        return false;
    GtkWidget* menu = GTK_WIDGET(gtk_menu_button_get_popup(GTK_MENU_BUTTON(button)));
    // The list returned is a new one, but the widgets in it still belong to the menu; that is why
    // g_list_free below releases the links and nothing else.
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    bool found = false;
    // Stops at the first match, so no further item is looked at once the activation has run its
    // handlers.
    for (GList* l = items; l != nullptr && !found; l = l->next) {
        // A child that is no menu item, or one without a label, yields null and is passed over;
        // building a std::string from null would be undefined.
        const char* label = GTK_IS_MENU_ITEM(l->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)) : nullptr;
        if (label != nullptr && std::string(label) == text) {
            gtk_menu_item_activate(GTK_MENU_ITEM(l->data));
            found = true;
        }
    }
    g_list_free(items);
    return found;
}

class RawFormatDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs.
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LUserSettingDeleteSection(szDefaultRawAudioHeader);
        LUserSettingDeleteSection(szDefaultVoxAudioHeader);
    }
    void TearDown() override
    {
        // Puts the conversion UI and the source openers back after every test, so the one that
        // calls EngineDialogsInstall leaves nothing behind for the next.
        FileConversionUI::Install(nullptr);
        LGenSourceSetOpeners(LGenSourceDefaultOpeners());
    }
    // Runs the dialog on settings; action runs once it is on screen.
    bool RunWith(LRawSettings& settings, const char* section, std::function<void(LRawSettingsDialog&)> action)
    {
        LRawSettingsDialog dialog(settings, section);
        // Has to be armed before Open, which returns only when the dialog has closed.
        WhenShown(dialog, [&dialog, action] {
            ControlTestWindow::Settle();
            action(dialog);
            // An action that leaves the dialog up, for instance because OK was refused, would
            // otherwise keep Open from returning; Cancel ends it and the test fails on its checks
            // instead of hanging.
            if (dialog.HasWindow() && !dialog.bClosed)
                dialog.Close(kCmdCancel);
        });
        return dialog.Open(nullptr);
    }
    // When the dialog an open shows is up, runs action on it.
    static void WhenDialogUp(std::function<void(LRawSettingsDialog&)> action)
    {
        // Here the code under test creates the dialog, so it is found by its type among the open
        // windows. Call this before the code that opens it.
        WhenReady([] { return OpenWindowOf<LRawSettingsDialog>() != nullptr; },
                  [action] {
                      LRawSettingsDialog* dialog = OpenWindowOf<LRawSettingsDialog>();
                      ControlTestWindow::Settle();
                      action(*dialog);
                      if (!dialog->bClosed)
                          dialog->Close(kCmdCancel);
                  });
    }
    ScratchFolder scratch;
};

TEST_F(RawFormatDialog, TheListsShowTheFormatAndTheUsersChoicesAreStoredOnOk)
{
    // Each starting value differs from the one chosen later (22050 to 96000, stereo to mono, uLaw
    // to float), so no check after OK can pass on an unchanged value.
    LRawSettings settings { 22050, 2, kRawCodecULaw };
    std::string codec, rate, channels;
    const bool ok = RunWith(settings, szDefaultVoxAudioHeader, [&](LRawSettingsDialog& dialog) {
        // Read before the choices below, which change what the lists show.
        codec = Shown(dialog, Model::kIdCodecList);
        rate = Shown(dialog, Model::kIdRateList);
        channels = Shown(dialog, Model::kIdChannelList);
        ScreenshotOf(dialog.GetGtkWindow(), "RawFormatDialog");
        EXPECT_TRUE(Choose(dialog, Model::kIdCodecList, "32 bit float (Big Endian)"));
        EXPECT_TRUE(Choose(dialog, Model::kIdRateList, "96000"));
        EXPECT_TRUE(Choose(dialog, Model::kIdChannelList, "Mono"));
        dialog.SendCommand(kCmdOk);
    });
    EXPECT_EQ(codec, "G711 uLaw");
    EXPECT_EQ(rate, "22050");
    EXPECT_EQ(channels, "Stereo");
    ASSERT_TRUE(ok);
    EXPECT_EQ(settings.codec, kRawCodecFloat32BE);
    EXPECT_EQ(settings.sampleRate, 96000);
    EXPECT_EQ(settings.channels, 1);
    // The codec is stored as its number, and the section is spelled out here so that a renamed
    // section would be noticed.
    EXPECT_EQ(Stored("VoxAudio", "Codec"), "8");
    EXPECT_EQ(Stored("VoxAudio", "SampleRate"), "96000");
    EXPECT_EQ(Stored("VoxAudio", "Channels"), "1");
    EXPECT_EQ(Stored("RawAudio", "Codec"), "<none>") << "only the dialog's own section";
}

TEST_F(RawFormatDialog, CancelKeepsTheFormatAndTheStore)
{
    LRawSettings stored { 48000, 2, kRawCodecPCM16BE };
    // Stored beforehand, so that a Cancel which wrote anything would have something to overwrite.
    ASSERT_TRUE(stored.Store(szDefaultRawAudioHeader));
    LRawSettings settings = stored;
    const bool ok = RunWith(settings, szDefaultRawAudioHeader, [&](LRawSettingsDialog& dialog) {
        // Two edits are thrown away: the rate 8000, then the defaults, which are 44100, mono and
        // codec 3. Had either leaked, the 48000, 2 and 6 checked below would be gone.
        EXPECT_TRUE(Choose(dialog, Model::kIdRateList, "8000"));
        dialog.SendCommand(Model::kIdRestoreDefaults);
        dialog.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(settings.sampleRate, 48000);
    EXPECT_EQ(settings.channels, 2);
    EXPECT_EQ(settings.codec, kRawCodecPCM16BE);
    EXPECT_EQ(Stored("RawAudio", "SampleRate"), "48000");
    EXPECT_EQ(Stored("RawAudio", "Codec"), "6");
}

TEST_F(RawFormatDialog, ARateOutOfRangeIsRefusedAtTheRateListAndNothingIsStored)
{
    // A hand-edited settings file: the rate is shown as it is, not replaced.
    ASSERT_TRUE(LUserSettingSetString("RawAudio", "SampleRate", "500"));
    // Load passes 500 on although it is below the minimum of 6000; the range is enforced at OK.
    LRawSettings settings = LRawSettings::Load(szDefaultRawAudioHeader);
    std::string shown, tip;
    bool tipShown = false, stayed = false, focused = false;
    std::string afterDefaults[3];
    const bool ok = RunWith(settings, szDefaultRawAudioHeader, [&](LRawSettingsDialog& dialog) {
        shown = Shown(dialog, Model::kIdRateList);
        dialog.SendCommand(kCmdOk);
        ControlTestWindow::Settle();
        // The tip, the focus and the open state exist only while the dialog is up, so they are
        // taken here and checked after Open returns.
        stayed = !dialog.bClosed;
        tipShown = dialog.GetBubbleTip().IsShown();
        tip = dialog.GetBubbleTip().GetText();
        focused = gtk_widget_has_focus(dialog.FindControl(Model::kIdRateList));
        EXPECT_EQ(Stored("RawAudio", "SampleRate"), "500") << "nothing stored";
        // Restore Defaults, then OK stores the defaults.
        dialog.SendCommand(Model::kIdRestoreDefaults);
        afterDefaults[0] = Shown(dialog, Model::kIdCodecList);
        afterDefaults[1] = Shown(dialog, Model::kIdRateList);
        afterDefaults[2] = Shown(dialog, Model::kIdChannelList);
        // This second OK goes through, as 44100 lies between 6000 and 196000, and so Open returns
        // true.
        dialog.SendCommand(kCmdOk);
    });
    EXPECT_EQ(shown, "500");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(tipShown);
    EXPECT_EQ(tip, "Please select a sample rate between 6000 and 196000.");
    EXPECT_TRUE(focused);
    EXPECT_EQ(afterDefaults[0], "16 bit PCM (Intel Endian)");
    EXPECT_EQ(afterDefaults[1], "44100");
    EXPECT_EQ(afterDefaults[2], "Mono");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Stored("RawAudio", "SampleRate"), "44100");
    EXPECT_EQ(Stored("RawAudio", "Channels"), "1");
    EXPECT_EQ(Stored("RawAudio", "Codec"), "3");
}

TEST_F(RawFormatDialog, AStoredRateOutsideTheListIsKeptOnOk)
{
    // 12345 is within the accepted range without being a rate the list offers, so it must be
    // neither refused nor moved to a neighbouring rate.
    LRawSettings settings { 12345, 1, kRawCodecSigned8 };
    std::string shown;
    ASSERT_TRUE(RunWith(settings, szDefaultRawAudioHeader, [&](LRawSettingsDialog& dialog) {
        shown = Shown(dialog, Model::kIdRateList);
        dialog.SendCommand(kCmdOk);
    }));
    EXPECT_EQ(shown, "12345");
    EXPECT_EQ(settings.sampleRate, 12345);
    EXPECT_EQ(Stored("RawAudio", "SampleRate"), "12345");
}

TEST_F(RawFormatDialog, OpeningARawFileInteractivelyAsksAndReadsItInTheChosenFormat)
{
    EngineDialogsInstall();
    const std::string path = scratch.Path("take.raw");
    {
        // The inner block closes the stream, so all the bytes are in the file before it is opened
        // for reading.
        std::ofstream out(path, std::ios::binary);
        const std::string bytes(1000, '\x10');
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    struct Case {
        bool confirm;
        LProcessResult result;
        // 16 bit stereo takes 4 bytes a frame, so the 1000 bytes make 250 frames. The 0 of the
        // cancelled case is not compared, since its source is not examined.
        int frames;
    } cases[] = { { true, kProcessDone, 250 }, { false, kProcessStopped, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirm);
        WhenDialogUp([&c](LRawSettingsDialog& dialog) {
            EXPECT_TRUE(Choose(dialog, Model::kIdCodecList, "16 bit PCM (Intel Endian)"));
            EXPECT_TRUE(Choose(dialog, Model::kIdRateList, "22050"));
            EXPECT_TRUE(Choose(dialog, Model::kIdChannelList, "Stereo"));
            dialog.SendCommand(c.confirm ? kCmdOk : kCmdCancel);
        });
        // Passed by address, so it has to live as long as gui.
        bool interactive = true;
        LGenSourceOpenInterfaceGUI gui(&interactive, nullptr);
        LSoundSource source;
        EXPECT_EQ(ProcessGenSourceOpenSource(source, path.c_str(), gui, false, ""), c.result);
        if (c.confirm) {
            ASSERT_FALSE(source.Error());
            EXPECT_EQ(source.GetSampleRate(), 22050);
            EXPECT_EQ(source.GetChannels(), 2);
            EXPECT_EQ(source.GetEndSample(), c.frames);
        }
    }

    // Track conversion asks through the same dialog before its job.
    WhenDialogUp([](LRawSettingsDialog& dialog) { dialog.SendCommand(kCmdCancel); });
    // True means the user called the conversion off, false that it may go on.
    EXPECT_TRUE(FileConversionUI::Get().PromptRawFormat(path.c_str(), nullptr)) << "cancelled";
    // No take.wav is written here, so the answer cannot rest on the file's contents.
    EXPECT_FALSE(FileConversionUI::Get().PromptRawFormat(scratch.Path("take.wav").c_str(), nullptr))
        << "no dialog for a file with a header";
}

TEST_F(RawFormatDialog, OffTheMainThreadNothingIsShownAndTheFormatIsUsed)
{
    LRawSettings settings { 32000, 1, kRawCodecALaw };
    bool answered = false;
    std::thread worker([&] { answered = LRawSettingsDialogPrompt(nullptr, settings, szDefaultRawAudioHeader); });
    // After the join the worker's write to answered is visible here, so a plain bool will do.
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(OpenWindowOf<LRawSettingsDialog>(), nullptr);
    EXPECT_EQ(settings.sampleRate, 32000);
    // The prompt answers yes with the format it was given, yet does not store that format as an OK
    // in the dialog would.
    EXPECT_EQ(Stored("RawAudio", "SampleRate"), "<none>");
}

} // namespace
