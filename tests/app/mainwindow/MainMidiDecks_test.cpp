// A MIDI controller driving the real main window and its engine: faders and
// the crossfader move the window's own sliders (Safe Live Mode still
// guards them), EQ knobs and kills, pitch and bends, the jog wheel
// scratching a stopped deck and bending a playing one, "Scratch Mode
// On/Off", and a note from an in-process source starting deck A.
#include "DeckPitch.h"
#include "DJConsoleGUI.h"
#include "LMidiEvent.h"
#include "MainMenuTable.h"
#include "MidiInput.h"
#include "MidiInputFeature.h"
#include "VKeyCommands.h"
#include "VMidiMonitor.h"
#include "support/DeckWindowFixture.h"

namespace {

constexpr int kGenerousMs = 30000;

class MainMidiDecks : public DeckWindowTest {
protected:
    void SetUp() override
    {
        for (const char* name : { "MidiButtonToggleModeOn", "MidiJogWheelConfig", "MidiJogWheelMagnitude",
                                  "MidInvertJogWheelDirection", "MidiControl" })
            LUserSettingDeleteItem("Settings", name);
        DeckWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        main->StartMidiMonitor(); // the settings above read afresh
    }
    void TearDown() override
    {
        LUserSettingDeleteItem("Settings", "MidiControl");
        LUserSettingDeleteItem("Settings", "MidiJogWheelMagnitude");
        DeckWindowTest::TearDown();
    }
    void LoadBoth()
    {
        ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
        ASSERT_GE(Load(1, Tone("b660", 660, 20)), 0);
    }
    void Midi(int command, unsigned value)
    {
        LMidiEvent event;
        event.status = 0xB0;
        event.data2 = static_cast<uint8_t>(value);
        main->GetMidiInput().Process(command, event);
    }
    int Slider(int deck) { return main->GetDeckPanel(deck).GetPitchSlider().GetPitch(); }
    int Band(int deck, int band) { return main->GetDeckPanel(deck).GetEqualizerRack().Band(band).GetPosition(); }
    int DeckSliderLevel(int deck) { return main->GetDeckPanel(deck).GetVolumeSlider().GetLevel().Get(); }
};

TEST_F(MainMidiDecks, FadersMoveTheSlidersAsAHandWouldAndTheEngineFollows)
{
    LoadBoth();
    VDBEditSlider& deckA = main->GetDeckPanel(0).GetVolumeSlider();
    const int low = deckA.GetMinimum(), high = deckA.GetMaximum();
    const struct {
        unsigned v;
        int level;
    } faders[] = {
        { 127, high },
        { 64, low + (high - low) / 2 },
        { 63, low + (high - low) / 2 },
        { 17, low + 17 * (high - low) / 127 },
        { 0, VDBEditSlider::kOff }, // the minimum turns it off
    };
    for (const auto& f : faders) {
        SCOPED_TRACE(f.v);
        Midi(1594, f.v);
        EXPECT_EQ(DeckSliderLevel(0), f.level);
        EXPECT_TRUE(RunLoopUntil([&] { return Deck(0).GetVolume().Get() == f.level; }, kGenerousMs))
            << int(Deck(0).GetVolume().Get());
    }
    Midi(1595, 127);
    EXPECT_EQ(DeckSliderLevel(1), main->GetDeckPanel(1).GetVolumeSlider().GetMaximum());

    DJConsoleGUI& strip = main->GetConsoleStrip();
    Midi(1592, 0);
    EXPECT_EQ(strip.GetMainSlider().GetLevel().Get(), VDBEditSlider::kOff);
    EXPECT_EQ(Console().GetMasterVolume().Get(), VDBEditSlider::kOff);
    Midi(1592, 127);
    EXPECT_EQ(strip.GetMainSlider().GetLevel().Get(), strip.GetMainSlider().GetMaximum());
    EXPECT_EQ(Console().GetMasterVolume().Get(), strip.GetMainSlider().GetMaximum());
    Midi(1593, 64);
    EXPECT_EQ(strip.GetHeadphoneSlider().GetLevel().Get(),
              strip.GetHeadphoneSlider().GetMinimum() +
                  (strip.GetHeadphoneSlider().GetMaximum() - strip.GetHeadphoneSlider().GetMinimum()) / 2);
}

TEST_F(MainMidiDecks, TheCrossfaderMovesTheMixAndSafeLiveModeStillGuardsIt)
{
    LoadBoth();
    const struct {
        unsigned v;
        int position;
    } moves[] = { { 127, 99 }, { 64, 50 }, { 0, 0 }, { 63, 50 } };
    for (const auto& m : moves) {
        Midi(1600, m.v);
        EXPECT_EQ(main->GetCommandState().crossfaderPosition, m.position) << m.v;
        EXPECT_EQ(main->GetConsoleStrip().GetCrossFader().GetPosition(), m.position) << m.v;
    }
    // Deck A alone plays: fading over to the silent deck B is refused.
    main->CmPlayDeck(0);
    ASSERT_TRUE(Playing(0));
    SetSafeLive(true);
    Midi(1600, 127);
    EXPECT_EQ(main->GetCommandState().crossfaderPosition, 50);
    EXPECT_EQ(main->GetConsoleStrip().GetCrossFader().GetPosition(), 50);
    SetSafeLive(false);
    Midi(1600, 127);
    EXPECT_EQ(main->GetCommandState().crossfaderPosition, 99);
}

TEST_F(MainMidiDecks, EqKnobsApplyTheirLastValueAndKillsTurnTheBandOff)
{
    LoadBoth();
    // Low A: a knob turned fully down takes the band off in the engine.
    Midi(1609, 0);
    EXPECT_TRUE(RunLoopUntil([&] { return Band(0, 0) == 100; }, kGenerousMs));
    EXPECT_TRUE(RunLoopUntil([&] { return Deck(0).equalizer.gains[0].Get() == -127; }, kGenerousMs));
    // Several turns before the timer fires: the last one counts.
    Midi(1613, 0);   // mid A
    Midi(1613, 127); // full
    EXPECT_TRUE(RunLoopUntil([&] { return Band(0, 2) == 0; }, kGenerousMs));
    EXPECT_GT(Deck(0).equalizer.gains[2].Get(), 0);
    Midi(1618, 64); // high B, centred
    EXPECT_TRUE(RunLoopUntil([&] { return Band(1, 4) == 49; }, kGenerousMs)) << Band(1, 4);

    // A kill on press and on release alike.
    for (unsigned v : { 127u, 0u }) {
        main->GetDeckPanel(1).GetEqualizerRack().Band(3).SetPosition(50);
        Midi(1626, v); // high-mid B
        EXPECT_EQ(Band(1, 3), 100) << v;
        EXPECT_TRUE(RunLoopUntil([&] { return Deck(1).equalizer.gains[3].Get() == -127; }, kGenerousMs));
    }
}

TEST_F(MainMidiDecks, PitchKnobsAndBendButtonsSetTheDeckPitch)
{
    LoadBoth();
    main->CmPlayDeck(0);
    ASSERT_EQ(Slider(0), 500);
    Midi(1629, 127); // bend up A pressed
    EXPECT_EQ(Slider(0), 500 + DJDeckGUI::kBendStep);
    Midi(1629, 0);
    EXPECT_EQ(Slider(0), 500);
    Midi(1635, 127); // bend down A
    EXPECT_EQ(Slider(0), 500 - DJDeckGUI::kBendStep);
    Midi(1635, 0);
    EXPECT_EQ(Slider(0), 500);

    // The knob's value is stored reversed: 127 - v.
    Midi(1601, 127);
    EXPECT_TRUE(RunLoopUntil([&] { return Slider(0) == 0; }, kGenerousMs));
    Midi(1602, 0);
    Midi(1602, 100); // the last turn before the timer counts: 27
    EXPECT_TRUE(RunLoopUntil([&] { return Slider(1) == 27 * 1000 / 127; }, kGenerousMs)) << Slider(1);
}

TEST_F(MainMidiDecks, TheJogScratchesAStoppedDeckAndBendsAPlayingOne)
{
    LoadBoth();
    // Stopped: the first movement begins the scratch, later ones move it.
    ASSERT_FALSE(Playing(0));
    const int start = Deck(0).GetCurrentPosition();
    Midi(1607, 70); // +6
    EXPECT_TRUE(Console().IsDeckScratching(kDeckA));
    EXPECT_TRUE(RunLoopUntil([&] { return Console().GetMidiScratchTarget(kDeckA) > start; }, kGenerousMs));
    const int forward = Console().GetMidiScratchTarget(kDeckA);
    Midi(1607, 61); // -3
    EXPECT_TRUE(RunLoopUntil([&] { return Console().GetMidiScratchTarget(kDeckA) < forward; }, kGenerousMs));
    Midi(1653, 127); // stop scratching A
    EXPECT_FALSE(Console().IsDeckScratching(kDeckA));

    // Playing outside vinyl mode: each step sets the kept pitch + 50 x delta.
    Deck(1).scratchWhilePlaying = false;
    main->CmPlayDeck(1);
    main->GetDeckPitch().Pitch(1, 520);
    Midi(1608, 66); // +2
    EXPECT_FALSE(Console().IsDeckScratching(kDeckB));
    EXPECT_EQ(Slider(1), 620);
    Midi(1608, 63); // -1, from the kept pitch again
    EXPECT_EQ(Slider(1), 470);
    Midi(1654, 127);
    EXPECT_EQ(Slider(1), 520) << "the kept pitch comes back";
    EXPECT_TRUE(Playing(1));

    // Autoplay on: a jog touch on a stopped deck does not scratch.
    main->CmPauseDeck(1);
    main->GetCommandState().autoplayMode = 1;
    Midi(1608, 70);
    EXPECT_FALSE(Console().IsDeckScratching(kDeckB));
    main->GetCommandState().autoplayMode = 0;
}

TEST_F(MainMidiDecks, ScratchModeHoldsTheScratchUntilItIsSwitchedOff)
{
    LoadBoth();
    MenuState menus;
    menus.Compute(main->CollectMenuSnapshot());
    EXPECT_EQ(menus.Enabled(1641), 1);
    EXPECT_EQ(menus.Enabled(1642), 1);
    main->Command(1641, 0); // on: the scratch begins at once
    EXPECT_TRUE(main->GetCommandState().midiScratchMode[0]);
    EXPECT_TRUE(Console().IsDeckScratching(kDeckA));
    Midi(1653, 127); // a stop only marks the end
    EXPECT_TRUE(Console().IsDeckScratching(kDeckA));
    main->Command(1641, 0); // off: the marked end happens now
    EXPECT_FALSE(main->GetCommandState().midiScratchMode[0]);
    EXPECT_FALSE(Console().IsDeckScratching(kDeckA));
    // Without the mode a stop ends it at once.
    Midi(1647, 127);
    EXPECT_TRUE(Console().IsDeckScratching(kDeckA));
    Midi(1653, 127);
    EXPECT_FALSE(Console().IsDeckScratching(kDeckA));
}

TEST_F(MainMidiDecks, AControllerNoteStartsDeckAAndRestartingReadsTheJogSettings)
{
    LoadBoth();
    VKeyCommands& midi = VKeyCommandsMIDISingleton::Instance();
    const VKeyCommand* play = midi.FindByCommand(1433);
    const VKeyCommand* jog = midi.FindByCommand(1608);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(jog, nullptr);
    const uint16_t playWord = play->midiWord, jogWord = jog->midiWord;
    midi.SetMidiWord(const_cast<VKeyCommand&>(*play), MidiWord(0x90, 60));
    midi.SetMidiWord(const_cast<VKeyCommand&>(*jog), MidiWord(0xB0, 17));
    platform::MidiVirtualSource pad("Deck Window Pad");
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "Deck Window Pad"));
    main->StopMidiMonitor();
    main->StartMidiMonitor();
    ASSERT_TRUE(main->GetMidiInputMonitor()->IsRunning());
    EXPECT_EQ(pad.Send({ 0x90, 60, 100 }), 1u);
    EXPECT_TRUE(RunLoopUntil([&] { return Playing(0); }, kGenerousMs));

    // A magnitude chosen while input was off holds once it runs again.
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiJogWheelMagnitude", "3"));
    main->StopMidiMonitor();
    main->StartMidiMonitor();
    Deck(1).scratchWhilePlaying = false;
    main->CmPlayDeck(1);
    main->GetDeckPitch().Pitch(1, 500);
    EXPECT_EQ(pad.Send({ 0xB0, 17, 65 }), 1u); // +1 x 3
    EXPECT_TRUE(RunLoopUntil([&] { return Slider(1) == 650; }, kGenerousMs)) << Slider(1);
    main->StopMidiMonitor();
    midi.SetMidiWord(const_cast<VKeyCommand&>(*play), playWord);
    midi.SetMidiWord(const_cast<VKeyCommand&>(*jog), jogWord);
}

} // namespace
