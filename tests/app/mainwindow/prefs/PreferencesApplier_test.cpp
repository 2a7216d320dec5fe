// Applying the preferences over fake ports, each step recorded in order:
// Safe Live Mode's refusal before the sheet opens, what an OK applies and a
// Cancel leaves alone, the device question and its answers, the crossfade
// shift, the library after a folder change and the tempo scan switched back
// on, the decks fed elsewhere when "FeedTo" comes on during autoplay, the
// headphone advice, and the rows it registers with their menu states.
#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "PreferencesApplier.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object plays all five ports, so steps taken on different ports share one ordered log.
// Questions, stored settings and the crossfade shift are not logged: tests check those by value,
// and their place among the other steps is not covered.
struct FakePorts : PreferencesSettings, PreferencesDialogs, PreferencesAudio, PreferencesWindowParts, MainPrefsHooks {
    // A key missing here reads as an empty string, so the applier cannot tell a setting never
    // stored from one stored empty.
    std::map<std::string, std::string> settings;
    // The sheet's stand-in: edits the settings, says whether OK closed it.
    std::function<bool(FakePorts&, bool& libraryChanged)> sheet = [](FakePorts&, bool&) { return true; };
    // These answers stay as the test set them. Restoring or reopening the devices does not clear
    // devicesChanged, so a second Open on the same fake finds the devices changed again.
    bool outputRunning = false, devicesChanged = false, keysChanged = false;
    bool stopAnswer = true, dontWarnAnswer = false;
    bool soundCard = true, headphoneChannels = true;
    // -1 means SetCrossfadeShift was not called, which is how a Cancel is told from an OK.
    int shift = -1;
    // Maps a library item to the deck it is fed to.
    std::map<long, int> feedTo;
    Calls calls;

    std::string Setting(const char* key) const override
    {
        const auto found = settings.find(key);
        return found == settings.end() ? "" : found->second;
    }
    void Store(const char* key, const char* value) override { settings[key] = value; }

    // The sheet is logged first and then run on this fake, so whatever it edits in settings is in
    // place when RunSheet returns. That lets a test tell a setting read before the sheet from one
    // read after it.
    bool RunSheet(unsigned long page, bool& libraryChanged) override
    {
        calls.push_back("RunSheet(" + std::to_string(page) + ")");
        return sheet(*this, libraryChanged);
    }
    // The tick for not warning again is reported with either answer, so a No can carry it too.
    bool AskStopForDeviceChange(bool& dontWarnAgain) override
    {
        calls.push_back("Ask");
        dontWarnAgain = dontWarnAnswer;
        return stopAnswer;
    }
    // The text becomes part of the entry, so a test of the log also checks which advice was given.
    void Advise(const char* text) override { calls.push_back(std::string("Advise:") + text); }
    void ShowSafeModeTip() override { calls.push_back("SafeModeTip"); }

    bool OutputRunning() const override { return outputRunning; }
    void KeepDeviceSettings() override { calls.push_back("Keep"); }
    bool DeviceSettingsChanged() const override { return devicesChanged; }
    void RestoreDeviceSettings() override { calls.push_back("Restore"); }
    void ReopenDevices() override { calls.push_back("Reopen"); }
    void ResetFirstSounds() override { calls.push_back("ResetFirstSounds"); }
    bool HasSoundCard() const override { return soundCard; }
    bool HasHeadphoneChannels() const override { return headphoneChannels; }

    bool KeysChanged() const override { return keysChanged; }
    void ApplyKeys() override { calls.push_back("ApplyKeys"); }
    void RestartMidiInput() override { calls.push_back("RestartMidi"); }
    void SetCrossfadeShift(int percent) override { shift = percent; }
    void LibraryFolderChanged() override { calls.push_back("LibraryFolderChanged"); }
    void RefreshLibrary() override { calls.push_back("RefreshLibrary"); }
    void ScanTempos() override { calls.push_back("ScanTempos"); }
    // An item not in the map gives 9, which is neither deck, so it counts as fed elsewhere on
    // both.
    int FeedToDeckOf(long item) const override
    {
        const auto found = feedTo.find(item);
        return found == feedTo.end() ? 9 : found->second;
    }

