// Cue points and beat loops from the main window's commands on the real
// engine: setting, using and clearing cue points (kept in the library item),
// the cue lock, the loop-length steps, the whole-track loop, the first apply
// of a cue's loop, and saving the running loop as a sample (checked by soxi).
#include "DeckCues.h"
#include "MainMenuTable.h"
#include "support/DeckWindowFixture.h"
#include "support/KeyTestSupport.h"
#include "support/MenuItemText.h"

#include <filesystem>
#include <fstream>

namespace {

// soxi's answer for one option ("-r", "-c", "-b", "-s"), "" on failure.
std::string Soxi(const std::string& option, const std::string& path, const std::filesystem::path& scratch)
{
    // The program's output goes through a file in the scratch folder, and only its first line is
    // returned.
    const std::string out = (scratch / "soxi.txt").string();
    if (RunChildProgram({ "soxi", option, path }, "/dev/null", out) != 0)
        return {};
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
}

// Each of these is the first id of a run, and the number of the cue or length, counted from 0, is
// added to it: kCmdCueA + 1 is 1440, cue point 2 of deck A.
constexpr int kCmdCueA = 1439, kCmdCueLoopA = 1455, kCmdLoopLengthA = 1471;
constexpr int kCmdWholeTrackA = 1218, kCmdIncreaseA = 1219, kCmdDecreaseA = 1220, kCmdSaveLoopA = 1557;
// These are places in the table of loop lengths, not beats: 0 is 1/8 beat, 1 is 1/4, 4 is 2 beats,
// 10 is 16 and 11 is 32.
constexpr int kLength16 = 10, kLength32 = 11, kLengthQuarter = 1, kLengthEighth = 0, kLength2 = 4;

class CueLoopCommands : public DeckWindowTest {
protected:
    void SetUp() override
    {
        DeckWindowTest::SetUp();
        // A failed ASSERT or a skip in the base SetUp only leaves that function, so it must be
        // looked for here before the deck is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        track = Tone("a440", 440, 30);
        ASSERT_FALSE(track.empty());
        // The id is the track's number in the library. The tests use it to read back what the
        // commands wrote to the item.
        id = Load(0, track);
        ASSERT_GE(id, 0);
    }
    int Position() { return Deck(0).GetCurrentPosition(); }
    // Takes samples, so the tests write seconds as multiples of kRate: 3 * kRate is shown as
    // 0:00:03.
    void SeekTo(int samples) { main->DeckSeek(samples, &Deck(0)); }

