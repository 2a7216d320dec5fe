// The output player and its ring on the null device, stepped in virtual time:
// the test plays the feeder's part itself.
#include "LSoundPlayerDevice.h"
#include "PlayerTestSupport.h"

#include "LSoundSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using platform::NullAudioDevice;

namespace {

constexpr int kOutShift = LCARingBuffer::kOutputShiftBits;

class OutputPlayerTest : public NullDeviceFixture {
protected:
    OutputPlayerTest() : player(startSignal, stopSignal) {}

    // Installs the source and starts the unit as the player thread does once
    // its feeder has written the first block.
    LRampSource* InitRamp(int frames, unsigned char channels, int rate = 44100)
    {
        auto* ramp = new LRampSource(frames, channels, rate);
        LSoundSource source(ramp);
        EXPECT_TRUE(player.Init(source, 0, nullptr));
        return ramp;
    }
    void Play()
    {
        startSignal.Set();
        player.Play();
    }
    std::vector<int32_t> Rendered() { return NullAudioDevice::TakeRecorded(); }

    LSignalObject startSignal;
    LSignalObject stopSignal;
    LSoundPlayerDevice player;
};

// The ids of this process's threads.
std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

// The write-family system calls a thread of this process has made.
long WriteCalls(const std::string& thread)
{
    std::ifstream io("/proc/self/task/" + thread + "/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscw:")
            return value;
    return -1;
}

} // namespace

