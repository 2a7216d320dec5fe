// The BPM front end of the real main window over the real BPM queue and
// database: a generated 128 BPM track loaded into a deck reads "--" and then
// its tempo with a beat grid on the deck; scanning stored tracks asks once;
// "Delete data" remembered; the user's edit survives a later detection and a
// reload; resetting brings back the detected value; the menu commands and
// a deck panel's button reach the edit through the window's command table.
#include "BpmFrontEnd.h"
#include "DJConsole.h"
#include "LListView.h"
#include "MainCommandIds.h"
#include "LProcessBPMDetectionData.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"
#include "VLibraryRows.h"
#include "support/LoadTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 16-bit stereo 44.1 kHz WAV of decaying kicks on every beat.
void WriteKickTrack(const std::string& path, double bpm, double seconds)
{
    const int rate = 44100;
    const size_t frames = size_t(seconds * rate);
    // Left and right samples alternate, so frame f occupies entries 2f and 2f + 1, and both get
    // the same value.
    std::vector<int16_t> samples(frames * 2, 0);
    const double beat = 60.0 / bpm;
    for (int n = 0; n * beat < seconds; ++n) {
        // Each beat is computed from its number rather than by adding up rounded steps. At 128 BPM
        // a beat is 20671.875 frames, and rounding each step would make the tempo drift.
        const size_t start = size_t(n * beat * rate);
        // A kick lasts 0.2 s, 8820 frames, which is shorter than a beat at 128 BPM, so kicks don't
        // overwrite each other. The second condition cuts off the last one at the end of the file.
        for (size_t i = 0; i < size_t(0.2 * rate) && start + i < frames; ++i) {
            const double s = double(i) / rate;
            // The pitch term falls from 140 Hz towards 50 Hz while the level decays from 0.8,
            // which keeps the result within the 16-bit range.
            const double v = 0.8 * std::exp(-s * 14) * std::sin(2 * M_PI * (50 + 90 * std::exp(-s * 30)) * s);
            samples[(start + i) * 2] = samples[(start + i) * 2 + 1] = int16_t(v * 32767);
        }
    }
    fixtures::Bytes data(samples.size() * 2);
    std::memcpy(data.data(), samples.data(), data.size());
    fixtures::WriteBytes(path, fixtures::MakeWave(1, 2, uint32_t(rate), 16, data, 4));
}

class BPMFrontEnd : public LoadTestFixture {
protected:
    // Reads what the list shows, which can differ from the stored attribute: "0.0" is shown as
    // "--". The row is found by its item data, not by its index, and a missing row gives a text
    // that no expected value matches.
    std::string Cell(int id, int column)
    {
        LListView* list = main.GetVisibleLibraryGui().GetList();
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
            if (const LListRow* row = list->RowAt(i); row != nullptr && int32_t(row->ItemData()) == id)
                return row->Text(column);
        return "(no row)";
    }
    // The lookup result is dereferenced unchecked, so the id must belong to a track that is in the
    // library.
    const LItemAttributes& Attributes(int id) { return main.GetAudioLibrary().FindByOrder(id)->Attributes(); }
    // Puts a result into the database as if the track had been scanned before, without running a
    // detection.
    static void Store(const std::string& path, double bpm, int offset)
    {
        LProcessBPMDetectionData record;
        record.SetFile(path.c_str());
        record.bpm = bpm;
        record.offset = offset;
        record.sampleRate = 44100;
        ASSERT_TRUE(AddBPMDataToLibrary(record));
    }
};

TEST_F(BPMFrontEnd, AGeneratedTrackReadsUnknownThenItsTempoWithBeatsOnTheDeck)
{
    const std::string path = folder + "/kicks 128.wav";
    WriteKickTrack(path, 128.0, 30);
    const int id = AddTrack(path, "", "Kicks", "0.0");
    main.CmAddTrackToDeck(0, id);
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_TRUE(deck.IsLoaded());
    // The load returns before the detection has finished, so the deck plays without a grid until
    // the result arrives.
    EXPECT_EQ(deck.GetSamplesPerBeat(), 0) << "no grid before the result";
    EXPECT_STREQ(Attributes(id).GetParm("bpm", ""), "0.0");
    EXPECT_EQ(Cell(id, libraryrows::kBPM), "--");
    // The result is delivered while the message loop runs, so the test has to keep the loop going
    // until the attribute changes.
    ASSERT_TRUE(RunLoopUntil([&] { return std::string(Attributes(id).GetParm("bpm", "")) != "0.0"; }, 120000));
    const double found = std::strtod(Attributes(id).GetParm("bpm", ""), nullptr);
    EXPECT_NEAR(found, 128.0, 0.1);
    EXPECT_EQ(Cell(id, libraryrows::kBPM), Attributes(id).GetParm("bpm", ""));
    EXPECT_NEAR(deck.GetBPM(), 128.0, 0.1);
    // 128 BPM at 44100 Hz is about 20672 frames a beat, so anything above 20000 shows that the
    // grid was set.
    EXPECT_GT(deck.GetSamplesPerBeat(), 20000);
}

