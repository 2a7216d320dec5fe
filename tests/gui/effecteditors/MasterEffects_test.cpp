// The master effect list's edits: a new effect is heard through an immediate
// rebuild, removed and cleared effects leave the console before they are
// deleted, and a dragged effect lands where it was dropped.
#include "EffectTestSupport.h"
#include "VMasterFxChainEdit.h"

#include <gtest/gtest.h>

namespace {

class MasterChain : public ::testing::Test {
protected:
    void SetUp() override { console.masterChain = &chain; }
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
            chain.Append(new LSPGain(i));
    }
    std::vector<int> Order()
    {
        std::vector<int> out;
        for (LSoundProcess* e = chain.GetFirst(); e != nullptr; e = e->next)
            out.push_back(static_cast<LSPGain*>(e)->GetGainQ24());
        return out;
    }
    FakeConsole console;
    LList<LSoundProcess> chain;
};

TEST_F(MasterChain, AddingLinksTheEffectBeforeTheImmediateRebuild)
{
    auto* gain = new TrackedGain(console);
    MasterFxAdd(chain, gain, &console);
    EXPECT_EQ(console.now, 1);
    EXPECT_EQ(console.held.count(gain), 1u);
}

TEST_F(MasterChain, RemovingRebuildsOnlyWhenAnEffectThatWasOnGoes)
{
    auto* on = new TrackedGain(console);
    auto* off = new TrackedGain(console);
    off->SetBypass(true);
    chain.Append(on);
    chain.Append(off);
    chain.Append(new TrackedGain(console));
    console.Take();
    MasterFxTakeRows(chain, { false, true, false }, &console);
    EXPECT_EQ(console.now, 0);
    MasterFxTakeRows(chain, { true, false }, &console);
    EXPECT_EQ(console.now, 1);
    EXPECT_EQ(console.deletedWhileHeld, 0);
    EXPECT_EQ(chain.GetCount(), 1u);
}

TEST_F(MasterChain, ClearingRebuildsWithEveryEffectOffBeforeDeleting)
{
    EXPECT_FALSE(MasterFxClear(chain, &console));
    chain.Append(new TrackedGain(console));
    chain.Append(new TrackedGain(console));
    console.Take();
    EXPECT_TRUE(MasterFxClear(chain, &console));
    EXPECT_EQ(console.deletedWhileHeld, 0);
    EXPECT_TRUE(chain.IsEmpty());
}

TEST_F(MasterChain, ReorderPutsTheEffectWhereItWasDropped)
{
    struct Case {
        int source;
        int target;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { 3, 1, { 0, 3, 1, 2 } }, { 0, 2, { 1, 2, 0, 3 } }, { 2, 0, { 2, 0, 1, 3 } },
        { 1, 9, { 0, 2, 3, 1 } }, { 1, -1, { 0, 2, 3, 1 } }, { 7, 0, { 0, 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " onto " << c.target);
        chain.Clear();
        Fill(4);
        MasterFxReorder(chain, c.source, c.target);
        EXPECT_EQ(Order(), c.expected);
        EXPECT_EQ(chain.GetLast(), MasterFxAt(chain, 3));
    }
}

} // namespace