    std::string track;
    int id = -1;
};

TEST_F(CueLoopCommands, UsingAnUnsetCueSetsItWritesItAndChangesItsMenuText)
{
    EXPECT_EQ(MenuItemText(kCmdCueA + 1), "Set Cue Point 2 with current position");
    SeekTo(3 * kRate);
    // The same command sets the cue if it is not set and plays from it if it is. The menu text
    // read before and after shows which of the two comes next.
    main->Command(kCmdCueA + 1, 0);
    const VCuePoint* cue = Deck(0).GetCuePoint(1);
    ASSERT_NE(cue->position, VCuePoint::kNotSet);
    EXPECT_NEAR(std::stoi(Attribute(id, "cuemarkpos1")), 3 * kRate, 1);
    // The item keeps the fraction as text with six decimals, so the expected value is printed the
    // same way before comparing. Three seconds into this 30-second track gives about 0.100000.
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%f", cue->fraction);
    EXPECT_EQ(Attribute(id, "cuemarkfraction1"), fraction);
    EXPECT_EQ(MenuItemText(kCmdCueA + 1), "Play Deck from Cue Point 2 at position (0:00:03)");
    EXPECT_FALSE(Playing(0)) << "setting a cue does not start the deck";
}

TEST_F(CueLoopCommands, ASetCueSeeksAndStartsAStoppedDeckOnlySeeksAPlayingOneAndHoldsInAutoplay)
{
    SeekTo(3 * kRate);
    // The first use of an unset cue sets it at 3 seconds, and the uses below then jump to it.
    main->GetDeckCues().UseCue(0, 0);
    ASSERT_NE(Deck(0).GetCuePoint(0)->position, VCuePoint::kNotSet);

    // Moves the deck away from the cue, so that a return to 3 seconds can only come from UseCue.
    SeekTo(10 * kRate);
    main->GetDeckCues().UseCue(0, 0);
    EXPECT_TRUE(Playing(0)) << "a stopped deck starts";
    EXPECT_NEAR(Position(), 3 * kRate, kRate / 10);

    SeekTo(12 * kRate);
    main->GetDeckCues().UseCue(0, 0);
    EXPECT_TRUE(Playing(0));
    // A playing deck's seek takes effect when its new chain is handed over,
    // a console tick or two later (longer on a busy host).
    // Playing on from the cue, it may have moved on a little by the look.
    EXPECT_TRUE(RunLoopUntil([&] { return Position() > 3 * kRate - kRate / 10 && Position() < 4 * kRate; }, 10000))
        << "a playing deck only seeks: " << Position();

    // A stopped deck would both seek and start on a set cue, so an unchanged position and a deck
    // still stopped together show that autoplay refused it.
    main->CmPauseDeck(0);
    SeekTo(12 * kRate);
    // Autoplay is held both in the command state and in the strip, so the test sets both and puts
    // both back at the end.
    main->GetCommandState().autoplayMode = 2;
    main->GetConsoleStrip().SetAutoPlayMode(true);
    // Removes any earlier tip, so the text read below comes from this refusal.
    HideTip();
    main->GetDeckCues().UseCue(0, 0);
    EXPECT_EQ(Position(), 12 * kRate) << "autoplay keeps the deck where it is";
    EXPECT_FALSE(Playing(0));
    EXPECT_STREQ(TipText(), MainDialog::kAutoplayManualTip);
    main->GetConsoleStrip().SetAutoPlayMode(false);
    main->GetCommandState().autoplayMode = 0;
}

TEST_F(CueLoopCommands, ClearingACueWritesMinusOneAndLockedCuesStayWithTheLockTip)
{
    for (int n = 0; n < 4; ++n) {
        // Puts the four cues at 2, 4, 6 and 8 seconds, each at a place of its own.
        SeekTo((n + 1) * 2 * kRate);
        main->GetDeckCues().UseCue(0, n);
        ASSERT_NE(Deck(0).GetCuePoint(n)->position, VCuePoint::kNotSet) << n;
    }
    // Message 107 clears a cue. It carries the deck and then the cue's number from 0, so 3 is the
    // cue the menu calls Cue Point 4.
    main->EvInterWinMessage(107, 0, 3);
    EXPECT_EQ(Deck(0).GetCuePoint(3)->position, VCuePoint::kNotSet);
    // A cleared cue is stored as -1, for its position and its loop length alike.
    EXPECT_EQ(Attribute(id, "cuemarkpos3"), "-1");
    EXPECT_EQ(Attribute(id, "cuepointbeatloop3"), "-1");
    EXPECT_EQ(MenuItemText(kCmdCueA + 3), "Set Cue Point 4 with current position");

    // The command toggles the lock, which is why the same id releases it further down.
    main->Command(1495, 0); // lock
    ASSERT_TRUE(Deck(0).cueBeatLock);
    EXPECT_TRUE(main->GetDeckPanel(0).GetCuePointPanel().IsCoolButtonDown(VCuePointAndBeatLoopPanel::kIdLock));
    const std::string before = Attribute(id, "cuemarkpos2");
    HideTip();
    main->GetDeckCues().ClearCue(0, 2);
    EXPECT_NE(Deck(0).GetCuePoint(2)->position, VCuePoint::kNotSet);
    EXPECT_EQ(Attribute(id, "cuemarkpos2"), before);
    EXPECT_STREQ(TipText(), DeckCues::kCueLockTip);
    main->Command(1495, 0); // unlock
    EXPECT_FALSE(Deck(0).cueBeatLock);
    // The same call that was refused now works, so it was the lock alone that held the cue.
    main->GetDeckCues().ClearCue(0, 2);
    EXPECT_EQ(Attribute(id, "cuemarkpos2"), "-1");
}

TEST_F(CueLoopCommands, LoopLengthsStepWithinTheTableAndTheFirstApplyTakesTheChooser)
{
    VCuePointAndBeatLoopPanel& cues = main->GetDeckPanel(0).GetCuePointPanel();
    // No loop runs yet, so this only sets the chooser on the panel. The first apply below takes
    // its 16 beats from there and stores that length with the cue.
    main->Command(kCmdLoopLengthA + kLength16, 0);
    ASSERT_EQ(cues.GetBeatLoopLength().GetIndex(), unsigned(kLength16));
    SeekTo(2 * kRate);
    main->Command(kCmdCueLoopA + 0, 0);
    ASSERT_TRUE(Deck(0).IsLoopActive());
    EXPECT_EQ(Deck(0).GetLoopBeats(), 16.0);
    EXPECT_EQ(cues.GetAppliedCueBeatLoop(), 0);
    EXPECT_EQ(Attribute(id, "cuepointbeatloop0"), std::to_string(kLength16));

    // The rows build on each other, since the loop is not reset between them: 16 goes to 32, stays
    // at 32, then returns to 16. Each step must also reach the cue and the library item.
    const struct {
        int command;
        double beats;
        int index;
    } steps[] = {
        { kCmdIncreaseA, 32.0, kLength32 }, // 16 -> 32
        { kCmdIncreaseA, 32.0, kLength32 }, // at 32: nothing
        { kCmdDecreaseA, 16.0, kLength16 },
    };
    for (const auto& step : steps) {
        main->Command(step.command, 0);
        EXPECT_EQ(Deck(0).GetLoopBeats(), step.beats);
        EXPECT_EQ(Deck(0).GetCueLoopLength(0), step.index);
        EXPECT_EQ(Attribute(id, "cuepointbeatloop0"), std::to_string(step.index));
    }
    // Sets 1/4 beat directly, so that one decrease reaches the shortest length and the next one
    // tries to pass it.
    main->GetDeckCues().ResizeCueLoop(0, 0, kLengthQuarter);
    EXPECT_EQ(Deck(0).GetLoopBeats(), 0.25);
    main->Command(kCmdDecreaseA, 0);
    EXPECT_EQ(Deck(0).GetLoopBeats(), 0.125);
    EXPECT_EQ(Deck(0).GetCueLoopLength(0), kLengthEighth);
    main->Command(kCmdDecreaseA, 0);
    EXPECT_EQ(Deck(0).GetLoopBeats(), 0.125) << "at 1/8 nothing";
    EXPECT_EQ(Deck(0).GetCueLoopLength(0), kLengthEighth);

    // The applied cue's button again removes the loop.
    main->Command(kCmdCueLoopA + 0, 0);
    EXPECT_FALSE(Deck(0).IsLoopActive());
    // -1 means that no cue's loop is applied, as 0 is already cue 1.
    EXPECT_EQ(cues.GetAppliedCueBeatLoop(), -1);
    EXPECT_EQ(Attribute(id, "cuepointbeatloop0"), std::to_string(kLengthEighth)) << "the length stays with the cue";
}

TEST_F(CueLoopCommands, TheWholeTrackLoopTogglesAndCannotBeResized)
{
    main->Command(kCmdWholeTrackA, 0);
    ASSERT_TRUE(Deck(0).IsLoopActive());
    // A negative number of beats marks the whole-track loop, which has no place in the table of
    // lengths to step up or down from.
    EXPECT_LT(Deck(0).GetLoopBeats(), 0);
    // The length is kept as well, because a changed loop could still report negative beats.
    const int length = Deck(0).GetLoopLength();
    for (int command : { kCmdIncreaseA, kCmdDecreaseA }) {
        main->Command(command, 0);
        EXPECT_LT(Deck(0).GetLoopBeats(), 0);
        EXPECT_EQ(Deck(0).GetLoopLength(), length);
    }
    main->Command(kCmdWholeTrackA, 0);
    EXPECT_FALSE(Deck(0).IsLoopActive());
}

TEST_F(CueLoopCommands, ABeatLoopNeedsAKnownTempo)
{
    DJDeck& deck = Deck(0);
    // A length in beats can be turned into samples only with a tempo, so without one the loop is
    // refused and no length is stored with the cue.
    deck.ClearBPM();
    main->GetDeckCues().ApplyCueLoop(0, 0);
    EXPECT_FALSE(deck.IsLoopActive());
    EXPECT_EQ(Attribute(id, "cuepointbeatloop0"), "");
}

TEST_F(CueLoopCommands, TheSavedLoopIsAWholeWavFileAndAStoppedOrFailedSaveLeavesNothing)
{
    // The folder of the generated tone also takes the saved loops and soxi's answers.
    const std::filesystem::path scratch = std::filesystem::path(track).parent_path();
    main->Command(kCmdLoopLengthA + kLength2, 0);
    SeekTo(4 * kRate);
    main->Command(kCmdCueLoopA + 0, 0);
    ASSERT_TRUE(Deck(0).IsLoopActive());
    const int loopFrames = Deck(0).GetLoopLength();
    // Two beats are exactly 2 * kBeat frames at the tone's tempo. The saved file is measured
    // against this number below.
    ASSERT_EQ(loopFrames, 2 * kBeat);
    const int clips = Console().GetSoundClips().Count();

    // Stopped by the user: no file, no clip.
    main->savePath = (scratch / "stopped.wav").string();
    main->stopSave = true;
    main->Command(kCmdSaveLoopA, 0);
    EXPECT_EQ(main->browses, 1);
    EXPECT_FALSE(std::filesystem::exists(main->savePath));
    // The .part name is looked for too, so that an incomplete file left beside the chosen one
    // fails the test.
    EXPECT_FALSE(std::filesystem::exists(main->savePath + ".part"));
    EXPECT_EQ(Console().GetSoundClips().Count(), clips);
    // Stopping is the user's own choice, so it raises no alert, unlike the failure below.
    EXPECT_TRUE(main->alerts.empty());

    // Failed (the folder is not there): the alert, no file, no clip.
    main->stopSave = false;
    main->savePath = (scratch / "missing" / "failed.wav").string();
    main->Command(kCmdSaveLoopA, 0);
    // Compares the whole list, so a second alert for the same failure would be noticed as well.
    EXPECT_EQ(main->alerts, std::vector<std::string> { MainDialog::kSaveLoopFailedTitle });
    EXPECT_FALSE(std::filesystem::exists(main->savePath));
    EXPECT_EQ(Console().GetSoundClips().Count(), clips);

    // Done: a whole 16-bit stereo file of the loop, added as a clip, its
    // folder remembered.
    main->savePath = (scratch / "loop.wav").string();
    main->Command(kCmdSaveLoopA, 0);
    ASSERT_TRUE(std::filesystem::exists(main->savePath));
    EXPECT_FALSE(std::filesystem::exists(main->savePath + ".part"));
    EXPECT_EQ(Soxi("-r", main->savePath, scratch), "44100");
    EXPECT_EQ(Soxi("-c", main->savePath, scratch), "2");
    EXPECT_EQ(Soxi("-b", main->savePath, scratch), "16");
    // soxi counts the samples of one channel, so the answer equals the loop's frames without
    // doubling for stereo.
    EXPECT_EQ(Soxi("-s", main->savePath, scratch), std::to_string(loopFrames));
    EXPECT_EQ(Console().GetSoundClips().Count(), clips + 1);
    char folder[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "LoadSamplesFromFolder", "", folder);
    EXPECT_EQ(std::filesystem::path(folder), scratch);
}

TEST_F(CueLoopCommands, StoredCuesComeBackToTheDeckThatHoldsTheItem)
{
    LPlayItem* item = main->GetAudioLibrary().FindByOrder(id);
    ASSERT_NE(item, nullptr);
    const int length = int(Deck(0).GetTrackSource().GetEndSample());
    // Writes to the library item directly, past the cue commands, so the deck knows nothing of the
    // cue until UpdateAllCuePoints reads it. Half the length goes with the fraction 0.5.
    item->Attributes().SetInt("cuemarkpos5", length / 2);
    item->Attributes().SetString("cuemarkfraction5", "0.500000");
    main->UpdateAllCuePoints(id);
    ASSERT_NE(Deck(0).GetCuePoint(5)->position, VCuePoint::kNotSet);
    EXPECT_DOUBLE_EQ(Deck(0).GetCuePoint(5)->fraction, 0.5);
    // Checks only how the text begins, as the time at its end depends on the track's length. Index
    // 5 is the menu's Cue Point 6.
    EXPECT_EQ(MenuItemText(kCmdCueA + 5).rfind("Play Deck from Cue Point 6", 0), 0u);
    main->UpdateAllCuePoints(id + 100); // no such item: nothing
}

} // namespace

