// The sampler's clips: 32 at once on the mixer, renumbered while they play, the
// limits of the list, the formats, their end, and the beat arithmetic.
#include "LWaveFile.h"
#include "SoundClipList.h"
#include "support/DeckTestKit.h"

#include <filesystem>
#include <fstream>

namespace {

// Two seconds at 44100 Hz, the length SetUp asks for. It is exactly 20 blocks of 4410, so a loop
// in whole blocks stops on the clip's last frame.
constexpr int kClipFrames = 88200;
constexpr int kBlockFrames = 4410;

// Every test starts with 33 identical files under different names, an empty clip list and a mixer
// without clips. Because the copies sound alike, the mix of n clips in step is n times the
// reference, sample by sample.
class Clips : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The low volume leaves room for the sum: 32 clips at 0.02 peak at 0.64 of full scale, so
        // the mix can be compared exactly.
        clipPath = files.Sox("clip.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "2", "sine", "440", "vol", "0.02"});
        ASSERT_FALSE(clipPath.empty());
        // One file more than the list holds. Each needs its own path, since Add refuses a path it
        // already has.
        for (int i = 0; i < SoundClipList::kMaxClips + 1; ++i) {
            const std::string copy = Path(i);
            std::filesystem::copy_file(clipPath, copy, std::filesystem::copy_options::overwrite_existing);
        }
        reference = LWaveFile::OpenSource(clipPath.c_str());
        mix = mixer.OpenSource();
    }
    std::string Path(int i) const { return (files.folder / ("clip" + std::to_string(i) + ".wav")).string(); }

    // The next block of the mix must be count times the next block of one clip.
    void ExpectMixOf(int count)
    {
        // Both reads advance by one block, so the reference stays in step only while the mix is
        // read through here. Samples are interleaved stereo, and the odd stride of 97 checks both
        // channels.
        std::vector<int> one(kBlockFrames * 2), sum(kBlockFrames * 2);
        reference.Read(one.data(), kBlockFrames);
        mix.Read(sum.data(), kBlockFrames);
        for (size_t i = 0; i < one.size(); i += 97)
            ASSERT_EQ(one[i] * count, sum[i]) << "sample " << i;
    }

    DeckFixtureFolder files;
    std::string clipPath;
    LSoundSource reference;
    LAudioMixer mixer{false};
    LSoundSource mix;
    DJOutputRoutes routes;
    SoundClipList clips;
};

TEST_F(Clips, ThirtyTwoPlayTogetherAndKeepPlayingWhenRenumbered)
{
    for (int i = 0; i < SoundClipList::kMaxClips; ++i)
        ASSERT_TRUE(clips.Add(Path(i).c_str()));
    EXPECT_FALSE(clips.Add(Path(SoundClipList::kMaxClips).c_str())) << "a 33rd clip";
    EXPECT_FALSE(clips.Add(Path(3).c_str())) << "the same path twice";
    for (int i = 0; i < SoundClipList::kMaxClips; ++i) {
        ASSERT_TRUE(clips.Activate(i));
        ASSERT_TRUE(clips.PlaceOnMixer(i, mixer, routes, 0, 0));
    }
    ExpectMixOf(32);

    // Only 0 and 5 go, leaving 30. Clips 1-4 become ids 0-3 and clip 6 becomes id 4, so id 5 is
    // clip 7; had the 7 after the -1 counted, it would be clip 8.
    const int removed[] = {0, 5, -1, 7};
    clips.Remove(removed, mixer);
    ASSERT_EQ(30, clips.Count());
    for (int id = 0; id < 30; ++id) {
        ASSERT_EQ(id, clips.Get(static_cast<unsigned long>(id))->id);
        // A mixer input is numbered from its clip's id, so renumbering has to move the input too.
        // One block has been read, and a restarted input would stand at 0.
        EXPECT_EQ(kBlockFrames, mixer.GetPositionSample(SoundClip::kMixerInputBase + id)) << id;
    }
    // The UL suffix selects the lookup by id; a plain 0 could also be a null path.
    EXPECT_EQ(Path(1), clips.Get(0UL)->path);
    EXPECT_EQ(Path(7), clips.Get(5UL)->path) << "the list stops at the first negative id";
    ExpectMixOf(30);

    clips.MoveToTop(29, mixer);
    EXPECT_EQ(Path(31), clips.Get(0UL)->path);
    EXPECT_EQ(Path(1), clips.Get(1UL)->path);
    ExpectMixOf(30);

    ASSERT_TRUE(clips.Deactivate(2));
    clips.TakeOffMixer(2, mixer);
    ExpectMixOf(29);
    EXPECT_EQ(0, clips.Get(2UL)->playSource.GetPositionSample()) << "a stopped clip is rewound";
}

