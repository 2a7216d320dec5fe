// The main window's deck transport and mixer on the real engine: Safe Live
// Mode's start/stop guard, the autoplay refusal, play at the end of a track
// restarting and counting one play, pause on a stopped deck, seek clamps,
// clearing a deck, Safe Live Mode's copies, and recording what is heard.
#include "DeckPitch.h"
#include "MainMenuTable.h"
#include "support/DeckWindowFixture.h"

#include <filesystem>
#include <fstream>

namespace {

// Adds two setup helpers to the window fixture. The tests drive the main window through its deck
// methods and command numbers, then read the outcome back from the decks, the console, the panels
// and the strip.
class DeckTransport : public DeckWindowTest {
protected:
    // Deck 0 gets the 440 tone and deck 1 the 660 tone, 20 seconds each, so neither runs out
    // during a test. An ASSERT that fails here returns from this helper, which is why it has to be
    // void.
    void LoadBoth()
    {
        const std::string a = Tone("a440", 440, 20), b = Tone("b660", 660, 20);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        ASSERT_GE(Load(0, a), 0);
        ASSERT_GE(Load(1, b), 0);
    }
    // Both decks as the row wants them, with Safe Live Mode off while they
    // are set up.
    void Arrange(int crossfader, bool aPlays, bool bPlays)
    {
        SetSafeLive(false);
        // Both decks are stopped first, so a row's starting state does not depend on what the row
        // before it left playing.
        for (int d = 0; d < 2; ++d)
            if (Playing(d))
                main->CmPauseDeck(d);
        Fader().SetPosition(crossfader);
        if (aPlays)
            main->CmPlayDeck(0);
        if (bPlays)
            main->CmPlayDeck(1);
        // A row proves nothing unless its starting state was really reached, so this is an ASSERT
        // and not an EXPECT.
        ASSERT_EQ(Playing(0), aPlays);
        ASSERT_EQ(Playing(1), bPlays);
    }
};

TEST_F(DeckTransport, SafeLiveModeLetsADeckStartOrStopOnlyWhileNothingElseIsHeard)
{
    LoadBoth();
    enum Action { kPlayA, kPauseA, kPauseB };
    // The crossfader runs from 0, where only A is heard, to 100, where only B is; at 50 both are.
    // So at 100 with both playing, pausing A is allowed and pausing B is refused, and at 0 it is
    // the other way round.
    const struct {
        int crossfader;
        bool aPlays, bPlays;
        Action action;
        bool allowed;
    } rows[] = {
        { 0, false, true, kPlayA, false },  // B heard, A would be heard too
        { 100, false, true, kPlayA, true }, // the crossfader shuts A out
        { 50, false, true, kPlayA, false },
        { 100, true, true, kPauseA, true }, // A is silent at 100
        { 100, true, true, kPauseB, false },
        { 0, true, true, kPauseB, true },
        { 50, false, false, kPlayA, true }, // nothing plays
        { 50, true, false, kPauseA, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "crossfader " << row.crossfader << " A " << row.aPlays << " B "
                                        << row.bPlays << " action " << row.action);
        Arrange(row.crossfader, row.aPlays, row.bPlays);
        SetSafeLive(true);
        // A tip still showing from an earlier refused row would satisfy the tip check below by
        // itself.
        HideTip();
        bool before = false, after = false;
        switch (row.action) {
        case kPlayA:
            before = Playing(0);
            main->CmPlayDeck(0);
            after = Playing(0);
            break;
        case kPauseA:
            before = Playing(0);
            main->CmPauseDeck(0);
            after = Playing(0);
            break;
        case kPauseB:
            before = Playing(1);
            main->CmPauseDeck(1);
            after = Playing(1);
            break;
        }
        // Each row asks for a real change: play on a stopped deck or pause on a playing one. An
        // unchanged state therefore means the action was refused.
        EXPECT_EQ(before != after, row.allowed);
        if (!row.allowed) {
            EXPECT_TRUE(main->GetConsoleStrip().IsSafeModeTipShown());
        }
    }
}

TEST_F(DeckTransport, AutoplayRefusesManualTransportWithATipOnlyWhenTheStripShowsIt)
{
    LoadBoth();
    main->CmPlayDeck(1);
    ASSERT_TRUE(Playing(1));
    // The mode is set by hand while deck B plays from an ordinary play command, so no autoplay run
    // is needed to reach the refusal.
    main->GetCommandState().autoplayMode = 2;
    // The refusal must hold in both passes. The strip's own flag decides only whether the tip text
    // appears.
    for (bool stripShows : { false, true }) {
        SCOPED_TRACE(stripShows);
        main->GetConsoleStrip().SetAutoPlayMode(stripShows);
        // Play is tried on the stopped deck A, pause and cue-pause on the playing deck B, so each
        // of them would have a visible effect if it got through.
        const struct {
            const char* name;
            std::function<void()> act;
        } actions[] = {
            { "play", [&] { main->CmPlayDeck(0); } },
            { "pause", [&] { main->CmPauseDeck(1); } },
            { "cue-pause", [&] { main->CmDeckCuePause(kDeckB, 0); } },
        };
        for (const auto& a : actions) {
            SCOPED_TRACE(a.name);
            HideTip();
            // The match has to be exact: a cue that moved deck B would show here even if the deck
            // went on playing.
            const int position = Deck(1).GetCurrentPosition();
            a.act();
            EXPECT_FALSE(Playing(0));
            EXPECT_TRUE(Playing(1));
            EXPECT_EQ(Deck(1).GetCurrentPosition(), position);
            EXPECT_STREQ(TipText(), stripShows ? MainDialog::kAutoplayManualTip : "");
        }
    }
    // Both values set by hand are put back before the fixture is torn down.
    main->GetConsoleStrip().SetAutoPlayMode(false);
    main->GetCommandState().autoplayMode = 0;
}

TEST_F(DeckTransport, PlayAtTheEndRestartsFromTheStartAndCountsOnePlay)
{
    const std::string path = Tone("short", 440, 2);
    ASSERT_FALSE(path.empty());
    const int id = Load(0, path);
    ASSERT_GE(id, 0);
    DJDeck& deck = Deck(0);
    const int end = Console().GetDeckEndSample(kDeckA);
    ASSERT_GT(end, 0);

    // Seeks clamp: before the start is the start, past the end the end.
    main->DeckSeek(-5, &deck);
    EXPECT_EQ(deck.GetCurrentPosition(), 0);
    main->DeckSeek(end * 3, &deck);
    EXPECT_EQ(deck.GetCurrentPosition(), end);
    main->DeckSeek(0, nullptr); // no deck: nothing

    // Pause on a stopped deck changes nothing.
    main->GetDeckPanel(0).SetCoolButtonDown(DJDeckGUI::kIdPause, false);
    main->CmPauseDeck(0);
    EXPECT_FALSE(main->GetDeckPanel(0).IsCoolButtonDown(DJDeckGUI::kIdPause));

    // The deck still stands at its end here: the last seek that reached it was clamped there, and
    // the one without a deck moved nothing. That position is what makes this play restart and
    // count.
    main->CmPlayDeck(0);
    ASSERT_TRUE(Playing(0));
    EXPECT_LT(deck.GetCurrentPosition(), kRate / 10) << "restarted from the start";
    EXPECT_EQ(Attribute(id, "playtimes"), "1");
    EXPECT_TRUE(main->GetDeckPanel(0).IsCoolButtonDown(DJDeckGUI::kIdPlay));

    // Unlike the pause on the stopped deck above, this one has something to stop, so the button
    // must go down.
    main->CmPauseDeck(0);
    EXPECT_FALSE(Playing(0));
    EXPECT_TRUE(main->GetDeckPanel(0).IsCoolButtonDown(DJDeckGUI::kIdPause));
    // Halfway is neither the start nor the end, so playing on from here must leave the count at 1.
    main->DeckSeek(end / 2, &deck);
    main->CmPlayDeck(0);
    ASSERT_TRUE(Playing(0));
    EXPECT_EQ(Attribute(id, "playtimes"), "1") << "play from the middle counts none";
}

TEST_F(DeckTransport, ClearingDeckARefreshesDeckBsSyncButtonAndDropsTheLoadedItem)
{
    LoadBoth();
    main->CmPlayDeck(0);
    main->CmPlayDeck(1);
    main->GetDeckPitch().Sync(1);
    ASSERT_EQ(Deck(1).syncRole, DJDeck::kSyncSlave);
    DJDeckGUI& b = main->GetDeckPanel(1);
    b.SetCoolButtonDown(DJDeckGUI::kIdSync, false); // out of step on purpose
    main->CmPauseDeck(0);
    main->CmClearDeck(kDeckA);
    EXPECT_FALSE(Deck(0).IsLoaded());
    EXPECT_EQ(main->GetCommandState().loadedItem[0], -1);
    // Compares the button with whatever role deck B has after the clear, without fixing that role.
    // If B is still the slave, the button put up above must have been pressed again.
    EXPECT_EQ(b.IsCoolButtonDown(DJDeckGUI::kIdSync), Deck(1).syncRole == DJDeck::kSyncSlave);
}

TEST_F(DeckTransport, ClearingAHeardDeckInSafeLiveModeIsRefused)
{
    LoadBoth();
    main->CmPlayDeck(0);
    // At 0 deck A is the one being heard, which is the condition for the refusal.
    Fader().SetPosition(0);
    SetSafeLive(true);
    // Clear and reset are both tried before anything is checked, so the deck and its loaded item
    // must survive the two in a row.
    main->CmClearDeck(kDeckA);
    main->CmResetDeck(kDeckA);
    EXPECT_TRUE(Deck(0).IsLoaded());
    EXPECT_TRUE(main->GetConsoleStrip().IsSafeModeTipShown());
    EXPECT_GE(main->GetCommandState().loadedItem[0], 0);
    SetSafeLive(false);
}

TEST_F(DeckTransport, SafeLiveModeToggledTwiceRestoresEveryCopiedFlag)
{
    // Gathers nine flags: three for each deck's panel and waveforms, then the clip list, the strip
    // and the menu mark. Another holder of the mode has to be added here to be covered.
    auto flags = [&] {
        std::vector<bool> out;
        for (int d = 0; d < 2; ++d) {
            DJDeckGUI& panel = main->GetDeckPanel(d);
            out.push_back(panel.bSafeLiveMode);
            out.push_back(panel.GetScrollingWaveform().bSafeLiveMode);
            out.push_back(panel.GetOverviewWaveform().bSafeLiveMode);
        }
        out.push_back(main->GetSoundClipList().bSafeLiveMode);
        out.push_back(main->GetConsoleStrip().IsSafeMode());
        out.push_back(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kSafeLiveMode)) != 0);
        return out;
    };
    const std::vector<bool> before = flags();
    // Starting from all false matters: a flag that was already true could not show that the first
    // toggle reached it.
    EXPECT_EQ(before, std::vector<bool>(before.size(), false));
    main->Command(MainCommand::kSafeLiveMode, 0);
    EXPECT_EQ(flags(), std::vector<bool>(before.size(), true));
    main->Command(MainCommand::kSafeLiveMode, 0);
    EXPECT_EQ(flags(), before);
}

