// The deck panel following its deck: sample and millisecond conversions, the
// elapsed and remaining times at a pitch, the end-of-track flash and its
// settings, cue points read from a track's attributes (damaged ones too),
// loops around scratches, the play counting, and a track played through the
// real console on the null output moving the clock.

#include <gtest/gtest.h>

#include "AudioDevice.h"
#include "DJConsole.h"
#include "EventLoop.h"
#include "LUserSetting.h"
#include "NullAudioDevice.h"
#include "support/DeckPanelFixture.h"

#include <climits>
#include <string>

namespace {

using Messages = SliderMessages;

class DeckTimeDisplay : public DeckPanelFixture {
protected:
    void SetUp() override
    {
        // Both settings are removed before the base fixture runs, so that values stored by an
        // earlier test cannot decide when the flash starts.
        LUserSettingDeleteItem("Settings", "FlashWaveform");
        LUserSettingDeleteItem("Settings", "FlashWaveformTime");
        DeckPanelFixture::SetUp();
    }
    // Stores both settings and has the panel read them right away. An empty string is stored as
    // such and is not the same as deleting the item.
    void Flash(const char* on, const char* seconds)
    {
        ASSERT_TRUE(LUserSettingSetString("Settings", "FlashWaveform", on));
        ASSERT_TRUE(LUserSettingSetString("Settings", "FlashWaveformTime", seconds));
        panel.ReadFlashSettings();
    }
    // The track is 20 s long.
    void AtRemaining(int remainingMs) { panel.UpdateDeckTime(LSoundTime(20000 - remainingMs)); }
};

TEST(DeckTimeConversions, SamplesAndMillisecondsConvertWithoutOverflow)
{
    // Both directions cut the fraction off: 44 samples are 0.998 ms and give 0, 45 are 1.02 ms and
    // give 1. INT_MAX * 1000 does not fit in 32 bits, so the product needs a wider type before the
    // division by 44100.
    const struct {
        int samples, ms;
    } toMs[] = { { 0, 0 }, { 44, 0 }, { 45, 1 }, { 22050, 500 }, { 44099, 999 }, { 44100, 1000 },
                 { 882000, 20000 }, { INT_MAX, 48695774 } };
    for (const auto& row : toMs)
        EXPECT_EQ(DJDeckGUI::SamplesToMs(row.samples), row.ms) << row.samples;
    // 999 ms is 44055.9 samples, cut to 44055. The last row's result lies just below INT_MAX.
    const struct {
        int ms, samples;
    } toSamples[] = { { 0, 0 }, { 1, 44 }, { 500, 22050 }, { 999, 44055 }, { 1000, 44100 }, { 48695000, 2147449500 } };
    for (const auto& row : toSamples)
        EXPECT_EQ(DJDeckGUI::MsToSamples(row.ms), row.samples) << row.ms;
}

// Only the length is divided by the rate; the elapsed time and the clock show the reported time
// unchanged. At 1.25 the track lasts 16000 ms, so a report of 16001 would leave -1 and is held at
// zero.
TEST_F(DeckTimeDisplay, RemainingTimeIsOnThePitchedLengthAndStopsAtZero)
{
    Load(deck);
    const struct {
        double rate;
        int elapsedMs;
        const char* elapsed;
        const char* remaining;
    } rows[] = {
        { 1.0, 0, "+ 0:00:00.0", "- 0:00:20.0" },
        { 1.0, 61500, "+ 0:01:01.5", "- 0:00:00.0" },
        { 1.25, 1000, "+ 0:00:01.0", "- 0:00:15.0" }, // 20 s / 1.25 = 16 s
        { 1.25, 16001, "+ 0:00:16.0", "- 0:00:00.0" },
        { 0.8, 0, "+ 0:00:00.0", "- 0:00:25.0" },
    };
    for (const auto& row : rows) {
        deck.SetPitch(row.rate);
        panel.UpdateDeckTime(LSoundTime(row.elapsedMs));
        EXPECT_STREQ(panel.GetInfoWindow().GetElapsedText(), row.elapsed) << row.rate << " " << row.elapsedMs;
        EXPECT_STREQ(panel.GetInfoWindow().GetRemainingText(), row.remaining) << row.rate << " " << row.elapsedMs;
        EXPECT_EQ(panel.GetCuePointPanel().GetClock().time.GetMilliseconds(), row.elapsedMs) << "the clock";
    }
}

// The threshold is inclusive: with 5 seconds set, 5000 ms left starts the flash and 5001 does not.
// Values that are not usable as a number of seconds fall back to 15 s, which the 15000 and 15001
// rows pin from both sides.
TEST_F(DeckTimeDisplay, TheFlashStartsAtTheThresholdFromTheSettings)
{
    Load(deck);
    const struct {
        const char* on;
        const char* seconds;
        int remainingMs;
        bool flashes;
    } rows[] = {
        { "", "", 15000, true },
        { "", "", 15001, false },
        { "1", "5", 5000, true },
        { "1", "5", 5001, false },
        { "1", "5", 0, true },
        { "0", "5", 0, false },
        { "0", "", 100, false },
        { "yes", "", 14000, true },      // only a leading "0" turns it off
        { "", "soon", 15000, true },     // not a number: the usual 15 s
        { "", "-3", 15000, true },
        { "", "-3", 15001, false },
        { "", "99999999", 15000, true }, // beyond a day: the usual 15 s
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << '"' << row.on << "\" \"" << row.seconds << "\" " << row.remainingMs);
        panel.CmDeckStop(); // idle again
        Flash(row.on, row.seconds);
        AtRemaining(row.remainingMs);
        EXPECT_EQ(panel.IsFlashActive(), row.flashes);
        EXPECT_EQ(panel.IsFlashTimerArmed(), row.flashes);
    }
}

