// Autoplay's commands over fake ports, each step recorded in order: every
// row and the Feed To cell's message reach their action and leave the window
// following the mode, as do the window's own requests (on, off, a skip
// without a load, a user's load, a repair), shuffle rebuilds the orders only
// when it goes on and after the flag is set, the selected rows' deck, the
// tick only while autoplay runs, and the rows' menu states and keys against
// the menus' own rules.
#include "CommandTable.h"
#include "DeckAutoplay.h"
#include "MainCommandIds.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Both interfaces share one object and one call list, so a test sees how calls to the rules and
// calls to the window interleave. With two separate fakes, the order between, say, SwitchOnOrOff
// and FollowMode could not be checked.
struct FakePorts : AutoplayRules, AutoplayWindow {
    bool running = false;
    // Two ids rather than one, so a feed that passed on only the first selected row would show in
    // the recorded text.
    std::vector<int> selected = { 3, 5 };
    // The feature, to see what the rules would read of it.
    const DeckAutoplay* feature = nullptr;
    Calls calls;

    // What UserLoad and FeedToOn answer. Tests set them to steer the feature; the fake itself
    // never changes them.
    bool loads = true, feedTo = false;

    void SwitchOnOrOff() override { calls.push_back("SwitchOnOrOff"); }
    void SetOn(bool on) override { calls.push_back(on ? "SetOn(1)" : "SetOn(0)"); }
    void SkipPlayingDeck(bool loadNext) override
    {
        calls.push_back(loadNext ? "SkipPlayingDeck(load)" : "SkipPlayingDeck(no load)");
    }
    bool UserLoad(int deck, int id) override
    {
        calls.push_back("UserLoad(" + std::to_string(deck) + "," + std::to_string(id) + ")");
        return loads;
    }
    void RepairAfterDelete() override { calls.push_back("RepairAfterDelete"); }
    // The flag is read back from the feature at the moment of the call, so the recorded text
    // proves whether shuffle was already set by then. This needs the feature pointer: a test that
    // reaches this call must have set it first, as SetUp does.
    void NewShuffleOrders() override
    {
        calls.push_back(std::string("NewShuffleOrders with shuffle ") + (feature->ShuffleOn() ? "on" : "off"));
    }
    void SetFeedTo(const std::vector<int>& ids, int deck) override
    {
        std::string text = "SetFeedTo(";
        // Each id brings its own trailing comma: ids 3 and 5 for deck 0 give "SetFeedTo(3,5,deck
        // 0)", and an empty list for deck 1 gives "SetFeedTo(deck 1)".
        for (int id : ids)
            text += std::to_string(id) + ",";
        calls.push_back(text + "deck " + std::to_string(deck) + ")");
    }
    void FeedToChanged(int id, int deck) override
    {
        calls.push_back("FeedToChanged(" + std::to_string(id) + "," + std::to_string(deck) + ")");
    }
    // The const queries, this one, Running and SelectedItems, record nothing. The feature may
    // therefore read them as often as it likes without changing an expected list.
    bool FeedToOn() const override { return feedTo; }
    void FeedToSettingChanged() override { calls.push_back("FeedToSettingChanged"); }
    bool Running() const override { return running; }
    void Tick() override { calls.push_back("Tick"); }

    void FollowMode() override { calls.push_back("FollowMode"); }
    void ShowFeedToColumn(bool on) override { calls.push_back(on ? "ShowFeedToColumn(1)" : "ShowFeedToColumn(0)"); }
    void RefreshLibrary() override { calls.push_back("RefreshLibrary"); }
    void ShowShuffle(bool on) override { calls.push_back(on ? "ShowShuffle(1)" : "ShowShuffle(0)"); }
    std::vector<int> SelectedItems() const override { return selected; }
    void ShowManualMixingTip() override { calls.push_back("ShowManualMixingTip"); }
};

class DeckAutoplayTest : public ::testing::Test {
protected:
    // Must stay declared before autoplay: members are initialised in declaration order, and
    // autoplay is constructed from ports, given once as the rules and once as the window.
    FakePorts ports;
    DeckAutoplay autoplay { ports, ports };
    CommandTable table;

    void SetUp() override
    {
        ports.feature = &autoplay;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // table that lacks the rows.
        ASSERT_TRUE(autoplay.Register(table));
    }
};

