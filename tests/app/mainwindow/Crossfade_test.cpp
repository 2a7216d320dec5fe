// The crossfader from the main window: the timed automatic fade on a fake
// monotonic clock, its cancelling, Safe Live Mode's direction rule, the shift
// keys, and the automatic fade heard on the null output following the
// engine's crossfade law step by step.
#include "MainMenuTable.h"
#include "support/DeckWindowFixture.h"

namespace {

// Written as plain numbers, so they must match the ids in the window's own table. The first two
// shift the crossfader by one step, the last two start the timed fade towards 0 (deck A) or 100
// (deck B).
constexpr int kCmdFadeLeft = 1563, kCmdFadeRight = 1564, kCmdAutoToA = 1565, kCmdAutoToB = 1566;

class Crossfade : public DeckWindowTest {
protected:
    // Reads the window's copy of the position, not the console's, so comparing it with
    // GetCrossFadePosition checks that the two agree.
    int Position() { return main->GetCommandState().crossfaderPosition; }
    // 0 or 1 while an automatic fade runs towards deck A or B, and 9 when none runs. The tests
    // take 9 to mean that a fade has ended, was cancelled or was refused.
    int Target() { return Fader().AutoFadeState().targetDeck; }
    // Steps the fade every 50 ms of the fake clock until it ends; the time
    // the crossfader took to reach end.
    int64_t RunFade(int end)
    {
        const int64_t start = main->clock.now;
        // Stays -1 if the crossfader never gets to end, which fails the caller's comparison with
        // the expected time.
        int64_t reached = -1;
        // The limit of 100000 ticks is 5000 seconds of fake time, far beyond the longest fade of
        // 300, so a fade that never ends cannot hang the test.
        for (int tick = 0; tick < 100000 && Target() != 9; ++tick) {
            main->clock.now += 50;
            Fader().Tick();
            EXPECT_EQ(Console().GetCrossFadePosition(), Position());
            // Only the first arrival counts: the loop goes on until the target is 9, which may
            // take a further tick.
            if (reached < 0 && Position() == end)
                reached = main->clock.now - start;
        }
        return reached;
    }
};

TEST_F(Crossfade, AnAutomaticFadeTakesTheCrossFadeTimeFromWhereTheCrossfaderIs)
{
    // The setting is the time for the whole way from 0 to 100, and a shorter way takes its share:
    // from 75 down to 0 is 75/100 of 8000 ms, so 6000 ms.
    LUserSettingSetString("Settings", "CrossFadeTime", "8");
    const struct {
        int from, command, end;
        int64_t ms;
    } rows[] = {
        { 0, kCmdAutoToB, 100, 8000 },
        { 50, kCmdAutoToB, 100, 4000 },
        { 100, kCmdAutoToA, 0, 8000 },
        { 75, kCmdAutoToA, 0, 6000 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.end);
        Fader().SetPosition(row.from);
        main->Command(row.command, 0);
        ASSERT_EQ(Target(), row.command == kCmdAutoToB ? 1 : 0);
        DJConsoleGUI& strip = main->GetConsoleStrip();
        EXPECT_EQ(strip.IsCoolButtonDown(DJConsoleGUI::kIdAutoFadeRight), row.command == kCmdAutoToB);
        EXPECT_EQ(strip.IsCoolButtonDown(DJConsoleGUI::kIdAutoFadeLeft), row.command == kCmdAutoToA);
        // The tolerance is one tick, because RunFade looks at the position only every 50 ms.
        EXPECT_NEAR(double(RunFade(row.end)), double(row.ms), 50.0);
        EXPECT_EQ(Position(), row.end);
        EXPECT_EQ(Target(), 9) << "the end is noticed and the fade stops";
        EXPECT_FALSE(strip.IsCoolButtonDown(DJConsoleGUI::kIdAutoFadeRight));
        EXPECT_FALSE(strip.IsCoolButtonDown(DJConsoleGUI::kIdAutoFadeLeft));
    }
    // Towards the side where the crossfader already is: nothing.
    main->Command(kCmdAutoToA, 0);
    // The last row left the crossfader at 0, so a fade to deck A has no way to go and must not
    // start.
    EXPECT_EQ(Target(), 9);
}

TEST_F(Crossfade, AFadeTimeOutsideTwoTo300SecondsIsTheDefaultEight)
{
    // Both limits belong to the range. A value outside it is replaced by 8, not moved to the
    // nearer limit: 301 gives 8, not 300.
    const struct {
        const char* stored;
        int seconds;
    } rows[] = { { "", 8 }, { "abc", 8 }, { "1", 8 }, { "2", 2 }, { "300", 300 }, { "301", 8 }, { "-5", 8 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        // A row without text removes the item, so a setting that was never stored is covered too.
        if (row.stored[0] == 0)
            LUserSettingDeleteItem("Settings", "CrossFadeTime");
        else
            LUserSettingSetString("Settings", "CrossFadeTime", row.stored);
        EXPECT_EQ(MainMixer::FadeSeconds(), row.seconds);
    }
}

TEST_F(Crossfade, TheWindowsTimerDrivesTheFade)
{
    LUserSettingSetString("Settings", "CrossFadeTime", "2");
    Fader().SetPosition(0);
    main->Command(kCmdAutoToB, 0);
    // Nothing here calls Tick: only the running main loop can move the fade. Half of the 2000 ms
    // has passed on the fake clock, hence position 50.
    main->clock.now += 1000;
    ASSERT_TRUE(RunLoopUntil([&] { return Position() == 50; }));
    // Goes well past the end of the fade, so the position must stop at 100 and not run beyond it.
    main->clock.now += 5000;
    ASSERT_TRUE(RunLoopUntil([&] { return Target() == 9; }));
    EXPECT_EQ(Position(), 100);
}

TEST_F(Crossfade, AHandMoveCancelsTheFadeAndTheAutoplayMoveDoesNot)
{
    Fader().SetPosition(0);
    main->Command(kCmdAutoToB, 0);
    // A quarter of an eight-second fade, so the crossfader stands at 25.
    main->clock.now += 2000;
    Fader().Tick();
    EXPECT_EQ(Position(), 25);
    main->EvInterWinMessage(97, 30, 0);
    EXPECT_EQ(Position(), 30);
    EXPECT_EQ(Target(), 1) << "message 97 leaves the fade running";
    main->EvInterWinMessage(4, 10, 0);
    EXPECT_EQ(Position(), 10);
    EXPECT_EQ(Target(), 9) << "the hand cancels it";
    // Lets more time pass after the cancel: a fade that still ran would move the crossfader away
    // from 10 on this tick.
    main->clock.now += 2000;
    Fader().Tick();
    EXPECT_EQ(Position(), 10);
}

TEST_F(Crossfade, TheShiftKeysStopAtTheEnds)
{
    // The rows are worked out for a shift of 2, so another value ends the test here. From 99 the
    // sum would be 101, which is held at 100.
    ASSERT_EQ(main->GetCrossfadeShift(), 2);
    const struct {
        int from, command, to;
    } rows[] = {
        { 99, kCmdFadeRight, 100 }, { 100, kCmdFadeRight, 100 }, { 1, kCmdFadeLeft, 0 },
        { 0, kCmdFadeLeft, 0 },     { 50, kCmdFadeRight, 52 },   { 50, kCmdFadeLeft, 48 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " " << row.command);
        Fader().SetPosition(row.from);
        main->Command(row.command, 0);
        EXPECT_EQ(Position(), row.to);
        EXPECT_EQ(Console().GetCrossFadePosition(), row.to);
        EXPECT_EQ(main->GetConsoleStrip().GetCrossFader().GetPosition(), row.to);
    }
}

TEST_F(Crossfade, SafeLiveModeRefusesFadingAwayFromTheOnlyPlayingDeck)
{
    ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
    ASSERT_GE(Load(1, Tone("b660", 660, 20)), 0);
    Fader().SetPosition(50);
    // Only deck A plays, though both hold tracks, so moving towards 100 would fade out the one
    // deck that is heard.
    main->CmPlayDeck(0);
    SetSafeLive(true);
    Fader().Move(70);
    EXPECT_EQ(Position(), 50);
    EXPECT_TRUE(main->GetConsoleStrip().IsSafeModeTipShown());
    // The automatic fade obeys the same rule as the hand: it is refused before it starts, and the
    // target stays 9.
    main->Command(kCmdAutoToB, 0);
    EXPECT_EQ(Target(), 9);
    Fader().Move(20);
    EXPECT_EQ(Position(), 20) << "towards the playing deck is allowed";
    SetSafeLive(false);
    // Safe Live Mode is off by now, so the refusal of the next move can only come from autoplay.
    main->GetCommandState().autoplayMode = 2;
    Fader().Move(60);
    EXPECT_EQ(Position(), 20) << "autoplay keeps the crossfader";
    main->GetCommandState().autoplayMode = 0;
}

TEST_F(Crossfade, TheAutomaticFadeIsHeardFollowingTheCrossfadeLaw)
{
    LUserSettingSetString("Settings", "CrossFadeTime", "8");
    ASSERT_GE(Load(0, Tone("a440", 440, 30)), 0);
    ASSERT_GE(Load(1, Tone("b660", 660, 30)), 0);
    Fader().SetPosition(0);
    main->CmPlayDeck(0);
    main->CmPlayDeck(1);
    main->Command(kCmdAutoToB, 0);
    int checked = 0;
    while (Target() != 9) {
        // 400 ms of an 8000 ms fade is 5 positions, so the law is sampled at about 20 places.
        main->clock.now += 400;
        Fader().Tick();
        // The order matters: the fade moves, the console's timer runs, and only then is sound
        // taken, so that what is measured belongs to the position read below.
        Console().tmntfTimer();
        Hear(kRate / 8);
        const int p = Console().GetCrossFadePosition();
        const int a = DJConsole::CrossFadeLevel(DJConsole::CrossFadeAmount(kDeckA, p)).Get();
        const int b = DJConsole::CrossFadeLevel(DJConsole::CrossFadeAmount(kDeckB, p)).Get();
        const size_t window = kRate / 16;
        const double pa = Power(440, window), pb = Power(660, window);
        SCOPED_TRACE(testing::Message() << "position " << p);
        if (a > -40 && b > -40) {
            // The levels are in decibels, so their difference must equal the power ratio in
            // decibels. With a at 0 and b at -6, deck A's tone should have about 4 times the
            // power.
            EXPECT_NEAR(10 * std::log10(pa / pb), double(a - b), 1.0);
            ++checked;
        } else if (a <= -60) {
            // At -60 or below the tone is too weak for an exact ratio, so it need only be 1000
            // times (30 dB) weaker than the other. Levels between -60 and -40 are not compared.
            EXPECT_GT(pb, 1000 * pa);
        } else if (b <= -60) {
            EXPECT_GT(pa, 1000 * pb);
        }
    }
    // Without this count the test would pass even if no step had both decks loud enough to
    // compare.
    EXPECT_GE(checked, 10);
    EXPECT_EQ(Console().GetCrossFadePosition(), 100);
}

} // namespace
