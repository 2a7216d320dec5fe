// The console strip on the real engine (null output, decks on generated
// tracks) under a recording main window: the Safe Live Mode guard and its
// refusal tip with the blink cycle driven tick by tick, the main level
// refused while output runs, the microphone's ducking, the level settings,
// the headphone-device bubble, the buttons' commands and messages, the tips
// that name keys, the two layouts and pictures of the strip.

#include <gtest/gtest.h>

#include "AudioDevice.h"
#include "DJConsole.h"
#include "DJConsoleGUI.h"
#include "LBubbleTip.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "NullAudioDevice.h"
#include "LAlert.h"
#include "SliderTestSupport.h"
#include "support/DeckTestKit.h"

#include <map>
#include <memory>
#include <string>

using platform::NullAudioDevice;

namespace {

// What the strip asks of the main window, recorded.
class FakeMainWindow : public DJConsoleGUIHost {
public:
    bool IsShuffleMode() const override { return shuffle; }
    bool IsSmallMode() const override { return small; }
    void CmAutoPlay() override { ++autoPlays; }
    void CmToggleShuffleMode() override { ++shuffles; }
    // On success text points into the stored row and lasts only as long as that row is left alone.
    // For a command that is not in keys, text and key stay as the caller had them.
    bool GetKeyCommand(int command, const char*& text, LKey& key) const override
    {
        const auto found = keys.find(command);
        if (found == keys.end())
            return false;
        text = found->second.first.c_str();
        key = found->second.second;
        return true;
    }

    bool shuffle = false, small = false;
    int autoPlays = 0, shuffles = 0;
    std::map<int, std::pair<std::string, LKey>> keys;
};

// The message dialog on screen, or null.
GtkWidget* MessageDialogOnScreen()
{
    // GTK hands over the list but not the windows in it, so the list is freed and the result is
    // borrowed. If several dialogs are mapped, the last one in the list is returned.
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

std::string Setting(const char* name)
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", name, "", value);
    return value;
}

// Build can run again within a test: the strip is replaced while the engine lives on, which is how
// closing and reopening the strip is tried.
class DJConsoleGUITest : public ::testing::Test {
protected:
    DeckFixtureFolder files; // the settings live here too
    std::unique_ptr<DJConsole> engine;
    SliderOwner host;
    FakeMainWindow mainWindow;
    std::unique_ptr<DJConsoleGUI> strip;

    void SetUp() override
    {
        REQUIRE_GUI();
        // Set before the engine exists, so that it starts on the null device and never looks for a
        // real card. The stepped clock does not run on its own; a test that needs that switches to
        // the paced one.
        platform::AudioDevices::SetHardwareEnabled(false);
        NullAudioDevice::Reset();
        NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
        LThreadRunOnMainThread::Init();
        engine = std::make_unique<DJConsole>();
        engine->AddDeck(kDeckA);
        engine->AddDeck(kDeckB);
        ASSERT_TRUE(host.CreateResizableModelessWindow(240, 460));
        host.HandleInterWinMessage(host, DJConsoleGUI::kMessageSafeModeRefused);
        Build();
    }
    void TearDown() override
    {
        // The strip goes first: it uses the engine, and closing it writes both levels to the
        // settings, which need the folder in files. The engine is shut down before it is
        // destroyed. GoogleTest runs TearDown even when SetUp stopped early, so engine may still
        // be null.
        strip.reset();
        if (engine)
            engine->Shutdown();
        engine.reset();
        LThreadRunOnMainThread::Destroy();
        NullAudioDevice::Reset();
    }

    void Build()
    {
        // The assignment destroys an old strip after the new one is constructed. A test that
        // changes the settings in between therefore resets strip itself before it calls Build.
        strip = std::make_unique<DJConsoleGUI>();
        strip->SetEngine(engine.get());
        ASSERT_TRUE(strip->Init(host, mainWindow));
        strip->MovePixels(0, 0, DJConsoleGUI::kWidthNormal, 420);
        strip->ShowWindow(true);
        ASSERT_TRUE(ShowAndWait(host, strip->GetPlacedView()));
        // Away from the strip: a tip set under the pointer shows at once
        // instead of waiting for it.
        MovePointer(host.GetRootView(), 235, 455);
        SettleDisplay();
        host.messages.clear();
        host.commands.clear();
    }

    // A fatal check leaves this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop too. Each deck has its own file, so making the second track does not overwrite the one
    // that deck A is playing.
    void Play(DJDeckPosition position)
    {
        const std::string path = files.Sox(position == kDeckA ? "a.wav" : "b.wav",
                                           { "-r", "44100", "-c", "2", "-b", "16" }, { "synth", "20", "sine", "440" });
        ASSERT_FALSE(path.empty());
        DJDeck& deck = *engine->GetDeck(position);
        ASSERT_TRUE(deck.Load(path.c_str(), 22050, 0));
        deck.Play();
        ASSERT_TRUE(engine->IsDeckPlaying(position));
    }

