// The BPM front end's rules over fake ports, each step recorded in order: an
// edit's refusals before the dialog, a track gone or moved while the dialog
// ran, tempos too slow to beat; the window each entry opens the dialog over;
// a file outside the library; the scan's one question and its remembered
// answer; the reset; and the rows it registers with their menu states and keys.
#include "BpmFrontEnd.h"
#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Serves as a library row and as an entry of the stored and detected maps. In those maps the key
// is the path, so the entries leave this path empty and only bpm and offset are read.
struct Track {
    std::string path;
    double bpm = 0;
    int offset = 0;
};

// One object stands in for all four interfaces and is passed four times to the front end, so the
// recorded list shows the order of steps across them.
struct FakePorts : BpmTracks, BpmTempos, BpmScanning, BpmWindow {
    // Track 4 has a tempo and track 6 has none, so tests can tell from the dialog's opening
    // values, 120 and 10 or 0 and 0, which track was taken.
    std::map<int, Track> tracks = { { 4, { "/m/four.wav", 120, 10 } }, { 6, { "/m/six.wav", 0, 0 } } };
    int selected = 4;
    std::vector<int> selection = { 4, 6 };
    // The library track of each deck, as the deck commands ask for it. Deck 0 has track 6 and deck
    // 1 has track 4, so mixing up the decks opens the wrong file and shows.
    int deckTrack[2] = { 6, 4 };
    // Kept apart from deckTrack: these ids tell which decks hold the track being edited, and so
    // which are asked for a refusal. With -1 on both, an edit records no RefusesUnsafe at all.
    int loadedTrack[2] = { -1, -1 };
    std::map<std::string, int> fileTracks;
    // What TrackAt finds after the dialog: -2 the track's own id.
    int trackAfterDialog = -2;
    // Separate maps, so code that reads the stored tempo where the detected one is wanted finds
    // nothing instead of passing by luck.
    std::map<std::string, Track> stored, detected;
    // Keyed by the scan path, the one ending in ".cached", and not by the track's own path.
    std::map<std::string, bool> storedResults;
    bool unsafe[2] = { false, false };
    bool autoplay = false;
    bool dialogOk = true;
    // Both values differ from track 4's own 120 and 10, so a step that wrote the old tempo instead
    // of the dialog's would be seen.
    double editedBpm = 125;
    int editedOffset = 300;
    std::string chosenFile; // empty: the chooser is cancelled
    // What the user answers in the question and whether the box is ticked. The next pair is the
    // answer remembered from earlier, which matters only when choiceKept is set.
    bool deleteAnswer = true, tickAnswer = false;
    bool choiceKept = false, keptDeletes = false;
    Calls calls;

    // Joins the arguments with commas: the separator starts empty and becomes "," after the first
    // argument, so SetTempo with 4, 125 and 300 gives "SetTempo(4,125,300)". Doubles use the
    // stream's default format, hence "125" and "0.5" in the expected texts. With no arguments the
    // fold expands to nothing and leaves the separator unused, which the attribute allows for.
    template <typename... Args> void Log(const std::string& what, const Args&... args)
    {
        std::ostringstream text;
        text << what << "(";
        [[maybe_unused]] const char* comma = "";
        ((text << comma << args, comma = ","), ...);
        text << ")";
        calls.push_back(text.str());
    }

    int SelectedTrack() override { return selected; }
    std::vector<int> SelectedTracks() override { return selection; }
    int DeckTrack(int deck) override
    {
        Log("DeckTrack", deck);
        // No range check here, so the front end must turn away a deck other than 0 or 1 before
        // asking. The case of a panel message naming deck 7 depends on that.
        return deckTrack[deck];
    }
    int LoadedTrack(int deck) const override { return loadedTrack[deck]; }
    int FileTrack(const std::string& path) override
    {
        const auto it = fileTracks.find(path);
        return it != fileTracks.end() ? it->second : -1;
    }
    int TrackAt(const std::string& path) override
    {
        Log("TrackAt", path);
        // The sentinel is -2 because -1 is a real answer, meaning the track is gone. The call is
        // recorded before this, so it shows in the list whichever way the answer is found.
        if (trackAfterDialog != -2)
            return trackAfterDialog;
        for (const auto& [id, track] : tracks)
            if (track.path == path)
                return id;
        return -1;
    }
    bool TrackTempo(int id, std::string& path, double& bpm, int& offset) override
    {
        // A missing track answers false and leaves the outputs untouched. A track without a tempo
        // still answers true, with a bpm of 0, so "no tempo" and "no track" stay distinct.
        const auto it = tracks.find(id);
        if (it == tracks.end())
            return false;
        path = it->second.path;
        bpm = it->second.bpm;
        offset = it->second.offset;
        return true;
    }

