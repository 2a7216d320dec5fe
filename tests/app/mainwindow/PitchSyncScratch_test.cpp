// Pitch, sync and scratch from the main window on the real engine: the bend
// a drag gives on a playing deck (and the scratch it gives otherwise), a
// synced deck's slider in freestyle and strict-beat mode, a refused sync's
// tip, and a pitch of +8 % heard as a tone 8 % higher.
#include "DeckPitch.h"
#include "MainMenuTable.h"
#include "support/DeckWindowFixture.h"

namespace {

// Each test loads generated tones into the decks, drives the window by the commands and numbered
// messages its panels send, and compares the slider, the deck and the console afterwards. Slider
// reads the panel's own control, so a pitch has to reach the display to count. Play state, vinyl
// mode and the fader are set before the action under test, because they decide whether it bends,
// scratches, syncs or is refused. The last test listens to the output instead of reading state.
class PitchSyncScratch : public DeckWindowTest {
protected:
    void LoadBoth()
    {
        ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
        ASSERT_GE(Load(1, Tone("b660", 660, 20)), 0);
    }
    int Slider(int deck) { return main->GetDeckPanel(deck).GetPitchSlider().GetPitch(); }
};

TEST_F(PitchSyncScratch, ADragBendsAPlayingDeckOutsideVinylModeAndScratchesOtherwise)
{
    LoadBoth();
    const struct {
        bool playing, vinyl;
        bool bends;
    } rows[] = {
        { true, false, true },
        { true, true, false },
        { false, false, false },
        { false, true, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "playing " << row.playing << " vinyl " << row.vinyl);
        DJDeck& deck = Deck(0);
        // Play state carries over from row to row, so a command is sent only when it has to
        // change: the second row finds the deck playing from the first, the third pauses it, the
        // fourth finds it paused.
        if (Playing(0) != row.playing) {
            if (row.playing)
                main->CmPlayDeck(0);
            else
                main->CmPauseDeck(0);
        }
        ASSERT_EQ(Playing(0), row.playing);
        deck.scratchWhilePlaying = row.vinyl;
        main->GetDeckPitch().Pitch(0, 520);
        ASSERT_EQ(Slider(0), 520);
        // Messages 85, 91 and 86 as the waveform sends them.
        main->EvInterWinMessage(85, 0, 5 * kRate);
        // A step of 3 bends by 30 slider units. The -4 that follows gives 480, not 510: each
        // message bends from the pitch the drag began with, and the steps do not add up.
        main->EvInterWinMessage(91, 0, 3);
        if (row.bends) {
            EXPECT_FALSE(Console().IsDeckScratching(kDeckA));
            EXPECT_EQ(Slider(0), 520 + 30);
            main->EvInterWinMessage(91, 0, -4);
            EXPECT_EQ(Slider(0), 520 - 40);
        } else {
            EXPECT_TRUE(Console().IsDeckScratching(kDeckA));
            EXPECT_EQ(Slider(0), 520);
        }
        // Message 86 ends both kinds of drag: a bent slider goes from 480 back to 520, and a
        // scratching deck is let go.
        main->EvInterWinMessage(86, 0, 0);
        EXPECT_EQ(Slider(0), 520) << "the kept pitch comes back";
        EXPECT_FALSE(Console().IsDeckScratching(kDeckA));
        EXPECT_EQ(main->GetDeckPanel(0).IsCoolButtonDown(DJDeckGUI::kIdPlay), Playing(0));
    }
}

TEST_F(PitchSyncScratch, TheSliderUnsyncsAFreestyleDeckButNotAStrictOneWithABeat)
{
    LoadBoth();
    // Both decks must play before the sync, since one against a stopped deck is refused, as the
    // next test shows.
    main->CmPlayDeck(0);
    main->CmPlayDeck(1);
    for (bool strict : { true, false }) {
        SCOPED_TRACE(strict);
        Deck(1).strictBeatMode = strict;
        main->Command(1498, 0); // Sync deck B
        ASSERT_EQ(Deck(1).syncRole, DJDeck::kSyncSlave);
        EXPECT_TRUE(main->GetDeckPanel(1).IsCoolButtonDown(DJDeckGUI::kIdSync));
        main->EvInterWinMessage(92, 1, 560);
        EXPECT_EQ(Deck(1).syncRole == DJDeck::kSyncSlave, strict);
        if (!strict) {
            EXPECT_EQ(Slider(1), 560);
            EXPECT_FALSE(main->GetDeckPanel(1).IsCoolButtonDown(DJDeckGUI::kIdSync));
        }
        // Command 1498 is a toggle. Sent to the freestyle deck, which the slider has already
        // unsynced, it would sync it again.
        if (Deck(1).syncRole == DJDeck::kSyncSlave)
            main->Command(1498, 0); // the toggle unsyncs
        EXPECT_NE(Deck(1).syncRole, DJDeck::kSyncSlave);
    }
}

TEST_F(PitchSyncScratch, ASyncTheConsoleRefusesShowsItsTipAndChangesNothing)
{
    LoadBoth();
    // Deck A stays stopped, and that is the reason for refusal the tip has to give.
    main->CmPlayDeck(1);
    const double rate = Deck(1).GetRate();
    main->GetDeckPanel(1).GetBubbleTip().Hide(false);
    main->GetDeckPitch().Sync(1);
    EXPECT_NE(Deck(1).syncRole, DJDeck::kSyncSlave);
    EXPECT_EQ(Deck(1).GetRate(), rate);
    EXPECT_STREQ(TipText(), DJDeckGUI::SyncAlertText(DJConsole::kSyncOtherStopped));
}

TEST_F(PitchSyncScratch, PitchLockFollowsTheCommandAndSafeLiveModeGuardsAHeardDeck)
{
    LoadBoth();
    main->Command(1586, 0);
    EXPECT_TRUE(Deck(0).pitchLock);
    EXPECT_TRUE(main->GetDeckPanel(0).IsCoolButtonDown(DJDeckGUI::kIdPitchLock));
    main->CmPlayDeck(0);
    Fader().SetPosition(0);
    SetSafeLive(true);
    main->Command(1586, 0);
    EXPECT_TRUE(Deck(0).pitchLock) << "refused on the deck that is heard";
    EXPECT_TRUE(main->GetConsoleStrip().IsSafeModeTipShown());
    SetSafeLive(false);
    // The same command now goes through, so it was safe live mode that held it back.
    main->Command(1586, 0);
    EXPECT_FALSE(Deck(0).pitchLock);
}

TEST_F(PitchSyncScratch, APitchOfPlusEightPercentIsHeardAsAToneEightPercentHigher)
{
    ASSERT_GE(Load(0, Tone("a440", 440, 20, "-6")), 0);
    Fader().SetPosition(0);
    main->CmPlayDeck(0);
    Hear(kRate / 2);
    EXPECT_NEAR(ToneHz(kRate / 4), 440.0, 0.5);
    // Slider position 580 stands for +8 %, so the 440 Hz tone should be heard at 475.2 Hz.
    main->EvInterWinMessage(92, 0, 580);
    EXPECT_EQ(Slider(0), 580);
    Console().tmntfTimer(); // the rate request is applied by the console's next tick
    Hear(kRate / 2);
    EXPECT_NEAR(ToneHz(kRate / 4), 440.0 * 1.08, 0.5);
    // The nudge is clamped to the slider's range.
    main->GetDeckPitch().Nudge(0, 5000);
    EXPECT_LE(Slider(0), 1000);
}

} // namespace
