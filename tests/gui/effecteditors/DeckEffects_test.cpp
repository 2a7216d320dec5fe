// The deck effect chain's edits: block reordering, deck assignment, the two
// copies kept equal, and removal and clearing in the order the console needs.
#include "EffectTestSupport.h"
#include "LSPLowPass.h"
#include "VDeckEffectChainEdit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A chain of n rows whose deck A gains are 0..n-1 and deck B gains 100+row.
class DeckChain : public ::testing::Test {
protected:
    void Fill(int n)
    {
        for (int row = 0; row < n; ++row)
            DeckChainAdd(chain, new LSPGain(row), new LSPGain(100 + row));
    }
    static int Row(const VSoundProcess* e) { return static_cast<const LSPGain*>(e->effect)->GetGainQ24() % 100; }
    std::vector<int> Order(DJDeckPosition deck)
    {
        std::vector<int> rows;
        for (VSoundProcess* e = *chain.GetProcessList(deck); e != nullptr; e = e->next)
            rows.push_back(Row(e));
        return rows;
    }
    VSoundProcessChain chain;
};

struct ReorderCase {
    const char* what;
    int rows;
    std::vector<bool> selected;
    int anchor;
    int drop;
    std::vector<int> expected;
};

TEST_F(DeckChain, ReorderMovesTheSelectionAsOneBlockInBothLists)
{
    const ReorderCase cases[] = {
        { "rows 3 and 4 up onto row 1 follow row 0", 5, { false, false, false, true, true }, 3, 1, { 0, 3, 4, 1, 2 } },
        { "row 0 down onto row 2 follows row 2", 3, { true, false, false }, 0, 2, { 1, 2, 0 } },
        { "a drop on row 0 puts the block first", 4, { false, true, false, true }, 3, 0, { 1, 3, 0, 2 } },
        { "a drop below the last row puts it last", 4, { true, true, false, false }, 0, -1, { 2, 3, 0, 1 } },
        { "a single row cannot be reordered", 1, { true }, 0, 0, { 0 } },
        { "a drop on a selected row does nothing", 4, { false, true, true, false }, 1, 2, { 0, 1, 2, 3 } },
        { "following a moved row does nothing", 3, { true, false, true }, 2, 1, { 0, 1, 2 } },
    };
    for (const ReorderCase& c : cases) {
        SCOPED_TRACE(c.what);
        VSoundProcessChain fresh;
        std::swap(*chain.GetProcessList(kDeckA), *fresh.GetProcessList(kDeckA));
        std::swap(*chain.GetProcessList(kDeckB), *fresh.GetProcessList(kDeckB));
        Fill(c.rows);
        DeckChainReorder(chain, c.selected, c.anchor, c.drop);
        EXPECT_EQ(Order(kDeckA), c.expected);
        EXPECT_EQ(Order(kDeckB), c.expected);
    }
}

TEST_F(DeckChain, EachDeckChoiceSetsBothAppliedFlagsAndReadsBack)
{
    struct Case {
        VDeckChoice choice;
        bool a;
        bool b;
        const char* text;
    };
    const Case cases[] = {
        { kDeckChoiceNone, false, false, "None" },
        { kDeckChoiceBoth, true, true, "Both Decks" },
        { kDeckChoiceA, true, false, "Deck A" },
        { kDeckChoiceB, false, true, "Deck B" },
    };
    Fill(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // From every other choice, so a flag left over from before shows.
        for (const Case& from : cases) {
            unsigned code = 0;
            bool on = false;
            DeckChoiceCode(from.choice, code, on);
            chain.SetAppliedDeckPosition(1, code, on);
            DeckChoiceCode(c.choice, code, on);
            chain.SetAppliedDeckPosition(1, code, on);
            VSoundProcess* a = DeckChainEntry(chain, kDeckA, 1);
            VSoundProcess* b = DeckChainEntry(chain, kDeckB, 1);
            EXPECT_EQ(a->applied, c.a);
            EXPECT_EQ(b->applied, c.b);
            EXPECT_EQ(DeckChoiceOf(a, b), c.choice);
            EXPECT_STREQ(DeckChoiceText(c.choice), c.text);
        }
        EXPECT_FALSE(DeckChainEntry(chain, kDeckA, 0)->applied);
    }
}