    LBubbleTip& Tip() { return host.GetBubbleTip(); }
    bool TipShows(const char* text) { return Tip().IsShown() && std::string(Tip().GetText()) == text; }
    std::string ToolText(int id) { return LWindow::GetToolText(strip->FindControl(id)); }
    // Counts since the record was last cleared, so a test that never clears it sees a running
    // total.
    int Refusals()
    {
        int n = 0;
        for (const auto& m : host.messages)
            n += m.id == DJConsoleGUI::kMessageSafeModeRefused;
        return n;
    }
};

// ---- Safe Live Mode

TEST_F(DJConsoleGUITest, ADeckIsUnsafeWhilePlayingUnlessTheCrossfaderShutsItOut)
{
    ASSERT_NO_FATAL_FAILURE(Play(kDeckA));
    // The crossfader runs from 0, deck A alone, to 100, deck B alone. A playing deck is safe just
    // at the far end, A at 100 and B at 0; one step inward, at 99 or 1, it is unsafe again. Safe
    // Live Mode stays off in this test, so the answer does not depend on it.
    const struct {
        int crossFader, position;
        bool unsafe;
    } aPlaying[] = {
        { 100, kDeckA, false }, { 99, kDeckA, true }, { 50, kDeckA, true }, { 0, kDeckA, true },
        { 0, kDeckB, false }, // loaded or not, a stopped deck is safe
        { 50, kDeckB, false },
    };
    for (const auto& row : aPlaying) {
        strip->GetCrossFader().SetPosition(row.crossFader);
        EXPECT_EQ(strip->IsDeckActionUnsafe(row.position), row.unsafe) << row.crossFader << " deck " << row.position;
    }
    ASSERT_NO_FATAL_FAILURE(Play(kDeckB));
    const struct {
        int crossFader, position;
        bool unsafe;
    } bothPlaying[] = {
        { 0, kDeckB, false }, { 1, kDeckB, true }, { 100, kDeckB, true }, { 100, kDeckA, false },
        { 50, kDeckNone, false }, // no such deck plays
    };
    for (const auto& row : bothPlaying) {
        strip->GetCrossFader().SetPosition(row.crossFader);
        EXPECT_EQ(strip->IsDeckActionUnsafe(row.position), row.unsafe) << row.crossFader << " deck " << row.position;
    }
    EXPECT_TRUE(strip->IsAnyDeckPlaying());
    engine->GetDeck(kDeckA)->Stop();
    strip->GetCrossFader().SetPosition(50);
    EXPECT_FALSE(strip->IsDeckActionUnsafe(kDeckA)) << "stopped";
}

TEST_F(DJConsoleGUITest, RefusalsWithinOneBlinkCycleShowTheTipOnce)
{
    strip->CmSetSafeMode(true);
    EXPECT_TRUE(strip->IsCoolButtonDown(DJConsoleGUI::kIdSafeMode));
    strip->CmShowSafeModeBubbleTip();
    EXPECT_TRUE(TipShows(DJConsoleGUI::kSafeModeTip));
    EXPECT_TRUE(strip->IsBlinkTimerArmed());
    // Hiding the tip does not end the cycle. The running cycle holds back the second and third
    // refusal, not the tip on screen.
    for (int refusal = 0; refusal < 2; ++refusal) {
        strip->BubbleTipHide();
        strip->CmShowSafeModeBubbleTip();
        EXPECT_FALSE(Tip().IsShown()) << "refusal " << refusal + 2 << " in the same cycle";
    }
    // Eleven ticks alternate the face and re-arm; the twelfth ends the cycle.
    for (int tick = 1; tick < DJConsoleGUI::kBlinkTicks; ++tick) {
        // Called directly, so the cycle advances by exactly one tick without waiting for real
        // time.
        strip->EvTimer(DJConsoleGUI::kBlinkTimer);
        EXPECT_EQ(strip->GetBlinkCount(), tick);
        // The phase is on at odd ticks and off at even ones. It concerns the drawn face alone,
        // while IsCoolButtonDown keeps telling the mode.
        EXPECT_EQ(strip->IsBlinkPhase(), tick % 2 == 1) << tick;
        EXPECT_TRUE(strip->IsBlinkTimerArmed()) << tick;
        EXPECT_TRUE(strip->IsCoolButtonDown(DJConsoleGUI::kIdSafeMode)) << "the value follows the mode";
    }
    // The count goes back to 0 instead of staying at 12, and the flag that held back further tips
    // is cleared as well, so the next refusal can start a cycle of its own.
    strip->EvTimer(DJConsoleGUI::kBlinkTimer);
    EXPECT_EQ(strip->GetBlinkCount(), 0);
    EXPECT_FALSE(strip->IsBlinkPhase());
    EXPECT_FALSE(strip->IsBlinkTimerArmed());
    EXPECT_FALSE(strip->IsSafeModeTipShown());

    strip->BubbleTipHide();
    strip->CmShowSafeModeBubbleTip();
    EXPECT_TRUE(TipShows(DJConsoleGUI::kSafeModeTip)) << "a new cycle";
}

TEST_F(DJConsoleGUITest, TheBlinkTimerRunsOnTheMainLoop)
{
    strip->CmSetSafeMode(true);
    strip->CmShowSafeModeBubbleTip();
    // Here the armed timer itself has to arrive through the loop. Waiting ends at the first tick,
    // an odd one, so the phase must be on.
    ASSERT_TRUE(RunLoopUntil([&] { return strip->GetBlinkCount() == 1; }, 5000));
    EXPECT_TRUE(strip->IsBlinkPhase());
}

TEST_F(DJConsoleGUITest, TurningSafeModeOffStopsTheBlinkAtOnce)
{
    strip->CmSetSafeMode(true);
    strip->CmShowSafeModeBubbleTip();
    // Five is odd, so the mode is switched off while the phase is on and the timer armed. Both
    // have to be undone, or the button would keep a lit face.
    for (int tick = 0; tick < 5; ++tick)
        strip->EvTimer(DJConsoleGUI::kBlinkTimer);
    ASSERT_EQ(strip->GetBlinkCount(), 5);

    strip->CmSetSafeMode(false);
    EXPECT_EQ(strip->GetBlinkCount(), 0);
    EXPECT_FALSE(strip->IsBlinkPhase());
    EXPECT_FALSE(strip->IsBlinkTimerArmed());
    EXPECT_FALSE(strip->IsCoolButtonDown(DJConsoleGUI::kIdSafeMode));

    strip->BubbleTipHide();
    strip->CmSetSafeMode(true);
    strip->CmShowSafeModeBubbleTip();
    EXPECT_TRUE(TipShows(DJConsoleGUI::kSafeModeTip)) << "at once, no cycle left over";
}

TEST_F(DJConsoleGUITest, TheAutoplayButtonIsRefusedInSafeMode)
{
    strip->Command(DJConsoleGUI::kCmAutoPlayDown, 0);
    EXPECT_EQ(mainWindow.autoPlays, 1);
    strip->CmSetSafeMode(true);
    // The count stays at 1 from the press before: a refused press must not reach the main window,
    // and it starts the tip and the blink instead.
    strip->Command(DJConsoleGUI::kCmAutoPlayDown, 0);
    EXPECT_EQ(mainWindow.autoPlays, 1);
    EXPECT_TRUE(TipShows(DJConsoleGUI::kSafeModeTip));
    EXPECT_TRUE(strip->IsBlinkTimerArmed());
}

// ---- Levels

TEST_F(DJConsoleGUITest, TheMainLevelIsRefusedInSafeModeWhileOutputRunsAndTheHeadphoneLevelNever)
{
    // Safe mode, running output and the choice of slider decide together, and they change one at a
    // time: -4 passes in safe mode while output is stopped, -20 is refused once deck A plays, the
    // headphone's -9 still passes, and -20 is taken when the mode is off.
    strip->GetMainSlider().SetLevel(VDBEditSlider::Level(-3));
    ASSERT_EQ(engine->GetMasterVolume().Get(), -3);
    strip->CmSetSafeMode(true);
    // Output stopped: nothing to disrupt.
    strip->GetMainSlider().SetLevel(VDBEditSlider::Level(-4));
    EXPECT_EQ(engine->GetMasterVolume().Get(), -4);

    ASSERT_NO_FATAL_FAILURE(Play(kDeckA));
    ASSERT_TRUE(engine->IsOutputRunning());
    // After a refusal the slider, the engine and the remembered level all stand at -4, the last
    // accepted value. Putting the slider back must not be refused in turn, or the count would pass
    // 1.
    strip->GetMainSlider().SetLevel(VDBEditSlider::Level(-20));
    EXPECT_EQ(strip->GetMainSlider().GetLevel().Get(), -4) << "snaps back";
    EXPECT_EQ(engine->GetMasterVolume().Get(), -4);
    EXPECT_EQ(strip->GetLastAcceptedMainLevel(), -4);
    EXPECT_EQ(Refusals(), 1);

    strip->GetHeadphoneSlider().SetLevel(VDBEditSlider::Level(-9));
    EXPECT_EQ(engine->GetHeadphoneVolume().Get(), -9);
    EXPECT_EQ(engine->GetMasterVolume().Get(), -4);
    EXPECT_EQ(Refusals(), 1);

    strip->CmSetSafeMode(false);
    strip->GetMainSlider().SetLevel(VDBEditSlider::Level(-20));
    EXPECT_EQ(engine->GetMasterVolume().Get(), -20);
    EXPECT_EQ(Refusals(), 1);
}

TEST_F(DJConsoleGUITest, ADraggedMainLevelJumpsBackInSafeMode)
{
    ASSERT_NO_FATAL_FAILURE(Play(kDeckA));
    strip->CmSetSafeMode(true);
    GtkWidget* area = strip->FindControl(DJConsoleGUI::kIdMainLevel);
    // The knob's place follows from the slider's width. Five pixels in from its left edge the
    // pointer is on the knob, so the press starts a drag.
    const int knob = strip->GetMainSlider().KnobLeftForWidth(strip->GetMainSlider().GetWidth());
    MovePointer(area, knob + 5, 10);
    HoldLeftButton(true);
    ASSERT_TRUE(RunLoopUntil([&] { return strip->GetMainSlider().IsDragging(); }));
    MovePointer(area, 10, 10);
    // How many moves arrive during a drag depends on the display, so at least one refusal is asked
    // for rather than an exact number. The button is let go after that, and the level is read once
    // the drag has ended.
    EXPECT_TRUE(RunLoopUntil([&] { return Refusals() >= 1; }));
    HoldLeftButton(false);
    ASSERT_TRUE(RunLoopUntil([&] { return !strip->GetMainSlider().IsDragging(); }));
    SettleDisplay();
    // A fresh settings folder holds no level, so the drag began at 0 dB and has to end there.
    EXPECT_EQ(strip->GetMainSlider().GetLevel().Get(), 0);
    EXPECT_EQ(engine->GetMasterVolume().Get(), 0);
    EXPECT_TRUE(Refusals() >= 1);
}

TEST_F(DJConsoleGUITest, ADraggedLevelShowsItsValueUntilTheDragEnds)
{
    GtkWidget* area = strip->FindControl(DJConsoleGUI::kIdHeadphoneLevel);
    VDBEditSlider& slider = strip->GetHeadphoneSlider();
    MovePointer(area, slider.KnobLeftForWidth(slider.GetWidth()) + 5, 10);
    HoldLeftButton(true);
    ASSERT_TRUE(RunLoopUntil([&] { return slider.IsDragging(); }));
    // Twenty pixels left of the knob gives some level below 0. The exact value depends on the
    // width, so the expected text is made from the slider's own reading.
    MovePointer(area, slider.KnobLeftForWidth(slider.GetWidth()) - 20, 10);
    ASSERT_TRUE(RunLoopUntil([&] { return slider.GetLevel().Get() < 0; }));
    ASSERT_TRUE(RunLoopUntil([&] { return Tip().IsShown(); }));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d dB", int(slider.GetLevel().Get()));
    EXPECT_STREQ(Tip().GetText(), expected);
    MovePointer(area, 0, 10);
    ASSERT_TRUE(RunLoopUntil([&] { return slider.GetLevel().Get() == VDBEditSlider::kOff; }));
    EXPECT_TRUE(RunLoopUntil([&] { return std::string(Tip().GetText()) == "Headphone Output Off"; }));
    HoldLeftButton(false);
    ASSERT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); }));
    EXPECT_TRUE(RunLoopUntil([&] { return !Tip().IsShown(); })) << "the drag's end hides it";
    EXPECT_EQ(engine->GetHeadphoneVolume().Get(), VDBEditSlider::kOff);

    // Set by the program (keys, settings) the level shows no tip.
    slider.SetLevel(VDBEditSlider::Level(-3));
    EXPECT_FALSE(Tip().IsShown());
}