    void SetTempo(int id, double bpm, int offset) override { Log("SetTempo", id, bpm, offset); }
    void ShowTempo(int id, double bpm, bool asStored) override
    {
        // Spelled out as words so the two uses read apart: an edit shows its tempo as "column", a
        // reset shows the detected one as "stored".
        Log("ShowTempo", id, bpm, asStored ? "stored" : "column");
    }
    void ApplyToDecks(const std::string& path, double bpm, int offset) override
    {
        Log("ApplyToDecks", path, bpm, offset);
    }
    void StoreUserTempo(const std::string& path, double bpm, int offset) override
    {
        Log("StoreUserTempo", path, bpm, offset);
    }
    void Unqueue(const std::string& path) override { Log("Unqueue", path); }
    bool StoredTempo(const std::string& path, double& bpm, int& offset) override
    {
        return Find(stored, path, bpm, offset);
    }
    bool DetectedTempo(const std::string& path, double& bpm, int& offset) override
    {
        return Find(detected, path, bpm, offset);
    }
    void ClearUserMark(const std::string& path) override { Log("ClearUserMark", path); }

    // The suffix makes the scan path differ from the track's path, so mixing up the two is visible
    // in the Forget entries. The count check comes first because indexing the map with an unknown
    // id would add an empty track to the library.
    std::string ScanPath(int id) override { return tracks.count(id) != 0 ? tracks[id].path + ".cached" : ""; }
    // Indexing adds a false entry for a path not seen before, which reads the same as nothing
    // stored.
    bool HasStoredResult(const std::string& scanPath) override { return storedResults[scanPath]; }
    void ForgetStoredResult(int id, const std::string& scanPath) override { Log("Forget", id, scanPath); }
    void Rescan(int id) override { Log("Rescan", id); }

    bool RefusesUnsafeDeck(int deck) override
    {
        Log("RefusesUnsafe", deck);
        return unsafe[deck];
    }
    bool RefusesWhileAutoplay() override
    {
        Log("RefusesAutoplay");
        return autoplay;
    }
    bool RunEditDialog(BpmDialogParent parent, const std::string& path, double& bpm, int& offset) override
    {
        // Recorded before the outputs are overwritten, so the entry shows the values the dialog
        // opened with. When cancelled, path, bpm and offset keep what the caller passed in.
        Log("Dialog", parent == BpmDialogParent::kMainWindow ? "main" : "library", path, bpm, offset);
        if (!dialogOk)
            return false;
        bpm = editedBpm;
        offset = editedOffset;
        return true;
    }
    bool ChooseTrackFile(std::string& path) override
    {
        path = chosenFile;
        return !chosenFile.empty();
    }
    bool AskDeleteStoredResults(bool& dontAskAgain) override
    {
        Log("Ask");
        // The tick is reported whatever the answer is, so a test can combine a ticked box with
        // either choice.
        dontAskAgain = tickAnswer;
        return deleteAnswer;
    }
    bool StoredResultsChoiceKept() override { return choiceKept; }
    bool KeptChoiceDeletes() override { return keptDeletes; }
    void KeepStoredResultsChoice(bool deletes) override { Log("KeepChoice", deletes ? "delete" : "use"); }

    // Shared by the stored and detected lookups, neither of which is recorded. On a miss the
    // caller's bpm and offset are left as they were.
    static bool Find(const std::map<std::string, Track>& in, const std::string& path, double& bpm, int& offset)
    {
        const auto it = in.find(path);
        if (it == in.end())
            return false;
        bpm = it->second.bpm;
        offset = it->second.offset;
        return true;
    }
};

// One row of a test table: set changes the default ports before the front end runs, and calls is
// the complete list expected afterwards, so an extra step fails as surely as a missing one.
struct Case {
    const char* name;
    void (*set)(FakePorts&);
    Calls calls;
};

