/*
 * Drives LHashTable through its public calls and compares what it holds with known results: a walk
 * in name order, values read back as text, int or bool, and copies. Most tests fill a fresh table
 * and then read it through NamesInOrder or the typed getters. The random tests also hand the tree
 * to ExpectRedBlackTree, which descends from Root and checks links, order and colours. Random
 * generators have fixed seeds, so a failing sequence can be run again.
 */
#include "LHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Node = LHashTable::Node;

// Walks from First through Next until null, so a comparison with its result checks the order and
// shows missing or surplus entries as well.
std::vector<std::string> NamesInOrder(const LHashTable& table)
{
    std::vector<std::string> names;
    for (const Node* node = table.First(); node; node = LHashTable::Next(node))
        names.push_back(node->key);
    return names;
}

// Checks parent links, strict order and the red-black rules below node;
// returns the number of black nodes on every path down to an empty place.
int CheckSubtree(const Node* node, const Node* parent, const std::string* low, const std::string* high)
{
    // An empty place counts as one black node, so a black node without children returns 2.
    if (!node)
        return 1;
    EXPECT_EQ(node->parent, parent);
    // A null bound means no limit on that side. Bounds come from all ancestors, not just the
    // parent, so a key that is right for its parent but on the wrong side of a grandparent is
    // still caught.
    if (low) {
        EXPECT_LT(*low, node->key);
    }
    if (high) {
        EXPECT_LT(node->key, *high);
    }
    if (node->colour == Node::kRed) {
        EXPECT_FALSE(node->left && node->left->colour == Node::kRed) << "red node with a red child";
        EXPECT_FALSE(node->right && node->right->colour == Node::kRed) << "red node with a red child";
    }
    // Going left, the node's own key becomes the upper limit and the lower one is passed on; going
    // right it is the reverse.
    int left = CheckSubtree(node->left, node, low, &node->key);
    int right = CheckSubtree(node->right, node, &node->key, high);
    EXPECT_EQ(left, right) << "black heights differ under " << node->key;
    // A red node adds nothing, so only black nodes make up the height compared one level up.
    return left + (node->colour == Node::kBlack ? 1 : 0);
}

void ExpectRedBlackTree(const LHashTable& table)
{
    // An empty table has a null root, which has no colour to check.
    if (const Node* root = table.Root()) {
        EXPECT_EQ(root->colour, Node::kBlack);
    }
    CheckSubtree(table.Root(), nullptr, nullptr, nullptr);
}

TEST(LHashTable, WalkYieldsNamesInByteOrder)
{
    LHashTable table;
    for (const char* name : {"name", "B", "\xC3\xA9t\xC3\xA9", "a", "", "Name", "BPM", "aa", "_"})
        table.SetString(name, "x");
    // Bytes compare as unsigned, so the name starting with 0xC3 comes last; as signed chars it
    // would come before "B". A name that is the start of another, such as "a" and "aa", comes
    // first.
    const std::vector<std::string> expected = {"", "B", "BPM", "Name", "_", "a", "aa", "name", "\xC3\xA9t\xC3\xA9"};
    EXPECT_EQ(NamesInOrder(table), expected);
}

TEST(LHashTable, OrderDependsOnlyOnNames)
{
    std::vector<std::string> names;
    // 7919 and 1000 share no factor, so the 40 numbers (0, 919, 838 and so on) are all different.
    // A duplicate would stay twice in the sorted list but only once in the table.
    for (int i = 0; i < 40; ++i)
        names.push_back("key" + std::to_string(i * 7919 % 1000));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::mt19937 random(3);
    for (int round = 0; round < 5; ++round) {
        // The generator runs on between rounds, so each round inserts the same names in a newly
        // shuffled order.
        std::shuffle(names.begin(), names.end(), random);
        LHashTable table;
        for (const std::string& name : names)
            table.SetString(name.c_str(), "v");
        EXPECT_EQ(NamesInOrder(table), sorted);
    }
}

TEST(LHashTable, SettingANameTwiceKeepsTheLastValue)
{
    LHashTable table;
    table.SetString("BPM", "120");
    table.SetParmBottom("BPM", "128.5");
    // The whole list is compared because a second "BPM" entry could go unnoticed by GetParm.
    EXPECT_EQ(NamesInOrder(table), std::vector<std::string>{"BPM"});
    EXPECT_STREQ(table.GetParm("BPM", nullptr), "128.5");
}

