/*
 * Checks the contract of the audio graph's nodes and of the handles that share them. Handles count
 * references: copies share one node, and the last release destroys it, which the tests follow
 * through a log that nodes write to when destroyed. An empty or closed handle refers to an error
 * node that can still be used, so sources read silence and sinks drop data. Processing stages hold
 * a handle to their upstream, take over its format, and pass on seeks and control messages.
 */
#include "LSilenceSourceBase.h"
#include "LSoundProcessBase.h"
#include "LSoundSink.h"
#include "LSoundSource.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stage that passes its upstream through and handles one control code.
class LHandlingStage : public LSoundProcessBase {
public:
    LHandlingStage(const LSoundSource& upstream, int handledCode, std::vector<std::string>* log = nullptr)
        : LSoundProcessBase(upstream), code(handledCode), destroyed(log)
    {
    }
    ~LHandlingStage() override
    {
        // Logged in the destructor body, which runs before the base class lets go of the upstream
        // handle. That is why a chain logs the stage ahead of its source.
        if (destroyed)
            destroyed->push_back("stage");
    }
    void Read(int* buffer, int frames) override { upstream.Read(buffer, frames); }
    bool ControlMessage(int requested, long* value) override
    {
        // A code this stage does not handle goes to the base class, which passes it upstream. A
        // handled one adds 10, is forwarded as well, and returns true whatever the upstream
        // answers.
        if (requested != code)
            return LSoundProcessBase::ControlMessage(requested, value);
        *value += 10;
        LSoundProcessBase::ControlMessage(requested, value);
        return true;
    }

private:
    int code;
    std::vector<std::string>* destroyed;
};

struct ConstructionCase {
    int rate;
    int channels;
    int expectedRate;
    int expectedChannels;
    int expectedStatus;
};

class SourceConstruction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(SourceConstruction, CorrectsBadValuesAndReportsStatus3)
{
    const ConstructionCase& c = GetParam();
    // A rate of zero or less is replaced by 44100 and a channel count of 0 by 1. Either correction
    // sets the bad format status, but the node stays usable.
    LSilenceSourceBase source(c.rate, static_cast<unsigned char>(c.channels), 10);
    EXPECT_EQ(source.GetSampleRate(), c.expectedRate);
    EXPECT_EQ(source.GetChannels(), c.expectedChannels);
    EXPECT_EQ(source.GetStatus(), c.expectedStatus);
    EXPECT_EQ(source.GetPeakCeiling(), kDefaultPeakCeiling);
}

INSTANTIATE_TEST_SUITE_P(Table, SourceConstruction,
                         testing::Values(ConstructionCase{0, 0, 44100, 1, kSoundStatusBadFormat},
                                         ConstructionCase{-8000, 2, 44100, 2, kSoundStatusBadFormat},
                                         ConstructionCase{48000, 0, 48000, 1, kSoundStatusBadFormat},
                                         ConstructionCase{22050, 6, 22050, 6, kSoundStatusOk},
                                         ConstructionCase{1, 1, 1, 1, kSoundStatusOk}),
                         [](const testing::TestParamInfo<ConstructionCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so a minus sign has to be spelled out.
                             const auto number = [](int v) { return (v < 0 ? "Minus" : "") + std::to_string(v < 0 ? -v : v); };
                             return "Rate" + number(info.param.rate) + "Channels" + number(info.param.channels);
                         });

TEST(SoundSink, ZeroChannelsBecomeOneWithTheErrorBitAndRateIsKept)
{
    LCollectSink zeroChannels(44100, 0);
    EXPECT_EQ(zeroChannels.GetChannels(), 1);
    EXPECT_TRUE(zeroChannels.Error());

    // Sinks differ from sources here: a rate of 0 is kept and is not an error.
    LCollectSink zeroRate(0, 2);
    EXPECT_EQ(zeroRate.GetSampleRate(), 0);
    EXPECT_EQ(zeroRate.GetChannels(), 2);
    EXPECT_FALSE(zeroRate.Error());
}