TEST_F(DeckTransport, RefusedActionsLeaveWhatIsHeardBitIdentical)
{
    ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
    ASSERT_GE(Load(1, Tone("b660", 660, 20)), 0);
    Fader().SetPosition(0);
    // Whatever the tick applies after a load must be in place before the first run, or it could
    // change one run and not the other.
    LetTheConsoleTickApply();
    // The same half second twice from the start of deck A; the second time
    // Safe Live Mode refuses, in the middle, to stop or clear A or to fade
    // away from it.
    auto run = [&](bool refuse) {
        // On the second call deck A is still playing from the first, so it is stopped before the
        // seek.
        if (Playing(0))
            main->CmPauseDeck(0);
        main->DeckSeek(0, &Deck(0));
        // Emptied just before play, so that index 0 means the same moment in both runs and the two
        // can be compared sample by sample.
        heardLeft.clear();
        heardRight.clear();
        main->CmPlayDeck(0);
        Hear(kRate / 4);
        if (refuse) {
            SetSafeLive(true);
            main->CmPauseDeck(0);
            main->CmClearDeck(kDeckA);
            Fader().Move(100);
            main->Command(1566, 0);
            EXPECT_TRUE(Playing(0));
            EXPECT_TRUE(Deck(0).IsLoaded());
            // Deck B was never started, so if it plays now, one of the refused commands started
            // it.
            EXPECT_FALSE(Playing(1));
            EXPECT_EQ(Console().GetCrossFadePosition(), 0);
            EXPECT_EQ(Fader().AutoFadeState().targetDeck, 9);
            SetSafeLive(false);
        }
        Hear(kRate / 4);
        return heardLeft;
    };
    const std::vector<int32_t> plain = run(false);
    const std::vector<int32_t> refused = run(true);
    // Two empty buffers would compare equal, so the run must first be shown to have produced its
    // two quarter seconds.
    ASSERT_GE(plain.size(), size_t(kRate / 2));
    EXPECT_TRUE(plain == refused);
}