// The panel keeps the flash settings in memory between time reports (they
// come many times a second); a change the program makes reaches it at the
// next report, the preferences sheet's and a staged one alike.
TEST_F(DeckTimeDisplay, AChangedFlashSettingReachesThePanelAtItsNextReport)
{
    Load(deck);
    Flash("1", "5");
    AtRemaining(8000);
    ASSERT_FALSE(panel.IsFlashActive());

    // Unlike Flash, this does not call ReadFlashSettings: the panel has to notice the change by
    // itself at the next time report.
    ASSERT_TRUE(LUserSettingSetString("Settings", "FlashWaveformTime", "10"));
    AtRemaining(6000);
    EXPECT_EQ(panel.GetFlashThresholdMs(), 10000);
    EXPECT_TRUE(panel.IsFlashActive()) << "the new threshold at once";

    LUserSettingBeginStaging();
    ASSERT_TRUE(LUserSettingSetString("Settings", "FlashWaveformTime", "3"));
    // 5990 ms left is under the old threshold of 10 s but over the staged 3 s, so the threshold
    // itself is checked and not the flash.
    AtRemaining(5990);
    EXPECT_EQ(panel.GetFlashThresholdMs(), 3000) << "a staged value is what reads see";
    LUserSettingDiscardStaging();
    AtRemaining(5980);
    EXPECT_EQ(panel.GetFlashThresholdMs(), 10000) << "and after it is discarded the stored one again";
}

// Three things are followed separately: whether the flash is active, whether its timer is armed,
// and the phase that each tick flips. The waveform's end warning follows the phase only while the
// deck plays.
TEST_F(DeckTimeDisplay, TheFlashBlinksWhilePlayingAndRunsOutAfterASeek)
{
    Load(deck);
    Flash("1", "5");
    DJWaveDetailed& wave = panel.GetScrollingWaveform();
    deck.ChangeState(DJDeck::kPlaying);
    AtRemaining(4000);
    ASSERT_TRUE(RunLoopUntil([&] { return panel.GetFlashPhase(); })) << "the first tick comes at once";
    EXPECT_TRUE(wave.bEndWarning);
    ASSERT_TRUE(RunLoopUntil([&] { return !panel.GetFlashPhase(); }, 2000)) << "and blinks";
    EXPECT_FALSE(wave.bEndWarning);
    EXPECT_TRUE(panel.IsFlashTimerArmed());

    // A seek back: the running timer ticks once more and leaves the phase off.
    ASSERT_TRUE(RunLoopUntil([&] { return panel.GetFlashPhase(); }, 2000));
    // 9000 ms left is over the 5 s threshold. The flash becomes inactive within the report, but
    // the timer stays armed until its next tick, which clears the phase and the waveform's
    // warning.
    AtRemaining(9000);
    EXPECT_FALSE(panel.IsFlashActive());
    ASSERT_TRUE(RunLoopUntil([&] { return !panel.IsFlashTimerArmed(); }, 2000));
    EXPECT_FALSE(panel.GetFlashPhase());
    EXPECT_FALSE(wave.bEndWarning);

    // A stopped deck keeps the waveform still while the flash runs.
    deck.ChangeState(DJDeck::kStopped);
    AtRemaining(1000);
    ASSERT_TRUE(RunLoopUntil([&] { return panel.GetFlashPhase(); }));
    EXPECT_FALSE(wave.bEndWarning);

    // Stop ends it at once; so does autoplay, which also keeps it from starting.
    deck.ChangeState(DJDeck::kPlaying);
    ASSERT_TRUE(RunLoopUntil([&] { return wave.bEndWarning; }, 2000));
    // The checks follow without running the loop: unlike the seek, Stop must disarm the timer and
    // clear the warning before it returns.
    panel.CmDeckStop();
    EXPECT_FALSE(panel.IsFlashActive());
    EXPECT_FALSE(panel.IsFlashTimerArmed());
    EXPECT_FALSE(wave.bEndWarning);
    EXPECT_TRUE(panel.bShownPaused);
    AtRemaining(1000);
    ASSERT_TRUE(panel.IsFlashActive());
    panel.SetAutoPlayMode(true);
    EXPECT_FALSE(panel.IsFlashActive());
    EXPECT_FALSE(panel.IsFlashTimerArmed());
    // Well under the threshold, yet autoplay keeps the flash from starting.
    AtRemaining(500);
    EXPECT_FALSE(panel.IsFlashActive()) << "autoplay";
    panel.SetAutoPlayMode(false);
}

