// The main window's inter-window messages: each id reaches its handler with
// its values, the ignored ids do nothing, deck marks and loaded ids, the
// autoplay refusals at the strip, Safe Live Mode keeping a playing deck's cue
// points, the beat-loop length marks, and pointer-sized values sent whole.
#include "AudioDevice.h"
#include "DJConsole.h"
#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "LBubbleTip.h"
#include "LMenu.h"
#include "LThreadRunOnMainThread.h"
#include "MainMenuTable.h"
#include "MidiInputFeature.h"
#include "NullAudioDevice.h"
#include "support/DeckTestKit.h"
#include "support/DialogTestSupport.h"
#include "support/MainCommandFakes.h"
#include "support/MenuItemText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

class MainMessages : public MainWindowTest {
protected:
    void TearDown() override
    {
        main.AttachCommandTargets(nullptr, nullptr, nullptr, nullptr);
        strip.reset();
        if (engine) {
            engine->Shutdown();
            engine.reset();
            LThreadRunOnMainThread::Destroy();
            platform::NullAudioDevice::Reset();
        }
        MainWindowTest::TearDown();
    }
    Calls Send(int id, long a, long b)
    {
        main.shellCalls.clear();
        main.refreshes = 0;
        main.EvInterWinMessage(id, a, b);
        return main.shellCalls;
    }
    void AddStrip(DJConsole* console)
    {
        strip = std::make_unique<DJConsoleGUI>();
        strip->SetEngine(console);
        ASSERT_TRUE(strip->Init(main, stripHost));
        strip->MovePixels(0, 0, DJConsoleGUI::kWidthNormal, 420);
        strip->ShowWindow(true);
        main.AttachCommandTargets(console, nullptr, nullptr, strip.get());
    }
    void StartEngine()
    {
        platform::AudioDevices::SetHardwareEnabled(false);
        platform::NullAudioDevice::Reset();
        platform::NullAudioDevice::SetClock(platform::NullAudioDevice::Clock::Stepped);
        LThreadRunOnMainThread::Init();
        engine = std::make_unique<DJConsole>();
        engine->AddDeck(kDeckA);
        engine->AddDeck(kDeckB);
    }

    MainStripHost stripHost { main };
    DeckFixtureFolder files;
    std::unique_ptr<DJConsole> engine;
    std::unique_ptr<DJConsoleGUI> strip;
};