TEST(LHashTable, GetParmGivesTheDefaultPointerWhenAbsent)
{
    LHashTable table;
    const char* def = "default";
    // Compares addresses, not text: the caller's own pointer has to come back.
    EXPECT_EQ(table.GetParm("missing", def), def);
    EXPECT_EQ(table.GetParm("missing", nullptr), nullptr);
    // An entry with an empty value is present, so GetParm returns its "" and not the default.
    table.SetString("empty", "");
    EXPECT_STREQ(table.GetParm("empty", def), "");
}

TEST(LHashTable, ValuePointersSurviveChangesToOtherEntries)
{
    LHashTable table;
    table.SetString("keep", "kept value");
    const char* kept = table.GetParm("keep", nullptr);
    for (int i = 0; i < 200; ++i)
        table.SetInt(("n" + std::to_string(i)).c_str(), i);
    // Removing every second entry, 100 in all, makes the tree relink its nodes. A removal that
    // copied another entry's contents into the removed node's place could leave the kept pointer
    // dangling.
    for (int i = 0; i < 200; i += 2)
        table.DeleteField(("n" + std::to_string(i)).c_str());
    EXPECT_STREQ(kept, "kept value"); // ASan reports a freed or moved value
}

TEST(LHashTable, GetStringCutsAt259Bytes)
{
    LHashTable table;
    std::string longValue(300, 'x');
    // Index 258 is the 259th byte, the last one that may be kept, so a cut one byte too early
    // loses the 'y'.
    longValue[258] = 'y';
    table.SetString("long", longValue.c_str());
    char out[LHashTable::kStringBytes];
    table.GetString("long", "", out);
    EXPECT_EQ(std::string(out), longValue.substr(0, 259));

    table.GetString("missing", "fallback", out);
    EXPECT_STREQ(out, "fallback");

    // A given size includes the terminator: four bytes hold three characters and the zero.
    char small[4];
    table.GetString("long", "", small, sizeof small);
    EXPECT_STREQ(small, "xxx");
}

TEST(LHashTable, GetIntReadsLikeStrtol)
{
    struct Case {
        const char* value; // null: entry absent
        int expected;
    };
    // An empty value counts as absent and gives 77, while text without digits gives 0. Reading is
    // in base ten, so "0x10" stops at the x, and a blank after the sign leaves no number. Values
    // out of range stop at the limits of int; a plain cast of 99999999999 from a 64-bit long would
    // give 1215752191.
    const Case cases[] = {
        {nullptr, 77},  {"", 77},         {"abc", 0},   {" 42a", 42},          {"-7", -7},
        {"+15", 15},    {"\t\n 3", 3},    {"0x10", 0},  {"007", 7},            {"12.9", 12},
        {"- 5", 0},     {"2147483647", INT_MAX},        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        LHashTable table;
        if (c.value)
            table.SetString("n", c.value);
        EXPECT_EQ(table.GetInt("n", 77), c.expected) << (c.value ? c.value : "(absent)");
    }
}

TEST(LHashTable, GetBoolIsTrueForALeadingOne)
{
    struct Case {
        const char* value;
        bool def;
        bool expected;
    };
    // Only the first character decides: "10" is true, and " 1" is false because blanks are not
    // skipped as GetInt does. For non-empty values the default is the opposite of the expected
    // result, so returning it by mistake shows.
    const Case cases[] = {
        {nullptr, true, true}, {nullptr, false, false}, {"", true, true}, {"", false, false},
        {"1", false, true},    {"10", false, true},     {"0", true, false}, {"true", true, false},
        {"yes", true, false},  {" 1", true, false},     {"-5", true, false},
    };
    for (const Case& c : cases) {
        LHashTable table;
        if (c.value)
            table.SetString("b", c.value);
        EXPECT_EQ(table.GetBool("b", c.def), c.expected) << (c.value ? c.value : "(absent)") << " default " << c.def;
    }
}

TEST(LHashTable, SetIntStoresDecimalText)
{
    LHashTable table;
    table.SetInt("neg", -5);
    // INT_MIN has no positive counterpart in int, so a conversion that negates the number first
    // would overflow here.
    table.SetInt("min", INT_MIN);
    table.SetInt("zero", 0);
    EXPECT_STREQ(table.GetParm("neg", nullptr), "-5");
    // The stored text "-5" starts with a minus sign, so a nonzero number still reads as false.
    EXPECT_FALSE(table.GetBool("neg", true));
    EXPECT_STREQ(table.GetParm("min", nullptr), "-2147483648");
    EXPECT_EQ(table.GetInt("min", 0), INT_MIN);
    EXPECT_STREQ(table.GetParm("zero", nullptr), "0");
}