TEST_F(Clips, AClipHeardToItsEndStops)
{
    ASSERT_TRUE(clips.Add(clipPath.c_str()));
    ASSERT_TRUE(clips.Activate(0));
    ASSERT_TRUE(clips.PlaceOnMixer(0, mixer, routes, 0, 0));
    std::vector<int> block(kBlockFrames * 2);
    for (int read = 0; read < kClipFrames; read += kBlockFrames)
        mix.Read(block.data(), kBlockFrames);
    // The argument is how many frames are mixed but not yet heard: 88200 - 4410 = 83790, still
    // short of the end.
    EXPECT_TRUE(clips.TakeEndedClips(kBlockFrames).empty()) << "the player still holds its end";
    // Taking the ended clip also deactivates it, which is why it is activated and placed again
    // below.
    EXPECT_EQ(std::vector<int>{0}, clips.TakeEndedClips(0));
    EXPECT_FALSE(clips.IsActive(0));
    EXPECT_TRUE(clips.TakeEndedClips(0).empty()) << "reported once";

    clips.SetLoop(0, true);
    ASSERT_TRUE(clips.Activate(0));
    ASSERT_TRUE(clips.PlaceOnMixer(0, mixer, routes, 0, 0));
    // Forty blocks are two full passes, so a clip that did not loop would have ended.
    for (int read = 0; read < 2 * kClipFrames; read += kBlockFrames)
        mix.Read(block.data(), kBlockFrames);
    EXPECT_TRUE(clips.TakeEndedClips(0).empty()) << "a looping clip has no end";
}

TEST_F(Clips, FilesThatCannotPlayStayAsInvalidClips)
{
    const std::string broken = (files.folder / "broken.wav").string();
    std::ofstream(broken) << "RIFF not really";
    ASSERT_TRUE(clips.Add(broken.c_str()));
    ASSERT_TRUE(clips.Add((files.folder / "notes.txt").string().c_str()));
    EXPECT_FALSE(clips.IsValid(0));
    EXPECT_FALSE(clips.IsValid(1));
    // Activation succeeds even for an invalid clip; the failure shows only when it is placed on
    // the mixer.
    EXPECT_TRUE(clips.Activate(0));
    EXPECT_FALSE(clips.PlaceOnMixer(0, mixer, routes, 0, 0));
    EXPECT_FALSE(clips.IsValid(7)) << "no such id";
    EXPECT_EQ(nullptr, clips.Get(""));
}

TEST(ClipFormats, ExtensionsIgnoreCase)
{
    struct { const char* extension; bool clip; bool list; } cases[] = {
        {".wav", true, false}, {".WAV", true, false}, {".mp3", true, false}, {".aIfC", true, false},
        {".aif", true, false}, {".aiff", true, false}, {".ogg", false, false}, {".M3U", false, true},
        {".pls", false, true}, {".xml", false, true}, {".wpl", false, true}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.clip, SoundClipList::IsSoundClipSupported(c.extension)) << c.extension;
        EXPECT_EQ(c.list, SoundClipList::IsSoundCliplistFormat(c.extension)) << c.extension;
    }
}

TEST(ClipBeats, NextBeatFollowsRateAndOffset)
{
    SoundClip clip;
    // The offset of 300 is dropped along with the tempo.
    clip.SetBPM(0.5, 300);
    EXPECT_EQ(0, clip.samplesPerBeat) << "a BPM of 1 or less is none";
    EXPECT_EQ(0, clip.firstBeatOffset);
    clip.samplesPerBeat = 22050;
    // Beats are 22050 / rate samples apart, 11025 at rate 2.0. The result lies strictly after the
    // position: from 22050, itself a beat, it is 44100. With offset 1000 the beat after 1500 is
    // 1000 + 22050 = 23050.
    struct { double rate; int offset; int position; int next; } cases[] = {
        {1.0, 0, 100, 22050}, {1.0, 0, 22050, 44100}, {1.0, 1000, 1500, 23050}, {2.0, 0, 100, 11025},
        {0.5, 0, 44099, 44100},
    };
    for (const auto& c : cases) {
        clip.rate = c.rate;
        clip.firstBeatOffset = c.offset;
        EXPECT_EQ(c.next, clip.GetNextBeatPos(c.position)) << c.rate << " " << c.offset << " " << c.position;
    }
    clip.samplesPerBeat = 0;
    EXPECT_EQ(0, clip.GetNextBeatPos(500));
}

} // namespace

namespace {

// A clip half-way through at the synced rate is half-way through at rate 1.0.
TEST_F(Clips, UnsyncKeepsTheFractionOfTheClip)
{
    SoundClip clip;
    ASSERT_TRUE(clip.SetSoundClip(clipPath.c_str()));
    const int end = clip.fileSource.GetEndSample();
    struct Case {
        double rate;
        double fraction;
        int lag;
    };
    // With an end of 88200, the first case lasts 105840 samples when synced; half is 52920, which
    // maps back to 44100. The last case seeks 1000 samples further and passes that as lag, which
    // must be taken off before scaling.
    for (const Case& c : {Case{22050.0 / 26460.0, 0.5, 0}, Case{1.25, 0.25, 0}, Case{0.8, 0.75, 1000}}) {
        SCOPED_TRACE(c.rate);
        clip.rate = c.rate;
        LSoundSource& source = clip.OpenSource();
        const int played = int(end / c.rate * c.fraction);
        source.Seek(played + c.lag);
        // The tolerance of 2 covers the fraction cut off in played and rounding in the conversion.
        EXPECT_NEAR(SoundClipList::UnsyncPosition(clip, c.lag), end * c.fraction, 2);
    }
    clip.rate = 1.0;
    clip.OpenSource().Seek(0);
    EXPECT_EQ(0, SoundClipList::UnsyncPosition(clip, 0));
}

} // namespace
