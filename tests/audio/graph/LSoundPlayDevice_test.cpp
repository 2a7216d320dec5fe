// The output device list and channel names, on the null devices alone.
#include "AudioDevice.h"
#include "LSoundPlayDevice.h"
#include "NullAudioDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using platform::AudioDevices;
using platform::NullAudioDevice;

namespace {

// Fixture for the device list: the null devices start in their reset state and hardware is off, so
// the expected entries do not depend on the sound cards of the machine.
class PlayDeviceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NullAudioDevice::Reset();
        AudioDevices::SetHardwareEnabled(false);
    }
    // A test may change the channel count of the null output, which is shared static state, so it
    // is put back for the next one.
    void TearDown() override { NullAudioDevice::Reset(); }

    static std::string NameAt(int index)
    {
        // The buffer is not cleared here, so the call has to terminate it even for an index
        // outside the list, where an empty name is expected.
        char name[LSoundPlayDevice::kNameBytes];
        LSoundPlayDevice::GetListDeviceName(index, name);
        return name;
    }

    static std::vector<std::string> ChannelNames(const LSoundPlayDevice& device)
    {
        // At least two buffers are handed over, even if the device reports fewer channels. Their
        // zero fill makes a buffer that the call leaves alone come out as an empty name.
        const int count = std::max(device.GetNumOutputChannels(), 2);
        std::vector<std::vector<char>> storage(count, std::vector<char>(LSoundPlayDevice::kNameBytes, 0));
        std::vector<char*> buffers;
        // The pointers lead into storage, which must not be resized from here on.
        for (auto& b : storage)
            buffers.push_back(b.data());
        device.GetOutputChannelList(buffers);
        std::vector<std::string> names;
        for (auto& b : storage)
            names.emplace_back(b.data());
        return names;
    }
};

} // namespace

TEST_F(PlayDeviceListTest, DefaultEntryThenOutputDevicesOnly)
{
    // Only the null output has output channels; the null input is left out.
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceCount(), 2);
    EXPECT_EQ(NameAt(0), "Default Playback Device");
    EXPECT_EQ(NameAt(1), "Null output");
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIDAtIndex(1), AudioDevices::kNullOutputId);
    // Entry 0 has no ID of its own; it gives that of the current default output.
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIDAtIndex(0), AudioDevices::DefaultOutput());
    EXPECT_EQ(LSoundPlayDevice::GetDeviceIndexById(AudioDevices::kNullOutputId), 1);
    // An ID that is not listed also gives 0, so the result alone does not tell a miss from the
    // default entry.
    EXPECT_EQ(LSoundPlayDevice::GetDeviceIndexById(AudioDevices::kNullInputId), 0);
}

TEST_F(PlayDeviceListTest, IndicesBeyondTheListGiveNoNameAndNoId)
{
    // With two entries, 2 is the first index past the end.
    for (int index : {2, 3, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(NameAt(index), "");
        EXPECT_EQ(LSoundPlayDevice::GetListDeviceIDAtIndex(index), LSoundPlayDevice::kNoDeviceId);
    }
}

TEST_F(PlayDeviceListTest, NamesAreLookedUpIgnoringCaseButTheDefaultEntryExactly)
{
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"Default Playback Device", 0},
        {"default playback device", 0}, // looked up among the devices, found nowhere
        {"Null output", 1},
        {"NULL OUTPUT", 1},
        {"Null input", 0}, // input-only devices are not listed
        {"No such card", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LSoundPlayDevice::GetListDeviceIndex(c.name), c.index);
    }
}

TEST_F(PlayDeviceListTest, ChannelNamesOfTheChosenDevice)
{
    LSoundPlayDevice device;
    device.listIndex = 1;
    EXPECT_EQ(device.GetNumOutputChannels(), 2);
    EXPECT_EQ(ChannelNames(device), (std::vector<std::string> {"Left", "Right"}));

    NullAudioDevice::SetOutputChannels(4); // no labels known: generic names
    // The same object now answers 4 instead of 2: the count follows the device and is not kept
    // from the first call.
    EXPECT_EQ(device.GetNumOutputChannels(), 4);
    EXPECT_EQ(ChannelNames(device), (std::vector<std::string> {"Channel 1", "Channel 2", "Channel 3", "Channel 4"}));
}

