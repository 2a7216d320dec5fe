// The deck effect chain: which entries a deck applies, the on/off codes, the
// bypass query, and the bytes of a saved chain.
#include "EffectSDF.h"
#include "EffectTestSources.h"
#include "LSPGain.h"
#include "VSoundProcessChain.h"

#include <gtest/gtest.h>

namespace {

constexpr int kUnity = 1 << 24;

// Two decks with the same three gain effects (x2, x3, x5 in Q24).
void Fill(VSoundProcessChain& chain, int entries = 3)
{
    const int gains[] = {2 * kUnity, 3 * kUnity, 5 * kUnity};
    for (int i = 0; i < entries; ++i)
        for (DJDeckPosition deck : {kDeckA, kDeckB})
            chain.AddProcess(deck, new VSoundProcess(new LSPGain(gains[i])));
}

int Through(const VSoundProcessChain& chain, DJDeckPosition deck)
{
    LSoundSource source(new LValuesSource({1000}, 1));
    const LSoundSource out = chain.OpenSource(deck, source);
    int value = 0;
    out.Read(&value, 1);
    return value;
}

TEST(VSoundProcessChain, AppliedCodesPerDeck)
{
    struct Case {
        unsigned long index;
        unsigned code;
        bool on;
        int deckA, deckB;
    } cases[] = {
        {0, 0, true, 2000, 1000},  // deck A only
        {1, 1, true, 1000, 3000},  // deck B only
        {2, 7, true, 5000, 5000},  // both
        {2, 2, true, 1000, 1000},  // any other code switches both off
        {3, 7, true, 1000, 1000},  // past the list: no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " code " << c.code);
        VSoundProcessChain chain;
        Fill(chain);
        chain.SetAppliedDeckPosition(c.index, 7, true);
        chain.SetAppliedDeckPosition(c.index, 7, false);
        chain.SetAppliedDeckPosition(c.index, c.code, c.on);
        EXPECT_EQ(Through(chain, kDeckA), c.deckA);
        EXPECT_EQ(Through(chain, kDeckB), c.deckB);
    }
}

TEST(VSoundProcessChain, EffectsRunInListOrderAndBypassedOnesAreSkipped)
{
    VSoundProcessChain chain;
    Fill(chain);
    for (unsigned long i = 0; i < 3; ++i)
        chain.SetAppliedDeckPosition(i, 7, true);
    EXPECT_EQ(Through(chain, kDeckA), 30000);
    (*chain.GetProcessList(kDeckA))->next->effect->SetBypass(true);
    EXPECT_EQ(Through(chain, kDeckA), 10000);
    EXPECT_EQ(Through(chain, kDeckB), 30000);
    EXPECT_TRUE(chain.IsDeckEffectMuted(kDeckA, 1));
    EXPECT_FALSE(chain.IsDeckEffectMuted(kDeckA, 2));
    EXPECT_FALSE(chain.IsDeckEffectMuted(kDeckA, 3));
    EXPECT_FALSE(chain.IsDeckEffectMuted(DJDeckPosition(2), 0));
    // A position past deck B gives the source back unchanged.
    EXPECT_EQ(Through(chain, DJDeckPosition(2)), 1000);
    chain.AddProcess(DJDeckPosition(2), nullptr);
}

TEST(VSoundProcessChain, SavedEntriesHoldBothFlagsTheTypeAndTheSettings)
{
    VSoundProcessChain chain;
    Fill(chain, 2);
    // Deck B's list is one shorter: its flag for the missing entry is 0.
    VSoundProcess** b = chain.GetProcessList(kDeckB);
    delete (*b)->next;
    (*b)->next = nullptr;
    chain.SetAppliedDeckPosition(0, 1, true);
    chain.SetAppliedDeckPosition(1, 0, true);

    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    ASSERT_TRUE(writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, none));
    chain.SaveToSDF(writer);
    ASSERT_TRUE(writer.Close());

    std::string expected;
    const bool flags[2][2] = {{false, true}, {true, false}};
    const int gains[] = {2 * kUnity, 3 * kUnity};
    for (int i = 0; i < 2; ++i) {
        expected += ChunkBytes(4096, kSDFKindContainer,
                               ChunkBytes(0, kSDFKindBool, std::string(1, flags[i][0])) +
                                   ChunkBytes(1, kSDFKindBool, std::string(1, flags[i][1])));
        expected += ChunkBytes(0x3000, kSDFKindInt, IntBody(kSoundProcessTypeGain));
        expected += ChunkBytes(8192, kSDFKindContainer, SavedChunks(LSPGain(gains[i])));
    }
    EXPECT_EQ(stream.Bytes(), FileWith(expected));
}

} // namespace
