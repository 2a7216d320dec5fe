// The command table: rows performed with their value, ids nobody took
// refused, duplicates refused with the rows already there kept,
// deck pairs registered whole or not at all, and the menu predicates.
#include "CommandTable.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The handlers capture this, so a Recorder must stay in place for as long as a table can call
// them. The tests declare it before the table, which makes it outlive the table.
struct Recorder {
    std::vector<std::string> calls;
    std::function<void(int)> Handler(const std::string& name)
    {
        return [this, name](int value) { calls.push_back(name + "(" + std::to_string(value) + ")"); };
    }
};

// The predicates and the default key keep the values CommandRow gives them, so a row built here
// stands for the plainest kind of command.
CommandRow Row(int id, const std::string& owner, std::function<void(int)> handler)
{
    CommandRow row;
    row.id = id;
    row.owner = owner;
    row.handler = std::move(handler);
    return row;
}

TEST(CommandTable, PerformsTheRowOfAnIdWithItsValueAndLeavesOtherIdsAlone)
{
    Recorder r;
    CommandTable table;
    ASSERT_TRUE(table.Register(Row(1500, "one", r.Handler("one"))));
    ASSERT_TRUE(table.Register(Row(1501, "two", r.Handler("two"))));
    // The rows are performed in the reverse of their registration order, so the recorded list
    // shows that the id picks the row and its place in the table does not.
    EXPECT_TRUE(table.Perform(1501, 7));
    EXPECT_TRUE(table.Perform(1500, 0));
    EXPECT_FALSE(table.Perform(1502, 0));
    EXPECT_FALSE(table.Perform(0, 0));
    EXPECT_EQ(r.calls, (std::vector<std::string>{ "two(7)", "one(0)" }));
    EXPECT_EQ(table.Find(1502), nullptr);
    MenuSnapshot s;
    // -1 means there is no answer for this id, which callers must keep apart from 0 for no and 1
    // for yes.
    EXPECT_EQ(table.Enabled(1502, s), -1);
    EXPECT_EQ(table.Checked(1502, s), -1);
    EXPECT_EQ(table.Ids(), (std::vector<int>{ 1500, 1501 }));
    EXPECT_TRUE(table.Refusals().empty());
}

TEST(CommandTable, RefusesASecondRowForAnIdAndKeepsTheFirst)
{
    Recorder r;
    CommandTable table;
    ASSERT_TRUE(table.Register(Row(1433, "deck transport", r.Handler("first"))));
    EXPECT_FALSE(table.Register(Row(1433, "late feature", r.Handler("second"))));
    ASSERT_EQ(table.Refusals().size(), 1u);
    // The report names the id and both owners.
    const std::string& why = table.Refusals()[0];
    EXPECT_NE(why.find("1433"), std::string::npos) << why;
    EXPECT_NE(why.find("deck transport"), std::string::npos) << why;
    EXPECT_NE(why.find("late feature"), std::string::npos) << why;
    // Running the command shows that the first handler is still the one in place. Checking the
    // owner alone would miss a row whose handler had been replaced.
    table.Perform(1433, 0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{ "first(0)" }));
    EXPECT_EQ(table.Find(1433)->owner, "deck transport");
}

TEST(CommandTable, RefusesRowsThatCouldNeverRun)
{
    Recorder r;
    CommandTable table;
    EXPECT_FALSE(table.Register(Row(1500, "no handler", nullptr)));
    EXPECT_FALSE(table.Register(Row(0, "no id", r.Handler("x"))));
    EXPECT_FALSE(table.RegisterMessage(88, "no handler", nullptr));
    // Refused commands and refused messages share one list: two rows and one message make three.
    EXPECT_EQ(table.Refusals().size(), 3u);
    EXPECT_TRUE(table.Ids().empty());
    EXPECT_TRUE(table.MessageIds().empty());
}