TEST_F(DJConsoleGUITest, ADeckThatFailedToStartIsReportedInAnAlert)
{
    // Read from the loop while the alert runs its own, then answered.
    struct Seen {
        // The dash differs even from an empty text, so an alert that never came up is seen in the
        // checks below.
        std::string headline = "-", secondary = "-";
        int64_t deadline = MonotonicMs() + 10000;
    } seen;
    // A lambda without captures can serve as a C callback, so its state comes through the data
    // pointer. It looks for the dialog every 5 ms and gives up after ten seconds, so that a
    // missing dialog fails the test instead of polling for ever.
    g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            auto* seen = static_cast<Seen*>(data);
            GtkWidget* alert = MessageDialogOnScreen();
            if (alert == nullptr && MonotonicMs() < seen->deadline)
                return G_SOURCE_CONTINUE;
            if (alert != nullptr) {
                gchar *text = nullptr, *more = nullptr;
                // g_object_get returns copies of the strings, which may be null, and the caller
                // has to free them.
                g_object_get(alert, "text", &text, "secondary-text", &more, nullptr);
                seen->headline = text != nullptr ? text : "";
                seen->secondary = more != nullptr ? more : "";
                g_free(text);
                g_free(more);
            }
            // Cancelling ends the alert, which lets the blocked EvDeckFailedError call below
            // return.
            LAlert::CancelAll();
            return G_SOURCE_REMOVE;
        },
        &seen);
    strip->EvDeckFailedError(kDeckB);
    EXPECT_EQ(seen.headline, "Deck B has failed to start.");
    EXPECT_EQ(seen.secondary, "");
}

