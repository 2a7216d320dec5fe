// The audio library's commands over fake ports, each step recorded in
// order: every command and list message reaching its action with its values
// whole, clearing refused by Safe Live Mode before anything goes, the dialogs
// opened on the first selected row, a deck's play counted on its track, the
// file check told either way, and the rows it registers with the menu states
// MenuState gives and their keys.
#include "CommandTable.h"
#include "LibraryCommands.h"
#include "MainCommandIds.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object behind all six ports, so the steps come in one order across them. FirstSelectedRow
// and RowOfItem are silent questions; DeckItem, CheckFiles and RefusesWhilePlaying also answer,
// but are recorded because their place in the order matters.
struct FakePorts : LibraryImports, LibraryEdits, LibraryRows, LibraryPlayCounts, LibraryFiles, LibrarySafeLive {
    long firstSelected = 3;
    // Deck 0 holds item 7 and deck 1 item 9. By the rows below, item 7 is shown on row 2 and item
    // 9 is hidden, so the two decks cover both ways of counting a play.
    long deckItem[2] = { 7, 9 };
    long rowOf7 = 2, rowOf9 = -1;
    bool refuses = false;
    LibraryFileCheck found;
    Calls calls;

    void Log(const std::string& what) { calls.push_back(what); }
    static std::string Of(long a) { return std::to_string(a); }
    static std::string Of(long a, long b) { return std::to_string(a) + "," + std::to_string(b); }

    void AddFiles() override { Log("AddFiles"); }
    void AddFolder() override { Log("AddFolder"); }
    void ImportCD() override { Log("ImportCD"); }
    void AddPlaylist() override { Log("AddPlaylist"); }
    void ImportITunes() override { Log("ImportITunes"); }
    void Export() override { Log("Export"); }
    // Records the address as a number, which a test compares with the one it sent; the record
    // itself is not read. This needs a long wide enough for a pointer.
    void AddDropped(const void* files) override { Log("AddDropped(" + Of(reinterpret_cast<long>(files)) + ")"); }

    long FirstSelectedRow() const override { return firstSelected; }
    void RemoveSelected() override { Log("RemoveSelected"); }
    void RemoveAll() override { Log("RemoveAll"); }
    void EditComment(long row) override { Log("EditComment(" + Of(row) + ")"); }
    void EditPlayCount(long row) override { Log("EditPlayCount(" + Of(row) + ")"); }
    void OpenTrackLocation() override { Log("OpenTrackLocation"); }
    void ChooseFilePaths() override { Log("ChooseFilePaths"); }
    void ShowContextMenu() override { Log("ShowContextMenu"); }

    void SetComment(long row, const char* text) override { Log("SetComment(" + Of(row) + "," + text + ")"); }
    void SetPlayCount(long row, const char* text) override { Log("SetPlayCount(" + Of(row) + "," + text + ")"); }
    void MoveRows(long from, long to) override { Log("MoveRows(" + Of(from, to) + ")"); }
    void Refresh() override { Log("Refresh"); }
    void SortCompleted() override { Log("SortCompleted"); }

    // The deck indexes an array of two, so only 0 and 1 may get here. The entry also shows whether
    // a deck was asked for its track at all.
    long DeckItem(int deck) override
    {
        Log("DeckItem(" + Of(deck) + ")");
        return deckItem[deck];
    }
    // Gives -1 for an item that is not shown and for one that is unknown.
    long RowOfItem(long item) const override { return item == 7 ? rowOf7 : item == 9 ? rowOf9 : -1; }
    void CountRowPlay(long row) override { Log("CountRowPlay(" + Of(row) + ")"); }
    void CountHiddenPlay(long item) override { Log("CountHiddenPlay(" + Of(item) + ")"); }

    // Recorded before the result is handed back, so an expected list shows that the check came
    // ahead of the note telling of it.
    LibraryFileCheck CheckFiles() override
    {
        Log("CheckFiles");
        return found;
    }
    void Tell(const std::string& text, const char* cause) override { Log("Tell(" + text + "|" + cause + ")"); }

    bool RefusesWhilePlaying() override
    {
        Log("RefusesWhilePlaying");
        return refuses;
    }
};

