// Output routing from the settings: the mixer's width, where master and headphone
// routes land, whether headphones are usable, device names to list indexes, and a
// cued deck heard on the headphone channels only while its cue is on.
#include "AudioDevice.h"
#include "DJOutputRoutes.h"
#include "LSoundPlayDevice.h"
#include "LUserSetting.h"
#include "NullAudioDevice.h"
#include "support/DeckTestKit.h"
#include "support/MemorySource.h"

namespace {

// The strings are written to the settings as they stand, with an empty one for "use the default".
// The last four fields are the expected results, where -1 means no headphone channel on that side.
struct RoutesCase {
    const char* name;
    const char* second;
    const char* mainLeft;
    const char* mainRight;
    const char* phonesLeft;
    const char* phonesRight;
    const char* phones2Left;
    const char* phones2Right;
    unsigned char mixChannels;
    int mixPhonesLeft;
    int mixPhonesRight;
    bool headphonesUsable;
};

class Routes : public ::testing::Test {
protected:
    // A failed ASSERT in a helper leaves only the helper, so the test that called it carries on
    // with the failure recorded.
    void Set(const char* name, const char* value) { ASSERT_TRUE(LUserSettingSetString("Settings", name, value)); }
    DeckFixtureFolder home;
};

TEST_F(Routes, SettingsGiveTheMixerLayout)
{
    // On one device the mix is as wide as the highest channel used plus one, and at least 2:
    // phones on channel 2 give 3, on channel 3 give 4. One free phone channel is enough, but
    // sharing a channel with the master makes the phones unusable. With a second device the mix
    // has four channels with the phones on 2 and 3, whatever the channel settings say.
    const RoutesCase cases[] = {
        {"defaults: no headphone channel", "", "", "", "", "", "", "", 2, -1, -1, false},
        {"phones on the left side only", "", "", "", "2", "", "", "", 3, 2, -1, true},
        {"phones on the right side only", "", "", "", "", "3", "", "", 4, -1, 3, true},
        {"four-channel device", "0", "", "", "2", "3", "", "", 4, 2, 3, true},
        {"master on 2 and 3", "", "2", "3", "", "", "", "", 4, -1, -1, false},
        {"phones on main left", "", "", "", "0", "3", "", "", 4, 0, 3, false},
        {"phones right on main right", "", "", "", "2", "1", "", "", 3, 2, 1, false},
        {"second device", "1", "4", "5", "7", "7", "6", "9", 4, 2, 3, true},
        {"second device, defaults", "yes", "", "", "", "", "", "", 4, 2, 3, true},
    };
    for (const RoutesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings outlive a round of the loop, so each case writes all seven, blanks included.
        // Skipping the blanks would let the previous case's values through.
        Set("UseSecondDevice", c.second);
        Set("MainOutputLeft", c.mainLeft);
        Set("MainOutputRight", c.mainRight);
        Set("HeadphoneOutputLeft", c.phonesLeft);
        Set("HeadphoneOutputRight", c.phonesRight);
        Set("HeadphoneOutput2Left", c.phones2Left);
        Set("HeadphoneOutput2Right", c.phones2Right);
        DJOutputRoutes routes;
        // The second-device flag must be set before the channels are read, because it decides
        // which pair of headphone settings ends up in headphoneLeft and headphoneRight.
        routes.secondDevice = DJOutputRoutes::ReadSecondDeviceSetting();
        routes.ReadChannelSettings();
        EXPECT_EQ(c.mixChannels, routes.MixerOutputChannels());
        EXPECT_EQ(c.mixPhonesLeft, routes.MixHeadphoneLeft());
        EXPECT_EQ(c.mixPhonesRight, routes.MixHeadphoneRight());
        EXPECT_EQ(c.headphonesUsable, routes.CheckHeadphones());
    }
    Set("UseSecondDevice", "1");
    Set("HeadphoneOutput2Left", "6");
    DJOutputRoutes second;
    second.secondDevice = DJOutputRoutes::ReadSecondDeviceSetting();
    second.ReadChannelSettings();
    EXPECT_EQ(6, second.headphoneLeft) << "the splitter places the phones on the second device's channels";
}

TEST_F(Routes, DeviceNamesGiveListIndexes)
{
    platform::AudioDevices::SetHardwareEnabled(false);
    const int nullIndex = LSoundPlayDevice::GetListDeviceIndex(platform::NullAudioDevice::kOutputName);
    // Index 0 is also the answer for an empty, default or unknown name. The null device must
    // therefore have another index, or finding it could not be told from the fallback.
    ASSERT_GT(nullIndex, 0);
    struct { const char* value; int index; } cases[] = {
        {"", 0}, {"[Default Sound Out]", 0}, {"No such card", 0}, {platform::NullAudioDevice::kOutputName, nullIndex},
    };
    for (const auto& c : cases) {
        Set("SoundOutDevice", c.value);
        EXPECT_EQ(c.index, DJOutputRoutes::ReadDeviceIndex("SoundOutDevice")) << c.value;
    }
}

TEST_F(Routes, CuedDeckIsOnTheHeadphonesOnlyWhileCueIsOn)
{
    constexpr int kFrames = 256;
    constexpr int kValue = 4096;
    DJOutputRoutes routes;
    routes.secondDevice = true;
    LAudioMixer mixer(false);
    mixer.SetOutputChannels(routes.MixerOutputChannels());
    // The source holds one constant value, so the frame inspected does not matter, and its eight
    // blocks are more than the three reads below use up.
    LSoundSource deck(new MemorySource(std::vector<int>(kFrames * 8 * 2, kValue), 44100, 2));
    mixer.AddSource(deck, 0);
    routes.AddRoutes(mixer, 0, false);
    LSoundSource mix = mixer.OpenSource();
    ASSERT_EQ(4, mix.GetChannels());
    // Each call reads the next block and returns the four channels of frame 10, which start at
    // index 40. Looking at a fresh block lets a route change made between two calls show up.
    auto channelsHeard = [&] {
        std::vector<int> block(kFrames * 4);
        mix.Read(block.data(), kFrames);
        return std::vector<int>{block[40], block[41], block[42], block[43]};
    };
    EXPECT_EQ((std::vector<int>{kValue, kValue, 0, 0}), channelsHeard());
    routes.SetCue(mixer, 0, true);
    // Cueing twice must not add the deck twice: the headphone channels would then carry 8192
    // instead of 4096. One call with false is also enough to take it off again, and the master
    // channels stay as they were.
    routes.SetCue(mixer, 0, true);
    EXPECT_EQ((std::vector<int>{kValue, kValue, kValue, kValue}), channelsHeard()) << "added once";
    routes.SetCue(mixer, 0, false);
    EXPECT_EQ((std::vector<int>{kValue, kValue, 0, 0}), channelsHeard());
}

} // namespace