TEST_F(DJConsoleGUITest, SpeakingLowersTheMainOutputBySixDecibelsAndStoppingRestoresIt)
{
    // The microphone's units run on their own: its player starts once the
    // input's first block is there, as with a real card.
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Paced);
    // Six comes off the main level: 12 gives 6 and -55 gives -61. From -127 it would be -133,
    // which does not fit a signed char, so the level stays at -127, and stopping must then restore
    // -127 and not -121.
    const struct {
        signed char main, whileSpeaking;
    } rows[] = { { 12, 6 }, { 0, -6 }, { -55, -61 }, { -127, -127 } };
    for (const auto& row : rows) {
        strip->GetMainSlider().SetLevel(VDBEditSlider::Level(row.main));
        strip->GetHeadphoneSlider().SetLevel(VDBEditSlider::Level(-2));
        strip->StartSpeaking();
        EXPECT_EQ(engine->GetMasterVolume().Get(), row.whileSpeaking) << int(row.main);
        EXPECT_EQ(engine->GetHeadphoneVolume().Get(), -2);
        strip->StopSpeaking();
        EXPECT_EQ(engine->GetMasterVolume().Get(), row.main);
        EXPECT_EQ(strip->GetLevelMeter().GetHighestLevel(), LDBDisplayBase::kNoLevelDB);
    }
    // The same call switches both ways: the first one turns microphone mode on and presses the
    // button, the second releases it.
    strip->UpdateMicrophoneButtonState();
    EXPECT_TRUE(engine->microphoneMode);
    EXPECT_TRUE(strip->IsCoolButtonDown(DJConsoleGUI::kIdMicrophone));
    strip->UpdateMicrophoneButtonState();
    EXPECT_FALSE(strip->IsCoolButtonDown(DJConsoleGUI::kIdMicrophone));
}