TEST(SoundSourceHandle, DefaultHandleIsAMonoErrorSourceThatReadsSilence)
{
    LSoundSource source;
    EXPECT_EQ(source.GetStatus(), kSoundStatusErrorSource);
    EXPECT_TRUE(source.Error());
    EXPECT_EQ(source.GetSampleRate(), 11025);
    EXPECT_EQ(source.GetChannels(), 1);
    EXPECT_EQ(source.GetPeakCeiling(), 0x200000);

    // One element more than the read needs. It keeps its 77 only if the mono source writes exactly
    // 100 values.
    std::vector<int> buffer(101, 77);
    source.Read(buffer.data(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[100], 77) << "wrote past frames x 1 values";
    EXPECT_EQ(source.GetPositionSample(), 0);
    EXPECT_EQ(source.GetEndSample(), 0);
}

TEST(SoundSourceHandle, ErrorHandleCarriesTheGivenStatus)
{
    LSoundSource source(kSoundStatusCannotOpen);
    EXPECT_EQ(source.GetStatus(), kSoundStatusCannotOpen);
    // A null node pointer is turned into an error source, so the handle can still be called.
    EXPECT_EQ(LSoundSource(nullptr).GetStatus(), kSoundStatusErrorSource);
}

TEST(SoundSourceHandle, CopiesShareTheNodeAndTheLastReleaseDeletesIt)
{
    std::vector<std::string> destroyed;
    {
        LSoundSource first(new LTableSource({1, 2, 3}, 1, 44100, &destroyed, "table"));
        EXPECT_EQ(first.GetReferenceCount(), 1);
        {
            LSoundSource second = first;
            EXPECT_TRUE(second.IsSameNode(first));
            EXPECT_EQ(first.GetReferenceCount(), 2);
        }
        EXPECT_EQ(first.GetReferenceCount(), 1);
        EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ(destroyed, std::vector<std::string>{"table"});
}

TEST(SoundSourceHandle, SelfAssignmentKeepsTheNode)
{
    std::vector<std::string> destroyed;
    LSoundSource source(new LTableSource({1, 2, 3}, 1, 44100, &destroyed, "table"));
    LSoundSourceBase* node = source.Get();
    const LSoundSource& alias = source;
    // The handle is the node's only owner, so an assignment that released the old node before
    // taking the new one would delete the very node it is about to keep.
    source = alias;
    EXPECT_EQ(source.Get(), node);
    EXPECT_EQ(source.GetReferenceCount(), 1);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(source.GetEndSample(), 3);
}

TEST(SoundSourceHandle, AssignmentReleasesTheOldNode)
{
    std::vector<std::string> destroyed;
    LSoundSource a(new LTableSource({1}, 1, 44100, &destroyed, "a"));
    LSoundSource b(new LTableSource({2}, 1, 44100, &destroyed, "b"));
    // The old node had no other owner, so it is destroyed during the assignment and not when the
    // handle goes out of scope.
    a = b;
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_EQ(b.GetReferenceCount(), 2);
}

TEST(SoundSourceHandle, CloseTwiceLeavesAnErrorSourceAndDeletesOnlyUnsharedNodes)
{
    std::vector<std::string> destroyed;
    LSoundSource source(new LTableSource({1, 2}, 1, 44100, &destroyed, "table"));
    LSoundSource other = source;

    // Close gives up this handle's share and puts an error source in its place. The table lives on
    // through `other`.
    source.Close();
    EXPECT_EQ(source.GetStatus(), kSoundStatusErrorSource);
    EXPECT_EQ(source.GetSampleRate(), 11025);
    EXPECT_TRUE(destroyed.empty()) << "another handle still shares the node";
    EXPECT_EQ(other.GetEndSample(), 2);

    LSoundSourceBase* firstError = source.Get();
    source.Close();
    EXPECT_EQ(source.GetStatus(), kSoundStatusErrorSource);
    // Closing again creates a new error node. The addresses are sure to differ only while the old
    // node still exists as the new one is made.
    EXPECT_NE(source.Get(), firstError);

    other.Close();
    EXPECT_EQ(destroyed, std::vector<std::string>{"table"});
}

TEST(SoundSourceHandle, ReleasingTheLastHandleFreesTheChainFromTheOutputEnd)
{
    std::vector<std::string> destroyed;
    LSoundSource chain(new LTableSource({1, 2}, 1, 44100, &destroyed, "file"));
    // The stage keeps its own handle to the table, so replacing the chain's handle does not
    // destroy the table.
    chain = LSoundSource(new LHandlingStage(chain, kControlTranslateOffset, &destroyed));
    EXPECT_TRUE(destroyed.empty());
    chain.Close();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"stage", "file"}));
}