TEST_F(MainMessages, EachIdReachesItsHandler)
{
    main.GetCommandState().loadedItem[1] = 7;
    const struct {
        int id;
        long a, b;
        Calls expected;
        int refreshes;
    } rows[] = {
        { 5, 1, 0, { "StopConverting(1)" }, 0 },
        { 5, 9, 0, {}, 0 },
        { 6, 0, 0, {}, 1 },
        // The library list's 14, 16, 38, 39, 42, 46 and 64 are the audio
        // library's rows: LibraryCommands_test, and LibraryDeckTracks on the window.
        // The sample panel's 19, 20, 22-30, 32, 47 and 53 are the samples
        // feature's rows: Samples_test, and ClipCommands on the engine.
        // 40 (a row's Feed To cell) is autoplay's: DeckAutoplay_test.
        { 44, 10, 20, { "EvTrackDragging(10,20)" }, 0 },
        { 45, 10, 20, { "EvTrackDragFinish(10,20)" }, 0 },
        // 51 (the tutorial) is the deck display's row, as are 6 above and 8,
        // 11, 36, 48, 52, 69 and 87: DeckDisplay_test takes them to its ports.
        { 59, 0, 12, { "CmAddTrackToDeck(0,12)" }, 0 },
        // The video panels' messages (49, 56, 57, 65-68, 70, 71) are the
        // video feature's: VideoFeature_test.
        // 2 (cue moved), 58 (save the cue points), 106-109, 111-113 and 117
        // (the cue and loop panel's) are the deck cues' rows: DeckCues_test
        // takes them to the feature, the cases below and CueLoopCommands to
        // the engine.
        // 12 (cue-pause), 18 (seek), 34 (reset), 37, 54 and 55 (Safe Live Mode), 81
        // (clear), 88 (Play) and 89 (Pause) are the deck transport's rows, not
        // these owners': DeckTransport_test and CommandTableMainWindow take
        // them to the feature and the engine. 4 and 97 (crossfader), 9 and 50
        // (pan), 17 (record), 110 (equaliser) and 115 (microphone) are the
        // mixer's: Mixer_test and Crossfade_test.
        // 84 (beat mode), 85, 86 and 91 (scratch), 92 to 96 (pitch, nudge,
        // sync, unsync, pitch lock) and 116 (vinyl) are the deck pitch's rows:
        // DeckPitch_test, and PitchSyncScratch on the engine.
        // Accepted and ignored, not accepted, out of range.
        { 21, 1, 1, {}, 0 },
        { 73, 1, 1, {}, 0 },
        { 74, 1, 1, {}, 0 },
        { 83, 1, 1, {}, 0 },
        { 0, 1, 1, {}, 0 },
        { 15, 1, 1, {}, 0 },
        { 118, 1, 1, {}, 0 },
        { -1, 1, 1, {}, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("message " + std::to_string(row.id));
        EXPECT_EQ(Send(row.id, row.a, row.b), row.expected);
        EXPECT_EQ(main.refreshes, row.refreshes);
    }
}

TEST_F(MainMessages, TheWindowTakesItsRegisteredIds)
{
    const std::vector<int>& ids = MainDialog::InterWinMessageIds();
    EXPECT_EQ(ids.size(), 91u);
    for (int id : { 7, 15, 31, 33, 60, 72, 75, 82, 90, 98, 105, 114 })
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
    for (int id : { 21, 73, 74, 83, 1, 117 })
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
}

TEST_F(MainMessages, PointerSizedValuesArriveWhole)
{
    // A MIDI event, by its address (on this stack, above 4 GiB), runs the
    // command in the low bits: Scratch Mode On/Off of deck A. (The event's
    // copy: Input_test; other rows' 64-bit values: the features' tests.)
    MainMidiEvent event;
    event.status = 0x90;
    event.data1 = 0x24;
    event.data2 = 0x7F;
    ASSERT_GT(reinterpret_cast<uintptr_t>(&event), uintptr_t(UINT32_MAX));
    ASSERT_FALSE(main.GetCommandState().midiScratchMode[0]);
    main.SendInterWinMessage(10, 0x10000 + 1641, reinterpret_cast<long>(&event));
    EXPECT_TRUE(main.GetCommandState().midiScratchMode[0]);
}

TEST_F(MainMessages, MessagesCarryingAddressesAreTakenOnlyWhenSent)
{
    static const char text[] = "a comment";
    const long address = reinterpret_cast<long>(text);
    main.shellCalls.clear();
    for (int id : { 14, 38, 42 })
        main.PostInterWinMessage(id, 1, address);
    // Taken, this one would run Scratch Mode On/Off of deck A with the text
    // as its event.
    main.PostInterWinMessage(10, 0x10000 + 1641, address);
    main.PostInterWinMessage(44, 1, 2); // a posted message without an address
    ASSERT_TRUE(RunLoopUntil([&] { return !main.shellCalls.empty(); }));
    EXPECT_EQ(main.shellCalls, (Calls { "EvTrackDragging(1,2)" }));
    EXPECT_FALSE(main.GetCommandState().midiScratchMode[0]);
    // Sent, the event is taken: Scratch Mode On/Off of deck A.
    MainMidiEvent event;
    event.status = 0x90;
    event.data1 = 0x24;
    event.data2 = 0x7F;
    ASSERT_FALSE(main.GetCommandState().midiScratchMode[0]);
    main.SendInterWinMessage(10, 0x10000 + 1641, reinterpret_cast<long>(&event));
    EXPECT_TRUE(main.GetCommandState().midiScratchMode[0]);
}

TEST_F(MainMessages, ADeckLeavingFreesItsLibraryRow)
{
    // A deck holding no library track: no row changes, the id stays -1, the
    // controls are refreshed.
    EXPECT_EQ(Send(1, 0, 0), Calls {});
    EXPECT_TRUE(library.columnUpdates.empty());
    EXPECT_EQ(main.GetCommandState().loadedItem[0], -1);
    EXPECT_EQ(main.refreshes, 1);
    main.GetCommandState().loadedItem[1] = 7;
    Send(1, 1, 0);
    EXPECT_EQ(library.columnUpdates, (std::vector<std::string> { "7,1,off" }));
    EXPECT_EQ(main.GetCommandState().loadedItem[1], -1);
    EXPECT_EQ(main.refreshes, 1);
}

TEST_F(MainMessages, SeekingDuringAutoplayIsRefusedAtTheStripOnlyWhenItShowsAutoplay)
{
    AddStrip(nullptr);
    LBubbleTip& tip = strip->GetBubbleTip();
    main.GetCommandState().autoplayMode = 1;
    EXPECT_EQ(Send(18, 4410, 0), Calls {}) << "autoplay starting, the strip shows it off";
    EXPECT_FALSE(tip.IsShown());
    strip->SetAutoPlayMode(true);
    main.GetCommandState().autoplayMode = 2;
    EXPECT_EQ(Send(18, 4410, 0), Calls {});
    ASSERT_TRUE(RunLoopUntil([&] { return tip.IsShown(); }));
    EXPECT_STREQ(tip.GetText(), "Disable Autoplay to enable manual mixing.");
}

TEST_F(MainMessages, SafeLiveModeKeepsThePlayingDecksCuePoints)
{
    StartEngine();
    AddStrip(engine.get());
    const std::string path = files.Sox("a.wav", { "-r", "44100", "-c", "2", "-b", "16" }, { "synth", "20", "sine", "440" });
    ASSERT_FALSE(path.empty());
    DJDeck& deck = *engine->GetDeck(kDeckA);
    DJDeck& silent = *engine->GetDeck(kDeckB);
    ASSERT_TRUE(deck.Load(path.c_str(), 22050, 0));
    ASSERT_TRUE(silent.Load(path.c_str(), 22050, 0));
    deck.Play();
    ASSERT_TRUE(engine->IsDeckPlaying(kDeckA));
    ASSERT_TRUE(strip->IsDeckActionUnsafe(kDeckA));
    ASSERT_FALSE(strip->IsDeckActionUnsafe(kDeckB));
    DJDeckGUI panelA, panelB;
    panelA.Init(main, &deck);
    panelB.Init(main, &silent);
    main.AttachCommandTargets(engine.get(), &panelA, &panelB, strip.get());
    for (DJDeck* d : { &deck, &silent })
        d->SetCuePointAtIndex(2, 5 * 44100);
    auto isSet = [](const DJDeck& d) { return d.GetCuePoint(2)->position != VCuePoint::kNotSet; };

    main.GetCommandState().safeLiveMode = true;
    Send(107, 0, 2);
    EXPECT_TRUE(isSet(deck)) << "nothing cleared";
    EXPECT_TRUE(strip->IsSafeModeTipShown());
    Send(107, 1, 2);
    EXPECT_FALSE(isSet(silent)) << "the silent deck may";
    main.GetCommandState().safeLiveMode = false;
    Send(107, 0, 2);
    EXPECT_FALSE(isSet(deck));
    main.AttachCommandTargets(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MainMessages, ACueItemShowsWhereItsCuePointIs)
{
    StartEngine();
    const std::string path = files.Sox("a.wav", { "-r", "44100", "-c", "2", "-b", "16" }, { "synth", "20", "sine", "440" });
    ASSERT_FALSE(path.empty());
    DJDeck& deck = *engine->GetDeck(kDeckA);
    ASSERT_TRUE(deck.Load(path.c_str(), 22050, 0));
    DJDeckGUI panel;
    panel.Init(main, &deck);
    main.AttachCommandTargets(engine.get(), &panel, nullptr, nullptr);
    Send(113, 0, 0);
    EXPECT_EQ(MenuItemText(1441), "Set Cue Point 3 with current position");
    deck.SetCuePointAtIndex(2, 5 * 44100);
    Send(2, 0, 2);
    EXPECT_EQ(MenuItemText(1441), "Play Deck from Cue Point 3 at position (0:00:05)");
    EXPECT_EQ(MenuItemText(1440), "Set Cue Point 2 with current position");
    EXPECT_EQ(MenuItemText(1449), "Set Cue Point 3 with current position") << "deck B's item";
    deck.CuePointClear(2);
    Send(113, 0, 0);
    EXPECT_EQ(MenuItemText(1441), "Set Cue Point 3 with current position");
    main.AttachCommandTargets(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MainMessages, TheLoopLengthMessageMarksExactlyOneLength)
{
    DJDeckGUI panel;
    panel.Init(main, nullptr);
    main.AttachCommandTargets(nullptr, &panel, nullptr, nullptr);
    for (unsigned long length : { 5ul, 9ul, 0ul, 11ul }) {
        SCOPED_TRACE(length);
        panel.GetCuePointPanel().GetBeatLoopLength().SetDeckCueBeatLoopLength(length);
        Send(111, 0, 0);
        int marked = 0;
        for (int i = 0; i < MainCommand::kLoopLengths; ++i) {
            const int mark = LMainMenu::GetMenuItemMark(unsigned(MainCommand::kFirstLoopLengthA + i));
            marked += mark != 0;
            EXPECT_EQ(mark != 0, i == int(length)) << i;
        }
        EXPECT_EQ(marked, 1);
        for (int i = 0; i < MainCommand::kLoopLengths; ++i)
            EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kFirstLoopLengthB + i)), 0) << "deck B";
    }
}

} // namespace