    // This and the next two calls are the ones another owner can take over through SetOwners.
    void StopAllAudio() override { calls.push_back("StopAllAudio"); }
    void ClearDeck(int deck) override { calls.push_back("ClearDeck(" + std::to_string(deck) + ")"); }
    void FeedToChanged() override { calls.push_back("FeedToChanged"); }
};

// What an OK with nothing else changed applies, after the sheet.
const Calls kApplied = { "RestartMidi", "FeedToChanged", "ResetFirstSounds" };

// The head is taken by value, so the shared kApplied list is never changed when it is put in front
// of another list.
Calls Join(Calls head, const Calls& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The members are built in the order they are declared. The ports and the state come before the
// applier because it keeps working on both, and tests go on changing them after it is built.
struct Fixture {
    // With the tempo scan off, an OK adds no library steps, which keeps kApplied right for tests
    // that are not about the library.
    Fixture() { ports.settings["BackgroundBPMScan"] = "0"; }
    FakePorts ports;
    MainCommandState state;
    PreferencesApplier applier { ports, ports, ports, ports, ports, state };
};

// The refusal needs both the mode and running output, so each is also tried without the other.
TEST(PreferencesApplier, SafeLiveModeRefusesTheSheetOnlyWhileOutputRuns)
{
    const struct {
        const char* name;
        bool safeLive, running, opens;
    } cases[] = {
        { "safe, output running", true, true, false },
        { "safe, output stopped", true, false, true },
        { "not safe, output running", false, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.state.safeLiveMode = c.safeLive;
        f.ports.outputRunning = c.running;
        // Open returns false when refused. The tip is then the only entry: the device settings
        // were not even kept.
        EXPECT_EQ(f.applier.Open(0), c.opens);
        if (c.opens)
            EXPECT_EQ(f.ports.calls, Join({ "Keep", "RunSheet(0)" }, kApplied));
        else
            EXPECT_EQ(f.ports.calls, (Calls { "SafeModeTip" }));
    }
}

// The device settings are kept before the sheet opens, so there is something to compare with and
// to go back to. After a Cancel nothing follows the sheet, even with devices and keys reported as
// changed.
TEST(PreferencesApplier, AnOkAppliesWhatChangedAndACancelAppliesNothing)
{
    const struct {
        const char* name;
        bool ok, devices, keys;
        Calls after; // what follows the sheet
    } cases[] = {
        { "OK, nothing changed", true, false, false, kApplied },
        { "OK, keys changed", true, false, true, Join({ "ApplyKeys" }, kApplied) },
        { "OK, devices changed, nothing plays", true, true, false, Join({ "StopAllAudio", "Reopen" }, kApplied) },
        { "Cancel with devices and keys changed", false, true, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The case is captured by reference, which holds because the sheet runs inside this turn
        // of the loop.
        f.ports.sheet = [&c](FakePorts&, bool&) { return c.ok; };
        f.ports.devicesChanged = c.devices;
        f.ports.keysChanged = c.keys;
        EXPECT_EQ(f.applier.Open(1), c.ok);
        EXPECT_EQ(f.ports.calls, Join({ "Keep", "RunSheet(1)" }, c.after));
        // Uses count because reading through the map's brackets would create the key.
        EXPECT_EQ(f.ports.settings.count("WarnOptionsSoundDeviceChange"), 0u) << "asked nothing";
        // With no shift stored an OK applies the default of 2. After a Cancel the fake's -1 is
        // still there.
        EXPECT_EQ(f.ports.shift, c.ok ? 2 : -1);
    }
}

// The answer decides about the devices and nothing else. After a No the old ones are restored, and
// the rest of the OK is applied as usual.
TEST(PreferencesApplier, ADeviceChangeWhileOutputRunsAsksAndNoPutsTheOldDevicesBack)
{
    const struct {
        const char* name;
        // An empty value and "0" both lead to the question, "1" skips it.
        const char* warnBefore;
        // In the last case stop is false but nobody asks, so the audio is stopped and the devices
        // are reopened without a question.
        bool stop, dontWarn;
        Calls devices;
        const char* warnAfter;
    } cases[] = {
        { "No", "0", false, false, { "Ask", "Restore" }, "0" },
        { "No, do not warn again", "", false, true, { "Ask", "Restore" }, "1" },
        { "Stop and Apply", "0", true, false, { "Ask", "StopAllAudio", "Reopen" }, "0" },
        { "Stop and Apply, do not warn again", "0", true, true, { "Ask", "StopAllAudio", "Reopen" }, "1" },
        { "not asked again", "1", false, false, { "StopAllAudio", "Reopen" }, "1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ports.outputRunning = true;
        f.ports.devicesChanged = true;
        f.ports.settings["WarnOptionsSoundDeviceChange"] = c.warnBefore;
        f.ports.stopAnswer = c.stop;
        f.ports.dontWarnAnswer = c.dontWarn;
        // Open reports that the sheet was closed with OK, so it is true even when the device
        // change was turned down.
        EXPECT_TRUE(f.applier.Open(0));
        EXPECT_EQ(f.ports.calls, Join(Join({ "Keep", "RunSheet(0)" }, c.devices), kApplied));
        // The tick is stored with either answer. Without it the stored value has to stay as it
        // was.
        EXPECT_EQ(f.ports.settings["WarnOptionsSoundDeviceChange"], c.warnAfter);
    }
}

// The value is written by the sheet itself, so a shift read too early would be empty and give 2
// where 7 or 15 is expected.
TEST(PreferencesApplier, TheCrossfadeShiftIsReadAfterAnOkAndEmptyGivesTwo)
{
    const std::pair<const char*, int> cases[] = { { "7", 7 }, { "", 2 }, { "15", 15 } };
    for (const auto& [stored, shift] : cases) {
        Fixture f;
        // The capture names the variable again because C++17 does not let a lambda capture a
        // structured binding directly.
        f.ports.sheet = [stored = stored](FakePorts& p, bool&) {
            p.settings["CrossFadeShiftValue"] = stored;
            return true;
        };
        f.applier.Open(0);
        EXPECT_EQ(f.ports.shift, shift) << stored;
    }
}

// A folder change is followed even after a Cancel, as the sheet reports it apart from its answer.
// The scan setting counts after an OK: on, it refreshes the library, and going from off to on also
// starts the tempo scan.
TEST(PreferencesApplier, TheLibraryFollowsAFolderChangeAndTheScanSwitchedBackOn)
{
    const struct {
        const char* name;
        bool ok, libraryChanged;
        // The values before and after the sheet are both needed, since staying on and being
        // switched on end with the same "1" but give different steps.
        const char *scanBefore, *scanAfter;
        Calls library; // in order, among the others
    } cases[] = {
        { "Cancel after the folder changed", false, true, "0", "0", { "LibraryFolderChanged", "RefreshLibrary" } },
        { "OK, scan stays off", true, false, "0", "0", {} },
        { "OK, scan stays on", true, false, "1", "1", { "RefreshLibrary" } },
        { "OK, scan switched on", true, false, "0", "1", { "RefreshLibrary", "ScanTempos" } },
        { "Cancel, scan switched on", false, false, "0", "1", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ports.settings["BackgroundBPMScan"] = c.scanBefore;
        // The scan setting is written even when the sheet is cancelled, so the last case shows
        // that the answer decides and not the stored value.
        f.ports.sheet = [&c](FakePorts& p, bool& libraryChanged) {
            p.settings["BackgroundBPMScan"] = c.scanAfter;
            libraryChanged = c.libraryChanged;
            return c.ok;
        };
        f.applier.Open(0);
        Calls library;
        // Keeps the three library steps in their own order and drops the rest, so where they fall
        // among the other steps is not checked here.
        for (const std::string& call : f.ports.calls)
            if (call == "LibraryFolderChanged" || call == "RefreshLibrary" || call == "ScanTempos")
                library.push_back(call);
        EXPECT_EQ(library, c.library);
    }
}

// Decks are cleared when FeedTo goes from off to on while the autoplay mode is not 0. An empty
// value counts as off, and "yes" counts as on just as "1" does.
TEST(PreferencesApplier, FeedToSwitchedOnDuringAutoplayClearsOnlyDecksFedElsewhere)
{
    const struct {
        const char* name;
        const char *before, *after;
        int autoplayMode;
        Calls cleared;
    } cases[] = {
        { "switched on, autoplay on", "0", "1", 2, { "ClearDeck(0)" } },
        { "switched on, autoplay starting", "", "yes", 1, { "ClearDeck(0)" } },
        { "switched on, autoplay off", "0", "1", 0, {} },
        { "already on", "1", "1", 2, {} },
        { "switched off", "1", "0", 2, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Deck A holds a track fed to B, deck B one fed to B; no deck's item
        // -1 is asked about.
        f.state.loadedItem[0] = 4;
        f.state.loadedItem[1] = 5;
        // Both tracks are fed to deck 1. The one on deck 0 is therefore in the wrong place and
        // gets cleared, while the one on deck 1 is where it belongs and stays.
        f.ports.feedTo = { { 4, 1 }, { 5, 1 } };
        f.state.autoplayMode = c.autoplayMode;
        f.ports.settings["FeedTo"] = c.before;
        f.ports.sheet = [&c](FakePorts& p, bool&) {
            p.settings["FeedTo"] = c.after;
            return true;
        };
        f.applier.Open(0);
        // The clearing comes last, after FeedToChanged has been passed on.
        EXPECT_EQ(f.ports.calls, Join(Join({ "Keep", "RunSheet(0)" }, kApplied), c.cleared));
    }
    // An empty deck is not cleared.
    Fixture f;
    // No item is loaded and feedTo is empty, so looking up an empty deck would get 9 and show up
    // as a ClearDeck. The plain log proves that the deck is passed over.
    f.state.autoplayMode = 2;
    f.ports.sheet = [](FakePorts& p, bool&) {
        p.settings["FeedTo"] = "1";
        return true;
    };
    f.applier.Open(0);
    EXPECT_EQ(f.ports.calls, Join({ "Keep", "RunSheet(0)" }, kApplied));
}

// SetOwners redirects the stop, the clear and the FeedTo notice, and the other ports stay with the
// first fake. The two logs are separate, so the order between them is not checked.
TEST(PreferencesApplier, OwnersSetInsteadTakeTheStopTheClearAndTheFeedTo)
{
    Fixture f;
    FakePorts instead;
    f.applier.SetOwners(&instead);
    f.state.autoplayMode = 2;
    f.state.loadedItem[1] = 3; // fed nowhere
    f.ports.devicesChanged = true;
    f.ports.sheet = [](FakePorts& p, bool&) {
        p.settings["FeedTo"] = "1";
        return true;
    };
    f.applier.Open(0);
    // Deck 1 holds an item the map does not know, so it counts as fed elsewhere and is cleared.
    // Deck 0 is empty and is left alone.
    EXPECT_EQ(instead.calls, (Calls { "StopAllAudio", "FeedToChanged", "ClearDeck(1)" }));
    EXPECT_EQ(f.ports.calls, (Calls { "Keep", "RunSheet(0)", "Reopen", "RestartMidi", "ResetFirstSounds" }));
    // Null brings back the hooks given at construction; it does not switch these calls off.
    f.applier.SetOwners(nullptr);
    f.ports.calls.clear();
    f.applier.Open(0);
    // The devices still read as changed, so the stop and the reopening happen again, now on the
    // first fake. FeedTo was already "1" before this sheet, so no deck is cleared.
    EXPECT_EQ(f.ports.calls, Join({ "Keep", "RunSheet(0)", "StopAllAudio", "Reopen" }, kApplied));
}

// The advice is checked twice: as a plain answer from the two facts, then as the steps the panel's
// message sets off.
TEST(PreferencesApplier, TheHeadphoneAdviceSaysWhatIsWrongAndOpensTheAudioPageWhereThereIsOne)
{
    const struct {
        const char* name;
        // The sound card is looked at first. Without one the text is the same whether or not
        // headphone channels are reported, and no page opens.
        bool soundCard, channels;
        const char* text;
        bool opens;
    } cases[] = {
        { "channels shared with the main output", true, true, PreferencesApplier::kSameOutputText, true },
        { "no headphone channels", true, false, PreferencesApplier::kNoHeadphoneChannelsText, true },
        { "no sound card", false, true, PreferencesApplier::kNoSoundCardText, false },
        { "no sound card, no channels", false, false, PreferencesApplier::kNoSoundCardText, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PreferencesApplier::HeadphoneAdvice advice =
            PreferencesApplier::HeadphoneAdviceFor(c.soundCard, c.channels);
        EXPECT_STREQ(advice.text, c.text);
        EXPECT_EQ(advice.opensAudioPage, c.opens);

        // The panel's message: the alert first, then the audio page.
        Fixture f;
        CommandTable table;
        ASSERT_TRUE(f.applier.Register(table));
        f.ports.soundCard = c.soundCard;
        f.ports.headphoneChannels = c.channels;
        // The sheet is cancelled so that nothing is applied after it and the expected list can end
        // at "RunSheet(1)".
        f.ports.sheet = [](FakePorts&, bool&) { return false; };
        ASSERT_TRUE(table.Deliver(MainCommand::kMessageHeadphonesShared, 0, 0));
        // The audio page is page 1, while the Preferences command opens page 0.
        const Calls opened = { std::string("Advise:") + c.text, "Keep", "RunSheet(1)" };
        // Where no page opens, the advice has to be the only entry.
        EXPECT_EQ(f.ports.calls, c.opens ? opened : Calls { opened.front() });
    }
}

// Covers the way in through the table: the command opens the sheet, its row carries the owner and
// default key, and its menu state agrees with MenuState.
TEST(PreferencesApplier, RegistersPreferencesAndTheHeadphoneMessageWithTheMenusStates)
{
    Fixture f;
    CommandTable table;
    ASSERT_TRUE(f.applier.Register(table));
    // The table starts without refusals, so the count at the end belongs to the second applier
    // alone.
    EXPECT_TRUE(table.Refusals().empty());
    ASSERT_TRUE(table.Perform(MainCommand::kPreferences, 0));
    EXPECT_EQ(f.ports.calls, Join({ "Keep", "RunSheet(0)" }, kApplied));
    const CommandRow* row = table.Find(MainCommand::kPreferences);
    // ASSERT is needed here because the next lines read through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->owner, PreferencesApplier::kOwner);
    EXPECT_EQ(row->defaultKey, 0u);
    // The whole list is compared, so a further message registered by the applier would fail this
    // line.
    EXPECT_EQ(table.MessageIds(), (std::vector<int> { MainCommand::kMessageHeadphonesShared }));

    // The item looks as the menus' own rules make it, whatever the window holds.
    for (const uint32_t roles : { 0u, ~0u }) {
        // Two sets of roles and two autoplay modes make four snapshots. Safe Live Mode is tied to
        // autoplay here, so the two are not varied apart.
        for (const int autoplay : { 0, 2 }) {
            MenuSnapshot s;
            s.providedRoles = roles;
            s.autoplayMode = autoplay;
            s.safeLive = autoplay == 2;
            MenuState state;
            state.Compute(s);
            // MenuState computes the expected answer from the same snapshot, so the rule is not
            // written out a second time in the test.
            EXPECT_EQ(table.Enabled(MainCommand::kPreferences, s), state.Enabled(MainCommand::kPreferences));
            EXPECT_EQ(table.Checked(MainCommand::kPreferences, s), state.Checked(MainCommand::kPreferences));
        }
    }

    // A second applier cannot take the same command or message.
    Fixture again;
    EXPECT_FALSE(again.applier.Register(table));
    // One refusal is for the command and one for the message, so registration does not stop at the
    // first.
    EXPECT_EQ(table.Refusals().size(), 2u);
}

} // namespace