TEST_F(PlayDeviceListTest, UnreadableLayoutGivesTwoChannelsLeftAndRight)
{
    LSoundPlayDevice device;
    // The list ends at index 1, so 7 leads to no device whose layout could be read.
    device.listIndex = 7;
    EXPECT_EQ(device.GetNumOutputChannels(), 2);
    EXPECT_EQ(ChannelNames(device), (std::vector<std::string> {"Left", "Right"}));
}

// The known labels decide by themselves. Label 100 leaves it to the coordinates, where an x of 0
// gives Center and one above 0 gives Right; NaN is neither and gives Left, as -1 does. Without
// usable coordinates the name is the index plus one, so index 1 gives Channel 2.
TEST(PlayDeviceChannelName, LabelsAndCoordinates)
{
    struct Case {
        uint32_t label;
        uint32_t flags;
        float x;
        const char* name;
    } cases[] = {
        {1, 0, 0, "Left"},
        {2, 0, 0, "Right"},
        {3, 0, 0, "Center"},
        {4, 0, 0, "Sub-Woofer"},
        {5, 0, 0, "Left Surround"},
        {6, 0, 0, "Right Surround"},
        {7, 0, 0, "Left Center"},
        {8, 0, 0, "Right Center"},
        {9, 0, 0, "Center Surround"},
        {33, 0, 0, "Rear Surround Left"},
        {34, 0, 0, "Rear Surround Right"},
        {42, 0, 0, "Mono"},
        {301, 0, 0, "Headphones Left"},
        {302, 0, 0, "Headphones Right"},
        {100, 1, -1, "Left"},
        {100, 1, 0, "Center"},
        {100, 1, 0.5f, "Right"},
        {100, 2 | 4, 1, "Right"}, // spherical, meters bit ignored
        {100, 1, std::nanf(""), "Left"},
        {100, 0, 1, "Channel 2"}, // no coordinates: generic
        {100, 3, 1, "Channel 2"}, // both kinds at once is neither
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LAudioChannelLayout layout;
        // The tested channel sits between two default ones, so its index differs from both 0 and
        // the last.
        layout.descriptions.resize(3);
        layout.descriptions[1] = {c.label, c.flags, {c.x, 0, 0}};
        char name[LSoundPlayDevice::kNameBytes];
        LSoundPlayDevice::GetChannelName(layout, 1, name);
        EXPECT_STREQ(name, c.name);
    }
}

// Here the layout tag and the channel count choose the name. One mono channel is plain Mono, but
// among three, index 2 gets its number, 2 + 1, as Mono 3. With the bitmap tag two channels are
// Left and Right, while index 5 of six is Channel 6.
TEST(PlayDeviceChannelName, GenericNamesByLayout)
{
    struct Case {
        uint32_t tag;
        int count;
        int index;
        const char* name;
    } cases[] = {
        {LSoundPlayDevice::kLayoutTagMono, 1, 0, "Mono"},
        {LSoundPlayDevice::kLayoutTagMono, 3, 2, "Mono 3"},
        {LSoundPlayDevice::kLayoutTagStereoHeadphones, 2, 0, "Headphones Left"},
        {LSoundPlayDevice::kLayoutTagStereoHeadphones, 2, 1, "Headphones Right"},
        {LSoundPlayDevice::kLayoutTagUseChannelBitmap, 2, 0, "Left"},
        {LSoundPlayDevice::kLayoutTagUseChannelBitmap, 2, 1, "Right"},
        {LSoundPlayDevice::kLayoutTagUseChannelBitmap, 6, 5, "Channel 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LAudioChannelLayout layout;
        layout.tag = c.tag;
        layout.descriptions.assign(c.count, LAudioChannelDescription {1, 0, {}}); // labels ignored with the bitmap
        // Label 1 would give Left, so the bitmap rows expecting Right and Channel 6 show that it
        // is not used. The other rows get label 0, which leaves the choice to the tag.
        if (!(c.tag & LSoundPlayDevice::kLayoutTagUseChannelBitmap))
            for (auto& d : layout.descriptions)
                d.label = 0;
        char name[LSoundPlayDevice::kNameBytes];
        LSoundPlayDevice::GetChannelName(layout, c.index, name);
        EXPECT_STREQ(name, c.name);
    }
}