TEST_F(OutputPlayerTest, FeederBlocksAreAThirtiethOfASecond)
{
    struct Case {
        int rate;
        int block;
    } cases[] = {{44100, 1470}, {48000, 1600}, {8000, 266}, {96000, 3200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        LRampSource* ramp = InitRamp(100000, 2, c.rate);
        // Installing the source writes the first block.
        EXPECT_EQ(player.GetRing().QueuedFrames(), static_cast<uint32_t>(c.block));
        player.WriteBuffer(8192);
        EXPECT_EQ(player.GetRing().QueuedFrames(), static_cast<uint32_t>(2 * c.block));
        EXPECT_EQ(ramp->reads.back(), c.block);
        player.Stop();
        EXPECT_EQ(player.GetRing().QueuedFrames(), 0u);
        EXPECT_TRUE(player.GetSoundSource()->Error());
        EXPECT_EQ(player.GetState(), LSoundPlayerDevice::kStateStopped);
    }
}

TEST_F(OutputPlayerTest, RendersQueuedFramesInOrderScaledToThirtyTwoBits)
{
    InitRamp(1000, 2);
    Play();
    ASSERT_TRUE(NullAudioDevice::Step(2));
    const std::vector<int32_t> out = Rendered();
    ASSERT_EQ(out.size(), 2u * kPeriodFrames * 2);
    for (int f = 0; f < 2 * kPeriodFrames; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(out[f * 2 + c], LRampSource::ValueAt(f, c) << kOutShift) << f;
}

TEST_F(OutputPlayerTest, GainIsAppliedInFiveHundredTwelfths)
{
    struct Case {
        int gain;
        int in;
        int out;
    } cases[] = {
        {512, 1000, 1000}, {512, -1001, -1001}, {256, 1000, 500}, {256, -1001, -501}, // arithmetic shift
        {1024, 0x7FFF0, 0x7FFFF}, // held within the 32-bit output
        {0, 1234, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        std::vector<int32_t> out(8);
        LDBMultiChannel<LdB<signed char>> levels;
        levels.SetCount(1);
        LCARingBuffer ring;
        ring.SetChannels(1);
        struct Constant : LSoundSourceBase {
            int value;
            int pos = 0;
            explicit Constant(int v) : LSoundSourceBase(44100, 1, kPeakCeiling16Bit), value(v) {}
            void Read(int* b, int frames) override
            {
                for (int i = 0; i < frames; ++i)
                    b[i] = value;
                pos += frames;
            }
            int GetPositionSample() const override { return pos; }
            int GetEndSample() const override { return 100; }
        };
        LSoundSource constant(new Constant(c.in));
        ring.Write(constant, 8);
        unsigned long bytes = 0;
        ring.Read(out.data(), &bytes, 8, c.gain, levels);
        EXPECT_EQ(bytes, 8u * 4);
        EXPECT_EQ(out[0], static_cast<int32_t>(static_cast<int64_t>(c.out) * (1 << kOutShift)));
    }
}

TEST_F(OutputPlayerTest, LevelOfOneChunkInWholeDecibels)
{
    struct Case {
        unsigned int meanSquare;
        int dB;
    } cases[] = {
        {0, -127}, {1, -81}, {134214685, 0}, {134214684, 0}, {67107342, -3}, {0xFFFFFFFF, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanSquare);
        EXPECT_EQ(LCARingBuffer::LevelOfMeanSquare(c.meanSquare), c.dB);
    }
}

TEST_F(OutputPlayerTest, SineLevelsArePublishedEveryThirtiethOfASecond)
{
    struct Case {
        int amplitude;
        int dB;
    } cases[] = {{0x7FFF0, 0}, {0x3FFF8, -6}, {0x7FFF, -24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        LSoundSource sine(new LSineSource(100000, 2, c.amplitude, 100));
        ASSERT_TRUE(player.Init(sine, 0, nullptr));
        player.WriteBuffer(8192);
        Play();
        LDBMultiChannel<LdB<signed char>> before;
        player.GetLevels(before);
        // 1470 frames make an interval: eleven 128-frame periods are not enough.
        ASSERT_TRUE(NullAudioDevice::Step(11));
        LDBMultiChannel<LdB<signed char>> levels;
        player.GetLevels(levels);
        EXPECT_EQ(levels[0].Get(), before[0].Get());
        ASSERT_TRUE(NullAudioDevice::Step(1));
        player.GetLevels(levels);
        EXPECT_EQ(levels.GetCount(), 2);
        EXPECT_EQ(levels[0].Get(), c.dB);
        EXPECT_EQ(levels[1].Get(), c.dB);
        player.Stop();
        // Published levels stay until the next interval.
        ASSERT_FALSE(NullAudioDevice::Step(1));
        NullAudioDevice::TakeRecorded();
    }
}

TEST_F(OutputPlayerTest, UnderrunPlaysSilenceAndPublishesMinus127)
{
    InitRamp(0, 2); // nothing to queue
    Play();
    ASSERT_TRUE(NullAudioDevice::Step(12)); // 1536 frames: one interval
    const std::vector<int32_t> out = Rendered();
    ASSERT_EQ(out.size(), 12u * kPeriodFrames * 2);
    for (int32_t v : out)
        ASSERT_EQ(v, 0);
    LDBMultiChannel<LdB<signed char>> levels;
    player.GetLevels(levels);
    EXPECT_EQ(levels[0].Get(), -127);
    EXPECT_EQ(levels[1].Get(), -127);
}

TEST_F(OutputPlayerTest, PartialFillIsPaddedAndPublishesLevelsAtOnce)
{
    NullAudioDevice::SetPeriodFrames(512);
    InitRamp(100, 2);
    ASSERT_EQ(player.GetRing().QueuedFrames(), 100u);
    Play();
    ASSERT_TRUE(NullAudioDevice::Step(1));
    const std::vector<int32_t> out = Rendered();
    ASSERT_EQ(out.size(), 512u * 2);
    for (int f = 0; f < 512; ++f)
        ASSERT_EQ(out[f * 2], f < 100 ? LRampSource::ValueAt(f, 0) << kOutShift : 0) << f;
    player.SetGain(512);
    LDBMultiChannel<LdB<signed char>> levels;
    player.GetLevels(levels);
    EXPECT_LT(levels[0].Get(), -40); // a faint ramp, measured after one call
    EXPECT_GT(levels[0].Get(), -127);
}

TEST_F(OutputPlayerTest, AudiblePositionTrailsTheSourceByTheQueuedFrames)
{
    InitRamp(100000, 2);
    EXPECT_EQ(player.GetAudiblePosition(), 0); // the first block is queued, not heard
    Play();
    player.WriteBuffer(8192); // 2 x 1470 frames read, all queued
    EXPECT_EQ(player.GetAudiblePosition(), 0);
    ASSERT_TRUE(NullAudioDevice::Step(4));
    EXPECT_TRUE(player.PlayRemainingBuffer());
    EXPECT_EQ(player.GetAudiblePosition(), 4 * kPeriodFrames);
}

TEST_F(OutputPlayerTest, PauseKeepsTheRingAndResumesWhereItStopped)
{
    InitRamp(100000, 2);
    Play();
    ASSERT_TRUE(NullAudioDevice::Step(2));
    ASSERT_TRUE(player.Pause());
    EXPECT_EQ(player.GetState(), LSoundPlayerDevice::kStatePlaying | LSoundPlayerDevice::kStatePausedBit);
    EXPECT_FALSE(NullAudioDevice::Step(1)); // the unit does not run
    EXPECT_EQ(player.GetRing().QueuedFrames(), 1470u - 2 * kPeriodFrames);
    player.Play(); // the start signal is still set: no wait
    EXPECT_EQ(player.GetState(), LSoundPlayerDevice::kStatePlaying);
    ASSERT_TRUE(NullAudioDevice::Step(1));
    const std::vector<int32_t> out = Rendered();
    ASSERT_EQ(out.size(), 3u * kPeriodFrames * 2);
    for (int f = 0; f < 3 * kPeriodFrames; ++f)
        ASSERT_EQ(out[f * 2], LRampSource::ValueAt(f, 0) << kOutShift) << f;
}

TEST_F(OutputPlayerTest, PlayWithoutAFirstBlockGivesUpWhenTheFeederHasEnded)
{
    InitRamp(1000, 2);
    stopSignal.Set();
    player.Play();
    EXPECT_EQ(player.GetState(), LSoundPlayerDevice::kStateStopped);
}

TEST_F(OutputPlayerTest, LagIsZeroWhileStoppedOrWithinTheLatency)
{
    InitRamp(100000, 2);
    EXPECT_EQ(player.GetLatencyFrames(), 4 * kPeriodFrames);
    EXPECT_EQ(player.GetLagToWriteCursor(), 0); // stopped
    Play();
    ASSERT_TRUE(NullAudioDevice::Step(9)); // 1470 - 1152 = 318 queued, latency 512
    EXPECT_EQ(player.GetLagToWriteCursor(), 0);
    player.WriteBuffer(8192);
    EXPECT_EQ(player.GetLagToWriteCursor(), 318 + 1470 - 512);
}

TEST_F(OutputPlayerTest, ResyncKeepsTheLatencyFramesAndContinuesRightAfterThem)
{
    LRampSource* ramp = InitRamp(100000, 2);
    Play();
    for (int i = 0; i < 4; ++i)
        player.WriteBuffer(8192);
    ASSERT_TRUE(NullAudioDevice::Step(2));
    const uint32_t queued = player.GetRing().QueuedFrames();
    ASSERT_EQ(queued, 5u * 1470 - 2 * kPeriodFrames);

    player.ResyncStart();
    const int lag = player.GetLagToWriteCursor();
    EXPECT_EQ(lag, static_cast<int>(queued) - player.GetLatencyFrames());
    LSoundSource* source = player.GetSoundSource();
    source->Seek(source->GetPositionSample() - lag);
    player.ResyncBuffer(false);
    EXPECT_EQ(player.GetRing().QueuedFrames(), static_cast<uint32_t>(player.GetLatencyFrames()));
    player.ResyncBuffer(true); // the same keep again, then a block from the new position
    player.ResyncFinish();
    EXPECT_EQ(player.GetAudiblePosition(), 2 * kPeriodFrames);
    EXPECT_EQ(ramp->GetPositionSample(), 2 * kPeriodFrames + player.GetLatencyFrames() + 1470);

    // The device hears one unbroken ramp across the resync.
    ASSERT_TRUE(NullAudioDevice::Step(10));
    const std::vector<int32_t> out = Rendered();
    ASSERT_EQ(out.size(), 12u * kPeriodFrames * 2);
    for (int f = 0; f < 12 * kPeriodFrames; ++f)
        ASSERT_EQ(out[f * 2 + 1], LRampSource::ValueAt(f, 1) << kOutShift) << f;
}

TEST_F(OutputPlayerTest, AResyncDropsEnoughForAFadeWhileHalfTheLatencyStays)
{
    // The new audio fades in from what a resync dropped: one that dropped
    // nothing (changes in quick succession) would cut from chain to chain.
    InitRamp(1000000, 2);
    Play();
    const int latency = player.GetLatencyFrames();
    const int shortest = LSoundPlayerDevice::kMinResyncDropFrames;
    struct Case {
        int queued;
        int dropped;
    };
    const Case cases[] = {
        {latency + 1000, 1000},        // beyond the latency all goes
        {latency + 10, shortest},      // into the latency as far as a fade needs
        {latency, shortest},
        {latency / 2 + 50, 50},        // never below half the latency
        {latency / 4, 0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            player.WriteBuffer(8192);
        player.GetRing().KeepFrames(c.queued);
        EXPECT_EQ(player.GetResyncDropFrames(), c.dropped) << c.queued;
        // A change of two resyncs with nothing written between them (a new
        // chain sought into place): the second drops nothing more.
        for (int resync = 0; resync < 2; ++resync) {
            player.ResyncStart();
            const int lag = player.GetLagToWriteCursor();
            EXPECT_EQ(lag, resync == 0 ? c.dropped : 0) << c.queued;
            LSoundSource* source = player.GetSoundSource();
            source->Seek(source->GetPositionSample() - lag);
            player.ResyncBuffer(false);
            player.ResyncFinish();
            EXPECT_EQ(static_cast<int>(player.GetRing().QueuedFrames()), c.queued - c.dropped) << c.queued;
        }
    }
}

TEST_F(OutputPlayerTest, ChannelChoiceIsMappedOntoTheDevice)
{
    struct Case {
        int first;
        int second;
        unsigned char sourceChannels;
        int expectedSecond;
    } cases[] = {
        {2, 3, 2, 3},
        {3, 0, 2, 0},
        {2, 2, 2, 1}, // the same channel twice: the one below
        {0, 0, 2, 1},
        {1, 3, 1, 1}, // mono: both on the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first * 10 + c.second);
        NullAudioDevice::SetOutputChannels(4);
        LSoundPlayerDevice p(startSignal, stopSignal);
        LSoundPlayDevice choice = *p.GetDevice();
        choice.firstChannel = c.first;
        choice.secondChannel = c.second;
        p.SetDevice(choice);
        LSoundSource source(new LRampSource(1000, c.sourceChannels));
        ASSERT_TRUE(p.Init(source, 0, nullptr));
        EXPECT_EQ(p.GetDevice()->secondChannel, c.expectedSecond);
        startSignal.Set();
        p.Play();
        ASSERT_TRUE(NullAudioDevice::Step(1));
        const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
        ASSERT_EQ(out.size(), static_cast<size_t>(kPeriodFrames) * 4);
        EXPECT_EQ(out[c.first], LRampSource::ValueAt(0, 0) << kOutShift);
        if (c.sourceChannels == 2) {
            EXPECT_EQ(out[c.expectedSecond], LRampSource::ValueAt(0, 1) << kOutShift);
        }
        p.Stop();
    }
}

TEST_F(OutputPlayerTest, ChangingOnlyTheChannelsReinitialisesTheUnitWithoutReopening)
{
    NullAudioDevice::SetOutputChannels(4);
    InitRamp(1000, 2);
    ASSERT_EQ(player.GetUnitOpenCount(), 1);
    LSoundPlayDevice same = *player.GetDevice();
    player.SetDevice(same);
    EXPECT_EQ(player.GetUnitOpenCount(), 1);

    LSoundPlayDevice channels = same;
    channels.secondChannel = 3;
    player.SetDevice(channels);
    EXPECT_EQ(player.GetUnitOpenCount(), 1);
    EXPECT_EQ(player.GetUnit()->ChannelMap(), (std::vector<int> {0, 3}));

    LSoundPlayDevice other = channels;
    other.listIndex = 0; // the default entry: another choice, a new unit
    player.SetDevice(other);
    EXPECT_EQ(player.GetUnitOpenCount(), 2);
}

TEST_F(OutputPlayerTest, NewSourceWhilePausedIsReformattedButNotRestarted)
{
    InitRamp(100000, 2);
    Play();
    ASSERT_TRUE(NullAudioDevice::Step(1));
    player.Pause();
    player.Stop(); // as the owner does before changing the chain of another width
    player.Pause();
    LSoundSource mono(new LRampSource(100000, 1, 22050));
    player.SetSoundSource(mono);
    EXPECT_EQ(player.GetUnit()->Channels(), 1);
    EXPECT_EQ(player.GetUnit()->Rate(), 22050);
    EXPECT_EQ(player.GetRing().GetChannels(), 1);
    EXPECT_EQ(player.GetRing().QueuedFrames(), 22050u / 30);
    EXPECT_FALSE(player.GetUnit()->IsRunning());
}

TEST_F(OutputPlayerTest, SourceInErrorIsNeverInstalled)
{
    LRampSource* ramp = InitRamp(1000, 2);
    LSoundSource broken(kSoundStatusBadFormat);
    player.SetSoundSource(broken);
    EXPECT_EQ(player.GetSoundSource()->Get(), ramp);
}

TEST_F(OutputPlayerTest, DeviceRefusingEveryRateFailsInit)
{
    NullAudioDevice::SetRefusedRates({22050, 48000, 44100, 96000, 88200, 32000});
    LSoundSource source(new LRampSource(1000, 2, 22050));
    EXPECT_FALSE(player.Init(source, 0, nullptr));
}

TEST_F(OutputPlayerTest, RefusedRateIsPlayedThroughAConverterAtTheFirstAcceptedRate)
{
    struct Case {
        std::vector<int> refused;
        int deviceRate;
    } cases[] = {{{22050}, 48000}, {{22050, 48000}, 44100}, {{22050, 48000, 44100, 96000, 88200}, 32000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceRate);
        NullAudioDevice::SetRefusedRates(c.refused);
        LSoundSource source(new LSineSource(22050, 2, 0x40000, 100, 22050));
        ASSERT_TRUE(player.Init(source, 0, nullptr));
        EXPECT_TRUE(player.IsConvertingRate());
        EXPECT_EQ(player.GetRate(), c.deviceRate);
        EXPECT_EQ(player.GetSourceRate(), 22050);
        EXPECT_EQ(player.GetUnit()->Rate(), c.deviceRate);
        // The feeder's blocks are a thirtieth of a second at the device's rate.
        EXPECT_EQ(player.GetRing().QueuedFrames(), static_cast<uint32_t>(c.deviceRate / 30));
        player.Stop();
    }
}

TEST_F(OutputPlayerTest, ConvertedSourcePlaysAtTheDeviceRateWithItsFullLength)
{
    NullAudioDevice::SetRefusedRates({22050});
    LSoundSource source(new LSineSource(22050, 2, 0x40000, 100, 22050)); // 1 s of 220.5 Hz
    ASSERT_TRUE(player.Init(source, 0, nullptr));
    Play();
    std::vector<int32_t> out;
    LSoundSource* chain = player.GetSoundSource();
    // Feed and play until the converter has delivered everything.
    for (int guard = 0; guard < 2000; ++guard) {
        if (chain->GetPositionSample() < chain->GetEndSample() && player.IsNextBufferReady())
            player.WriteBuffer(8192);
        if (!player.PlayRemainingBuffer() && chain->GetPositionSample() >= chain->GetEndSample())
            break;
        ASSERT_TRUE(NullAudioDevice::Step(1));
        const std::vector<int32_t> block = Rendered();
        out.insert(out.end(), block.begin(), block.end());
    }
    EXPECT_EQ(chain->GetEndSample(), 48000);
    // Non-silent output spans one second at 48 kHz, give or take the filter delay.
    int first = -1;
    int last = -1;
    for (int f = 0; f < static_cast<int>(out.size() / 2); ++f)
        if (std::abs(out[f * 2]) > (0x4000 << kOutShift)) {
            if (first < 0)
                first = f;
            last = f;
        }
    ASSERT_GE(first, 0);
    EXPECT_LT(first, 64);
    EXPECT_NEAR(last - first, 48000, 128);
    for (int f = first, run = 0; f < last; ++f) {
        run = out[f * 2] == 0 ? run + 1 : 0;
        ASSERT_LT(run, 4) << f; // no dropped stretch
    }
    // 220.5 Hz at 48 kHz: one period is about 217.7 output frames. Count the
    // rising zero crossings over the middle of the output.
    int crossings = 0;
    for (int f = 1000; f < 45000; ++f)
        if (out[(f - 1) * 2] < 0 && out[f * 2] >= 0)
            ++crossings;
    EXPECT_NEAR(crossings, 44000 / (48000.0 / 220.5), 2);
}

TEST_F(OutputPlayerTest, AudiblePositionOfAConvertedSourceCountsSourceFrames)
{
    NullAudioDevice::SetRefusedRates({22050});
    auto* ramp = new LRampSource(100000, 2, 22050);
    LSoundSource source(ramp);
    ASSERT_TRUE(player.Init(source, 0, nullptr));
    EXPECT_EQ(player.GetAudiblePosition(), 0); // the first block is queued, not heard
    Play();
    player.WriteBuffer(8192);
    EXPECT_EQ(player.GetAudiblePosition(), 0);
    // The converter has read ahead of what it delivered.
    EXPECT_GT(ramp->GetPositionSample(), 2 * 1600 * 22050 / 48000);
    // 15 periods of 128 frames at 48 kHz are 882 frames at 22.05 kHz.
    ASSERT_TRUE(NullAudioDevice::Step(15));
    EXPECT_TRUE(player.PlayRemainingBuffer());
    EXPECT_NEAR(player.GetAudiblePosition(), 15 * kPeriodFrames * 22050 / 48000, 1);
    ASSERT_TRUE(NullAudioDevice::Step(8)); // 2944 of the 3200 queued frames
    EXPECT_TRUE(player.PlayRemainingBuffer());
    EXPECT_NEAR(player.GetAudiblePosition(), 23 * kPeriodFrames * 22050 / 48000, 1);
}

TEST_F(OutputPlayerTest, ResyncOfAConvertedSourceKeepsTheAudiblePositionInSourceFrames)
{
    NullAudioDevice::SetRefusedRates({22050});
    LSoundSource source(new LRampSource(100000, 2, 22050));
    ASSERT_TRUE(player.Init(source, 0, nullptr));
    Play();
    for (int i = 0; i < 4; ++i)
        player.WriteBuffer(8192);
    ASSERT_TRUE(NullAudioDevice::Step(20));
    player.PlayRemainingBuffer();
    const int before = player.GetAudiblePosition();

    player.ResyncStart();
    const int lag = player.GetLagToWriteCursor();
    EXPECT_GT(lag, 0);
    LSoundSource* chain = player.GetSoundSource();
    chain->Seek(chain->GetPositionSample() - lag);
    player.ResyncBuffer(true);
    player.ResyncFinish();
    EXPECT_EQ(player.GetRing().QueuedFrames(), static_cast<uint32_t>(player.GetLatencyFrames() + 1600));
    EXPECT_NEAR(player.GetAudiblePosition(), before, 1);
    EXPECT_NEAR(player.GetAudiblePosition(), 20 * kPeriodFrames * 22050 / 48000, 1);
}

TEST_F(OutputPlayerTest, TheDevicePlaysTheKeptAudioWhileAResyncIsUnderWay)
{
    InitRamp(100000, 2);
    Play();
    for (int i = 0; i < 4; ++i)
        player.WriteBuffer(8192);
    ASSERT_TRUE(NullAudioDevice::Step(2));

    // The owner holds the player for the whole resync; the device goes on
    // taking periods meanwhile and must get the kept audio, not silence.
    player.ResyncStart();
    const int lag = player.GetLagToWriteCursor();
    ASSERT_TRUE(NullAudioDevice::Step(3));
    LSoundSource* source = player.GetSoundSource();
    source->Seek(source->GetPositionSample() - lag);
    player.ResyncBuffer(true);
    player.ResyncFinish();

    ASSERT_TRUE(NullAudioDevice::Step(10));
    const std::vector<int32_t> out = Rendered();
    ASSERT_EQ(out.size(), 15u * kPeriodFrames * 2);
    for (int f = 0; f < 15 * kPeriodFrames; ++f)
        ASSERT_EQ(out[f * 2 + 1], LRampSource::ValueAt(f, 1) << kOutShift) << f;
}

TEST(RingTakeBack, ShorteningTheQueueWhileTheConsumerReadsOnNeverReplaysStaleAudio)
{
    // The producer keeps `keep` frames after the read index it looked at; the
    // consumer has read `readMeanwhile` frames since. New audio must follow
    // the kept frames, or start at once when the consumer passed them.
    struct Case {
        int readMeanwhile;
        int keep;
        uint32_t queuedAfter; // kept frames still to play before the new audio
    };
    const Case cases[] = {
        {100, 300, 200},
        {300, 300, 0}, // the kept part has just been played
        {500, 300, 0}, // the consumer went past it: the new audio comes next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readMeanwhile);
        LCARingBuffer ring;
        ring.SetChannels(1);
        LSoundSource old(new LRampSource(2000, 1));
        ring.Write(old, 1000);
        const uint32_t readAt = ring.ReadIndex();
        std::vector<int32_t> out(2000);
        unsigned long bytes = 0;
        LDBMultiChannel<LdB<signed char>> levels;
        levels.SetCount(1);
        ring.Read(out.data(), &bytes, c.readMeanwhile, LSoundPlayerDevice::kGainUnity, levels);
        ring.KeepFramesAfter(readAt, c.keep);
        EXPECT_EQ(ring.QueuedFrames(), c.queuedAfter);

        // The new audio: the ramp moved on so that its frames are told apart.
        auto* fresh = new LRampSource(20000, 1);
        LSoundSource next(fresh);
        next.Seek(10000);
        ring.Write(next, 400);
        const uint32_t queued = ring.QueuedFrames();
        ASSERT_EQ(queued, c.queuedAfter + 400);
        ring.Read(out.data(), &bytes, static_cast<int>(queued), LSoundPlayerDevice::kGainUnity, levels);
        for (uint32_t f = 0; f < queued; ++f) {
            const int frame = f < c.queuedAfter ? c.readMeanwhile + static_cast<int>(f)
                                                : 10000 + static_cast<int>(f - c.queuedAfter);
            ASSERT_EQ(out[f], LRampSource::ValueAt(frame, 0) << kOutShift) << f;
        }
        EXPECT_EQ(ring.QueuedFrames(), 0u);
    }
}

// A change prepared ahead: the cut is planned, the feeder writes on while the
// owner makes the new audio, and both resyncs of the change end the queue at
// the planned place, however far the device has played meanwhile.
TEST_F(OutputPlayerTest, APlannedCutEndsTheQueueThereAcrossBothResyncsOfAChange)
{
    LRampSource* ramp = InitRamp(1000000, 2);
    Play();
    for (int i = 0; i < 4; ++i)
        player.WriteBuffer(8192);
    const int keep = 3000;
    uint32_t cut = 0;
    int lag = 0;
    ASSERT_TRUE(player.PlanResyncCut(keep, cut, lag));
    EXPECT_EQ(lag, 5 * 1470 - keep) << "Init queued a block too";
    // Meanwhile the device plays and the feeder writes.
    ASSERT_TRUE(NullAudioDevice::Step(4));
    player.WriteBuffer(8192);
    ASSERT_TRUE(player.SetResyncCut(cut, player.GetLatencyFrames() / 2));
    const int beyond = 6 * 1470 - keep;
    EXPECT_EQ(player.GetResyncDropFrames(), beyond) << "the recorder takes back as much";

    for (bool refill : {false, true}) {
        player.ResyncStart();
        const int drop = player.GetLagToWriteCursor();
        EXPECT_EQ(drop, refill ? 0 : beyond);
        LSoundSource* source = player.GetSoundSource();
        source->Seek(source->GetPositionSample() - drop);
        player.ResyncBuffer(refill);
        player.ResyncFinish();
        if (!refill) {
            EXPECT_EQ(ramp->GetPositionSample(), keep);
            EXPECT_EQ(player.GetRing().QueuedFrames(), uint32_t(keep - 4 * kPeriodFrames));
        }
    }
    EXPECT_EQ(player.GetResyncDropFrames(), player.GetRing().QueuedFrames() - player.GetLatencyFrames())
        << "after the refill resyncs keep what they did before";
    ASSERT_TRUE(NullAudioDevice::Step(20));
    const std::vector<int32_t> out = Rendered();
    for (int f = 0; f < 24 * kPeriodFrames; ++f)
        ASSERT_EQ(out[f * 2 + 1], LRampSource::ValueAt(f, 1) << kOutShift) << f;
}

TEST_F(OutputPlayerTest, ACutIsRefusedWhenTheDeviceIsNearItOrTheQueueDoesNotReachIt)
{
    InitRamp(1000000, 2);
    const int shortest = LSoundPlayerDevice::kMinResyncDropFrames;
    uint32_t cut = 0;
    int lag = 0;
    EXPECT_FALSE(player.PlanResyncCut(1000, cut, lag)) << "stopped";
    Play();
    struct Case {
        const char* what;
        int keep;
        int periodsPlayed;
        int written;
        bool accepted;
    };
    const Case cases[] = {
        {"well ahead of the device", 2000, 2, 3 * 1470, true},
        {"the device is within the margin", 2000, 13, 3 * 1470, false},
        {"nothing written beyond it yet", 2000, 2, 2000 + shortest - 1, false},
        {"beyond what was queued when planned", 2000, 2, 1470, true},
    };
    for (const Case& c : cases) {
        player.GetRing().Empty();
        ASSERT_TRUE(player.PlanResyncCut(c.keep, cut, lag)) << c.what;
        for (int w = 0; w < c.written; w += 1470)
            player.WriteBuffer(std::min(1470, c.written - w));
        if (c.written < c.keep + shortest && c.accepted)
            player.WriteBuffer(8192), player.WriteBuffer(8192);
        ASSERT_TRUE(NullAudioDevice::Step(c.periodsPlayed)) << c.what;
        EXPECT_EQ(player.SetResyncCut(cut, 1000), c.accepted) << c.what;
        // A refill ends the change and forgets the cut.
        player.ResyncStart();
        player.ResyncBuffer(true);
        player.ResyncFinish();
    }
}

TEST_F(OutputPlayerTest, TheFeederTopsTheQueueUpToItsLimitOnly)
{
    InitRamp(1000000, 2);
    player.SetQueueLimitFrames(20000);
    int blocks = 0;
    while (player.IsNextBufferReady() && blocks < 100) {
        player.WriteBuffer(8192);
        ++blocks;
    }
    EXPECT_LE(player.GetRing().QueuedFrames() + LSoundPlayerDevice::kRefillFrames, 20000u + 1470u);
    EXPECT_GT(player.GetRing().QueuedFrames() + LSoundPlayerDevice::kRefillFrames, 20000u);
    player.SetQueueLimitFrames(0);
    EXPECT_TRUE(player.IsNextBufferReady()) << "without a limit the whole ring";
}

// The device thread publishes levels (and wakes whoever waits for them)
// without a system call, which could block it behind the kernel.
TEST_F(OutputPlayerTest, TheCallbackPublishesLevelsWithoutASystemCall)
{
    const std::set<std::string> before = ThreadIds();
    InitRamp(1000000, 2);
    for (int i = 0; i < 4; ++i)
        player.WriteBuffer(8192);
    Play();
    ASSERT_TRUE(NullAudioDevice::Step(1));
    std::vector<std::string> device;
    for (const std::string& id : ThreadIds())
        if (!before.count(id))
            device.push_back(id);
    ASSERT_FALSE(device.empty()) << "the device runs on a thread of its own";
    std::vector<long> writes;
    for (const std::string& id : device) {
        writes.push_back(WriteCalls(id));
        ASSERT_GE(writes.back(), 0) << "no write count for thread " << id;
    }
    // 40 periods of 128 frames: three level intervals.
    ASSERT_TRUE(NullAudioDevice::Step(40));
    EXPECT_EQ(player.GetRing().QueuedFrames(), 4u * 1470u + 1470u - 41u * kPeriodFrames) << "all of it played";
    for (size_t i = 0; i < device.size(); ++i)
        EXPECT_EQ(WriteCalls(device[i]), writes[i]) << "thread " << device[i];
}
