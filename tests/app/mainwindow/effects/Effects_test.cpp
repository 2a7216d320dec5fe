// The deck and master effects' commands over fake ports, each step recorded
// in order: the deck chain's commands show the Deck Effects tab before they
// act, export and import ask for a file and remember its folder (nothing for
// an empty chain or a cancelled box), the Master Effects window toggles with
// its check mark and strip button and edits its chain only while it shows,
// its close box, the rows' menu states and keys, which are the menus' and
// the key list's, a dock change moving the selection across, and the chain
// files kept between runs: written, at the quit kept in their recovery
// copies, and told in the bar when restored; the master chain read at start
// from its file or its recovery copy.
#include "CommandTable.h"
#include "Effects.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "VKeyCommandTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object plays all six ports, so every recorded step lands in one list and the order across
// ports can be compared. Actions push their name and values onto calls. The const questions, such
// as IsShown or Exists, answer from the public fields and record nothing, so a test sets those
// fields to steer Effects and never sees the asking itself.
struct FakePorts : EffectsTab, DeckEffectsPanel, EffectChainFiles, MasterEffectsWindow, StoredChains,
                   MasterChainFile {
    // The defaults give the ordinary path: a chain with effects, a file box that is accepted, and
    // a hidden window that opens when asked. A case changes only the field it is about.
    bool hasEffects = true, chooses = true, shown = false, opens = true;
    std::string chosen = "/home/dj/Effect Chains/night.ecf";
    std::vector<StoredChain> stored;
    // The first list is matched against a chain's path, the second against its recovery path, so a
    // write and its recovery copy can fail independently.
    std::vector<std::string> unwritable, unkeepable; // paths
    bool windowGone = false;
    bool hasFloatingPanel = true, floats = false;
    std::string libraryNote;
    bool hasConsole = true, saves = true;
    // A path in files but not in whole is a file that is there but damaged: Exists says true,
    // while ReadsWhole and Load say false.
    std::vector<std::string> files, whole; // paths there, and those that read whole
    Calls calls;

    void ShowEffectsTab() override { calls.push_back("ShowEffectsTab"); }

    void AddSelectedDeckEffect() override { calls.push_back("AddSelectedDeckEffect"); }
    void RemoveSelectedDeckEffect() override { calls.push_back("RemoveSelectedDeckEffect"); }
    void RefreshAvailableEffects() override { calls.push_back("RefreshAvailableEffects"); }
    void ClearDeckEffects() override { calls.push_back("ClearDeckEffects"); }
    void HideEffectDisplay() override { calls.push_back("HideEffectDisplay"); }
    bool HasFloatingPanel() const override { return hasFloatingPanel; }
    bool Floats() const override { return floats; }
    void TakeOverSelection(bool floating) override { calls.push_back(Flag("TakeOverSelection", floating)); }
    void ShowFloating(bool floating) override { calls.push_back(Flag("ShowFloating", floating)); }

    bool ChainHasEffects() const override { return hasEffects; }
    bool ChooseExportFile(std::string& path) override { return Choose("ChooseExportFile", path); }
    bool ChooseImportFile(std::string& path) override { return Choose("ChooseImportFile", path); }
    void RememberFolder(const std::string& path) override { calls.push_back("RememberFolder(" + path + ")"); }
    void Export(const std::string& path) override { calls.push_back("Export(" + path + ")"); }
    void Import(const std::string& path) override { calls.push_back("Import(" + path + ")"); }

    bool IsShown() const override { return shown; }
    // The window ends up shown only if opens is set. With opens false, Open is recorded but
    // IsShown still says false, which is how a failed opening is played.
    void Open() override
    {
        calls.push_back("Open");
        shown = opens;
    }
    void Hide() override
    {
        calls.push_back("Hide");
        shown = false;
    }
    void AddSelectedMasterEffect() override { calls.push_back("AddSelectedMasterEffect"); }
    void RemoveSelectedMasterEffect() override { calls.push_back("RemoveSelectedMasterEffect"); }
    void ClearMasterEffects() override { calls.push_back("ClearMasterEffects"); }
    void CheckMenuItem(bool on) override { calls.push_back(std::string("CheckMenuItem(") + (on ? "1" : "0") + ")"); }
    void LightStripButton(bool on) override
    {
        calls.push_back(std::string("LightStripButton(") + (on ? "1" : "0") + ")");
    }

    std::vector<StoredChain> ChainsToSave() const override { return stored; }
    // The attempt is recorded before the answer is worked out, so a write that fails appears in
    // calls just like one that succeeds.
    bool Write(const StoredChain& chain) override
    {
        calls.push_back("Write(" + chain.path + "," + chain.bytes + ")");
        return std::find(unwritable.begin(), unwritable.end(), chain.path) == unwritable.end();
    }
    // Records the recovery path and not the chain's own, so an expected list shows which of the
    // two places the bytes went to.
    bool WriteRecovery(const StoredChain& chain) override
    {
        calls.push_back("WriteRecovery(" + chain.recovery + "," + chain.bytes + ")");
        return std::find(unkeepable.begin(), unkeepable.end(), chain.recovery) == unkeepable.end();
    }
    bool WindowGone() const override { return windowGone; }
    void AlertWriteError() override { calls.push_back("AlertWriteError"); }
    // The told text brings its own leading space, which is why the expected entries read "Log( "
    // with a gap after the bracket.
    void LogWriteError(const std::string& told) override { calls.push_back("Log(" + told + ")"); }
    std::string LibraryRestoredNote() const override { return libraryNote; }
    // The flag comes first, then the text: a note that replaces the one in the bar is recorded as
    // "TellInInfoBar(1) ...", a fresh one as "TellInInfoBar(0) ...".
    void TellInInfoBar(const std::string& text, bool replacing) override
    {
        calls.push_back(Flag("TellInInfoBar", replacing) + " " + text);
    }

    bool HasConsole() const override { return hasConsole; }
    bool Exists(const std::string& path) const override { return Has(files, path); }
    bool ReadsWhole(const std::string& path) const override { return Has(whole, path); }
    // Loading succeeds by the same list that ReadsWhole consults, so the two answers cannot
    // disagree within a test.
    bool Load(const std::string& path) override
    {
        calls.push_back("Load(" + path + ")");
        return Has(whole, path);
    }
    // Records the attempt even when saves is false; the answer is what tells Effects whether the
    // recovery copy may be renamed away.
    bool Save(const std::string& path) override
    {
        calls.push_back("Save(" + path + ")");
        return saves;
    }
    void Rename(const std::string& from, const std::string& to) override
    {
        calls.push_back("Rename(" + from + "," + to + ")");
    }
    void Loaded() override { calls.push_back("Loaded"); }

private:
    static bool Has(const std::vector<std::string>& paths, const std::string& path)
    {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }
    static std::string Flag(const char* name, bool on) { return std::string(name) + "(" + (on ? "1" : "0") + ")"; }
    // The box is recorded whether or not a file is chosen. On a cancel the caller's path stays
    // untouched and false comes back, so a RememberFolder or Export after it would show up as an
    // extra step.
    bool Choose(const char* name, std::string& path)
    {
        calls.push_back(name);
        if (chooses)
            path = chosen;
        return chooses;
    }
};