TEST_F(DJConsoleGUITest, TheLevelsAreReadFromAndSavedToTheSettings)
{
    const struct {
        const char *main, *headphone;
        int mainLevel, headphoneLevel;
    } rows[] = {
        { "-9", "3", -9, 3 },
        { "x", "", 0, 0 },        // not a number: 0 dB
        { "300", "-300", 12, -127 }, // clamped to a byte, then to the slider
        { "-127", "12", -127, 12 },
        { "7dB", " -5", 7, -5 },
    };
    for (const auto& row : rows) {
        // This has to come before the settings are written, or the old strip's own levels would
        // replace the row's values.
        strip.reset(); // closing saves the levels
        ASSERT_TRUE(LUserSettingSetString("Settings", DJConsoleGUI::kSettingMainLevel, row.main));
        ASSERT_TRUE(LUserSettingSetString("Settings", DJConsoleGUI::kSettingHeadphoneLevel, row.headphone));
        Build();
        EXPECT_EQ(strip->GetMainSlider().GetLevel().Get(), row.mainLevel) << row.main;
        EXPECT_EQ(strip->GetHeadphoneSlider().GetLevel().Get(), row.headphoneLevel) << row.headphone;
        if (row.mainLevel != 0) {
            EXPECT_EQ(engine->GetMasterVolume().Get(), row.mainLevel) << "through the ordinary path";
        }
    }
    strip->GetMainSlider().SetLevel(VDBEditSlider::Level(-14));
    strip->GetHeadphoneSlider().SetLevel(VDBEditSlider::Level(-127));
    // The other direction: the reset writes both levels as text, and a new strip must read the
    // same numbers back, the lowest one included.
    strip.reset();
    EXPECT_EQ(Setting(DJConsoleGUI::kSettingMainLevel), "-14");
    EXPECT_EQ(Setting(DJConsoleGUI::kSettingHeadphoneLevel), "-127");
    Build();
    EXPECT_EQ(strip->GetMainSlider().GetLevel().Get(), -14);
    EXPECT_EQ(strip->GetHeadphoneSlider().GetLevel().Get(), -127);
}