TEST_F(BPMFrontEnd, ScanningStoredTracksAsksOnceAndUseCacheAppliesTheStoredValues)
{
    int ids[3];
    for (int i = 0; i < 3; ++i) {
        const std::string path = MakeTone("stored " + std::to_string(i) + ".wav", 440, 1);
        // Each track gets its own tempo and offset, 120 and 0, 121 and 100, 122 and 200, so values
        // applied to the wrong track would show.
        Store(path, 120.0 + i, 100 * i);
        ids[i] = AddTrack(path, "", "Stored", "0.0");
    }
    main.GetVisibleLibraryGui().GetList()->SelectAll();
    main.checkAnswer = 2; // "Use Cache"
    main.GetBpmFrontEnd().ScanSelectedTracks();
    // Three tracks with stored data lead to one question, and its answer holds for the whole
    // selection.
    ASSERT_EQ(main.checkAlerts.size(), 1u);
    EXPECT_EQ(main.checkAlerts[0], "Cached Data Found");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(Attributes(ids[i]).GetParm("bpm", "")), std::to_string(120 + i) + ".00");
        EXPECT_EQ(Attributes(ids[i]).GetInt("beatoffset", -1), 100 * i);
    }
    // The box wasn't ticked, so the answer must not be remembered for later scans.
    EXPECT_EQ(Setting("NotWarnUserForExistingBPMData"), "");
}

TEST_F(BPMFrontEnd, DeleteDataWithTheBoxTickedIsRememberedAndRescans)
{
    const std::string path = MakeTone("rescan.wav", 440, 1);
    Store(path, 99.0, 0);
    const int id = AddTrack(path, "", "Rescan", "99.00");
    main.GetVisibleLibraryGui().GetList()->SelectAll();
    main.checkAnswer = 1; // "Delete data"
    main.checkTicked = true;
    VBPMManager& queue = main.GetBPMQueue();
    // The stored 99 is gone at once; the rescan that starts may already have
    // stored the track's own value by now (a fast build detects a second of
    // tone in a moment), so the test waits for it to end.
    const auto storedBpm = [&] {
        // Minus one stands for no stored result, so a comparison with 99 holds both right after
        // the deletion and once a new value has been stored.
        double bpm = 0;
        int offset = 0;
        return queue.GetCalculatedBPM(path.c_str(), bpm, offset) ? bpm : -1.0;
    };
    const auto rescanned = [&] {
        // The rescan may be queued, running or already finished by now; any one of these proves
        // that it was started.
        const bool started = queue.IsTrackWaiting(path.c_str()) || queue.IsTrackActive(path.c_str()) ||
                             queue.DoesDataRecordExist(path.c_str());
        EXPECT_TRUE(started) << "no rescan";
        EXPECT_NE(storedBpm(), 99.0);
        return RunLoopUntil([&] { return !queue.IsTrackWaiting(path.c_str()) && !queue.IsProcessingActive(); }, 120000);
    };
    main.GetBpmFrontEnd().ScanSelectedTracks();
    EXPECT_EQ(Setting("NotWarnUserForExistingBPMData"), "1");
    EXPECT_EQ(Setting("DeletExistingBPMData"), "1");
    EXPECT_STREQ(Attributes(id).GetParm("bpm", ""), "0.0");
    EXPECT_EQ(Cell(id, libraryrows::kBPM), "--");
    ASSERT_TRUE(rescanned());
    EXPECT_NE(storedBpm(), 99.0);
    // The next scan deletes without asking.
    queue.DeleteFromBPMQueue(path.c_str());
    // Puts the old value back so that the second scan again finds data to delete. The alert count
    // stays at 1 because the remembered answer replaces the question.
    Store(path, 99.0, 0);
    main.GetBpmFrontEnd().ScanSelectedTracks();
    EXPECT_EQ(main.checkAlerts.size(), 1u);
    ASSERT_TRUE(rescanned());
    EXPECT_NE(storedBpm(), 99.0);
}