TEST(LHashTable, NamesAreCaseSensitive)
{
    LHashTable table;
    table.SetString("Name", "upper");
    table.SetString("name", "lower");
    EXPECT_STREQ(table.GetParm("Name", nullptr), "upper");
    EXPECT_STREQ(table.GetParm("name", nullptr), "lower");
    EXPECT_EQ(table.GetParm("NAME", nullptr), nullptr);
}

TEST(LHashTable, DeleteFieldOfAnAbsentNameChangesNothing)
{
    LHashTable table;
    table.SetString("a", "1");
    table.SetString("b", "2");
    table.DeleteField("c");
    // The empty string is a valid name, so this is an ordinary failed search. It sorts before "a"
    // and "c" sorts after "b", which covers both ends of the tree.
    table.DeleteField("");
    EXPECT_EQ(NamesInOrder(table), (std::vector<std::string>{"a", "b"}));
    EXPECT_STREQ(table.GetParm("b", nullptr), "2");
}

TEST(LHashTable, StaysARedBlackTreeUnderRandomChanges)
{
    std::mt19937 random(11);
    LHashTable table;
    // The map takes the same changes and orders its keys the same way, so it gives the expected
    // contents at the end.
    std::map<std::string, std::string> reference;
    for (int step = 0; step < 3000; ++step) {
        // With only 300 names for 3000 steps, many steps overwrite an entry or remove one that
        // exists.
        std::string name = "k" + std::to_string(random() % 300);
        if (random() % 3 == 0) {
            table.DeleteField(name.c_str());
            reference.erase(name);
        } else {
            std::string value = std::to_string(step);
            table.SetString(name.c_str(), value.c_str());
            reference[name] = value;
        }
        // A check visits the whole tree, so it runs on every 50th step and then on each of the
        // last 99.
        if (step % 50 == 0 || step > 2900)
            ExpectRedBlackTree(table);
        // The EXPECT checks inside the helpers don't end the test; this stops it at the first step
        // found bad.
        ASSERT_FALSE(HasFailure()) << "after step " << step;
    }
    std::vector<std::string> names;
    for (const auto& [name, value] : reference) {
        names.push_back(name);
        EXPECT_STREQ(table.GetParm(name.c_str(), nullptr), value.c_str());
    }
    // The loop above finds missing or wrong entries; this also finds entries that should have been
    // deleted.
    EXPECT_EQ(NamesInOrder(table), names);
}

TEST(LHashTable, RemovingEveryEntryInAnyOrderLeavesAnEmptyTree)
{
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        LHashTable table;
        std::vector<std::string> names;
        for (int i = 0; i < 64; ++i) {
            names.push_back(std::to_string(random()));
            table.SetString(names.back().c_str(), "v");
        }
        std::shuffle(names.begin(), names.end(), random);
        for (const std::string& name : names) {
            table.DeleteField(name.c_str());
            // Checked after each removal, down to the null root, since removing a black node is
            // what can upset the black heights.
            ExpectRedBlackTree(table);
        }
        EXPECT_TRUE(table.IsEmpty());
        EXPECT_EQ(table.First(), nullptr);
        ASSERT_FALSE(HasFailure()) << "round " << round;
    }
}

TEST(LHashTable, CopiesAreIndependent)
{
    LHashTable original;
    original.SetString("a", "1");
    original.SetString("b", "2");
    LHashTable copy = original;
    // One entry is changed and one removed, so shared values and shared nodes would both show in
    // the original.
    copy.SetString("a", "changed");
    copy.DeleteField("b");
    EXPECT_STREQ(original.GetParm("a", nullptr), "1");
    EXPECT_STREQ(original.GetParm("b", nullptr), "2");
    ExpectRedBlackTree(copy);

    LHashTable moved = std::move(copy);
    EXPECT_STREQ(moved.GetParm("a", nullptr), "changed");
    // The original still holds "b" here; assignment has to replace the old contents, not merge
    // into them.
    original = moved;
    EXPECT_EQ(NamesInOrder(original), std::vector<std::string>{"a"});
}

} // namespace