namespace {

// Equality covers the place even when the button is hidden, so the tests ask only for shown where
// a hidden button's place does not matter.
struct ButtonPlace {
    bool shown;
    int x, y;
    bool operator==(const ButtonPlace&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints the place in words instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const ButtonPlace& p)
{
    return out << (p.shown ? "shown" : "hidden") << " at " << p.x << "," << p.y;
}

ButtonPlace Place(VCuePointAndBeatLoopPanel& cues, int id)
{
    int x = 0, y = 0, w = 0, h = 0;
    // The size must be fetched along with the place, but only the corner is kept.
    cues.GetControlPixels(id, x, y, w, h);
    return { cues.IsControlShown(id), x, y };
}

} // namespace

TEST_F(CueLoopCommands, TheCuePanelShowsEveryCueAsItIsSetAndClearedWithoutAResize)
{
    using Panel = VCuePointAndBeatLoopPanel;
    Panel& cues = main->GetDeckPanel(0).GetCuePointPanel();
    int width = 0, height = 0;
    cues.GetClientSize(width, height);
    // The panel has three rows of buttons: cue, beat loop, clear. With a height of 64 a row is 20
    // pixels and the rows start at 1, 23 and 45.
    const int row = (height - 4) / 3;
    // The distance between columns, so with 32 the first three cues stand at x = 1, 33 and 65.
    const int step = cues.IsSmall() ? 16 : 32;
    // The keys 1 and 2 set cue points 1 and 2 where the deck stands; the
    // next free column offers to set cue point 3.
    SeekTo(2 * kRate);
    // The condition is what SendKey waits for: the press must have set the cue before the deck is
    // moved on. The release that follows has nothing to wait for.
    ASSERT_TRUE(SendKey(*main, GDK_KEY_1, 0, true, [&] { return Deck(0).GetCuePoint(0)->position != VCuePoint::kNotSet; }));
    SendKey(*main, GDK_KEY_1, 0, false, [] { return true; });
    SeekTo(4 * kRate);
    ASSERT_TRUE(SendKey(*main, GDK_KEY_2, 0, true, [&] { return Deck(0).GetCuePoint(1)->position != VCuePoint::kNotSet; }));
    SendKey(*main, GDK_KEY_2, 0, false, [] { return true; });
    for (int i : { 0, 1 }) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Place(cues, Panel::CueId(i)), (ButtonPlace { true, 1 + i * step, 1 }));
        EXPECT_EQ(Place(cues, Panel::BeatLoopId(i)), (ButtonPlace { true, 1 + i * step, row + 3 }));
        EXPECT_EQ(Place(cues, Panel::ClearId(i)), (ButtonPlace { true, 1 + i * step, 2 * row + 5 }));
    }
    EXPECT_EQ(Place(cues, Panel::CueId(2)), (ButtonPlace { true, 1 + 2 * step, 1 })) << "a new column offers to set";
    // The free column has only its "Set" button, as there is nothing in it to clear yet.
    EXPECT_FALSE(cues.IsControlShown(Panel::ClearId(2)));

    // The third cue set from its column's "Set" button.
    SeekTo(6 * kRate);
    // Message 106 is what the column's button sends: the deck, then the cue's number from 0.
    main->EvInterWinMessage(106, 0, 2);
    ASSERT_NE(Deck(0).GetCuePoint(2)->position, VCuePoint::kNotSet);
    EXPECT_EQ(Place(cues, Panel::ClearId(2)), (ButtonPlace { true, 1 + 2 * step, 2 * row + 5 }));
    EXPECT_EQ(Place(cues, Panel::CueId(3)), (ButtonPlace { true, 1 + 3 * step, 1 }));

    // Clearing cue 1 leaves its column offering to set; the free column at
    // the end goes, the others stay where they are.
    main->EvInterWinMessage(107, 0, 0);
    EXPECT_TRUE(cues.IsControlShown(Panel::CueId(0)));
    EXPECT_FALSE(cues.IsControlShown(Panel::BeatLoopId(0)));
    EXPECT_FALSE(cues.IsControlShown(Panel::ClearId(0)));
    EXPECT_EQ(Place(cues, Panel::ClearId(1)), (ButtonPlace { true, 1 + step, 2 * row + 5 }));
    EXPECT_EQ(Place(cues, Panel::ClearId(2)), (ButtonPlace { true, 1 + 2 * step, 2 * row + 5 }));
    EXPECT_FALSE(cues.IsControlShown(Panel::CueId(3))) << "one free column is enough";
}