TEST(CommandTable, ADeckPairGivesEachRowItsDeckAndGoesInWholeOrNotAtAll)
{
    std::vector<std::string> calls;
    DeckPairRows pair;
    // The handler gets deck 0 for idA and deck 1 for idB, so performing 1434 with 3 records "1:3".
    pair.idA = 1433;
    pair.idB = 1434;
    pair.owner = "pair";
    pair.handler = [&](int deck, int value) { calls.push_back(std::to_string(deck) + ":" + std::to_string(value)); };
    pair.enabled = [](const MenuSnapshot& s, int deck) { return s.deck[deck].loaded; };
    pair.checked = [](const MenuSnapshot& s, int deck) { return s.deck[deck].pan; };
    // Just deck B gets a key, so a key given to the wrong deck or to both would show in the two
    // checks below.
    pair.defaultKeys[1] = 32;

    CommandTable table;
    ASSERT_TRUE(table.Register(pair));
    table.Perform(1434, 3);
    table.Perform(1433, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{ "1:3", "0:0" }));
    EXPECT_EQ(table.Find(1433)->defaultKey, 0u);
    EXPECT_EQ(table.Find(1434)->defaultKey, 32u);

    MenuSnapshot s;
    // The two decks are set crosswise, B loaded and A with pan. Each predicate must then answer 0
    // for one id and 1 for the other, and swapped decks would fail all four checks.
    s.deck[1].loaded = true;
    s.deck[0].pan = true;
    EXPECT_EQ(table.Enabled(1433, s), 0);
    EXPECT_EQ(table.Enabled(1434, s), 1);
    EXPECT_EQ(table.Checked(1433, s), 1);
    EXPECT_EQ(table.Checked(1434, s), 0);

    // B's id taken: A stays free.
    CommandTable other;
    // The taken id is the pair's second one. A table that added A's row before looking at B's id
    // would leave 1433 behind.
    ASSERT_TRUE(other.Register(Row(1434, "first", [](int) { })));
    EXPECT_FALSE(other.Register(pair));
    EXPECT_EQ(other.Find(1433), nullptr);
    EXPECT_EQ(other.Find(1434)->owner, "first");
    // A refused pair counts as one refusal, not one for each of its rows.
    EXPECT_EQ(other.Refusals().size(), 1u);
    // One id for both decks.
    DeckPairRows same = pair;
    same.idB = same.idA = 1500;
    EXPECT_FALSE(other.Register(same));
    EXPECT_EQ(other.Find(1500), nullptr);
}

TEST(CommandTable, ARowWithoutPredicatesIsAlwaysEnabledAndCarriesNoMark)
{
    CommandTable table;
    ASSERT_TRUE(table.Register(Row(1500, "plain", [](int) { })));
    MenuSnapshot s;
    EXPECT_EQ(table.Enabled(1500, s), 1);
    // Checked gives -1 for a row without the predicate as well as for an unknown id, so it can't
    // tell whether a row exists. Enabled can: 1 here, -1 for an unknown id.
    EXPECT_EQ(table.Checked(1500, s), -1);
}

TEST(CommandTable, DeliversTheMessagesItsFeaturesTookWithBothValues)
{
    std::vector<std::string> calls;
    CommandTable table;
    ASSERT_TRUE(table.RegisterMessage(88, "play", [&](long a, long b) {
        calls.push_back(std::to_string(a) + "," + std::to_string(b));
    }));
    EXPECT_FALSE(table.RegisterMessage(88, "again", [](long, long) { }));
    // The negative second value shows that the sign survives the way to the handler.
    EXPECT_TRUE(table.Deliver(88, 1, -5));
    EXPECT_FALSE(table.Deliver(89, 1, 0));
    // Message and command ids are apart: command 88 is nobody's.
    EXPECT_FALSE(table.Perform(88, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{ "1,-5" }));
    EXPECT_EQ(table.MessageIds(), (std::vector<int>{ 88 }));
}

} // namespace