TEST_F(DeckTimeDisplay, CuePointsComeFromTheTracksAttributes)
{
    Load(deck);
    // Cues 3 to 5 get values beforehand, to tell a cue that is left alone from one that is
    // overwritten. Cue 3 has no attribute and keeps 12345, cue 4 has a negative position and keeps
    // 777, cue 5 is replaced.
    deck.SetCuePointAtIndex(3, 12345);
    deck.SetCuePointAtIndex(4, 777);
    deck.SetCuePointAtIndex(5, 888);
    LHashTable attributes;
    attributes.SetString("cuemarkpos0", "44100");
    attributes.SetString("cuemarkfraction0", "0.05");
    attributes.SetString("cuemarkpos2", "88200"); // no fraction: 0.0
    attributes.SetString("cuemarkpos4", "-50");   // damaged: left alone
    attributes.SetString("cuemarkpos5", "1000");
    // A fraction that is not a number becomes 0.0, while one that is too large, such as 7.5 below,
    // is held at 1.0. The position is taken in both cases.
    attributes.SetString("cuemarkfraction5", "nan");
    attributes.SetString("cuemarkpos6", "2000");
    attributes.SetString("cuemarkfraction6", "7.5");
    panel.CmLoadAllCuePoints(attributes);
    // A fraction of -1 in this table means it is not checked.
    const struct {
        int index, position;
        double fraction;
    } rows[] = { { 0, 44100, 0.05 }, { 1, -1, 0.0 },    { 2, 88200, 0.0 }, { 3, 12345, -1 },
                 { 4, 777, -1 },     { 5, 1000, 0.0 },  { 6, 2000, 1.0 },  { 7, -1, 0.0 } };
    for (const auto& row : rows) {
        const VCuePoint* cue = deck.GetCuePoint(row.index);
        EXPECT_EQ(cue->position, row.position) << row.index;
        if (row.fraction >= 0) {
            EXPECT_DOUBLE_EQ(cue->fraction, row.fraction) << row.index;
        }
    }
    // The tip tells whether the button's cue is set: cue 0 was loaded, cue 1 was not.
    EXPECT_STREQ(LWindow::GetToolText(panel.GetCuePointPanel().FindControl(
                     VCuePointAndBeatLoopPanel::CueId(0))),
                 "Click to play from cue point");
    EXPECT_STREQ(LWindow::GetToolText(panel.GetCuePointPanel().FindControl(
                     VCuePointAndBeatLoopPanel::CueId(1))),
                 "Click to set cue point");

    panel.CmClearDeck();
    for (int i = 0; i < DJDeck::kCueCount; ++i) {
        EXPECT_EQ(deck.GetCuePoint(i)->position, -1) << i;
        EXPECT_EQ(deck.GetCueLoopLength(i), DJDeck::kNoCueLoop) << i;
    }
    // Clearing all the cues sends a single message, not one for each cue.
    EXPECT_EQ(Sent(), (Messages { { 113, 0, 0 } }));
    EXPECT_EQ(panel.GetCuePointPanel().GetClock().time.GetMilliseconds(), 0);
}