TEST_F(DJConsoleGUITest, AMissingHeadphoneDeviceIsPointedOutWhenItsLevelMoves)
{
    // The bubble needs two things: the second device switched on with "1", and a headphone name
    // that no device answers to, where an empty name counts as missing. The default entry and the
    // null output's own name are found, so they raise none.
    const struct {
        const char *secondDevice, *headphone;
        bool bubble;
    } rows[] = {
        { "1", "No such card", true },
        { "1", "", true },
        { "1", "[Default Sound Out]", false },
        { "1", NullAudioDevice::kOutputName, false },
        { "0", "No such card", false },
        { "", "No such card", false },
    };
    // Each row takes a new level, -11 down to -16, so that every SetLevel is a real move. The
    // settings are read anew at that moment, as the strip is not rebuilt between rows.
    int level = -10;
    for (const auto& row : rows) {
        ASSERT_TRUE(LUserSettingSetString("Settings", "UseSecondDevice", row.secondDevice));
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDeviceHeadphone", row.headphone));
        strip->BubbleTipHide();
        strip->GetHeadphoneSlider().SetLevel(VDBEditSlider::Level(--level));
        EXPECT_EQ(TipShows(DJConsoleGUI::kNoHeadphoneDeviceTip), row.bubble) << row.secondDevice << " " << row.headphone;
        EXPECT_EQ(engine->GetHeadphoneVolume().Get(), level) << "the level is taken either way";
    }
    // The main level never asks.
    ASSERT_TRUE(LUserSettingSetString("Settings", "UseSecondDevice", "1"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDeviceHeadphone", "No such card"));
    strip->BubbleTipHide();
    strip->GetMainSlider().SetLevel(VDBEditSlider::Level(-1));
    EXPECT_FALSE(Tip().IsShown());
}

// ---- Buttons, messages and tips

TEST_F(DJConsoleGUITest, ButtonsBecomeTheMainWindowsCommandsAndMessages)
{
    // A 0 in parentCommand or message means that nothing of that kind may be sent, and the loop
    // then expects an empty list. Commands go up under the main window's own numbers, and an
    // unknown one such as 4242 is dropped.
    const struct {
        int command;
        int parentCommand;
        int message;
    } rows[] = {
        { DJConsoleGUI::kIdMasterEffects, 1369, 0 },
        { DJConsoleGUI::kIdRecord, 0, 17 },
        { DJConsoleGUI::kIdMicrophone, 0, 115 },
        { DJConsoleGUI::kCmSafeModeDown, 1376, 0 },
        { DJConsoleGUI::kCmAutoFadeLeftDown, 1565, 0 },
        { DJConsoleGUI::kCmAutoFadeRightDown, 1566, 0 },
        { DJConsoleGUI::kCmSafeModeUp, 0, 0 },
        { 4242, 0, 0 },
    };
    for (const auto& row : rows) {
        host.commands.clear();
        host.messages.clear();
        strip->Command(row.command, 0);
        const std::vector<int> commands = row.parentCommand ? std::vector<int> { row.parentCommand } : std::vector<int> {};
        const SliderMessages messages = row.message ? SliderMessages { { row.message, 0, 0 } } : SliderMessages {};
        EXPECT_EQ(host.commands, commands) << row.command;
        EXPECT_EQ(host.messages, messages) << row.command;
    }
    // Shuffle goes through the DJConsoleGUIHost interface, as auto play does, so it is counted in
    // mainWindow and not found in host.commands.
    strip->Command(DJConsoleGUI::kIdShuffle, 0);
    EXPECT_EQ(mainWindow.shuffles, 1);

    // A real press and release of the record button: one message, on release.
    host.messages.clear();
    GtkWidget* record = strip->FindControl(DJConsoleGUI::kIdRecord);
    SimulateButton(record, 13, 13, true);
    SettleDisplay();
    EXPECT_TRUE(host.messages.empty());
    SimulateButton(record, 13, 13, false);
    EXPECT_TRUE(RunLoopUntil([&] { return !host.messages.empty(); }));
    EXPECT_EQ(host.messages, (SliderMessages { { 17, 0, 0 } }));

    // The crossfader's reports go on unchanged.
    host.messages.clear();
    strip->GetCrossFader().SendParentInterWinMessage(DJConsoleGUI::kMessageCrossFader, 73, 0);
    EXPECT_EQ(host.messages, (SliderMessages { { 4, 73, 0 } }));

    // Before Init nothing is sent anywhere.
    DJConsoleGUI unplaced;
    // This strip was given neither an engine nor a main window, so Command has to return before it
    // uses either.
    unplaced.Command(DJConsoleGUI::kIdRecord, 0);
    unplaced.Command(DJConsoleGUI::kCmAutoPlayDown, 0);
    EXPECT_EQ(mainWindow.autoPlays, 0);
}

TEST_F(DJConsoleGUITest, ButtonValuesFollowTheStateTheyShow)
{
    // Shuffle belongs to the main window, and the strip asks for it; the other modes here are
    // handed to the strip. EnableControls then brings the buttons into line with both.
    mainWindow.shuffle = true;
    strip->SetAutoPlayMode(true);
    strip->KeyMasterEffects(true);
    strip->SetAutoFadeLit(true, false);
    strip->EnableControls();
    EXPECT_TRUE(strip->IsCoolButtonDown(DJConsoleGUI::kIdShuffle));
    EXPECT_TRUE(strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay));
    EXPECT_TRUE(strip->IsCoolButtonDown(DJConsoleGUI::kIdMasterEffects));
    EXPECT_TRUE(strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoFadeLeft));
    EXPECT_FALSE(strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoFadeRight));
    EXPECT_FALSE(strip->IsCoolButtonDown(DJConsoleGUI::kIdRecord));
    strip->UIApplyRecordState();
    EXPECT_FALSE(strip->IsRecording());
    EXPECT_EQ(ToolText(DJConsoleGUI::kIdRecord), "Start Recording/Streaming");
}