TEST_F(DeckTransport, ARecordingStartedAndStoppedByTheCommandIsWhatTheOutputPlayed)
{
    const std::filesystem::path recordings = files.folder / "recordings";
    std::filesystem::create_directories(recordings);
    LUserSettingSetString("Settings", "DefaultRecordFolder", recordings.c_str());
    LUserSettingSetString("Settings", "RecordingExtension", ".wav");
    LUserSettingSetString("Settings", "AutoRecordFileName", "0");
    LUserSettingSetString("Settings", "RecordingFileName", "mix");
    ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
    // What the console's tick applies after a load is in place before the
    // deck plays: applied during the recording, it would re-mix the queue at
    // a moment the stepped device does not fix.
    LetTheConsoleTickApply();
    main->CmPlayDeck(0);
    // Playing for a quarter second first gives the search below some heard audio from before the
    // command to look back into.
    Hear(kRate / 4);
    // The same command starts and stops the recording; the console, the menu mark and the strip
    // must agree after each use.
    main->Command(1374, 0);
    ASSERT_TRUE(Console().IsRecording());
    EXPECT_EQ(LMainMenu::GetMenuItemMark(1374u), 1);
    EXPECT_TRUE(main->GetConsoleStrip().IsRecording());
    // Marks how much had been heard when recording was asked for. The file's first frame may lie
    // elsewhere, so this only centres the search.
    const size_t from = heardLeft.size();
    Hear(kRate);
    main->Command(1374, 0);
    EXPECT_FALSE(Console().IsRecording());
    EXPECT_EQ(LMainMenu::GetMenuItemMark(1374u), 0);
    EXPECT_FALSE(main->GetConsoleStrip().IsRecording());
    // The path is read back from the console, not built from the settings above, so the test opens
    // the file that was really written.
    const std::string path = Console().GetRecordingFile().GetPath();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;

    // From a point near the start, the file holds exactly what the device
    // played, within one step of 16-bit audio.
    LSoundSource back = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(back.Error());
    const int fileFrames = back.GetEndSample();
    ASSERT_GT(fileFrames, kRate / 2);
    // Two values per frame, left then right, which is why the comparison uses inFile * 2 and
    // inFile * 2 + 1.
    std::vector<int> recorded(size_t(fileFrames) * 2);
    back.Read(recorded.data(), fileFrames);
    // What was heard carries extra low bits; shifting them away brings it to the scale of the
    // samples read from the file. On that scale one 16-bit step is 16.
    constexpr int kOutShift = LCARingBuffer::kOutputShiftBits;
    constexpr int kOneLsb16 = 16;
    constexpr size_t kPlayerFadeFrames = kRate / 30;
    auto sameFrame = [&](size_t heard, size_t inFile) {
        return std::abs((heardLeft[heard] >> kOutShift) - recorded[inFile * 2]) <= kOneLsb16 &&
               std::abs((heardRight[heard] >> kOutShift) - recorded[inFile * 2 + 1]) <= kOneLsb16;
    };
    // Running past the end of what was heard counts as a mismatch. The file side has no such check
    // and relies on the minimum length asserted above.
    auto runMatches = [&](size_t heard, size_t inFile, size_t frames) {
        for (size_t k = 0; k < frames; ++k)
            if (heard + k >= heardLeft.size() || !sameFrame(heard + k, inFile + k))
                return false;
        return true;
    };
    // Searches from an eighth of a second before the command to a quarter second after it. With a
    // rate of 48000 and from at 12000, that is 6000 up to 24000. The test on from keeps the
    // unsigned subtraction from wrapping below zero.
    size_t start = from > size_t(kRate / 8) ? from - kRate / 8 : 0;
    // The file's first thirtieth of a second is left out of the match, and the same offset is
    // added on both sides, so start still refers to frame 0 of the file.
    while (start < from + kRate / 4 && !runMatches(start + kPlayerFadeFrames, kPlayerFadeFrames, 1024))
        ++start;
    ASSERT_LT(start, from + kRate / 4) << "the recording's beginning is nowhere in what was heard";
    // Everything heard from start onwards is compared. The file may be longer than that, but not
    // shorter.
    const size_t common = heardLeft.size() - start;
    ASSERT_GE(size_t(fileFrames), common) << "everything heard while recording is in the file";
    // All differences are counted instead of stopping at the first, so the failure message can
    // give their number and span. Starting firstDiffering at common lets std::min take the first
    // real one.
    size_t differing = 0, firstDiffering = common, lastDiffering = 0;
    for (size_t f = 0; f < common; ++f)
        if (!sameFrame(start + f, f)) {
            ++differing;
            firstDiffering = std::min(firstDiffering, f);
            lastDiffering = f;
        }
    EXPECT_EQ(differing, 0u) << "frame for frame over " << common << " frames (the recording started at frame "
                             << start << " of what was heard, asked for at " << from << "); frames " << firstDiffering
                             << " to " << lastDiffering << " of the file differ";
}