// Four beats of 22050 samples from 22050 make a loop that ends at 110250. A position exactly on
// that end still counts as inside and stays; 1000 and 300000 lie outside and go to the loop's
// start. A playing deck is not moved.
TEST_F(DeckTimeDisplay, ANewLoopOnAStoppedDeckSeeksOnlyWhenThePositionIsOutside)
{
    constexpr int kBeat = 22050;
    Load(deck, kBeat);
    const struct {
        const char* name;
        bool playing;
        double beats;
        int start, position, after;
    } rows[] = {
        { "inside", false, 4, kBeat, 30000, 30000 },
        { "at the loop's end", false, 4, kBeat, kBeat * 5, kBeat * 5 },
        { "before", false, 4, kBeat, 1000, kBeat },
        { "after", false, 4, kBeat, 300000, kBeat },
        { "playing", true, 4, kBeat, 300000, 300000 },
        { "loop off", false, 0, kBeat, 300000, 300000 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The loop of the row before is taken off before the seek, so it cannot affect where the
        // deck stands.
        deck.SetBeatLoop(0);
        deck.ChangeState(row.playing ? DJDeck::kPlaying : DJDeck::kStopped);
        deck.Seek(row.position);
        panel.SetBeatLoopWithStart(row.beats, row.start);
        EXPECT_EQ(deck.GetCurrentPosition(), row.after);
        // The waveform gets the start even when the loop is off; only its length is then 0.
        EXPECT_EQ(panel.GetScrollingWaveform().GetLoopStart(), row.start);
        EXPECT_EQ(panel.GetScrollingWaveform().GetLoopLength(), row.beats > 0 ? 4 * kBeat : 0);
    }
}

TEST_F(DeckTimeDisplay, AScratchGivesBackTheLoopItInterrupted)
{
    constexpr int kBeat = 22050;
    Load(deck, kBeat);
    deck.Seek(50000);
    // Set on the deck and not through the panel, so the panel has to read the loop from the deck
    // when the scratch begins. Two beats from 44100 end at 88200, with the position inside.
    deck.SetBeatLoopWithStart(2, 44100);
    ASSERT_TRUE(deck.IsLoopActive());
    panel.ScratchStopLoop();
    EXPECT_FALSE(deck.IsLoopActive());
    panel.ScratchResumeLoop();
    EXPECT_TRUE(deck.IsLoopActive());
    EXPECT_EQ(deck.GetLoopStart(), 44100);
    EXPECT_EQ(deck.GetLoopBeats(), 2);
    // Stopping and resuming together send one message. Sent also empties the list, so the check
    // further down sees only what came after this one.
    EXPECT_EQ(Sent(), (Messages { { 6, 0, 0 } }));

    // Without a loop there is nothing to give back.
    deck.SetBeatLoop(0);
    panel.ScratchStopLoop();
    panel.ScratchResumeLoop();
    EXPECT_FALSE(deck.IsLoopActive());
    EXPECT_EQ(Sent(), Messages {});
}

TEST_F(DeckTimeDisplay, OnlyTheFirstPlayAfterALoadIsCounted)
{
    panel.Load(track.c_str(), 0, 0, LSoundTime(20000));
    ASSERT_TRUE(deck.IsLoaded());
    EXPECT_TRUE(panel.bPlayNotCounted);
    // Play on a stopped deck sends nothing and does not use up the count: the next play, with the
    // deck running, still sends message 16.
    panel.CmDeckPlay();
    EXPECT_EQ(Sent(), Messages {}) << "a stopped deck";
    deck.ChangeState(DJDeck::kPlaying);
    // Set by hand so that the check below can see CmDeckPlay clear it.
    panel.bShownPaused = true;
    panel.CmDeckPlay();
    // Message 51 goes out at each play of a running deck, message 16 only at the first one after a
    // load.
    EXPECT_EQ(Sent(), (Messages { { 51, 3, 0 }, { 16, 0, 0 } }));
    EXPECT_FALSE(panel.bShownPaused);
    EXPECT_TRUE(panel.IsCoolButtonDown(DJDeckGUI::kIdPlay));
    panel.CmDeckPlay();
    EXPECT_EQ(Sent(), (Messages { { 51, 3, 0 } }));
    // Loading the same file again makes the next play count once more.
    panel.Load(track.c_str(), 0, 0, LSoundTime(20000));
    panel.CmDeckPlay();
    EXPECT_EQ(Sent(), (Messages { { 51, 3, 0 }, { 16, 0, 0 } }));
}

TEST_F(DeckTimeDisplay, TimeReportsSendTheSyncTimingOnlyWithABeat)
{
    Load(deck);
    LSoundTime t(1500);
    panel.djDeckNtfTime(t);
    EXPECT_EQ(Sent(), Messages {}) << "no beat length";
    // The pitch must not alter the report: 1500 ms is sent and shown as it came, even at 1.1.
    deckB.SetPitch(1.1);
    ASSERT_TRUE(deckB.Load(track.c_str(), 22050, 0));
    panelB.djDeckNtfTime(t);
    EXPECT_EQ(Sent(), (Messages { { 8, 1, 1500 } }));
    EXPECT_STREQ(panelB.GetInfoWindow().GetElapsedText(), "+ 0:00:01.5");
}

// The real console on the null output: a playing track moves the panel's
// clock and times the sync display.
TEST(DeckTimeDisplayPlaying, AGeneratedTrackPlayingMovesTheClock)
{
    REQUIRE_GUI();
    DeckFixtureFolder files;
    const std::string track =
        files.Sox("beat.wav", { "-r", "44100", "-c", "2", "-b", "16" }, { "synth", "5", "sine", "330" });
    ASSERT_FALSE(track.empty());
    platform::AudioDevices::SetHardwareEnabled(false);
    platform::NullAudioDevice::Reset();
    // The stepped clock moves only when the test calls Step, so the track advances by what the
    // test plays and not by real time.
    platform::NullAudioDevice::SetClock(platform::NullAudioDevice::Clock::Stepped);
    platform::NullAudioDevice::SetPeriodFrames(1024);
    // Must come before the console is made. The inner block ends before Destroy, so the panel,
    // console and host are gone by then.
    LThreadRunOnMainThread::Init();
    {
        SliderOwner host;
        ASSERT_TRUE(host.CreateResizableModelessWindow(620, 420));
        // The host receives only messages it has asked for; this range takes in the sync timing,
        // message 8, that is looked for at the end.
        for (int id = 1; id <= 120; ++id)
            host.HandleInterWinMessage(host, id);
        DJConsole console;
        DJDeck* deck = console.AddDeck(kDeckA);
        console.AddDeck(kDeckB);
        ASSERT_NE(deck, nullptr);
        DJDeckGUI panel;
        panel.Init(host, deck);
        panel.MovePixels(0, 0, 600, 400);
        panel.ShowWindow(true);
        ASSERT_TRUE(ShowAndWait(host, panel.FindControl(DJDeckGUI::kIdPitch)));
        // The beat length matters: without one the panel would send no sync timing.
        panel.Load(track.c_str(), 22050, 0, LSoundTime(5000));
        deck->Play();
        ASSERT_TRUE(console.IsOutputRunning());
        const int clockBefore = panel.GetCuePointPanel().GetClock().time.GetMilliseconds();
        // Step the device while the player has a period ready, and deliver
        // the console's time reports, until half a second was heard.
        auto& loop = platform::EventLoop::Main();
        auto& ring = console.GetMainPlayer().GetPlayer().GetRing();
        const bool moved = RunLoopUntil([&] {
            // 1024 matches the period set above. Half a second is 22050 frames, so at least 22
            // steps are needed.
            if (ring.QueuedFrames() >= 1024u)
                platform::NullAudioDevice::Step(1);
            platform::LoopEvent event;
            while (loop.TakeNext(event, 0))
                LProcessDispatchTaken(event);
            // The console's timer is called by hand on each round, after the waiting events have
            // been handled.
            console.tmntfTimer();
            return panel.GetCuePointPanel().GetClock().time.GetMilliseconds() >= 500;
        }, 30000);
        EXPECT_TRUE(moved) << "clock at " << panel.GetCuePointPanel().GetClock().time.GetMilliseconds();
        EXPECT_GE(panel.GetCuePointPanel().GetClock().time.GetMilliseconds(), clockBefore + 500);
        bool timed = false;
        // Looks for at least one sync message of deck 0 with a time above zero; a report from the
        // very start does not count.
        for (const SliderMessage& m : host.Take())
            timed = timed || (m.id == DJDeckGUI::kMessageSyncTime && m.a == 0 && m.b > 0);
        EXPECT_TRUE(timed) << "message 8 with the time";
        deck->Stop();
    }
    LThreadRunOnMainThread::Destroy();
    platform::NullAudioDevice::Reset();
}

} // namespace
