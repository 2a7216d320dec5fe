/*
 * Checks the parameter records, state snapshots and bypass flag that effects get from their common
 * base class. One small effect has four int parameters and counts how often one is set; the other
 * overrides nothing but OpenSource, so it shows the base defaults. State tests take a snapshot
 * from one effect and apply it to another. Stream tests save an effect to chunks, or feed it
 * hand-made chunks, and then look at the bypass flag.
 */
#include "EffectSDF.h"
#include "LSoundProcess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A settings object with four int parameters; index 2 is left undescribed and
// index 3 reports a type the snapshots do not know.
class FourParameters : public LSoundProcess {
public:
    LSoundSource OpenSource(LSoundSource& upstream) override { return upstream; }
    int GetNumParameters() const override { return 4; }
    void SetParameterByIndex(int index, const void* value) override
    {
        std::memcpy(&values[index], value, sizeof(int));
        // The count shows whether a state touched the effect at all, even where the value written
        // equals the old one.
        ++sets;
    }
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override
    {
        if (index < 2)
            parameter->Set<int>(kParamInt32, "Value", "%", 0, 100, values[index]);
        else if (index == 3)
            parameter->Set<int>(12, "Odd", "", 0, 1, values[index]);
    }
    LSoundProcess* GetNewCopy() const override
    {
        // The new object gets the values but neither the set count nor the bypass flag, so a copy
        // of a bypassed effect is not bypassed.
        auto* copy = new FourParameters;
        std::memcpy(copy->values, values, sizeof values);
        return copy;
    }
    int values[4] = {10, 20, 30, 40};
    int sets = 0;
};

class NoParameters : public LSoundProcess {
public:
    LSoundSource OpenSource(LSoundSource& upstream) override { return upstream; }
};

TEST(LSoundProcessParameter, FillOwnsBuffersOfTheTypeWidthAndCopiesAreDeep)
{
    struct Case {
        int type;
        int width;
    };
    // Pairs of type number and width in bytes. Type 10 lies past the known types, so it gets width
    // 0 and owns no buffer.
    const Case cases[] = {{0, 4}, {1, 2}, {2, 1}, {3, 8}, {4, 1}, {5, 1}, {6, 4}, {7, 4}, {8, 4}, {9, 2}, {10, 0}};
    for (const Case& c : cases) {
        // Eight bytes of zero cover the widest type in the table, type 3, so Fill can read its
        // full width for each case.
        const long long zero = 0;
        LSoundProcessParameter record;
        record.Fill(c.type, "Name", "dB", &zero, &zero, &zero);
        EXPECT_EQ(record.size, c.width) << c.type;
        EXPECT_EQ(record.owns, c.width > 0) << c.type;
    }
    LSoundProcessParameter a;
    a.Set<int>(kParamInt32, "Gain", "%", 1, 400, 100);
    // The original is changed after the copy is made; b can still read 100 only if it has a buffer
    // of its own.
    LSoundProcessParameter b(a);
    *static_cast<int*>(a.value) = 7;
    EXPECT_EQ(*static_cast<int*>(b.value), 100);
    EXPECT_STREQ(b.name, "Gain");
    LSoundProcessParameter& self = b;
    // An assignment that freed its old buffers before copying would lose the value here, as source
    // and target are the same record.
    b = self;
    EXPECT_EQ(*static_cast<int*>(b.value), 100);
}

TEST(LSoundProcessState, SnapshotCopiesDescribedParametersAndLeavesOthersEmpty)
{
    FourParameters effect;
    const LSoundProcessState state = effect.GetCurrentState();
    ASSERT_EQ(state.count, 4);
    EXPECT_TRUE(state.parameters[0].owns);
    EXPECT_EQ(*static_cast<int*>(state.parameters[1].value), 20);
    EXPECT_FALSE(state.parameters[2].owns);  // untouched record
    EXPECT_FALSE(state.parameters[3].owns);  // type above 9

    FourParameters other;
    // Zeros first, so a 10 or 20 found later must have come from the snapshot.
    other.values[0] = other.values[1] = other.values[2] = other.values[3] = 0;
    other.SetCurrentState(state);
    // The two records without a value are skipped, not written as zeros. values[2] is 0 either
    // way, so the count of calls is what proves it.
    EXPECT_EQ(other.sets, 2);
    EXPECT_EQ(other.values[0], 10);
    EXPECT_EQ(other.values[1], 20);
    EXPECT_EQ(other.values[2], 0);
}