TEST_F(DJConsoleGUITest, TipsNameTheKeysOfTheirCommands)
{
    const LKey left = LKey::Special(0x7B), right = LKey::Special(0x7C);
    // Some commands have a key, some an empty LKey, and some are absent. An empty key adds no
    // brackets, and an absent command leaves the first tip standing. A control with two keys names
    // them only when both are there: 1583 is one of the pair for the main volume, so its tip shows
    // none.
    mainWindow.keys = {
        { 1563, { "Crossfade Left", left } },  { 1564, { "Crossfade Right", right } },
        { 1370, { "Toggle Auto Play Mode", LKey::Char('P', LKey::kModCtrl) } },
        { 1373, { "Toggle Shuffle Mode", LKey() } },
        { 1374, { "Record", LKey::Char('R', LKey::kModCtrl) } },
        { 1583, { "Main Volume Up", LKey::Char('M') } },
        { 1376, { "Toggle Safe Live Mode", LKey() } },
        { 1566, { "Auto Fade to Deck B", LKey::Char('B', LKey::kModCtrl) } },
    };
    // The strip takes the keys over when it is told to, so each change of the table needs this
    // call before the tips are read.
    strip->UpdateToolTips();
    char ctrlP[LKey::kDescriptionBytes], ctrlR[LKey::kDescriptionBytes], ctrlB[LKey::kDescriptionBytes];
    LKey::Char('P', LKey::kModCtrl).GetDescription(ctrlP);
    LKey::Char('B', LKey::kModCtrl).GetDescription(ctrlB);
    LKey::Char('R', LKey::kModCtrl).GetDescription(ctrlR);
    // The words before the brackets have two sources: auto play and the right auto fade use the
    // table's text, while record keeps the strip's own and takes just the key.
    const struct {
        int id;
        std::string tip;
    } rows[] = {
        { DJConsoleGUI::kIdCrossFader, "Cross fade between Deck A (left) and Deck B (right). Middle is both decks "
                                       "mixed together. (<- or ->)" },
        { DJConsoleGUI::kIdMainLevel, "Main Output Volume." }, // only one of its two keys
        { DJConsoleGUI::kIdHeadphoneLevel, "Headphone Output Volume." },
        { DJConsoleGUI::kIdAutoPlay, std::string("Toggle Auto Play Mode (") + ctrlP + ")" },
        { DJConsoleGUI::kIdRecord, std::string("Start Recording/Streaming (") + ctrlR + ")" },
        { DJConsoleGUI::kIdShuffle, "Toggle Shuffle Mode. In shuffle mode, the tracks will be played randomly. "
                                    "Effective only when Auto Play Mode is enabled." },
        { DJConsoleGUI::kIdSafeMode,
          "Toggle Safe Live Mode. Prevent accidently selecting features that could disrupt the audio." },
        { DJConsoleGUI::kIdAutoFadeLeft, "Auto Fade to Left." }, // no row in the table: the first tip stays
        { DJConsoleGUI::kIdAutoFadeRight, std::string("Auto Fade to Deck B (") + ctrlB + ")" },
        { DJConsoleGUI::kIdMicrophone, "Toggle Microphone Mode. Start or stop speaking to the audience" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ToolText(row.id), row.tip) << row.id;

    // The disabled tip has to outlast UpdateToolTips, which would otherwise write the key tip over
    // it. SetAutoPlayMode brings the ordinary tip back.
    strip->SetAutoplayDisabled(true);
    EXPECT_EQ(ToolText(DJConsoleGUI::kIdAutoPlay), DJConsoleGUI::kAutoplayDisabledTip);
    strip->UpdateToolTips();
    EXPECT_EQ(ToolText(DJConsoleGUI::kIdAutoPlay), DJConsoleGUI::kAutoplayDisabledTip);
    strip->SetAutoPlayMode(true);
    EXPECT_EQ(ToolText(DJConsoleGUI::kIdAutoPlay), std::string("Toggle Auto Play Mode (") + ctrlP + ")");

    // A key with a modifier is not a bare arrow.
    mainWindow.keys[1563].second = LKey::Special(0x7B, LKey::kModShift);
    strip->UpdateToolTips();
    EXPECT_EQ(ToolText(DJConsoleGUI::kIdCrossFader).find("(<- or"), std::string::npos);
}

// ---- Layout and pictures

TEST_F(DJConsoleGUITest, ControlsArePlacedForTheNormalAndTheCompactLayout)
{
    // The compact layout raises the controls listed here by 59 pixels: 260 - 201 and 192 - 133.
    // The rows can therefore be given as offsets from layout.row, and the sync display has a value
    // of its own.
    const struct {
        bool small;
        int row, syncY;
    } layouts[] = { { false, 260, 192 }, { true, 201, 133 } };
    for (const auto& layout : layouts) {
        mainWindow.small = layout.small;
        // As a number small is 0 or 1, so the heights are 420 and 421. A repeated 420 would be no
        // new size, and the former layout would stay.
        strip->MovePixels(0, 0, 181, 420 + layout.small); // a new size lays out again
        const struct {
            int id, x, y, w, h;
        } rows[] = {
            { DJConsoleGUI::kIdSyncDisplay, 63, layout.syncY, 54, 54 },
            { DJConsoleGUI::kIdMicrophone, 7, layout.row, 26, 26 },
            { DJConsoleGUI::kIdShuffle, 147, layout.row, 26, 26 },
            { DJConsoleGUI::kIdAutoFadeLeft, 7, layout.row + 34, 10, 30 },
            { DJConsoleGUI::kIdAutoFadeRight, 164, layout.row + 34, 10, 30 },
            { DJConsoleGUI::kIdCrossFader, 19, layout.row + 34, 143, 30 },
            { DJConsoleGUI::kIdLevelMeter, 7, layout.row + 71, 167, 14 },
            { DJConsoleGUI::kIdHeadphoneLevel, 23, layout.row + 112, 151, 20 },
        };
        for (const auto& row : rows) {
            int x = 0, y = 0, w = 0, h = 0;
            strip->GetControlPixels(row.id, x, y, w, h);
            EXPECT_EQ((std::vector<int> { x, y, w, h }), (std::vector<int> { row.x, row.y, row.w, row.h }))
                << row.id << (layout.small ? " compact" : " normal");
        }
    }
}

TEST_F(DJConsoleGUITest, TheStripIsPaintedInBothLayoutsWithTheArcsInPhase)
{
    VSyncDisplay& sync = strip->GetSyncDisplay();
    // Both decks get the same cycle, and the times set below differ by only 20, which counts as
    // overlapped. The colour looked for at the end depends on that.
    for (DJDeckPosition deck : { kDeckA, kDeckB }) {
        sync.SetDeckCycleTime(deck, 22050, 0, 44100);
        sync.EnableDeckTiming(deck, true);
    }
    sync.UpdateTiming(kDeckA, 2000 + 1010);
    sync.UpdateTiming(kDeckB, 2000 + 1030);
    ASSERT_TRUE(sync.IsDecksOverlapped(kDeckA, kDeckB));
    strip->GetCrossFader().SetPosition(30);
    strip->GetHeadphoneSlider().SetLevel(VDBEditSlider::Level(-12));
    strip->CmSetSafeMode(true);
    LDBDisplayBase::Levels levels;
    levels.SetCount(2);
    levels[0] = LdB<signed char>(-6);
    levels[1] = LdB<signed char>(-9);
    strip->GetLevelMeter().SetLevel(levels);

    for (bool small : { false, true }) {
        // Set before the move, since the new size is what lays the strip out: 260 + 138 = 398 high
        // in the normal layout, 201 + 138 = 339 in the compact one.
        mainWindow.small = small;
        // The height that puts the output icons beside their sliders.
        const int height = (small ? 201 : 260) + 138;
        strip->MovePixels(0, 0, DJConsoleGUI::kWidthNormal, height);
        GtkWidget* view = strip->GetPlacedView();
        // The widget can have its new size before the cached bitmap has been made for it, so both
        // heights are awaited. An old bitmap would put the other layout into the picture.
        ASSERT_TRUE(RunLoopUntil([&] {
            return gtk_widget_get_allocated_height(view) == height && strip->GetCachedBitmap().GetHeight() == height;
        }));
        // The first frame after the new size may still be on its way.
        const int faceY = small ? 190 : 250;
        cairo_surface_t* shot = nullptr;
        EXPECT_TRUE(RunLoopUntil([&] {
            // Each try destroys the picture of the one before, so one is left when the wait ends.
            // It is used for the checks below and destroyed after them.
            if (shot != nullptr)
                cairo_surface_destroy(shot);
            shot = RenderWidget(view);
            // At x 2 the probe is left of the controls, which start at 7, and y 250 or 190 is
            // above the button row at 260 or 201, so it meets the bare face.
            return RgbAt(shot, 2, faceY) == (Rgb { 66, 66, 66 });
        })) << "the strip's face";
        WriteScreenshot(small ? "console-strip-compact" : "console-strip-normal", shot);
        // The arcs (in the sum of the deck colours) sit on the ring of the
        // display half a bar in (angle 90: below the centre), trailing back
        // towards the right.
        const int cx = 90, cy = (small ? 133 : 192) + 27;
        // The display is 54 wide and starts at 63, so its centre is at 63 + 27 = 90. The probe
        // lies 3 to the right and 21 down, about 21 from the centre. The order of the channels is
        // compared instead of exact values, which leaves room for blending at the arc's edge.
        const Rgb arc = RgbAt(shot, cx + 3, cy + 21);
        EXPECT_TRUE(arc.g > arc.r && arc.r > arc.b && arc.g > 100) << arc << (small ? " compact" : " normal");
        cairo_surface_destroy(shot);
    }
}

} // namespace
