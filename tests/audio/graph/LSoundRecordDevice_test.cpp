// The input device list, the device choice and its stereo rule, channel
// entries, recording gains, and the capture ring of the input (buffer sizes,
// overruns that drop instead of blocking the device thread).
#include "LSoundRecDevice.h"
#include "LSoundRecordDevice.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using platform::NullAudioDevice;

namespace {

// An empty subclass is enough to give these tests their own suite name, while the null device
// set-up comes from NullDeviceFixture.
class RecordDeviceTest : public NullDeviceFixture {};

// Counts the frames it is given and drops them.
class LDiscardSink : public LSoundSinkBase {
public:
    LDiscardSink(int rate, unsigned char channelCount) : LSoundSinkBase(rate, channelCount) {}
    // Reports each frame as taken, so a caller has no short write to deal with.
    int Write(const int*, int frames) override
    {
        framesWritten += frames;
        return frames;
    }
};

// Follows the next links from the first item, so the result keeps the list's order and the
// comparisons below check order as well as content.
std::vector<std::string> Names(const LList<LSoundRecordDeviceListItem>& list)
{
    std::vector<std::string> names;
    for (const LSoundRecordDeviceListItem* item = list.GetFirst(); item; item = item->next)
        names.push_back(item->name);
    return names;
}

TEST_F(RecordDeviceTest, ListsOnlyDevicesWithInputs)
{
    LList<LSoundRecordDeviceListItem> list;
    EXPECT_EQ(LSoundRecordDevice::GetSoundRecordDeviceList(list), 1);
    EXPECT_EQ(Names(list), std::vector<std::string>{NullAudioDevice::kInputName});
    EXPECT_EQ(LSoundRecordDevice::GetListDeviceCount(), 1);

    // Starts at a value that differs from the expected 0, so the check on it proves that the call
    // wrote the index.
    int index = -2;
    char name[LSoundRecordDevice::kNameBytes];
    ASSERT_TRUE(LSoundRecordDevice::GetDefaultSoundRecordDevice(index, name));
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(name, NullAudioDevice::kInputName);
}

TEST_F(RecordDeviceTest, AbsentDevicesAreNotFound)
{
    EXPECT_EQ(LSoundRecordDevice("Unplugged USB microphone", 0).listIndex, -1);
    // Both outputs hold recognisable leftovers. A failed lookup by index empties the name but
    // keeps the id at 77, so a caller has to go by the return value and not by the id.
    unsigned long id = 77;
    char name[LSoundRecordDevice::kNameBytes] = "stale";
    EXPECT_FALSE(LSoundRecordDevice::FindDeviceByIndex(-1, id, name));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(id, 77u) << "the id is left alone";
    EXPECT_FALSE(LSoundRecordDevice::FindDeviceByIndex(1, id, name));
    // The lookup by id treats its number differently from the lookup by index: on failure it
    // overwrites 5 with -1.
    int index = 5;
    EXPECT_FALSE(LSoundRecordDevice::FindDeviceById(12345, index, name));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(LSoundRecordDevice().GetDeviceID(), 0u);
    // Matching is exact and case-sensitive.
    EXPECT_EQ(LSoundRecordDevice("null input", 0).listIndex, -1);
}

TEST_F(RecordDeviceTest, ChoiceTakesTheChannelAndTheStereoRule)
{
    struct Case {
        int requested;
        int channel;
        int stereo;
    };
    // Each row is the requested channel, then the channel and stereo flag that the constructor
    // settles on. Requests of 5 and -1 both end as channel 0 with stereo on, the same as a plain
    // request for 0.
    const Case cases[] = {
        {0, 0, 1}, // the first entry of a two-channel device records stereo
        {1, 1, 0}, // the second entry records that channel alone
        {5, 0, 1}, // an entry the device lacks falls back to the first
        {-1, 0, 1},
    };
    for (const Case& c : cases) {
        const LSoundRecordDevice choice(NullAudioDevice::kInputName, c.requested);
        EXPECT_EQ(choice.listIndex, 0) << c.requested;
        EXPECT_EQ(choice.channel, c.channel) << c.requested;
        EXPECT_EQ(choice.stereo, c.stereo) << c.requested;
        EXPECT_EQ(choice.GetDeviceID(), platform::AudioDevices::kNullInputId);
    }
}

TEST_F(RecordDeviceTest, ChannelEntriesAreNumberedFromOne)
{
    LList<LSoundRecordDeviceListItem> channels;
    EXPECT_EQ(LSoundRecordDevice::GetSoundRecordDeviceChannelsById(platform::AudioDevices::kNullInputId, channels), 2);
    // The names count from one but the values from zero: "Channel 2" carries the value 1, which is
    // the number the LSoundRecordDevice constructor takes.
    EXPECT_EQ(Names(channels), (std::vector<std::string>{"Channel 1", "Channel 2"}));
    EXPECT_EQ(channels.GetFirst()->value, 0u);
    EXPECT_EQ(channels.GetLast()->value, 1u);
    EXPECT_EQ(LSoundRecordDevice::GetListChannelCount(0), 2);
    // Index 3 is past the single listed device, and the answer is a count of 0 and not an error
    // code.
    EXPECT_EQ(LSoundRecordDevice::GetListChannelCount(3), 0);
    // An output-only device has no input channels.
    EXPECT_EQ(LSoundRecordDevice::GetSoundRecordDeviceChannelsById(platform::AudioDevices::kNullOutputId, channels), 0);
    // The list still held the two entries of the earlier call, so being empty here shows that the
    // call clears old entries even when it has none to add.
    EXPECT_TRUE(channels.IsEmpty());
}

TEST_F(RecordDeviceTest, GainsDefaultToZeroAndKeepOneEntryPerDeviceAndChannel)
{
    const LSoundRecordDevice left(NullAudioDevice::kInputName, 0);
    const LSoundRecordDevice right(NullAudioDevice::kInputName, 1);
    EXPECT_EQ(LSoundRecordDevice::_GetVolume(right).Get(), 0);
    // The second call for the same device and channel replaces the first, so the gain reads 6 and
    // not the sum of -12 and 6.
    LSoundRecordDevice::_SetVolume(right, LdB<signed char>(-12));
    LSoundRecordDevice::_SetVolume(right, LdB<signed char>(6));
    EXPECT_EQ(LSoundRecordDevice::_GetVolume(right).Get(), 6);
    // Looking up by name and channel number reaches the same entry as passing the device object.
    EXPECT_EQ(LSoundRecordDevice::_GetVolume(NullAudioDevice::kInputName, 1).Get(), 6);
    EXPECT_EQ(LSoundRecordDevice::_GetVolume(left).Get(), 0) << "another channel keeps its own gain";
    // The gain is stored outside the `right` object, so it is put back to 0 dB before the test
    // ends.
    LSoundRecordDevice::_SetVolume(right, LdB<signed char>(0));
}

TEST(CaptureBuffers, AboutATenthOfASecondAndFourSecondsOfRecords)
{
    struct Case {
        int rate;
        int frames;
        int records;
    };
    // The frame count is a tenth of the rate held between 512 and 8192: 192000 / 10 = 19200 is cut
    // to 8192, and 4000 / 10 = 400 is raised to 512. The record count covers four seconds, rounded
    // up: 4 * 192000 / 8192 = 93.75 gives 94, and 4 * 4000 / 512 = 31.25 gives 32.
    const Case cases[] = {{44100, 4410, 40}, {8000, 800, 40}, {192000, 8192, 94}, {4000, 512, 32}, {48000, 4800, 40}};
    for (const Case& c : cases) {
        const int frames = LSoundRecDevice::FramesPerBufferForRate(c.rate);
        EXPECT_EQ(frames, c.frames) << c.rate;
        EXPECT_EQ(LSoundRecDevice::RecordCountFor(c.rate, frames), c.records) << c.rate;
    }
}

TEST(CaptureBuffers, DeviceFullScaleBecomesGraphFullScale)
{
    // The expected results are the input divided by 4096 and rounded to nearest: 2047 gives 0,
    // 2048 gives 1 and -2049 gives -1. The largest input rounds up to 0x80000, so adding the
    // rounding half of 2048 must not overflow 32 bits. The lowest input is written as a
    // subtraction because its magnitude does not fit a signed int literal.
    const int in[] = {0x7FFFFFFF, -0x7FFFFFFF - 1, 0x7FFF0 << 12, 2047, 2048, -2049};
    int out[6];
    LSoundRecDevice::ConvertCapturedSamples(in, out, 6);
    EXPECT_EQ(out[0], 0x80000);
    EXPECT_EQ(out[1], -0x80000);
    EXPECT_EQ(out[2], 0x7FFF0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 1);
    EXPECT_EQ(out[5], -1);
}

class CaptureTest : public NullDeviceFixture {};

TEST_F(CaptureTest, OpensForTheSinksRateAndReportsAMismatch)
{
    LSoundRecDevice input;
    input.device = LSoundRecordDevice(NullAudioDevice::kInputName, 0);
    // The device runs at 44100 Hz, so a 48000 Hz sink makes Open fail. GetRateMismatch tells this
    // failure apart from a device that cannot be opened, and the next successful Open resets it.
    EXPECT_FALSE(input.Open(LSoundSink(new LDiscardSink(48000, 2)), nullptr));
    EXPECT_EQ(input.GetRateMismatch(), 1);
    EXPECT_EQ(input.GetSupportedSampleRate(0), NullAudioDevice::kInputRate);

    ASSERT_TRUE(input.Open(LSoundSink(new LDiscardSink(44100, 2)), nullptr));
    EXPECT_EQ(input.GetRateMismatch(), 0);
    EXPECT_EQ(input.GetFramesPerBuffer(), 4410);
    // Samples count both channels: 4410 frames * 2 = 8820.
    EXPECT_EQ(input.GetSamplesPerBuffer(), 8820);
    EXPECT_EQ(input.GetRecordCount(), 40);
    EXPECT_FALSE(input.DuplicatesMono());

    // The second entry records one channel, so each captured value has to fill both channels of
    // the stereo sink. The same input object is opened again with its new device choice.
    input.device = LSoundRecordDevice(NullAudioDevice::kInputName, 1);
    ASSERT_TRUE(input.Open(LSoundSink(new LDiscardSink(44100, 2)), nullptr));
    EXPECT_TRUE(input.DuplicatesMono()) << "one channel into a stereo sink";

    // Only the index is changed and the name stays valid, so Open is seen to depend on listIndex.
    input.device.listIndex = 1; // past the input devices
    EXPECT_FALSE(input.Open(LSoundSink(new LDiscardSink(44100, 2)), nullptr));
}

TEST_F(CaptureTest, FullRingDropsAndCountsInsteadOfBlockingTheDevice)
{
    LSoundRecDevice input;
    input.device = LSoundRecordDevice(NullAudioDevice::kInputName, 0);
    ASSERT_TRUE(input.Open(LSoundSink(new LDiscardSink(44100, 2)), nullptr));
    const int frames = input.GetFramesPerBuffer();
    // One interleaved buffer of two channels, reused for each callback. Its value does not matter
    // here, since the test looks at counts.
    std::vector<int32_t> captured(static_cast<size_t>(frames) * 2, 1 << 20);
    // Nobody drains: the ring fills, then every further buffer is dropped at once.
    const auto begin = std::chrono::steady_clock::now();
    // That is 43 callbacks for a ring of 40 records: 40 are stored and the last 3 are dropped,
    // which makes 3 * 4410 = 13230 overrun frames.
    for (int i = 0; i < input.GetRecordCount() + 3; ++i)
        LSoundRecDevice::AudioUnitInputCallback(&input, captured.data(), static_cast<uint32_t>(frames));
    // The 43 buffers stand for 4.3 seconds of audio, so a callback that waited for room would be
    // likely to break this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    EXPECT_EQ(input.GetOverrunFrames(), 3u * static_cast<uint64_t>(frames));

    // Draining one record makes room for exactly one more buffer.
    ASSERT_EQ(input.GetReadRecord().filledFrames.load(), frames);
    // GetReadRecord looks at the oldest record without freeing it; this call gives its place back
    // to the callback.
    input.ReleaseReadRecord();
    // This buffer takes the freed place, so the overrun count stands still. The one after it finds
    // the ring full again and adds another 4410.
    LSoundRecDevice::AudioUnitInputCallback(&input, captured.data(), static_cast<uint32_t>(frames));
    EXPECT_EQ(input.GetOverrunFrames(), 3u * static_cast<uint64_t>(frames));
    LSoundRecDevice::AudioUnitInputCallback(&input, captured.data(), static_cast<uint32_t>(frames));
    EXPECT_EQ(input.GetOverrunFrames(), 4u * static_cast<uint64_t>(frames));
}

} // namespace