TEST(LSoundProcessState, StatesOfTheWrongSizeChangeNothing)
{
    NoParameters none;
    // With no parameters there is no array at all, so code that walks a state has to go by count.
    const LSoundProcessState empty = none.GetCurrentState();
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.parameters, nullptr);
    FourParameters four;
    four.SetCurrentState(empty);
    EXPECT_EQ(four.sets, 0);

    LSoundProcessState three;
    // Three usable records for an effect with four parameters: the state is refused whole, so
    // values[0] stays 10 and does not become 99.
    three.count = 3;
    three.parameters = std::make_unique<LSoundProcessParameter[]>(3);
    for (int i = 0; i < 3; ++i)
        three.parameters[i].Set<int>(kParamInt32, "V", "", 0, 1, 99);
    four.SetCurrentState(three);
    EXPECT_EQ(four.sets, 0);
    EXPECT_EQ(four.values[0], 10);
}

TEST(LSoundProcessState, BypassIsNotPartOfTheStateAndCopiesAreNotBypassed)
{
    FourParameters a;
    a.SetBypass(true);
    FourParameters b;
    // The snapshot is taken from a bypassed effect, so a flag carried in the state would show up
    // in b.
    b.SetCurrentState(a.GetCurrentState());
    EXPECT_FALSE(b.IsBypassed());
    std::unique_ptr<LSoundProcess> copy(a.GetNewCopy());
    EXPECT_FALSE(copy->IsBypassed());
}

TEST(LSoundProcess, BaseDefaults)
{
    NoParameters effect;
    char name[kSoundProcessTextBytes];
    effect.GetName(name);
    EXPECT_STREQ(name, "Unnamed Effect");
    EXPECT_EQ(effect.GetSoundProcessType(), 0);
    // The base has no way to copy itself and returns null, which callers of GetNewCopy have to
    // expect.
    EXPECT_EQ(effect.GetNewCopy(), nullptr);
    EXPECT_TRUE(effect.IsValid());
    EXPECT_EQ(effect.GetEditorType(), kEditorTypeGeneric);
    EXPECT_EQ(effect.GetNumPresets(), 0);
    EXPECT_EQ(effect.GetIndexInPreset(), -1);
    // The base leaves both sizes as it finds them, so a caller has to set usable values before the
    // call.
    int width = 5, height = 6;
    effect.GetEditorSize(width, height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 6);
}

TEST(LSoundProcessSDF, BaseWritesTheBypassByteAndReadsItBack)
{
    NoParameters effect;
    effect.SetBypass(true);
    EXPECT_EQ(SavedChunks(effect), ChunkBytes(kSoundProcessBypassChunkId, kSDFKindBool, std::string(1, 1)));

    NoParameters loaded;
    // A chunk with another id comes first and has to be stepped over. The byte 2 shows that a
    // value other than 1 also turns bypass on.
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(7, kSDFKindInt, IntBody(5)) +
                                       ChunkBytes(kSoundProcessBypassChunkId, kSDFKindBool, std::string(1, 2))));
    EXPECT_TRUE(loaded.IsBypassed());
}

TEST(LSoundProcessSDF, ShortBypassBodyLeavesTheFlag)
{
    // Both start values are needed: an empty body read as false would go unnoticed if the flag
    // were already off.
    for (bool start : {false, true}) {
        NoParameters effect;
        effect.SetBypass(start);
        ASSERT_TRUE(LoadChunks(effect, ChunkBytes(kSoundProcessBypassChunkId, kSDFKindBool, "")));
        EXPECT_EQ(effect.IsBypassed(), start);
    }
}

TEST(LSoundProcessSDF, LongBodyIsConsumedWholeSoTheNextChunkStillReads)
{
    // A bypass chunk whose body is longer than one byte, then a bypass chunk of its own.
    NoParameters effect;
    // If one byte of the 13 were taken and the rest left, the next chunk header would be read from
    // the zeros and the 1 in the second chunk missed.
    ASSERT_TRUE(LoadChunks(effect, ChunkBytes(kSoundProcessBypassChunkId, kSDFKindBool, std::string(13, 0)) +
                                       ChunkBytes(kSoundProcessBypassChunkId, kSDFKindBool, std::string(1, 1))));
    EXPECT_TRUE(effect.IsBypassed());
}

TEST(LSoundProcessSDF, FailedWriterStaysFailed)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;  // never opened
    NoParameters effect;
    // Saving through a writer that was never opened must not make it look usable; the failure
    // stays visible in IsOk.
    effect.SaveToSDF(writer);
    EXPECT_FALSE(writer.IsOk());
    EXPECT_TRUE(stream.Bytes().empty());
}

} // namespace