// The effect editors' pan curve dialog, answered at once.
class FakePanDialog : public DJStereoPanDialog {
public:
    // Samples the playing state at the moment the editor opens, which cannot be seen after the
    // command returns because the decks play again by then.
    bool OpenAdvancedPanDialog(LWindow&, LSoundSource&, LSoundSource&, LList<LPanPoint>&) override
    {
        ++runs;
        playingDuring = playing();
        return true;
    }
    // Must be set before the dialog is opened: calling an empty std::function throws.
    std::function<bool()> playing;
    int runs = 0;
    // Starts as true so that the later check for false passes only if the dialog really ran and
    // found the decks stopped.
    bool playingDuring = true;
};

TEST_F(DeckTransport, ThePanEditorStopsPlaybackOnlyWhenAllowedAndRestartsTheDecksThatPlayed)
{
    LoadBoth();
    main->SetDeckPanDialog(nullptr);
    main->Command(1551, 0); // no editor: nothing happens
    EXPECT_TRUE(main->alerts.empty());
    FakePanDialog dialog;
    dialog.playing = [&] { return Console().IsAnyDeckPlaying(); };
    main->SetDeckPanDialog(&dialog);
    main->CmPlayDeck(0);
    main->CmPlayDeck(1);

    // Cancel must leave everything as it was: one alert, no editor, both decks still playing.
    main->answer = 2; // Cancel
    main->Command(1551, 0);
    EXPECT_EQ(main->alerts, std::vector<std::string> { MainDialog::kStopPlaybackTitle });
    EXPECT_EQ(dialog.runs, 0);
    EXPECT_TRUE(Playing(0) && Playing(1));

    main->answer = 1; // Stop playback
    main->Command(1551, 0);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_FALSE(dialog.playingDuring) << "the preview plays alone";
    EXPECT_TRUE(Deck(0).GetPan());
    EXPECT_TRUE(Playing(0) && Playing(1)) << "both decks play again";

    // Safe Live Mode refuses the editor outright.
    SetSafeLive(true);
    main->Command(1551, 0);
    // The count is still 1 from the allowed run, so the refused command never opened the dialog.
    EXPECT_EQ(dialog.runs, 1);
    SetSafeLive(false);
    // The window was given the address of a local, so it is detached before that local goes out of
    // scope.
    main->SetDeckPanDialog(nullptr);
}

} // namespace