TEST_F(BPMFrontEnd, TheUsersEditSurvivesALaterDetectionAndAReload)
{
    const std::string path = MakeTone("edit.wav", 440, 2);
    Store(path, 128.0, 0);
    const int id = AddTrack(path, "", "Edit", "128.00");
    main.CmAddTrackToDeck(0, id);
    // The values the test window's dialog gives back in place of a user's typing. They stay set
    // until changed, so the later edit still carries the offset 300.
    main.editedBpm = 125.0;
    main.editedOffset = 300;
    main.GetBpmFrontEnd().EditTrack(id, BpmDialogParent::kMainWindow);
    EXPECT_EQ(main.bpmDialogs, 1);
    EXPECT_STREQ(Attributes(id).GetParm("bpm", ""), "125.00");
    EXPECT_NEAR(main.GetConsole().GetDeck(kDeckA)->GetBPM(), 125.0, 1e-9);

    // Delivers a detection result by hand. The record is marked as the user's edit by now, so
    // neither the tempo nor the offset may be overwritten.
    main.fcntfBPMDone(128.0, 0, 44100, path.c_str());
    EXPECT_STREQ(Attributes(id).GetParm("bpm", ""), "125.00");
    EXPECT_EQ(Attributes(id).GetInt("beatoffset", 0), 300);
    // Loading the track on the second deck shows that a fresh load takes the edited tempo, not the
    // detected 128.
    main.CmAddTrackToDeck(1, id);
    EXPECT_NEAR(main.GetConsole().GetDeck(kDeckB)->GetBPM(), 125.0, 1e-9);

    // Reset: the detected value again, the user's mark cleared.
    main.GetVisibleLibraryGui().GetList()->SelectAll();
    main.GetBpmFrontEnd().ResetSelectedTracks();
    EXPECT_STREQ(Attributes(id).GetParm("bpm", ""), "128.00");
    EXPECT_EQ(Cell(id, libraryrows::kBPM), "128.00");
    // With the mark gone, the track no longer counts as edited by the user.
    EXPECT_FALSE(main.GetBPMQueue().IsBPMUserEdited(path.c_str()));

    // An edit to 0.5 is stored as the user's but reads "1.0" with offset 0.
    main.editedBpm = 0.5;
    main.GetBpmFrontEnd().EditTrack(id, BpmDialogParent::kMainWindow);
    EXPECT_STREQ(Attributes(id).GetParm("bpm", ""), "1.0");
    EXPECT_EQ(Attributes(id).GetInt("beatoffset", -1), 0);
    EXPECT_EQ(Cell(id, libraryrows::kBPM), "Unknown");
    // Deck B still has the tempo from its load: neither the reset to 128 nor this edit reached it.
    EXPECT_NEAR(main.GetConsole().GetDeck(kDeckB)->GetBPM(), 125.0, 1e-9) << "decks unchanged";
}

TEST_F(BPMFrontEnd, TheMenusAndADeckPanelsButtonEditTheTrackTheyName)
{
    const std::string pathA = MakeTone("deck a.wav", 440, 2), pathB = MakeTone("deck b.wav", 330, 2);
    const int idA = AddTrack(pathA, "", "Deck A", "101.00"), idB = AddTrack(pathB, "", "Deck B", "102.00");
    main.CmAddTrackToDeck(0, idA);
    main.CmAddTrackToDeck(1, idB);
    LListView& list = *main.GetVisibleLibraryGui().GetList();
    // The library command works on the selection, so exactly one row has to be selected, again
    // found by its item data.
    const auto selectOnly = [&](int id) {
        list.SetSelEach([&](int i) { return int32_t(list.RowAt(i)->ItemData()) == id; });
    };
    // Four ways into the same edit, each with the track and the deck it must reach. For the
    // panel's message the first number names the deck.
    const struct {
        const char* name;
        std::function<void()> run;
        int id, deck;
    } cases[] = {
        { "Edit BPM A", [&] { main.Command(MainCommand::kCmdEditDeckBpmA, 0); }, idA, 0 },
        { "Edit BPM B", [&] { main.Command(MainCommand::kCmdEditDeckBpmB, 0); }, idB, 1 },
        { "deck B's panel", [&] { main.EvInterWinMessage(MainCommand::kMessageEditDeckBpm, 1, 0); }, idB, 1 },
        { "the library's item",
          [&] {
              selectOnly(idA);
              main.Command(MainCommand::kCmdEditSelectedTrackBpm, 0);
          },
          idA, 0 },
    };
    // Raised before each case, giving 111 to 114, so a value left over from an earlier case can't
    // pass for a new edit. Deck B's track is edited twice and must open at 112 the second time.
    double edited = 110;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double before = std::strtod(Attributes(c.id).GetParm("bpm", ""), nullptr);
        const int dialogs = main.bpmDialogs;
        main.editedBpm = ++edited;
        main.editedOffset = 200;
        c.run();
        ASSERT_EQ(main.bpmDialogs, dialogs + 1);
        EXPECT_DOUBLE_EQ(main.shownBpm, before) << "the dialog opens at the track's tempo";
        EXPECT_DOUBLE_EQ(std::strtod(Attributes(c.id).GetParm("bpm", ""), nullptr), edited);
        EXPECT_EQ(Attributes(c.id).GetInt("beatoffset", -1), 200);
        EXPECT_EQ(Cell(c.id, libraryrows::kBPM), Attributes(c.id).GetParm("bpm", ""));
        // The deck holding the track takes the new tempo at once, without being loaded again.
        EXPECT_NEAR(main.GetConsole().GetDeck(DJDeckPosition(c.deck))->GetBPM(), edited, 1e-9);
    }

    // While autoplay runs, or is starting, no edit: the decks keep their grid.
    for (int mode : { 1, 2 }) {
        main.GetCommandState().autoplayMode = mode;
        main.Command(MainCommand::kCmdEditDeckBpmA, 0);
        main.EvInterWinMessage(MainCommand::kMessageEditDeckBpm, 0, 0);
        // The count stays at the four dialogs of the cases above, so neither the menu command nor
        // the panel's button opened another in either mode.
        EXPECT_EQ(main.bpmDialogs, 4) << mode;
    }
    main.GetCommandState().autoplayMode = 0;
}

} // namespace
