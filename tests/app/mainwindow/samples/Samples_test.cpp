// Loops and samples over fake ports, each step recorded in order: a pad's
// play, stop and toggle (no clip, an invalid clip, a clip already playing,
// no output, a clip that would not start), its loop switch and volume on
// idle, playing and invalid clips, sync and pitch lock waiting for the
// clip's tempo and a deck that fits, clearing and its refusals, removal
// refreshing the pads only
// when some went, every command and panel message reaching its action, pads
// and values that name no clip, and the rows' menu states and keys against
// the window's menu rules.
#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "Samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object plays all nine ports, so a test compares a single list that also fixes the order of
// calls between different ports. Actions are logged, while plain queries such as IsValid or Bpm
// are not, so asking more or fewer questions does not break a test.
struct FakePorts : SampleClips,
                   SamplePadView,
                   SampleClipSettings,
                   SampleTempo,
                   SampleTempoView,
                   SampleListFiles,
                   SampleListEdits,
                   SampleSafeLive,
                   SamplePanel {
    // A test lowers count to leave a pad without a clip, and the two vectors below keep their
    // eight entries. It must not go above 8, because IsAnyActive walks up to count and at() throws
    // past the end of the vector.
    int count = 8;
    std::vector<bool> invalid = std::vector<bool>(8, false), active = std::vector<bool>(8, false);
    // The field starts is the state a clip has after Start, removes is what RemoveSelected
    // returns, and confirms is the answer to ConfirmClear. The defaults describe the case where
    // everything succeeds, so a test row sets only what differs.
    bool output = true, starts = true, removes = true, safeLive = false, confirms = true;
    bool playFailed = false, syncs = true;
    // The tests use three kinds of value: 120 is a measured tempo, 0 means the clip is still being
    // measured, and 1 means that no tempo was found.
    double bpm = 120;
    // With syncDeck at -1 neither deck fits, and with firstSelected at -1 no pad is selected.
    int syncDeck = 1, firstSelected = 2;
    Calls calls;

    void Log(const std::string& what) { calls.push_back(what); }
    // A bool or signed char argument widens to long here, so true is logged as 1 and a volume of
    // -6 as the number -6, not as a character.
    void Log(const std::string& what, long a) { calls.push_back(what + "(" + std::to_string(a) + ")"); }
    void Log(const std::string& what, long a, long b)
    {
        calls.push_back(what + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }

    int Count() const override { return count; }
    // A negative pad turns into a huge size_t and at() throws, as it does for 8. An index that
    // Samples failed to check therefore breaks the test instead of reading outside the vector.
    bool IsValid(int pad) const override { return !invalid.at(size_t(pad)); }
    bool IsActive(int pad) const override { return active.at(size_t(pad)); }
    void Start(int pad) override
    {
        Log("Start", pad);
        // With starts false the clip stays idle after Start, so Samples can learn of the failure
        // only by asking IsActive again.
        active.at(size_t(pad)) = starts;
    }
    void Stop(int pad) override
    {
        Log("Stop", pad);
        active.at(size_t(pad)) = false;
    }
    bool IsOutputRunning() const override { return output; }
    bool IsAnyActive() const override
    {
        for (int i = 0; i < count; ++i)
            if (active.at(size_t(i)))
                return true;
        return false;
    }
    void SetAllInactive() override
    {
        Log("SetAllInactive");
        // Clears every entry and keeps the size, so later at() calls remain in range.
        active.assign(active.size(), false);
    }

    void ShowInvalid(int pad) override { Log("ShowInvalid", pad); }
    void ShowPlaying(int pad) override { Log("ShowPlaying", pad); }
    void ShowStopped(int pad) override { Log("ShowStopped", pad); }

    void RevertLoop(int pad) override { Log("RevertLoop", pad); }

    void SetLoop(int pad, bool on) override { Log("SetLoop", pad, on); }
    void SetVolume(int pad, signed char volume) override { Log("SetVolume", pad, volume); }
    void ApplyLoopWhilePlaying(int pad) override { Log("ApplyLoop", pad); }
    void ApplyVolumeWhilePlaying(int pad) override { Log("ApplyVolume", pad); }
    void SaveList() override { Log("SaveList"); }
    void SaveListSoon() override { Log("SaveListSoon"); }

    // The pad is ignored here and in Bpm: one value answers for every clip, which is enough
    // because each sync case touches a single pad.
    bool PlayFailed(int) const override { return playFailed; }
    double Bpm(int) const override { return bpm; }
    // Only the deck named by syncDeck fits the clip's beat.
    samplelist::SyncDeckFacts DeckFacts(int, int deck) const override
    {
        samplelist::SyncDeckFacts facts;
        // The other facts keep their defaults, so valid is what tells the two decks apart.
        facts.valid = deck == syncDeck;
        return facts;
    }
    // Always deck A, while syncDeck starts as 1. The expected Sync(3,1) thus shows that a fitting
    // deck is chosen over a last loaded one that does not fit.
    int LastLoadedDeck() const override { return 0; }
    bool Sync(int pad, int deck) override
    {
        // Logged before the answer is given, so a refused sync still leaves its Sync entry,
        // followed by the reset that Samples makes.
        Log("Sync", pad, deck);
        return syncs;
    }
    void Unsync(int pad) override { Log("Unsync", pad); }
    void PitchLock(int pad, bool on) override { Log("PitchLock", pad, on); }

    void RevertSync(int pad) override { Log("RevertSync", pad); }
    void RevertPitchLock(int pad) override { Log("RevertPitchLock", pad); }
    void ResetSync(int pad) override { Log("ResetSync", pad); }
    void ShowStillMeasuring(int pad) override { Log("ShowStillMeasuring", pad); }
    void ShowNoBpm() override { Log("ShowNoBpm"); }
    void ShowNoDeckFits(int pad) override { Log("ShowNoDeckFits", pad); }

    void AddFiles() override { Log("AddFiles"); }
    void AddFolder() override { Log("AddFolder"); }
    void Download() override { Log("Download"); }
    void Import() override { Log("Import"); }
    void Export() override { Log("Export"); }
    // The pointer is only turned into a number and never read, so a test can pass a made-up value
    // such as 0x1234, logged as 4660.
    void AddDropped(const void* files) override { Log("AddDropped", long(reinterpret_cast<intptr_t>(files))); }

    bool RemoveSelected() override
    {
        Log("RemoveSelected");
        return removes;
    }
    // This reads the first id at once, so Samples has to stop a null list before it gets here.
    // Only that first id is logged.
    void Removed(const int* ids) override { Log("Removed", long(ids[0])); }
    bool ConfirmClear() override
    {
        Log("ConfirmClear");
        return confirms;
    }
    void RemoveAll() override { Log("RemoveAll"); }
    int FirstSelected() const override { return firstSelected; }
    void MoveToTop(int pad) override { Log("MoveToTop", pad); }
    void EditBpm() override { Log("EditBpm"); }
    void EditWithEditor() override { Log("EditWithEditor"); }

    bool SafeLiveMode() const override { return safeLive; }
    void ShowRefusal() override { Log("ShowRefusal"); }

    void ShowTab() override { Log("ShowTab"); }
    void Refresh() override { Log("Refresh"); }
    void SelectionChanged() override { Log("SelectionChanged"); }
    void SearchChanged() override { Log("SearchChanged"); }
    void UpdateKeyTips() override { Log("UpdateKeyTips"); }
};

// Members are built in the order they are declared, so ports must stay above samples, which takes
// it nine times in its constructor. Each case makes a new Fixture, so no clip state or logged call
// carries over to the next.
struct Fixture {
    FakePorts ports;
    Samples samples { ports, ports, ports, ports, ports, ports, ports, ports, ports };
    CommandTable table;
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns from its function and
    // cannot be used in a constructor.
    Fixture() { EXPECT_TRUE(samples.Register(table)); }
};

// The member set is a plain function pointer, so the lambdas in the tables must capture nothing
// and reach the fake only through their argument.
struct PadCase {
    const char* name;
    void (*set)(FakePorts&);
    Calls calls;
};

TEST(Samples, PlayStartsAValidIdleClipAndShowsItOnlyWhileTheOutputRuns)
{
    // Pad 2 is used throughout. Without output, Start has already made the clip active, so
    // SetAllInactive must follow to undo it and ShowPlaying is left out. With starts false there
    // is nothing to undo and the list ends after Start. A count of 2 makes pad 2 the first one
    // past the end.
    const PadCase cases[] = {
        { "idle clip", [](FakePorts&) { }, { "Start(2)", "ShowPlaying(2)" } },
        { "already playing: not started again", [](FakePorts& p) { p.active[2] = true; }, { "ShowPlaying(2)" } },
        { "invalid clip: told, not started", [](FakePorts& p) { p.invalid[2] = true; }, { "ShowInvalid(2)" } },
        { "no output: nothing waits to be heard", [](FakePorts& p) { p.output = false; },
          { "Start(2)", "SetAllInactive" } },
        { "would not start", [](FakePorts& p) { p.starts = false; }, { "Start(2)" } },
        { "no clip on the pad", [](FakePorts& p) { p.count = 2; }, {} },
    };
    for (const PadCase& c : cases) {
        Fixture f;
        c.set(f.ports);
        // The play commands have consecutive ids, one for each pad, so adding 2 names pad 2.
        // Perform must return true even when nothing is played, as the command itself is known to
        // the table.
        ASSERT_TRUE(f.table.Perform(MainCommand::kFirstPlaySample + 2, 0)) << c.name;
        EXPECT_EQ(f.ports.calls, c.calls) << c.name;
    }
    Fixture f;
    // Called directly, since these are the values just outside the eight pads on either side. Both
    // must be dropped before any port is asked about the pad, or the fake would throw.
    f.samples.Play(-1);
    f.samples.Play(8);
    EXPECT_EQ(f.ports.calls, Calls {});
    EXPECT_EQ(f.ports.active, std::vector<bool>(8, false));
}

TEST(Samples, StopAndToggleActOnlyOnAValidPlayingClip)
{
    // Stop says nothing when it has nothing to do, even for an invalid clip marked as active.
    // Toggle on an idle clip takes the same path as Play, so an invalid clip is reported with
    // ShowInvalid there.
    const struct {
        const char* name;
        int id;
        void (*set)(FakePorts&);
        Calls calls;
    } cases[] = {
        { "stop a playing clip", MainCommand::kFirstStopSample + 7, [](FakePorts& p) { p.active[7] = true; },
          { "Stop(7)", "ShowStopped(7)" } },
        { "stop an idle clip", MainCommand::kFirstStopSample + 7, [](FakePorts&) { }, {} },
        { "stop an invalid clip", MainCommand::kFirstStopSample + 7,
          [](FakePorts& p) { p.active[7] = p.invalid[7] = true; }, {} },
        { "stop, no clip on the pad", MainCommand::kFirstStopSample + 7, [](FakePorts& p) { p.count = 7; }, {} },
        { "toggle a playing clip", MainCommand::kFirstTogglePlaySample, [](FakePorts& p) { p.active[0] = true; },
          { "Stop(0)", "ShowStopped(0)" } },
        { "toggle an idle clip", MainCommand::kFirstTogglePlaySample, [](FakePorts&) { },
          { "Start(0)", "ShowPlaying(0)" } },
        { "toggle an invalid clip", MainCommand::kFirstTogglePlaySample, [](FakePorts& p) { p.invalid[0] = true; },
          { "ShowInvalid(0)" } },
        { "toggle, no clips", MainCommand::kFirstTogglePlaySample, [](FakePorts& p) { p.count = 0; }, {} },
    };
    for (const auto& c : cases) {
        Fixture f;
        c.set(f.ports);
        ASSERT_TRUE(f.table.Perform(c.id, 0)) << c.name;
        EXPECT_EQ(f.ports.calls, c.calls) << c.name;
    }
}

TEST(Samples, MovingToTopTakesTheFirstSelectedPadAndKeepsTheKeyTipsAndTheFile)
{
    Fixture f;
    ASSERT_TRUE(f.table.Perform(MainCommand::kCmdMoveSampleToTop, 0));
    EXPECT_EQ(f.ports.calls, Calls({ "MoveToTop(2)", "Refresh", "UpdateKeyTips", "SaveList" }));
    f.ports.calls.clear();
    // With no pad selected the command still counts as performed, but nothing is moved, redrawn or
    // written.
    f.ports.firstSelected = -1;
    ASSERT_TRUE(f.table.Perform(MainCommand::kCmdMoveSampleToTop, 0));
    EXPECT_EQ(f.ports.calls, Calls {});
}

TEST(Samples, RemovingShowsTheTabAndWritesAndRefreshesOnlyWhenSomeWent)
{
    for (bool removes : { true, false }) {
        Fixture f;
        f.ports.removes = removes;
        ASSERT_TRUE(f.table.Perform(MainCommand::kCmdRemoveSamples, 0));
        // The panel's message must do exactly what the command did, so the expected list is the
        // same sequence twice.
        ASSERT_TRUE(f.table.Deliver(MainCommand::kMessageRemoveSamples, 0, 0));
        // The tab is shown before the removal is tried, so ShowTab appears even when nothing went.
        // SaveList and Refresh depend on what RemoveSelected returned.
        const Calls once = removes ? Calls { "ShowTab", "RemoveSelected", "SaveList", "Refresh" }
                                   : Calls { "ShowTab", "RemoveSelected" };
        Calls twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        EXPECT_EQ(f.ports.calls, twice) << removes;
    }
}

TEST(Samples, SyncAndPitchLockWaitForAMeasuredTempoAndSyncForADeckThatFits)
{
    // The rows fix the order of the checks: first that the pad has a clip, then that its file did
    // not fail, then that the tempo is measured, and only then on or off. That is why switching
    // sync off during measuring also ends in ShowStillMeasuring and ResetSync. Each refusal puts
    // the switch back, with RevertSync for a failed file and ResetSync for the other sync
    // refusals.
    const struct {
        const char* name;
        void (*set)(FakePorts&);
        // The field pitch picks SetPitchLock over SetSync, and on is the value passed to it.
        bool pitch, on;
        Calls calls;
    } cases[] = {
        { "sync", [](FakePorts&) { }, false, true, { "Sync(3,1)" } },
        { "sync to deck A", [](FakePorts& p) { p.syncDeck = 0; }, false, true, { "Sync(3,0)" } },
        { "sync off", [](FakePorts&) { }, false, false, { "Unsync(3)" } },
        { "no deck fits", [](FakePorts& p) { p.syncDeck = -1; }, false, true,
          { "ShowNoDeckFits(3)", "ResetSync(3)" } },
        { "the console refuses", [](FakePorts& p) { p.syncs = false; }, false, true,
          { "Sync(3,1)", "ResetSync(3)" } },
        { "sync while measured", [](FakePorts& p) { p.bpm = 0; }, false, true,
          { "ShowStillMeasuring(3)", "ResetSync(3)" } },
        { "sync off while measured", [](FakePorts& p) { p.bpm = 0; }, false, false,
          { "ShowStillMeasuring(3)", "ResetSync(3)" } },
        { "sync, no tempo found", [](FakePorts& p) { p.bpm = 1; }, false, true, { "ShowNoBpm", "ResetSync(3)" } },
        { "sync, the file failed", [](FakePorts& p) { p.playFailed = true; }, false, true, { "RevertSync(3)" } },
        { "sync, the file is gone",
          [](FakePorts& p) {
              // A failed file alone only reverts the switch. With the clip invalid as well,
              // ShowInvalid follows the revert.
              p.playFailed = true;
              p.invalid[3] = true;
          },
          false, true, { "RevertSync(3)", "ShowInvalid(3)" } },
        { "pitch lock", [](FakePorts&) { }, true, true, { "PitchLock(3,1)" } },
        { "pitch lock off", [](FakePorts&) { }, true, false, { "PitchLock(3,0)" } },
        // A tempo found to be none still locks the pitch: only sync needs a beat.
        { "pitch lock, no tempo found", [](FakePorts& p) { p.bpm = 1; }, true, true, { "PitchLock(3,1)" } },
        { "pitch lock while measured", [](FakePorts& p) { p.bpm = 0; }, true, true,
          { "ShowStillMeasuring(3)", "RevertPitchLock(3)" } },
        { "pitch lock, the file is gone",
          [](FakePorts& p) {
              p.playFailed = true;
              p.invalid[3] = true;
          },
          true, true, { "RevertPitchLock(3)", "ShowInvalid(3)" } },
        { "no clip on the pad", [](FakePorts& p) { p.count = 3; }, false, true, {} },
        { "pitch lock, no clip on the pad", [](FakePorts& p) { p.count = 3; }, true, true, {} },
    };
    for (const auto& c : cases) {
        Fixture f;
        c.set(f.ports);
        if (c.pitch)
            f.samples.SetPitchLock(3, c.on);
        else
            f.samples.SetSync(3, c.on);
        EXPECT_EQ(f.ports.calls, c.calls) << c.name;
    }
}

TEST(Samples, ClearingAsksFirstAndSafeLiveModeKeepsAListThatPlays)
{
    // An empty list ends the command before any question. The Safe Live Mode refusal also comes
    // before ConfirmClear, so the user is not asked about something that would then be refused.
    const PadCase cases[] = {
        { "confirmed", [](FakePorts&) { }, { "ConfirmClear", "ShowTab", "RemoveAll", "Refresh", "SaveList" } },
        { "cancelled", [](FakePorts& p) { p.confirms = false; }, { "ConfirmClear" } },
        { "nothing to clear", [](FakePorts& p) { p.count = 0; }, {} },
        { "Safe Live Mode, a clip plays",
          [](FakePorts& p) {
              // Both conditions are needed for the refusal. The two rows after this one set one of
              // them each, and clearing goes ahead.
              p.safeLive = true;
              p.active[6] = true;
          },
          { "ShowRefusal" } },
        { "Safe Live Mode, all quiet", [](FakePorts& p) { p.safeLive = true; },
          { "ConfirmClear", "ShowTab", "RemoveAll", "Refresh", "SaveList" } },
        { "a clip plays, Safe Live Mode off", [](FakePorts& p) { p.active[6] = true; },
          { "ConfirmClear", "ShowTab", "RemoveAll", "Refresh", "SaveList" } },
    };
    for (const PadCase& c : cases) {
        Fixture f;
        c.set(f.ports);
        ASSERT_TRUE(f.table.Perform(MainCommand::kCmdClearSamples, 0)) << c.name;
        EXPECT_EQ(f.ports.calls, c.calls) << c.name;
    }
}

TEST(Samples, EachCommandReachesItsAction)
{
    using M = MainCommand;
    // The list is compared in full, so a command wired to the wrong action fails, and so does one
    // that does something extra. Pads 0 and 7 check both ends of the id ranges.
    const struct {
        int id;
        Calls calls;
    } rows[] = {
        { M::kCmdAddSamples, { "AddFiles" } },
        { M::kCmdAddSampleFolder, { "AddFolder" } },
        { M::kCmdDownloadSamples, { "Download" } },
        { M::kCmdClearSamples, { "ConfirmClear", "ShowTab", "RemoveAll", "Refresh", "SaveList" } },
        { M::kCmdEditSampleBpm, { "EditBpm" } },
        { M::kCmdEditSampleWithTovik, { "EditWithEditor" } },
        { M::kCmdMoveSampleToTop, { "MoveToTop(2)", "Refresh", "UpdateKeyTips", "SaveList" } },
        { M::kCmdImportSampleList, { "Import" } },
        { M::kCmdExportSampleList, { "Export" } },
        { M::kFirstPlaySample, { "Start(0)", "ShowPlaying(0)" } },
        { M::kFirstPlaySample + 7, { "Start(7)", "ShowPlaying(7)" } },
        { M::kFirstTogglePlaySample + 7, { "Start(7)", "ShowPlaying(7)" } },
    };
    for (const auto& row : rows) {
        Fixture f;
        ASSERT_TRUE(f.table.Perform(row.id, 0)) << row.id;
        EXPECT_EQ(f.ports.calls, row.calls) << row.id;
        // Find is used without a null check because Perform has just succeeded for the same id.
        EXPECT_EQ(f.table.Find(row.id)->owner, Samples::kOwner);
    }
}

TEST(Samples, EachPanelMessageReachesItsActionAndValuesNamingNoClipAskNothing)
{
    using M = MainCommand;
    // Static, so the array outlives the rows that carry its address as a number. The fake logs
    // only the first id, hence Removed(3).
    static const int removed[] = { 3, -1 };
    const long removedAddress = long(reinterpret_cast<intptr_t>(removed));
    const struct {
        int message;
        // The pad arrives as a long and must be range-checked before it is narrowed to int. The
        // low 32 bits of 0x100000000 are all zero, so an early cast would turn it into pad 0 and
        // sync the wrong clip, while the row expects no call. For switches any b other than 0
        // means on: 5 syncs just as 1 would. In the expected Sync(1,1) the second number is the
        // deck, not the switch.
        long a, b;
        Calls calls;
    } rows[] = {
        { M::kMessagePlaySample, 5, 0, { "Start(5)", "ShowPlaying(5)" } },
        { M::kMessagePlaySample, -1, 0, {} },
        { M::kMessageStopSample, 5, 0, {} }, // not playing
        { M::kMessageSampleVolume, 3, -6, { "SetVolume(3,-6)", "SaveListSoon" } },
        { M::kMessageSampleVolume, 8, -6, {} },
        { M::kMessageSampleVolume, -1, -6, {} },
        { M::kMessageSampleLoop, 2, 1, { "SetLoop(2,1)", "SaveList" } },
        { M::kMessageSampleLoop, 2, 0, { "SetLoop(2,0)", "SaveList" } },
        { M::kMessageSampleLoop, 8, 1, {} },
        { M::kMessageSampleSync, 1, 0, { "Unsync(1)" } },
        { M::kMessageSampleSync, 1, 5, { "Sync(1,1)" } },
        { M::kMessageSampleSync, 0x100000000L, 1, {} },
        { M::kMessageSamplePitch, 4, 1, { "PitchLock(4,1)" } },
        { M::kMessageSamplePitch, 9, 1, {} },
        { M::kMessageAddSamples, 0, 0, { "AddFiles" } },
        { M::kMessageDownloadSamples, 0, 0, { "Download" } },
        { M::kMessageClearSamples, 0, 0, { "ConfirmClear", "ShowTab", "RemoveAll", "Refresh", "SaveList" } },
        { M::kMessageSampleSelection, 0, 0, { "SelectionChanged" } },
        { M::kMessageSampleSearchChanged, 0, 0, { "SearchChanged" } },
        { M::kMessageSamplesRemoved, removedAddress, 0, { "Removed(3)", "SaveList" } },
        { M::kMessageSamplesRemoved, 0, 0, {} },
        { M::kMessageFilesDroppedOnSamples, 0x1234, 0, { "AddDropped(4660)" } },
        { M::kMessageFilesDroppedOnSamples, 0, 0, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("message " + std::to_string(row.message) + " a " + std::to_string(row.a));
        Fixture f;
        // Deliver must return true even for a pad without a clip or a null pointer: the message is
        // taken and then ignored.
        ASSERT_TRUE(f.table.Deliver(row.message, row.a, row.b));
        EXPECT_EQ(f.ports.calls, row.calls);
    }
    // The pad's slider sends decibels as a signed byte.
    Fixture f;
    // -96 lies within a signed byte's range of -128 to 127, so it must arrive unchanged, with its
    // sign.
    f.table.Deliver(M::kMessageSampleVolume, 0, -96);
    EXPECT_EQ(f.ports.calls, Calls({ "SetVolume(0,-96)", "SaveListSoon" }));
}

TEST(Samples, LoopAndVolumeReachAPlayingClipAtOnceAndAnInvalidClipsSwitchGoesBack)
{
    // The new value goes to the console first, then to the sound if the clip is active, and the
    // list is written last. A loop switch saves at once, while a volume change uses SaveListSoon.
    // A refused loop on an invalid clip saves nothing.
    const struct {
        const char* name;
        void (*set)(FakePorts&);
        void (*act)(Samples&);
        Calls calls;
    } cases[] = {
        { "loop on a playing clip", [](FakePorts& p) { p.active[1] = true; },
          [](Samples& s) { s.SetLoop(1, true); }, { "SetLoop(1,1)", "ApplyLoop(1)", "SaveList" } },
        { "loop on an invalid clip", [](FakePorts& p) { p.invalid[1] = true; },
          [](Samples& s) { s.SetLoop(1, true); }, { "RevertLoop(1)", "ShowInvalid(1)" } },
        { "volume of a playing clip", [](FakePorts& p) { p.active[1] = true; },
          [](Samples& s) { s.SetVolume(1, -12); }, { "SetVolume(1,-12)", "ApplyVolume(1)", "SaveListSoon" } },
        // The console's volume needs no file: an invalid clip keeps it too.
        { "volume of an invalid clip", [](FakePorts& p) { p.invalid[1] = true; },
          [](Samples& s) { s.SetVolume(1, -3); }, { "SetVolume(1,-3)", "SaveListSoon" } },
        { "no clip on the pad", [](FakePorts& p) { p.count = 1; },
          [](Samples& s) {
              // Both calls share one case: with a count of 1, pad 1 is just past the end, and
              // neither may log anything.
              s.SetLoop(1, true);
              s.SetVolume(1, 0);
          },
          {} },
    };
    for (const auto& c : cases) {
        Fixture f;
        c.set(f.ports);
        c.act(f.samples);
        EXPECT_EQ(f.ports.calls, c.calls) << c.name;
    }
}

TEST(Samples, TheRowsMenuStatesAreTheWindowsMenuRulesAndTheKeysTheKeyLists)
{
    Fixture f;
    EXPECT_TRUE(f.table.Refusals().empty());
    const std::vector<int> ids = f.table.Ids();
    // Ten single commands plus three ranges, play, stop and toggle, with one id for each pad.
    // Adding a command to Samples means changing the 10.
    EXPECT_EQ(ids.size(), 10u + 3u * MainCommand::kSamplePads);
    // Each state starts from a default MenuSnapshot and sets only the fields it needs. The setters
    // leave providedRoles alone, so every state can be tried under both role masks.
    const struct {
        const char* name;
        void (*set)(MenuSnapshot&);
    } states[] = {
        { "empty list", [](MenuSnapshot&) { } },
        { "some clips", [](MenuSnapshot& s) { s.clipCount = 5; } },
        { "full list", [](MenuSnapshot& s) { s.clipCount = 32; } },
        { "pads selected",
          [](MenuSnapshot& s) {
              s.clipCount = 5;
              s.selectedPads = 2;
          } },
        { "one clip selected, its file there",
          [](MenuSnapshot& s) {
              s.clipCount = 5;
              s.selectedPads = 1;
              s.selectedClipFileExists = true;
          } },
        { "the selected clip plays",
          [](MenuSnapshot& s) {
              s.clipCount = 5;
              s.selectedPads = 1;
              s.selectedClipFileExists = true;
              s.selectedClipPlaying = true;
          } },
    };
    for (const auto& c : states)
        for (uint32_t roles : { ~0u, ~(1u << unsigned(MainRole::kSamples)) }) {
            // The masks are all roles, and all roles but kSamples, so the rows are also compared
            // with the samples role missing.
            MenuSnapshot s;
            s.providedRoles = roles;
            c.set(s);
            // MenuState computes from the same snapshot and serves as the reference. A rule
            // changed in only one of the two places fails here, with the state, id and roles
            // printed.
            MenuState state;
            state.Compute(s);
            for (int id : ids) {
                EXPECT_EQ(f.table.Enabled(id, s), state.Enabled(id)) << c.name << " " << id << " " << roles;
                // The sample rows must give -1 in every state, as MenuState does, and not the 0 or
                // 1 of a row that can be ticked.
                EXPECT_EQ(f.table.Checked(id, s), -1) << id;
                EXPECT_EQ(state.Checked(id), -1) << id;
            }
        }
    // 'O' is 0x4F, so the whole key value is 0x0002004F.
    EXPECT_EQ(f.table.Find(MainCommand::kCmdAddSamples)->defaultKey, 0x00020000u | 'O');
    EXPECT_EQ(f.table.Find(MainCommand::kCmdRemoveSamples)->defaultKey, 0x33000000u | 0x00010000u);
    EXPECT_EQ(f.table.Find(MainCommand::kCmdClearSamples)->defaultKey, 0u);
    EXPECT_EQ(f.table.Find(MainCommand::kFirstTogglePlaySample)->defaultKey, 0u);

    // A second owner cannot take the same commands or messages.
    FakePorts ports;
    Samples again(ports, ports, ports, ports, ports, ports, ports, ports, ports);
    EXPECT_FALSE(again.Register(f.table));
    // One refusal for each command id and one for each message id. This shows that Register goes
    // on after the first clash instead of stopping there. The table had no refusals before this
    // point, so the sum is exact.
    EXPECT_EQ(f.table.Refusals().size(), ids.size() + f.table.MessageIds().size());
}

} // namespace