// One row of a command test: set adjusts the fresh ports, id is performed, and calls must match
// exactly, in order and in number. Since set is a plain function pointer, only lambdas that
// capture nothing fit.
struct CommandCase {
    const char* name;
    int id;
    void (*set)(FakePorts&);
    Calls calls;
};

void Nothing(FakePorts&) { }

// Each case gets its own ports, feature and table, so a window shown or a step recorded in one
// case cannot leak into the next. A failed ASSERT leaves this helper and skips the cases after it,
// but the calling test goes on.
void RunCases(const std::vector<CommandCase>& cases)
{
    for (const CommandCase& c : cases) {
        FakePorts ports;
        // The ports are set up before Effects is built, so a case holds even for anything read
        // during construction or registering.
        c.set(ports);
        Effects effects(ports, ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(effects.Register(table)) << c.name;
        // Perform has to answer true even for cases that expect no steps, such as adding while the
        // master window is hidden: the command is still taken, it just does nothing.
        ASSERT_TRUE(table.Perform(c.id, 0)) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

// The tab must come first in each list, exactly once; a command that acted before showing the tab
// would fail on order alone.
TEST(Effects, TheDeckChainsCommandsShowTheTabFirstThenReachThePanelInUse)
{
    using M = MainCommand;
    RunCases({
        { "add", M::kCmdAddDeckEffect, Nothing, { "ShowEffectsTab", "AddSelectedDeckEffect" } },
        { "delete", M::kCmdRemoveDeckEffect, Nothing, { "ShowEffectsTab", "RemoveSelectedDeckEffect" } },
        { "refresh", M::kCmdRefreshAvailableEffects, Nothing, { "ShowEffectsTab", "RefreshAvailableEffects" } },
        { "clear", M::kCmdClearDeckEffects, Nothing, { "ShowEffectsTab", "ClearDeckEffects" } },
    });
}

TEST(Effects, ExportAndImportAskForAFileRememberItsFolderAndStopWhenThereIsNothingToDo)
{
    using M = MainCommand;
    // The same path as FakePorts::chosen. The expected steps hold only if the path picked in the
    // box reaches both RememberFolder and Export or Import unchanged.
    const std::string file = "/home/dj/Effect Chains/night.ecf";
    RunCases({
        { "export", M::kCmdExportEffectChain, Nothing,
          { "ShowEffectsTab", "ChooseExportFile", "RememberFolder(" + file + ")", "Export(" + file + ")" } },
        // An empty chain has nothing to write: no box asks for a file.
        { "export of an empty chain", M::kCmdExportEffectChain, [](FakePorts& p) { p.hasEffects = false; },
          { "ShowEffectsTab" } },
        { "export cancelled", M::kCmdExportEffectChain, [](FakePorts& p) { p.chooses = false; },
          { "ShowEffectsTab", "ChooseExportFile" } },
        { "import", M::kCmdImportEffectChain, Nothing,
          { "ShowEffectsTab", "ChooseImportFile", "RememberFolder(" + file + ")", "Import(" + file + ")" } },
        // Importing adds to what is there: an empty chain imports too.
        { "import into an empty chain", M::kCmdImportEffectChain, [](FakePorts& p) { p.hasEffects = false; },
          { "ShowEffectsTab", "ChooseImportFile", "RememberFolder(" + file + ")", "Import(" + file + ")" } },
        { "import cancelled", M::kCmdImportEffectChain, [](FakePorts& p) { p.chooses = false; },
          { "ShowEffectsTab", "ChooseImportFile" } },
    });
}

// Opening and closing are one command that looks at IsShown first. The mark follows what was
// asked, while the button follows what IsShown says after Open: with opens false the steps are
// Open, CheckMenuItem(1), LightStripButton(0).
TEST(Effects, TheMasterWindowTogglesWithItsMarkAndButtonAndIsEditedOnlyWhileItShows)
{
    using M = MainCommand;
    const auto shown = [](FakePorts& p) { p.shown = true; };
    RunCases({
        { "open", M::kCmdMasterEffects, Nothing, { "Open", "CheckMenuItem(1)", "LightStripButton(1)" } },
        { "close", M::kCmdMasterEffects, shown, { "Hide", "CheckMenuItem(0)", "LightStripButton(0)" } },
        // The button shows what is on the screen, not what was asked.
        { "a window that did not open", M::kCmdMasterEffects, [](FakePorts& p) { p.opens = false; },
          { "Open", "CheckMenuItem(1)", "LightStripButton(0)" } },
        { "its close box", M::kCmdCloseMasterEffects, shown, { "Hide", "CheckMenuItem(0)", "LightStripButton(0)" } },
        { "add", M::kCmdAddMasterEffect, shown, { "AddSelectedMasterEffect" } },
        { "delete", M::kCmdRemoveMasterEffect, shown, { "RemoveSelectedMasterEffect" } },
        { "clear", M::kCmdClearMasterEffects, shown, { "ClearMasterEffects" } },
        { "add while hidden", M::kCmdAddMasterEffect, Nothing, {} },
        { "delete while hidden", M::kCmdRemoveMasterEffect, Nothing, {} },
        { "clear while hidden", M::kCmdClearMasterEffects, Nothing, {} },
    });

    // The window closed by its own means: the mark and the button follow.
    FakePorts ports;
    // The fake still says it is shown when the message arrives. A handler that passed IsShown on
    // would light the button, so the expected LightStripButton(0) proves that the message itself
    // is taken as the closing. No Hide is expected either, as the window has already closed
    // itself.
    ports.shown = true;
    Effects effects(ports, ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(effects.Register(table));
    ASSERT_TRUE(table.Deliver(MainCommand::kMessageMasterEffectsClosed, 0, 0));
    EXPECT_EQ(ports.calls, (Calls { "CheckMenuItem(0)", "LightStripButton(0)" }));
}

// A dock change comes in two halves. The display is hidden before it whatever the panels are;
// after it the selection is taken over first and the panel shown second, both with the value
// Floats gives at that moment.
TEST(Effects, ADockChangeClosesTheEditorFirstAndMovesTheSelectionToThePanelThenInUse)
{
    // In the last row floats is true but there is no floating panel, and nothing may happen after
    // the change: the panel's existence is checked ahead of where it floats.
    const struct {
        const char* name;
        bool hasFloatingPanel, floats;
        Calls after;
    } cases[] = {
        { "undocked", true, true, { "TakeOverSelection(1)", "ShowFloating(1)" } },
        { "docked", true, false, { "TakeOverSelection(0)", "ShowFloating(0)" } },
        { "no floating panel yet", false, true, {} },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        ports.hasFloatingPanel = c.hasFloatingPanel;
        ports.floats = c.floats;
        Effects effects(ports, ports, ports, ports, ports, ports);
        effects.BeforeDockChange();
        EXPECT_EQ(ports.calls, (Calls { "HideEffectDisplay" })) << c.name;
        // Emptied so that the next comparison sees only the steps of the second half.
        ports.calls.clear();
        effects.AfterDockChange();
        EXPECT_EQ(ports.calls, c.after) << c.name;
    }
}

// One note covers all the copies. It either stands alone, naming their folder once, or extends the
// library's note by turning its final full stop into a semicolon, in which case it replaces the
// note in the bar.
TEST(Effects, RestoredChainsAreToldOnceJoiningTheLibrarysNoteWhenItCameBackToo)
{
    // Both copies lie in one folder, and the note names that folder and not the files. The row
    // that passes only the second copy expects the same wording.
    const std::vector<std::string> copies = { "/config/vorn/EffectChain-recovery.sdf",
                                              "/config/vorn/MasterEffectChain-recovery.sdf" };
    // With "The library was restored." the stop is cut and "; the effect chains kept beside it
    // were restored too." follows, with the flag 1. Without the stop the chains get their own note
    // with the flag 0. With no copies nothing is told, even though the library's note is there.
    const struct {
        const char* name;
        std::string libraryNote;
        std::vector<std::string> copies;
        Calls calls;
    } cases[] = {
        { "the chains alone", "", copies,
          { "TellInInfoBar(0) The effect chains could not be saved when Vorn DJ last quit; the copies kept then in "
            "\"/config/vorn\" were restored." } },
        { "after the library", "The library was restored.", copies,
          { "TellInInfoBar(1) The library was restored; the effect chains kept beside it were restored too." } },
        // A note that does not end its sentence is not the library's to extend.
        { "after an unfinished note", "The library was restored", { copies[1] },
          { "TellInInfoBar(0) The effect chains could not be saved when Vorn DJ last quit; the copies kept then in "
            "\"/config/vorn\" were restored." } },
        { "nothing restored", "The library was restored.", {}, {} },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        ports.libraryNote = c.libraryNote;
        Effects effects(ports, ports, ports, ports, ports, ports);
        effects.TellChainsRestored(c.copies);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

// A recovery copy that reads whole wins even over a file that reads whole too. It is loaded, saved
// into the file's place, and renamed only once that save succeeded; a damaged copy is passed over
// without being renamed.
TEST(Effects, TheStoredMasterChainComesFromItsFileOrANewerRecoveryCopyThatReadsWhole)
{
    const std::string file = "/data/master.sdf", copy = "/config/master-recovery.sdf";
    // Only the start of the note: the damaged file's row adds the path and the rest of the
    // sentence.
    const std::string told = "TellInInfoBar(0) The master effects could not be read from \"";
    const struct {
        const char* name;
        std::vector<std::string> files, whole;
        void (*set)(FakePorts&);
        // False only for a file that is there but cannot be read. A missing file or a missing
        // console counts as true, since no stored chain was found damaged.
        bool readWhole;
        Calls calls;
        // What the call must add to the restored list: the copy's own path, not the ".restored"
        // name it may be given, and also when the file could not be saved.
        std::vector<std::string> restored;
    } cases[] = {
        { "the file", { file }, { file }, [](FakePorts&) { }, true, { "Load(" + file + ")", "Loaded" }, {} },
        { "no file yet", {}, {}, [](FakePorts&) { }, true, {}, {} },
        { "no console", { file }, { file }, [](FakePorts& p) { p.hasConsole = false; }, true, {}, {} },
        // Kept as it is, never written over, and told.
        { "a damaged file", { file }, {}, [](FakePorts&) { }, false,
          { "Load(" + file + ")", told + file + "\" and will not be saved over." }, {} },
        { "the copy", { file, copy }, { file, copy }, [](FakePorts&) { }, true,
          { "Load(" + copy + ")", "Save(" + file + ")", "Rename(" + copy + "," + copy + ".restored)", "Loaded" },
          { copy } },
        // Still offered at the next start while the file cannot hold it.
        { "the copy, the file unwritable", { copy }, { copy }, [](FakePorts& p) { p.saves = false; }, true,
          { "Load(" + copy + ")", "Save(" + file + ")", "Loaded" }, { copy } },
        { "a damaged copy", { file, copy }, { file }, [](FakePorts&) { }, true, { "Load(" + file + ")", "Loaded" },
          {} },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        ports.files = c.files;
        ports.whole = c.whole;
        // Runs after the file lists are filled, so a case could change those as well as the flags.
        c.set(ports);
        Effects effects(ports, ports, ports, ports, ports, ports);
        // Added to what came back before.
        std::vector<std::string> restored = { "/config/EffectChain-recovery.sdf" };
        // Taken before the call, which changes restored. The earlier deck entry must survive in
        // front, so an implementation that cleared or assigned the list would fail even in the
        // rows that restore nothing.
        std::vector<std::string> expected = restored;
        expected.insert(expected.end(), c.restored.begin(), c.restored.end());
        EXPECT_EQ(effects.LoadStoredMasterChain(file, copy, restored), c.readWhole) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
        EXPECT_EQ(restored, expected) << c.name;
    }
}

// Builds a chain whose two paths lie in different folders: "deck" gives "/data/deck.sdf" and
// "/config/deck-recovery.sdf", so an expected step shows at once which one was used. With made
// false the chain counts as one whose bytes could not be built.
StoredChain Chain(const char* name, const char* bytes, bool made = true)
{
    StoredChain chain;
    chain.path = std::string("/data/") + name + ".sdf";
    chain.recovery = std::string("/config/") + name + "-recovery.sdf";
    chain.bytes = bytes;
    chain.made = made;
    return chain;
}

// Each chain is tried whatever happened to the one before it. A failure is told once at the end:
// by an alert while the window is there, by one log line when it is gone. The result is true only
// if all chains were written to their own files; being kept in a recovery copy still gives false.
TEST(Effects, TheStoredChainsAreWrittenAndAtTheQuitKeptWhereTheyCanBe)
{
    // These are the entries FakePorts::Write makes from a chain's path and bytes, so they also
    // check that each chain's bytes go to its own path.
    const std::string deckWritten = "Write(/data/deck.sdf,D)", masterWritten = "Write(/data/master.sdf,M)";
    const struct {
        const char* name;
        void (*set)(FakePorts&);
        bool saved;
        Calls calls;
    } cases[] = {
        { "both written", [](FakePorts&) { }, true, { deckWritten, masterWritten } },
        { "the deck chain alone", [](FakePorts& p) { p.stored.pop_back(); }, true, { deckWritten } },
        // While the window is there one box tells it, whichever failed.
        { "neither written", [](FakePorts& p) { p.unwritable = { "/data/deck.sdf", "/data/master.sdf" }; }, false,
          { deckWritten, masterWritten, "AlertWriteError" } },
        { "bytes not built", [](FakePorts& p) { p.stored[1].made = false; }, false,
          { deckWritten, "AlertWriteError" } },
        // At the quit each is kept in its recovery copy, and one line says so.
        { "at the quit", [](FakePorts& p) { p.windowGone = true; p.unwritable = { "/data/master.sdf" }; }, false,
          { deckWritten, masterWritten, "WriteRecovery(/config/master-recovery.sdf,M)",
            "Log( \"/data/master.sdf\": kept in \"/config/master-recovery.sdf\" and restored at the next start)" } },
        { "at the quit, nothing kept",
          [](FakePorts& p) {
              // With the window gone no box may be shown, so the failures go to recovery copies
              // and the log instead of AlertWriteError.
              p.windowGone = true;
              p.unwritable = { "/data/deck.sdf", "/data/master.sdf" };
              // Only the master's copy needs to fail here: the deck chain has no bytes to keep, so
              // its recovery copy is not attempted.
              p.unkeepable = { "/config/master-recovery.sdf" };
              // The deck chain was not built, so neither Write nor WriteRecovery is expected for
              // it, and the log calls it lost. The deck's entry in unwritable has no effect in
              // this case.
              p.stored[0].made = false;
          },
          false,
          { masterWritten, "WriteRecovery(/config/master-recovery.sdf,M)",
            "Log( \"/data/deck.sdf\": lost; \"/data/master.sdf\": lost)" } },
        { "at the quit, both kept",
          [](FakePorts& p) {
              p.windowGone = true;
              // Both writes fail but unkeepable stays empty, so both copies succeed. The expected
              // order is both writes first, then both copies, then a single log line with the two
              // parts joined by a semicolon.
              p.unwritable = { "/data/deck.sdf", "/data/master.sdf" };
          },
          false,
          { deckWritten, masterWritten, "WriteRecovery(/config/deck-recovery.sdf,D)",
            "WriteRecovery(/config/master-recovery.sdf,M)",
            "Log( \"/data/deck.sdf\": kept in \"/config/deck-recovery.sdf\" and restored at the next start; "
            "\"/data/master.sdf\": kept in \"/config/master-recovery.sdf\" and restored at the next start)" } },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        // The deck chain must be at index 0 and the master chain at index 1, and both must be
        // there before set runs: the cases change stored[0] or stored[1] or drop the last one.
        ports.stored = { Chain("deck", "D"), Chain("master", "M") };
        c.set(ports);
        Effects effects(ports, ports, ports, ports, ports, ports);
        EXPECT_EQ(effects.SaveStoredChains(), c.saved) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

// All eleven commands the feature registers, in no sorted order. The menu state test walks them
// and the rows test checks that the table holds these and no others, so a new command has to be
// added here too.
const int kIds[] = { MainCommand::kCmdAddDeckEffect,        MainCommand::kCmdRemoveDeckEffect,
                     MainCommand::kCmdRefreshAvailableEffects, MainCommand::kCmdClearDeckEffects,
                     MainCommand::kCmdExportEffectChain,    MainCommand::kCmdImportEffectChain,
                     MainCommand::kCmdMasterEffects,        MainCommand::kCmdCloseMasterEffects,
                     MainCommand::kCmdAddMasterEffect,      MainCommand::kCmdRemoveMasterEffect,
                     MainCommand::kCmdClearMasterEffects };

// The role's number is its bit position in providedRoles: a role numbered 3 would give 1u << 3,
// which is 8. The shift needs a number below 32.
uint32_t Bit(MainRole role)
{
    return 1u << unsigned(role);
}

// No expected values are written out. The table's answer for each id is compared with MenuState's
// for the same snapshot, so the two sets of rules cannot drift apart unnoticed in these eight
// states.
TEST(Effects, TheItemsAreEnabledAndCheckedAsTheMenusComputeThem)
{
    FakePorts ports;
    Effects effects(ports, ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(effects.Register(table));

    // The rows that take an owner away leave everything else in favour: an effect selected, a
    // current row, the window shown. A command that forgot to ask for its owner would then be
    // enabled and differ from MenuState.
    const struct {
        const char* name;
        uint32_t roles;
        bool effectSelected, chainHasCurrent;
        int chainRows;
        bool masterShown;
    } states[] = {
        { "every owner, nothing chosen", ~0u, false, false, 0, false },
        { "an effect to add selected", ~0u, true, false, 0, false },
        { "a chain row current", ~0u, false, true, 3, false },
        { "rows, none current", ~0u, false, false, 2, false },
        { "the master window shows", ~0u, true, true, 1, true },
        { "no deck effects owner", ~Bit(MainRole::kEffects), true, true, 4, true },
        { "no master effects owner", ~Bit(MainRole::kMasterEffects), true, true, 4, true },
        { "no owners", 0, true, true, 4, true },
    };
    for (const auto& st : states) {
        MenuSnapshot s;
        s.providedRoles = st.roles;
        s.effectSelected = st.effectSelected;
        s.chainHasCurrent = st.chainHasCurrent;
        s.chainRows = st.chainRows;
        s.masterEffectsVisible = st.masterShown;
        MenuState menus;
        // MenuState answers from what Compute worked out, so it must run before the comparisons.
        // The table needs no such step, as it is handed the snapshot with each question.
        menus.Compute(s);
        for (int id : kIds) {
            SCOPED_TRACE(std::string(st.name) + ", id " + std::to_string(id));
            EXPECT_EQ(table.Enabled(id, s), menus.Enabled(id));
            EXPECT_EQ(table.Checked(id, s), menus.Checked(id));
        }
    }
}

// Registering once must give exactly the known ids, owner, message and keys. Registering a second
// copy in the same table must be refused row by row.
TEST(Effects, TheRowsAreTheFeaturesWithTheKeyListsKeysAndCannotBeTakenTwice)
{
    FakePorts ports;
    Effects effects(ports, ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(effects.Register(table));
    EXPECT_TRUE(table.Refusals().empty());
    // Sorted in a copy because Ids is compared as a whole list and kIds is not in ascending order.
    std::vector<int> ids(std::begin(kIds), std::end(kIds));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(table.Ids(), ids);
    for (int id : kIds) {
        // An ASSERT, since the next line reads through the pointer.
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_EQ(table.Find(id)->owner, Effects::kOwner) << id;
    }
    EXPECT_EQ(table.MessageIds(), (std::vector<int> { MainCommand::kMessageMasterEffectsClosed }));

    // Each default key is the keyboard list's: Alt+O adds, Ctrl+Shift+BackSpace
    // deletes, Ctrl+E opens the master window.
    int listed = 0;
    for (size_t i = 0; i < kKeyboardCommandRowCount; ++i) {
        const VKeyCommandTableRow& row = kKeyboardCommandRows[i];
        // The table holds only this feature's commands, so Find gives null for rows that belong to
        // others and they are skipped.
        if (const CommandRow* found = row.run == 1 ? table.Find(row.command) : nullptr) {
            EXPECT_EQ(found->defaultKey, row.defaultKey) << row.name;
            ++listed;
        }
    }
    // Counts the matches so that the loop cannot pass by having found nothing to compare.
    EXPECT_EQ(listed, 7);
    EXPECT_EQ(table.Find(MainCommand::kCmdMasterEffects)->defaultKey, 0x00010000u | 'E');
    // Zero stands for a command without a default key.
    EXPECT_EQ(table.Find(MainCommand::kCmdImportEffectChain)->defaultKey, 0u);

    Effects again(ports, ports, ports, ports, ports, ports);
    EXPECT_FALSE(again.Register(table));
    // Eleven commands and one message, each refused on its own: 11 + 1 = 12. The number changes
    // with every row added to the feature.
    EXPECT_EQ(table.Refusals().size(), 12u);
    EXPECT_TRUE(ports.calls.empty()) << "registering runs nothing";
}

} // namespace