TEST(SoundSourceHandle, CountsStayExactWhenHandlesAreCopiedOnManyThreads)
{
    std::vector<std::string> destroyed;
    LSoundSource shared(new LTableSource({1}, 1, 44100, &destroyed, "shared"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            // Each round raises and lowers the shared count through two handles, and also creates
            // and drops an error node. A count that was not atomic would be likely to end at
            // something other than 1 after 80000 rounds.
            for (int i = 0; i < 20000; ++i) {
                LSoundSource copy = shared;
                LSoundSource another;
                another = copy;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetReferenceCount(), 1);
    EXPECT_TRUE(destroyed.empty());
}

TEST(SilenceSource, ReadsZerosPastItsEndAndSeeksWithoutBounds)
{
    LSoundSource source(new LSilenceSourceBase(48000, 2, 1000));
    std::vector<int> buffer(3001, 5);
    // Reads 500 frames past the stated length. The output stays silent and the position keeps
    // counting, so the end is information for the caller and not a limit on reading.
    source.Read(buffer.data(), 1500);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[3000], 5);
    EXPECT_EQ(source.GetPositionSample(), 1500);
    EXPECT_EQ(source.GetEndSample(), 1000);

    source.Seek(-250);
    EXPECT_EQ(source.GetPositionSample(), -250);
    source.Seek(99999);
    EXPECT_EQ(source.GetPositionSample(), 99999);
}

TEST(SoundProcessBase, TakesTheUpstreamFormatAndForwardsWhatItDoesNotChange)
{
    LSoundSource file(new LTableSource({1, 2, 3, 4, 5, 6}, 2, 22050));
    LSoundSource stage(new LHandlingStage(file, kControlTranslateOffset));
    EXPECT_EQ(stage.GetSampleRate(), 22050);
    EXPECT_EQ(stage.GetChannels(), 2);
    EXPECT_EQ(stage.GetPeakCeiling(), kPeakCeiling16Bit);
    EXPECT_EQ(stage.GetStatus(), kSoundStatusOk);
    // Six values in two channels are three frames.
    EXPECT_EQ(stage.GetEndSample(), 3);
    stage.Seek(2);
    // The stage has no position of its own: the seek moves the source, and both report the same
    // place.
    EXPECT_EQ(file.GetPositionSample(), 2);
    EXPECT_EQ(stage.GetPositionSample(), 2);
    EXPECT_EQ(stage.AdjustRelativeOffset(-4096, 2), -4096);
    EXPECT_FALSE(stage.IsStreaming());
}

TEST(SoundProcessBase, StageOnAnErrorSourceHasStatus2AndReadsSilence)
{
    LSoundSource broken(kSoundStatusCannotOpen);
    LSoundSource stage(new LHandlingStage(broken, kControlTranslateOffset));
    EXPECT_EQ(stage.GetStatus(), kSoundStatusUpstreamError);
    int buffer[4] = {9, 9, 9, 9};
    stage.Read(buffer, 4);
    // The combined value is zero only if each of the four samples is.
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2] | buffer[3], 0);
}

TEST(ControlMessage, UnhandledCodeReturnsFalseAndLeavesTheValue)
{
    LSoundSource chain(new LTableSource({1}, 1));
    chain = LSoundSource(new LHandlingStage(chain, kControlWrapIntoLoop));
    chain = LSoundSource(new LHandlingStage(chain, kControlWrapIntoLoop));
    long value = 1234;
    // The request passes both stages and the source without finding a handler, so the caller's
    // value must come back untouched.
    EXPECT_FALSE(chain.ControlMessage(kControlFramesBuffered, &value));
    EXPECT_EQ(value, 1234);

    value = 0;
    // The source at the end does not handle the code, yet the answer is true because a stage did.
    // Two stages add 10 each.
    EXPECT_TRUE(chain.ControlMessage(kControlWrapIntoLoop, &value));
    EXPECT_EQ(value, 20) << "each handling stage adjusts and forwards";
}

TEST(ControlMessage, FileSourceLeavesRelativeOffsetsUnchanged)
{
    LTableSource file({1, 2, 3}, 1);
    EXPECT_EQ(file.AdjustRelativeOffset(-4096, 2), -4096);
}

TEST(StreamingWait, BaseSleepsTheWholeTime)
{
    LSilenceSourceBase source(44100, 1, 0);
    const auto start = std::chrono::steady_clock::now();
    source.WaitForStreamingData(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(SoundSinkHandle, DefaultSinkDropsDataWithoutCountingIt)
{
    LSoundSink sink;
    EXPECT_TRUE(sink.Error());
    EXPECT_EQ(sink.GetSampleRate(), 44100);
    EXPECT_EQ(sink.GetChannels(), 1);
    const int samples[4] = {1, 2, 3, 4};
    // The return value of 0 is how a caller can notice that the data was dropped.
    EXPECT_EQ(sink.Write(samples, 4), 0);
    EXPECT_EQ(sink.GetFramesWritten(), 0);
}

TEST(SoundSinkHandle, CloseFinishesTheSinkOnceNoHandleSharesIt)
{
    std::vector<std::string> destroyed;
    LSoundSink sink(new LCollectSink(44100, 2, &destroyed));
    LSoundSink copy = sink;
    const int samples[4] = {1, 2, 3, 4};
    EXPECT_EQ(copy.Write(samples, 2), 2);
    // Written through one handle and counted through the other, since both refer to the same node.
    EXPECT_EQ(sink.GetFramesWritten(), 2);

    const LSoundSink& alias = sink;
    sink = alias;
    EXPECT_EQ(sink.GetReferenceCount(), 2);
    // Only this handle turns into an error sink; the collecting sink must survive until `copy` is
    // closed too.
    sink.Close();
    EXPECT_TRUE(sink.Error());
    EXPECT_TRUE(destroyed.empty());
    copy.Close();
    EXPECT_EQ(destroyed, std::vector<std::string>{"sink"});
    // Closing a handle that already holds an error sink is allowed and does not destroy the old
    // node a second time.
    copy.Close();
    EXPECT_TRUE(copy.Error());
    EXPECT_EQ(copy.GetFramesWritten(), 0);
}

} // namespace