TEST_F(CueLoopCommands, ATracksStoredCuesShowWhenItIsLoaded)
{
    using Panel = VCuePointAndBeatLoopPanel;
    for (int n : { 0, 1, 2 }) {
        SeekTo((n + 1) * 2 * kRate);
        main->GetDeckCues().UseCue(0, n);
        ASSERT_NE(Deck(0).GetCuePoint(n)->position, VCuePoint::kNotSet) << n;
    }
    // Another track, then this one again from the library, as after a restart.
    const std::string other = Tone("a220", 220, 5);
    // Loading another track takes the first one off the deck, so the cues seen later must come
    // from the library item and not from what the deck still held.
    const int otherId = Load(0, other);
    ASSERT_GE(otherId, 0);
    main->CmAddTrackToDeck(0, otherId);
    main->CmAddTrackToDeck(0, id);
    ASSERT_TRUE(Deck(0).IsLoaded());
    ASSERT_NE(Deck(0).GetCuePoint(2)->position, VCuePoint::kNotSet);
    Panel& cues = main->GetDeckPanel(0).GetCuePointPanel();
    int width = 0, height = 0;
    cues.GetClientSize(width, height);
    const int row = (height - 4) / 3;
    const int step = cues.IsSmall() ? 16 : 32;
    for (int i : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(i);
        // Columns 0 to 2 hold stored cues. Column 3 is the free one, which shows its cue button
        // but no clear button.
        const bool set = i != 3;
        EXPECT_EQ(Place(cues, Panel::CueId(i)), (ButtonPlace { true, 1 + i * step, 1 }));
        EXPECT_EQ(Place(cues, Panel::ClearId(i)).shown, set);
        if (set) {
            EXPECT_EQ(Place(cues, Panel::BeatLoopId(i)), (ButtonPlace { true, 1 + i * step, row + 3 }));
        }
    }
    // Only one free column is offered after the last cue, so a fifth one must not appear.
    EXPECT_FALSE(cues.IsControlShown(Panel::CueId(4)));
}