TEST_F(DeckChain, EditingOneCopyCopiesItsValuesAndBypassIntoTheOther)
{
    for (int row = 0; row < 3; ++row)
        DeckChainAdd(chain, new LSPLowPass(1000), new LSPLowPass(1000));
    auto cutoff = [&](DJDeckPosition deck, int row) {
        return static_cast<LSPLowPass*>(DeckChainEntry(chain, deck, row)->effect)->GetCutoff();
    };
    LSoundProcess* shownB = DeckChainEntry(chain, kDeckB, 1)->effect;
    const int32_t low = 200;
    shownB->SetParameterByIndex(0, &low);
    shownB->SetBypass(true);
    DeckChainSyncCopies(chain, shownB, true);
    EXPECT_EQ(cutoff(kDeckA, 1), 200);
    EXPECT_TRUE(DeckChainEntry(chain, kDeckA, 1)->effect->IsBypassed());

    LSoundProcess* shownA = DeckChainEntry(chain, kDeckA, 2)->effect;
    const int32_t high = 5000;
    shownA->SetParameterByIndex(0, &high);
    DeckChainSyncCopies(chain, shownA, false);
    EXPECT_EQ(cutoff(kDeckB, 2), 5000);
    // The other rows keep their own values.
    EXPECT_EQ(cutoff(kDeckB, 0), 1000);
    EXPECT_EQ(cutoff(kDeckA, 0), 1000);
}

class DeckChainConsole : public DeckChain {
protected:
    void AddTracked(bool applied)
    {
        DeckChainAdd(chain, new TrackedGain(console), new TrackedGain(console));
        if (applied)
            chain.SetAppliedDeckPosition(unsigned(DeckChainCount(chain) - 1), VSoundProcessChain::kBothDecks, true);
    }
    void SetUp() override { console.deckChain = &chain; }
    // The chain's entries go before the console that watches them.
    void TearDown() override { DeckChainClear(chain, nullptr); }
    FakeConsole console;
};

TEST_F(DeckChainConsole, RemovingAPlayedRowRebuildsBeforeTheEffectsGo)
{
    AddTracked(true);
    AddTracked(false);
    AddTracked(true);
    console.Take();
    bool audible = false;
    {
        auto taken = DeckChainTakeRows(chain, { true, false, false }, audible);
        EXPECT_TRUE(audible);
        EXPECT_EQ(taken.size(), 2u);
        console.djntfProcessChainUpdateNow();
    }
    EXPECT_EQ(console.deletedWhileHeld, 0);
    EXPECT_EQ(DeckChainCount(chain), 2);
}

TEST_F(DeckChainConsole, RemovingOnlyUnappliedOrSwitchedOffRowsNeedsNoRebuild)
{
    AddTracked(false);
    AddTracked(true);
    DeckChainEntry(chain, kDeckA, 1)->effect->SetBypass(true);
    DeckChainEntry(chain, kDeckB, 1)->effect->SetBypass(true);
    bool audible = true;
    auto taken = DeckChainTakeRows(chain, { true, true }, audible);
    EXPECT_FALSE(audible);
    EXPECT_EQ(DeckChainCount(chain), 0);
}

TEST_F(DeckChainConsole, ClearingSwitchesAllOffAndRebuildsBeforeDeleting)
{
    EXPECT_FALSE(DeckChainClear(chain, &console));
    EXPECT_EQ(console.now, 0);
    AddTracked(true);
    AddTracked(true);
    console.Take();
    EXPECT_EQ(console.held.size(), 4u);
    EXPECT_TRUE(DeckChainClear(chain, &console));
    EXPECT_EQ(console.now, 1);
    EXPECT_EQ(console.deletedWhileHeld, 0);
    EXPECT_EQ(*chain.GetProcessList(kDeckA), nullptr);
    EXPECT_EQ(*chain.GetProcessList(kDeckB), nullptr);
}

} // namespace