// Each case's ports set up, then the command through the table: what the
// ports were asked.
void ExpectCommandCalls(int command, const Case& c)
{
    FakePorts ports;
    c.set(ports);
    BpmFrontEnd bpm(ports, ports, ports, ports);
    CommandTable table;
    // A fatal failure here returns from this helper alone, so the caller's loop still goes on to
    // its remaining cases.
    ASSERT_TRUE(bpm.Register(table));
    ASSERT_TRUE(table.Perform(command, 0));
    EXPECT_EQ(ports.calls, c.calls) << c.name;
}

TEST(BpmFrontEnd, AnEditAsksItsRefusalsFirstAndWritesTheTempoWhereTheTrackIsAfterTheDialog)
{
    // In the full run the path read before the dialog is looked up again afterwards, because the
    // id may no longer be valid. The file's tempo is stored and the file unqueued whatever that
    // lookup finds; the library row and decks follow only if a track was found. At 0.5 bpm the
    // database still gets the offset of 300, but SetTempo gets 0 and ApplyToDecks is left out.
    const Case cases[] = {
        { "plain", [](FakePorts&) { },
          { "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)", "TrackAt(/m/four.wav)",
            "StoreUserTempo(/m/four.wav,125,300)", "Unqueue(/m/four.wav)", "SetTempo(4,125,300)",
            "ApplyToDecks(/m/four.wav,125,300)", "ShowTempo(4,125,column)" } },
        { "no such track", [](FakePorts& p) { p.tracks.erase(4); }, {} },
        // Only a deck holding the track is asked, and it refuses.
        { "on a deck that can be heard",
          [](FakePorts& p) {
              // Track 4 is on deck 1 only while both decks would refuse. The single entry
              // "RefusesUnsafe(1)" shows that deck 0 was not asked and that the refusal ended the
              // edit before the autoplay check and the dialog.
              p.loadedTrack[1] = 4;
              p.unsafe[0] = p.unsafe[1] = true;
          },
          { "RefusesUnsafe(1)" } },
        { "on a deck that cannot be heard", [](FakePorts& p) { p.loadedTrack[0] = 4; p.dialogOk = false; },
          { "RefusesUnsafe(0)", "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)" } },
        { "autoplay", [](FakePorts& p) { p.autoplay = true; }, { "RefusesAutoplay()" } },
        { "cancelled", [](FakePorts& p) { p.dialogOk = false; },
          { "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)" } },
        // The file keeps the user's tempo even when its row went meanwhile.
        { "removed while the dialog ran", [](FakePorts& p) { p.trackAfterDialog = -1; },
          { "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)", "TrackAt(/m/four.wav)",
            "StoreUserTempo(/m/four.wav,125,300)", "Unqueue(/m/four.wav)" } },
        { "moved while the dialog ran", [](FakePorts& p) { p.trackAfterDialog = 9; },
          { "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)", "TrackAt(/m/four.wav)",
            "StoreUserTempo(/m/four.wav,125,300)", "Unqueue(/m/four.wav)", "SetTempo(9,125,300)",
            "ApplyToDecks(/m/four.wav,125,300)", "ShowTempo(9,125,column)" } },
        // Too slow to beat: no grid, the decks keep theirs.
        { "half a beat a minute", [](FakePorts& p) { p.editedBpm = 0.5; },
          { "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)", "TrackAt(/m/four.wav)",
            "StoreUserTempo(/m/four.wav,0.5,300)", "Unqueue(/m/four.wav)", "SetTempo(4,0.5,0)",
            "ShowTempo(4,0.5,column)" } },
        { "no tempo", [](FakePorts& p) { p.editedBpm = 0; p.editedOffset = 0; },
          { "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)", "TrackAt(/m/four.wav)",
            "StoreUserTempo(/m/four.wav,0,0)", "Unqueue(/m/four.wav)", "SetTempo(4,0,0)", "ShowTempo(4,0,column)" } },
    };
    for (const Case& c : cases) {
        FakePorts ports;
        c.set(ports);
        BpmFrontEnd bpm(ports, ports, ports, ports);
        // Called directly and not through the table, so the list starts at the edit's own checks,
        // without the DeckTrack entry a deck command would add.
        bpm.EditTrack(4, BpmDialogParent::kMainWindow);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
    FakePorts ports;
    BpmFrontEnd bpm(ports, ports, ports, ports);
    // An id of -1 means no track. It must end the edit before any refusal is asked, so the user
    // sees no message about a track that does not exist.
    bpm.EditTrack(-1, BpmDialogParent::kMainWindow);
    EXPECT_EQ(ports.calls, Calls{});
}

TEST(BpmFrontEnd, EachEntryEditsItsTrackOverItsWindow)
{
    const struct {
        const char* name;
        // The ports are passed along as well, since some cases change them just before the
        // command. That works after registration because the front end asks its ports when the
        // command runs.
        void (*run)(CommandTable&, FakePorts&);
        Calls calls;
    } cases[] = {
        { "Edit BPM B", [](CommandTable& t, FakePorts&) { t.Perform(MainCommand::kCmdEditDeckBpmB, 0); },
          { "DeckTrack(1)", "RefusesAutoplay()", "Dialog(main,/m/four.wav,120,10)" } },
        { "Edit BPM A", [](CommandTable& t, FakePorts&) { t.Perform(MainCommand::kCmdEditDeckBpmA, 0); },
          { "DeckTrack(0)", "RefusesAutoplay()", "Dialog(main,/m/six.wav,0,0)" } },
        { "Edit BPM B, no library track",
          [](CommandTable& t, FakePorts& p) {
              // A deck without a library track ends the edit right after DeckTrack, with no
              // refusal and no dialog.
              p.deckTrack[1] = -1;
              t.Perform(MainCommand::kCmdEditDeckBpmB, 0);
          },
          { "DeckTrack(1)" } },
        { "the library's item", [](CommandTable& t, FakePorts&) { t.Perform(MainCommand::kCmdEditSelectedTrackBpm, 0); },
          { "RefusesAutoplay()", "Dialog(library,/m/four.wav,120,10)" } },
        { "the library's item, none selected",
          [](CommandTable& t, FakePorts& p) {
              p.selected = -1;
              t.Perform(MainCommand::kCmdEditSelectedTrackBpm, 0);
          },
          {} },
        // The deck panel's button opens it over the floating library too.
        { "the panel of deck B", [](CommandTable& t, FakePorts&) { t.Deliver(MainCommand::kMessageEditDeckBpm, 1, 0); },
          { "DeckTrack(1)", "RefusesAutoplay()", "Dialog(library,/m/four.wav,120,10)" } },
        { "a panel naming no deck", [](CommandTable& t, FakePorts&) { t.Deliver(MainCommand::kMessageEditDeckBpm, 7, 0); },
          {} },
        { "a library file chosen",
          [](CommandTable& t, FakePorts& p) {
              // The chosen path is not the track's own: FileTrack maps it to track 6, and the
              // dialog then opens on "/m/six.wav". As a library track it also goes through the
              // autoplay check, which a file outside the library skips.
              p.chosenFile = "/m/original.mp3";
              p.fileTracks["/m/original.mp3"] = 6;
              t.Perform(MainCommand::kCmdEditTrackBPM, 0);
          },
          { "RefusesAutoplay()", "Dialog(main,/m/six.wav,0,0)" } },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        // Every dialog is cancelled, so a list ends at the dialog entry and the cases compare only
        // which track was opened and over which window.
        ports.dialogOk = false;
        BpmFrontEnd bpm(ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(bpm.Register(table));
        c.run(table, ports);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

TEST(BpmFrontEnd, AFileOutsideTheLibraryOpensAtItsStoredTempoAndKeepsTheUsersInTheDatabaseAlone)
{
    // No path is entered in fileTracks, so FileTrack answers -1 for the chosen file. The dialog
    // opens at the stored tempo, 98 and 40 in the second case, or at 0 and 0 when there is none.
    // Afterwards StoreUserTempo is the only write: there is no row to set or show, no deck to
    // update and no Unqueue.
    const Case cases[] = {
        { "chooser cancelled", [](FakePorts&) { }, {} },
        { "stored tempo", [](FakePorts& p) { p.chosenFile = "/x/a.wav"; p.stored["/x/a.wav"] = { "", 98, 40 }; },
          { "Dialog(main,/x/a.wav,98,40)", "StoreUserTempo(/x/a.wav,125,300)" } },
        { "none stored", [](FakePorts& p) { p.chosenFile = "/x/a.wav"; },
          { "Dialog(main,/x/a.wav,0,0)", "StoreUserTempo(/x/a.wav,125,300)" } },
        { "cancelled", [](FakePorts& p) { p.chosenFile = "/x/a.wav"; p.dialogOk = false; },
          { "Dialog(main,/x/a.wav,0,0)" } },
        // Neither autoplay nor Safe Live Mode stands in front of a file no deck plays.
        { "autoplay running", [](FakePorts& p) { p.chosenFile = "/x/a.wav"; p.autoplay = true; },
          { "Dialog(main,/x/a.wav,0,0)", "StoreUserTempo(/x/a.wav,125,300)" } },
    };
    for (const Case& c : cases) {
        FakePorts ports;
        c.set(ports);
        BpmFrontEnd bpm(ports, ports, ports, ports);
        bpm.EditFile();
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

TEST(BpmFrontEnd, AScanAsksOnceForTheSelectionUnlessTheAnswerWasKept)
{
    // Tracks are handled in selection order, and the question waits for the first one with a
    // stored result. Its answer then holds for the rest of the selection, so two stored results
    // still give one "Ask()". Where a result is deleted, Forget comes before that track's Rescan,
    // as the scan could otherwise find the old result.
    const Case cases[] = {
        { "nothing stored", [](FakePorts&) { }, { "Rescan(4)", "Rescan(6)" } },
        { "both stored, delete",
          [](FakePorts& p) { p.storedResults["/m/four.wav.cached"] = p.storedResults["/m/six.wav.cached"] = true; },
          { "Ask()", "Forget(4,/m/four.wav.cached)", "Rescan(4)", "Forget(6,/m/six.wav.cached)", "Rescan(6)" } },
        { "both stored, use the cache",
          [](FakePorts& p) {
              p.storedResults["/m/four.wav.cached"] = p.storedResults["/m/six.wav.cached"] = true;
              // Declining to delete does not cancel the scan: both tracks are still rescanned,
              // only without the Forget steps.
              p.deleteAnswer = false;
          },
          { "Ask()", "Rescan(4)", "Rescan(6)" } },
        { "the second stored, box ticked",
          [](FakePorts& p) {
              // Only track 6 has a result, so track 4 is rescanned before the question appears.
              // The ticked box makes the answer be kept right after the question, before anything
              // is deleted.
              p.storedResults["/m/six.wav.cached"] = true;
              p.tickAnswer = true;
          },
          { "Rescan(4)", "Ask()", "KeepChoice(delete)", "Forget(6,/m/six.wav.cached)", "Rescan(6)" } },
        { "kept: delete",
          [](FakePorts& p) {
              p.storedResults["/m/four.wav.cached"] = true;
              // A kept choice replaces the question altogether. It deletes only what exists, so
              // track 6, with no stored result, gets a Rescan and no Forget.
              p.choiceKept = p.keptDeletes = true;
          },
          { "Forget(4,/m/four.wav.cached)", "Rescan(4)", "Rescan(6)" } },
        { "kept: use the cache",
          [](FakePorts& p) {
              p.storedResults["/m/four.wav.cached"] = true;
              // keptDeletes stays false, which is the remembered answer to use the cache: neither
              // Ask nor Forget may appear.
              p.choiceKept = true;
          },
          { "Rescan(4)", "Rescan(6)" } },
        { "nothing selected", [](FakePorts& p) { p.selection.clear(); }, {} },
    };
    for (const Case& c : cases)
        ExpectCommandCalls(MainCommand::kCmdScanTracksBpm, c);
}

TEST(BpmFrontEnd, AResetBringsBackTheDetectedTempoAndClearsTheUsersMark)
{
    // The default selection is tracks 4 and 6. A track without a detected tempo keeps its present
    // one, so no SetTempo is recorded, yet its user mark is still cleared. A selected id that is
    // no longer in the library has no path to work with and is passed over without stopping the
    // rest.
    const Case cases[] = {
        { "detected", [](FakePorts& p) { p.detected["/m/four.wav"] = { "", 128, 55 }; },
          { "SetTempo(4,128,55)", "ShowTempo(4,128,stored)", "ClearUserMark(/m/four.wav)",
            "ClearUserMark(/m/six.wav)" } },
        { "never detected", [](FakePorts&) { }, { "ClearUserMark(/m/four.wav)", "ClearUserMark(/m/six.wav)" } },
        { "a selected track gone", [](FakePorts& p) { p.tracks.erase(4); }, { "ClearUserMark(/m/six.wav)" } },
    };
    for (const Case& c : cases)
        ExpectCommandCalls(MainCommand::kCmdResetTracksBpm, c);
}

TEST(BpmFrontEnd, ItsRowsLookAsTheMenusDidAndTakeTheKeyListsKeys)
{
    FakePorts ports;
    BpmFrontEnd bpm(ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(bpm.Register(table));
    EXPECT_TRUE(table.Refusals().empty());
    const int ids[] = { MainCommand::kCmdEditDeckBpmA,  MainCommand::kCmdEditDeckBpmB,
                        MainCommand::kCmdEditSelectedTrackBpm, MainCommand::kCmdScanTracksBpm,
                        MainCommand::kCmdResetTracksBpm, MainCommand::kCmdEditTrackBPM };
    for (int id : ids) {
        // Fatal because the following line dereferences the row.
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_EQ(table.Find(id)->owner, BpmFrontEnd::kOwner) << id;
    }
    // The deck panel's message must be the only one registered; an extra message would fail this
    // as well as a missing one.
    EXPECT_EQ(table.MessageIds(), std::vector<int>{ MainCommand::kMessageEditDeckBpm });
    EXPECT_EQ(table.Find(MainCommand::kCmdEditDeckBpmA)->defaultKey, uint32_t('E'));
    EXPECT_EQ(table.Find(MainCommand::kCmdEditDeckBpmB)->defaultKey, 0x00080000u | 'E');
    // A default snapshot provides no roles, selection or decks, so being enabled here shows that
    // the item depends on none of them.
    EXPECT_EQ(table.Enabled(MainCommand::kCmdEditTrackBPM, MenuSnapshot()), 1) << "the Help menu's item, always";

    // Each entry varies what the rows' states may depend on: the roles provided, how many tracks
    // are selected, whether the selected file exists, and which deck is loaded.
    const struct {
        const char* name;
        void (*set)(MenuSnapshot&);
    } snapshots[] = {
        { "nothing", [](MenuSnapshot&) { } },
        { "all roles, nothing selected or loaded", [](MenuSnapshot& s) { s.providedRoles = ~0u; } },
        { "one selected, its file there",
          [](MenuSnapshot& s) {
              s.providedRoles = ~0u;
              s.selectedCount = 1;
              s.selectedFileExists = true;
          } },
        { "one selected, its file gone", [](MenuSnapshot& s) { s.providedRoles = ~0u; s.selectedCount = 1; } },
        { "two selected",
          [](MenuSnapshot& s) {
              s.providedRoles = ~0u;
              s.selectedCount = 2;
              s.selectedFileExists = true;
          } },
        { "selected, no library tools",
          [](MenuSnapshot& s) {
              // Only the BPM role's bit is set, so a track is selected and deck A loaded while the
              // library's role is absent.
              s.providedRoles = 1u << unsigned(MainRole::kBPM);
              s.selectedCount = 1;
              s.selectedFileExists = true;
              s.deck[0].loaded = true;
          } },
        { "deck B loaded", [](MenuSnapshot& s) { s.providedRoles = ~0u; s.deck[1].loaded = true; } },
        { "deck A loaded, no BPM role",
          [](MenuSnapshot& s) {
              // Clears one bit from the full mask, so every role but BPM is provided.
              s.providedRoles = ~0u & ~(1u << unsigned(MainRole::kBPM));
              s.deck[0].loaded = true;
          } },
    };
    for (const auto& c : snapshots) {
        MenuSnapshot s;
        c.set(s);
        MenuState state;
        state.Compute(s);
        for (int id : ids) {
            // Not compared with MenuState: its rule is the separate check above, enabled even for
            // an empty snapshot.
            if (id == MainCommand::kCmdEditTrackBPM)
                continue;
            // MenuState serves as the reference: the table's answer for a row has to match it for
            // the same snapshot, both enabled and checked.
            EXPECT_EQ(table.Enabled(id, s), state.Enabled(id)) << c.name << ", id " << id;
            EXPECT_EQ(table.Checked(id, s), state.Checked(id)) << c.name << ", id " << id;
        }
    }

    // A second front end cannot take the same commands.
    BpmFrontEnd again(ports, ports, ports, ports);
    // The first front end still holds these ids in the table, so registration must answer false
    // and leave a refusal behind. The list was checked to be empty after the first registration,
    // so whatever is in it now came later.
    EXPECT_FALSE(again.Register(table));
    EXPECT_FALSE(table.Refusals().empty());
}

} // namespace