// A registered feature ready for use. The order of the members matters: ports is built first
// because feature is made from it, and both are there before the constructor's body fills the
// table.
struct Library {
    FakePorts ports;
    LibraryCommands feature { ports, ports, ports, ports, ports, ports };
    CommandTable table;
    Library() { EXPECT_TRUE(feature.Register(table)); }
};

// Each command runs in a fresh Library and must leave exactly the steps listed, so a command wired
// to a neighbour's action fails. The file check has its own test, as its steps depend on what it
// finds.
TEST(LibraryCommands, EachCommandReachesItsAction)
{
    const struct {
        int id;
        Calls expected;
    } rows[] = {
        { MainCommand::kCmdAddMusicFiles, { "AddFiles" } },
        { MainCommand::kCmdAddMusicFolder, { "AddFolder" } },
        { MainCommand::kCmdImportCD, { "ImportCD" } },
        { MainCommand::kCmdAddPlaylist, { "AddPlaylist" } },
        { MainCommand::kCmdImportITunes, { "ImportITunes" } },
        { MainCommand::kCmdExportLibrary, { "Export" } },
        { MainCommand::kCmdRemoveFiles, { "RemoveSelected" } },
        { MainCommand::kCmdClearFiles, { "RefusesWhilePlaying", "RemoveAll" } },
        // The dialogs open on the first selected row.
        { MainCommand::kCmdEditComment, { "EditComment(3)" } },
        { MainCommand::kCmdEditPlayCount, { "EditPlayCount(3)" } },
        { MainCommand::kCmdOpenTrackLocation, { "OpenTrackLocation" } },
        { MainCommand::kCmdSetTrackFilePaths, { "ChooseFilePaths" } },
        { MainCommand::kContextMenu, { "ShowContextMenu" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        Library library;
        EXPECT_TRUE(library.table.Perform(row.id, 0));
        EXPECT_EQ(library.ports.calls, row.expected);
        // The owner is what ties a row in the shared table to this feature.
        EXPECT_EQ(library.table.Find(row.id)->owner, LibraryCommands::kOwner);
    }
}

// The question must come before the removal. When it is answered with a refusal it is the only
// step, so no track is touched.
TEST(LibraryCommands, ClearingIsRefusedBySafeLiveModeBeforeAnythingGoes)
{
    for (bool refuses : { false, true }) {
        SCOPED_TRACE(refuses);
        Library library;
        library.ports.refuses = refuses;
        library.table.Perform(MainCommand::kCmdClearFiles, 0);
        const Calls expected = refuses ? Calls { "RefusesWhilePlaying" } : Calls { "RefusesWhilePlaying", "RemoveAll" };
        EXPECT_EQ(library.ports.calls, expected);
    }
}

// Row 0 is a real row and must not be mistaken for nothing selected, which is -1; all three values
// have to pass through unchanged.
TEST(LibraryCommands, TheDialogsOpenOnTheFirstSelectedRowAsItIsNow)
{
    // With nothing selected the dialogs get -1 and decide themselves.
    for (long first : { 0L, 7L, -1L }) {
        SCOPED_TRACE(first);
        Library library;
        // Changed after the feature was registered, so the test passes only if the row is asked
        // for when the command runs.
        library.ports.firstSelected = first;
        library.table.Perform(MainCommand::kCmdEditComment, 0);
        library.table.Perform(MainCommand::kCmdEditPlayCount, 0);
        EXPECT_EQ(library.ports.calls, (Calls { "EditComment(" + std::to_string(first) + ")",
                                                "EditPlayCount(" + std::to_string(first) + ")" }));
    }
}

// A message carries two long values that stand for rows, a deck or the address of a text,
// depending on the message. Deliver answers true even where no step is expected, as for a play on
// no deck or a drop without its record.
TEST(LibraryCommands, TheListsMessagesReachTheirActionsWithTheirValuesWhole)
{
    // The texts travel as addresses in a long, so they have to be alive while the message is
    // delivered.
    static const char comment[] = "warm-up";
    static const char count[] = "12";
    static const char dropped[] = "a drop record";
    // This is 1099511627776, whose low 32 bits are all zero. Had the rows passed through a 32-bit
    // int on the way, MoveRows would show 0 and 1 instead of the full numbers.
    const long big = long(1) << 40;
    const long drop = reinterpret_cast<long>(dropped);
    const struct {
        const char* name;
        int message;
        long a, b;
        Calls expected;
    } rows[] = {
        { "comment", MainCommand::kMessageTrackComment, 2, reinterpret_cast<long>(comment), { "SetComment(2,warm-up)" } },
        { "play count", MainCommand::kMessageTrackPlayCount, 4, reinterpret_cast<long>(count), { "SetPlayCount(4,12)" } },
        { "a play on deck A", MainCommand::kMessageCountPlay, 0, 0, { "DeckItem(0)", "CountRowPlay(2)" } },
        { "a play on deck B", MainCommand::kMessageCountPlay, 1, 0, { "DeckItem(1)", "CountHiddenPlay(9)" } },
        // Any other value names no deck, hence no track.
        { "a play on no deck", MainCommand::kMessageCountPlay, 2, 0, {} },
        { "a play on -1", MainCommand::kMessageCountPlay, -1, 0, {} },
        { "rows moved", MainCommand::kMessageMoveLibraryRows, 2, 5, { "MoveRows(2,5)" } },
        { "rows moved far", MainCommand::kMessageMoveLibraryRows, big, big + 1,
          { "MoveRows(1099511627776,1099511627777)" } },
        { "files dropped", MainCommand::kMessageFilesDroppedOnLibrary, drop, 0,
          { "AddDropped(" + std::to_string(drop) + ")" } },
        { "a drop without its record", MainCommand::kMessageFilesDroppedOnLibrary, 0, 0, {} },
        { "search changed", MainCommand::kMessageLibrarySearchChanged, 0, 0, { "Refresh" } },
        { "sort completed", MainCommand::kMessageLibrarySortCompleted, 0, 0, { "SortCompleted" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        EXPECT_TRUE(library.table.Deliver(row.message, row.a, row.b));
        EXPECT_EQ(library.ports.calls, row.expected);
    }
}

// The deck is asked for its track, then the track for its row. A row of 0 or more is counted by
// row, and -1 is counted by the item itself: item 7 on row 4 gives CountRowPlay(4), item 7 hidden
// gives CountHiddenPlay(7).
TEST(LibraryCommands, APlayIsCountedOnTheDecksTrackShownOrHiddenAndOnNoOtherTrack)
{
    const struct {
        const char* name;
        long item, row;
        Calls expected;
    } rows[] = {
        { "shown", 7, 4, { "DeckItem(0)", "CountRowPlay(4)" } },
        { "shown on the first row", 7, 0, { "DeckItem(0)", "CountRowPlay(0)" } },
        { "hidden by the search", 7, -1, { "DeckItem(0)", "CountHiddenPlay(7)" } },
        // The deck holds no library track, or one that left the library.
        { "no track", -1, 4, { "DeckItem(0)" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        library.ports.deckItem[0] = row.item;
        // For the row without a track this value goes unused, because the item there is -1 and
        // RowOfItem knows no such item. It ends without any count.
        library.ports.rowOf7 = row.row;
        // Called directly and not through the message, so the rule is checked on the method
        // itself.
        library.feature.CountPlay(0);
        EXPECT_EQ(library.ports.calls, row.expected);
    }
    // Only decks 0 and 1 have tracks.
    Library library;
    // One past either end of the valid decks. The empty list shows that DeckItem is not even
    // asked.
    for (int deck : { -1, 2 })
        library.feature.CountPlay(deck);
    EXPECT_TRUE(library.ports.calls.empty());
}

TEST(LibraryCommands, TheFileCheckTellsWhatItFoundEvenWhenAllIsWell)
{
    // With nothing missing, the noun and the verb follow the number of tracks, so 1 gives "track
    // ... was". With some missing, "tracks" stays and the verb follows the number missing: 1 of 1
    // "was", 3 of 12 "were".
    const struct {
        int tracks, missing;
        const char* text;
    } rows[] = {
        { 0, 0, "All 0 tracks in the audio library were found." },
        { 1, 0, "All 1 track in the audio library was found." },
        { 12, 0, "All 12 tracks in the audio library were found." },
        { 1, 1, "1 of 1 tracks in the audio library was not found; it is marked in the list." },
        { 12, 3, "3 of 12 tracks in the audio library were not found; they are marked in the list." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Library library;
        // Filled by position, the number of tracks first and the missing ones second. Swapping the
        // members of LibraryFileCheck would swap them here without a compile error.
        library.ports.found = { row.tracks, row.missing };
        library.table.Perform(MainCommand::kCmdValidatePlaylist, 0);
        // The marks are set and shown before the note tells of them.
        EXPECT_EQ(library.ports.calls,
                  (Calls { "CheckFiles", std::string("Tell(") + row.text + "|" + LibraryCommands::kFilesCheckedCause + ")" }));
    }
}

// As with MenuState itself, each id is asked about for the same snapshot and the two answers must
// agree. The numbers chosen are none, one and several, the places where a menu state can change.
TEST(LibraryCommands, ItsRowsShowTheMenuStatesMenuStateGivesAndTheListsKeys)
{
    const int ids[] = { MainCommand::kCmdAddMusicFiles,     MainCommand::kCmdAddMusicFolder,
                        MainCommand::kCmdImportCD,          MainCommand::kCmdAddPlaylist,
                        MainCommand::kCmdImportITunes,      MainCommand::kCmdExportLibrary,
                        MainCommand::kCmdRemoveFiles,       MainCommand::kCmdClearFiles,
                        MainCommand::kCmdEditComment,       MainCommand::kCmdEditPlayCount,
                        MainCommand::kCmdOpenTrackLocation, MainCommand::kCmdValidatePlaylist,
                        MainCommand::kCmdSetTrackFilePaths, MainCommand::kContextMenu };
    Library library;
    const uint32_t all = ~0u, none = 0u;
    // The CD role is tried alone and as the only one missing, so a row that depends on it, or
    // wrongly does not, differs from MenuState in at least one of the two.
    const uint32_t onlyCD = 1u << unsigned(MainRole::kCD), noCD = all & ~onlyCD;
    for (uint32_t roles : { all, none, onlyCD, noCD })
        for (long tracks : { 0L, 1L, 9L })
            for (long selected : { 0L, 1L, 2L }) {
                // More tracks selected than the library holds cannot occur, so those pairs are
                // left out. Six pairs remain for each set of roles: one with no tracks, two with 1
                // and three with 9.
                if (selected > tracks)
                    continue;
                MenuSnapshot s;
                s.providedRoles = roles;
                s.libraryCount = tracks;
                s.selectedCount = selected;
                MenuState state;
                state.Compute(s);
                for (int id : ids) {
                    SCOPED_TRACE(std::to_string(id) + " roles " + std::to_string(roles) + " tracks " +
                                 std::to_string(tracks) + " selected " + std::to_string(selected));
                    EXPECT_EQ(library.table.Enabled(id, s), state.Enabled(id));
                    EXPECT_EQ(library.table.Checked(id, s), state.Checked(id));
                }
            }
    // Ctrl+O adds files, Backspace removes the selected tracks.
    EXPECT_EQ(library.table.Find(MainCommand::kCmdAddMusicFiles)->defaultKey, 0x00010000u | 'O');
    // This key sits in the top byte with nothing in the lower ones, unlike the key above, which is
    // a modifier bit joined to a letter.
    EXPECT_EQ(library.table.Find(MainCommand::kCmdRemoveFiles)->defaultKey, 0x33u << 24);
    // Zero means no default key, so clearing the library is reached only by choosing the command.
    EXPECT_EQ(library.table.Find(MainCommand::kCmdClearFiles)->defaultKey, 0u);
}

// A second copy may add nothing and replace nothing: each of its rows is refused and the first
// copy's rows keep working.
TEST(LibraryCommands, ItRegistersEveryRowOnceAndASecondCopyIsRefused)
{
    Library library;
    EXPECT_TRUE(library.table.Refusals().empty());
    EXPECT_EQ(library.table.Ids().size(), 14u);
    EXPECT_EQ(library.table.MessageIds().size(), 7u);
    // The copy gets ports of its own, so a command that had passed to it would be recorded here
    // and not in the first library's list.
    FakePorts other;
    LibraryCommands again(other, other, other, other, other, other);
    EXPECT_FALSE(again.Register(library.table));
    // Fourteen commands and seven messages, each refused separately: 14 + 7 = 21. A row added to
    // the feature changes this number and one of the two above.
    EXPECT_EQ(library.table.Refusals().size(), 21u);
    // The refused copy took nothing over: the first one still answers.
    library.table.Perform(MainCommand::kCmdAddMusicFiles, 0);
    EXPECT_EQ(library.ports.calls, Calls { "AddFiles" });
    EXPECT_TRUE(other.calls.empty());
}

} // namespace