TEST_F(DeckAutoplayTest, EachRowAndTheFeedToCellReachTheirAction)
{
    // Shuffle is missing here because it does not end in FollowMode; it has a test of its own. The
    // "none" row reaches the rules as deck 9, the same number the cell's message carries further
    // down. The tip row is the one that expects no FollowMode.
    const struct {
        int id;
        Calls expected;
    } rows[] = {
        { MainCommand::kAutoPlay, { "SwitchOnOrOff", "FollowMode" } },
        { MainCommand::kSkipPlayingTrack, { "SkipPlayingDeck(load)", "FollowMode" } },
        { MainCommand::kCmdFeedToDeckA, { "SetFeedTo(3,5,deck 0)", "FollowMode" } },
        { MainCommand::kCmdFeedToDeckB, { "SetFeedTo(3,5,deck 1)", "FollowMode" } },
        { MainCommand::kCmdFeedToNone, { "SetFeedTo(3,5,deck 9)", "FollowMode" } },
        { MainCommand::kCmdAutoplayTip, { "ShowManualMixingTip" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        // The ports are shared by all rows, so without this each row would also be compared
        // against the calls of the rows before it.
        ports.calls.clear();
        // Fatal on purpose: the next line dereferences what Find returns.
        ASSERT_NE(table.Find(row.id), nullptr);
        EXPECT_EQ(table.Find(row.id)->owner, DeckAutoplay::kOwner);
        EXPECT_TRUE(table.Perform(row.id, 0));
        EXPECT_EQ(ports.calls, row.expected);
    }
    // The cell's message names the row's item and its new deck as sent.
    ports.calls.clear();
    EXPECT_TRUE(table.Deliver(MainCommand::kMessageFeedTo, 7, 1));
    EXPECT_TRUE(table.Deliver(MainCommand::kMessageFeedTo, 2, 9));
    // Item first, deck second, as delivered. Every message brings its own FollowMode, so two
    // deliveries leave four entries and not three.
    EXPECT_EQ(ports.calls, (Calls { "FeedToChanged(7,1)", "FollowMode", "FeedToChanged(2,9)", "FollowMode" }));
    EXPECT_TRUE(table.Refusals().empty());
}

TEST_F(DeckAutoplayTest, FeedingWithNothingSelectedHandsTheRulesNoRows)
{
    ports.selected.clear();
    // An empty selection is no refusal: Perform still answers true, the rules get an empty list,
    // and the window follows the mode. An early return in the feature would break this
    // expectation.
    EXPECT_TRUE(table.Perform(MainCommand::kCmdFeedToDeckB, 0));
    EXPECT_EQ(ports.calls, (Calls { "SetFeedTo(deck 1)", "FollowMode" }));
}

TEST_F(DeckAutoplayTest, TheWindowsOwnRequestsLeaveItFollowingTheMode)
{
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the feature
        // comes in as the argument.
        void (*run)(DeckAutoplay&);
        Calls expected;
    } cases[] = {
        { "on", [](DeckAutoplay& a) { a.SetOn(true); }, { "SetOn(1)", "FollowMode" } },
        { "off", [](DeckAutoplay& a) { a.SetOn(false); }, { "SetOn(0)", "FollowMode" } },
        { "skip after a removal", [](DeckAutoplay& a) { a.SkipPlayingTrack(false); },
          { "SkipPlayingDeck(no load)", "FollowMode" } },
        { "repair", [](DeckAutoplay& a) { a.RepairAfterDelete(); }, { "RepairAfterDelete", "FollowMode" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ports.calls.clear();
        c.run(autoplay);
        EXPECT_EQ(ports.calls, c.expected);
    }
    // A user's load answers as the rules do; the mode is followed either way.
    for (bool loads : { true, false }) {
        ports.calls.clear();
        ports.loads = loads;
        // Deck 1 and id 12 differ, so swapped arguments would show up as "UserLoad(12,1)".
        EXPECT_EQ(autoplay.UserLoad(1, 12), loads);
        EXPECT_EQ(ports.calls, (Calls { "UserLoad(1,12)", "FollowMode" }));
    }
}

TEST_F(DeckAutoplayTest, ShuffleRebuildsTheOrdersOnlyWhenItGoesOnAndAfterTheModeIsSet)
{
    ASSERT_FALSE(autoplay.ShuffleOn()) << "off at start";
    // The same command switches shuffle on and, performed again below, off. Only the first run may
    // ask for new orders, and the text "with shuffle on" fails if the flag were set after that
    // call. Neither run records FollowMode.
    EXPECT_TRUE(table.Perform(MainCommand::kShuffle, 0));
    EXPECT_TRUE(autoplay.ShuffleOn());
    EXPECT_EQ(ports.calls, (Calls { "NewShuffleOrders with shuffle on", "ShowShuffle(1)" }));
    ports.calls.clear();
    EXPECT_TRUE(table.Perform(MainCommand::kShuffle, 0));
    EXPECT_FALSE(autoplay.ShuffleOn());
    EXPECT_EQ(ports.calls, (Calls { "ShowShuffle(0)" }));
}

TEST_F(DeckAutoplayTest, TheFeedToSettingShowsOrHidesTheColumnBeforeTheRulesAndTheListFollow)
{
    for (bool on : { true, false }) {
        ports.calls.clear();
        ports.feedTo = on;
        // The caller passes no value: the feature has to ask FeedToOn itself, which is why the
        // port is set just before.
        autoplay.FeedToSettingChanged();
        // The order is part of the check: column first, then the rules, then the library list.
        // Apart from the column's own argument, both settings go through the same three steps.
        EXPECT_EQ(ports.calls, (Calls { on ? "ShowFeedToColumn(1)" : "ShowFeedToColumn(0)", "FeedToSettingChanged",
                                        "RefreshLibrary" }));
    }
}

TEST_F(DeckAutoplayTest, TheTickRunsOnlyWhileAutoplayRuns)
{
    // The port reports not running by default, so this tick must reach neither the rules nor the
    // window.
    autoplay.Tick();
    EXPECT_TRUE(ports.calls.empty());
    ports.running = true;
    autoplay.Tick();
    EXPECT_EQ(ports.calls, (Calls { "Tick", "FollowMode" }));
}

TEST_F(DeckAutoplayTest, TheRowsMenuStatesAreTheMenusOwnAndTheirKeysTheKeyLists)
{
    const int ids[] = { MainCommand::kAutoPlay,       MainCommand::kSkipPlayingTrack, MainCommand::kShuffle,
                        MainCommand::kCmdFeedToDeckA, MainCommand::kCmdFeedToDeckB,   MainCommand::kCmdFeedToNone,
                        MainCommand::kCmdAutoplayTip };
    // Roles are a bit mask with one bit per MainRole value: all bits set provides every role, zero
    // provides none, and a single shifted bit provides just that one.
    const uint32_t allRoles = ~0u;
    const uint32_t noRoles = 0;
    const uint32_t libraryOnly = 1u << unsigned(MainRole::kLibrary);
    const uint32_t autoplayOnly = 1u << unsigned(MainRole::kAutoplay);
    int compared = 0;
    // The full product is 4 * 2 * 2 * 2 * 3 * 2 = 192 snapshots, and with seven ids that makes
    // 1344 comparisons. Unlikely mixes, such as two rows selected in an empty library, are
    // included too: the table and MenuState must agree on those as well.
    for (uint32_t roles : { allRoles, noRoles, libraryOnly, autoplayOnly })
        for (long count : { 0L, 4L })
            for (long selected : { 0L, 2L })
                for (bool feedTo : { false, true })
                    for (int mode : { 0, 1, 2 })
                        for (bool shuffle : { false, true }) {
                            MenuSnapshot s;
                            s.providedRoles = roles;
                            s.libraryCount = count;
                            s.selectedCount = selected;
                            s.feedTo = feedTo;
                            s.autoplayMode = mode;
                            s.shuffle = shuffle;
                            // A new MenuState for every snapshot, so nothing computed for the
                            // previous one can carry over into this comparison.
                            MenuState state;
                            state.Compute(s);
                            for (int id : ids) {
                                SCOPED_TRACE(::testing::Message() << "id " << id << " roles " << roles << " count "
                                                                  << count << " selected " << selected << " feed "
                                                                  << feedTo << " mode " << mode);
                                EXPECT_EQ(table.Enabled(id, s), state.Enabled(id));
                                EXPECT_EQ(table.Checked(id, s), state.Checked(id));
                                ++compared;
                            }
                        }
    // Guards against a test that passes because its loops never ran, for instance after one of the
    // value lists was emptied.
    EXPECT_GT(compared, 0);

    // Ctrl+P and Ctrl+S, as the key list codes them; the others have none.
    constexpr uint32_t kCtrl = 0x00010000;
    // The modifier bit is combined with the letter's character code, so Ctrl+P is 0x00010000 |
    // 0x50 = 0x00010050.
    EXPECT_EQ(table.Find(MainCommand::kAutoPlay)->defaultKey, kCtrl | 'P');
    EXPECT_EQ(table.Find(MainCommand::kShuffle)->defaultKey, kCtrl | 'S');
    for (int id : { MainCommand::kSkipPlayingTrack, MainCommand::kCmdFeedToDeckA, MainCommand::kCmdAutoplayTip })
        EXPECT_EQ(table.Find(id)->defaultKey, 0u) << id;
}

TEST(DeckAutoplay, ASecondOwnerOfTheIdsIsRefused)
{
    FakePorts ports;
    // The feature pointer in ports stays null in this test, so the shuffle command must not be
    // performed here: NewShuffleOrders would dereference it.
    DeckAutoplay first(ports, ports), second(ports, ports);
    CommandTable table;
    EXPECT_TRUE(first.Register(table));
    EXPECT_FALSE(second.Register(table));
    EXPECT_FALSE(table.Refusals().empty());
    // The first owner keeps its rows.
    EXPECT_TRUE(table.Perform(MainCommand::kAutoPlay, 0));
    // Exactly one pair of calls: had the refused feature's row been added beside the first one,
    // the command could have run twice.
    EXPECT_EQ(ports.calls, (Calls { "SwitchOnOrOff", "FollowMode" }));
}

} // namespace
