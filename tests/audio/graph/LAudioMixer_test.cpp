/*
 * Checks how LAudioMixer sums, routes, scales, seeks and replaces its inputs. Most tests build a
 * mixer, add sources under ids, route input channels to output channels and pull interleaved
 * frames through the LSoundSource that OpenSource returns. The test's own handle and the mixer's
 * refer to the same source, so positions changed through the mix can be read back from the input.
 * Sources deliver constants, short tables or ramps, which makes each expected sample computable by
 * hand. Without SetOutputChannels the mix is stereo: even indexes are left, odd ones right.
 */
#include "LAudioMixer.h"
#include "LAudioMixerSourceBase.h"
#include "LSRCConvertRate.h"
#include "TestSources.h"
#include "support/LToneSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A constant value on every channel, with a settable position and end.
LSoundSource Constant(int value, unsigned char channels = 1, int end = 100000, int rate = 44100)
{
    return LSoundSource(new LToneSource(rate, channels, 0, value, end));
}

// Reads on from the current position of the mix, so successive calls return successive frames. The
// result holds frames * channels samples, interleaved.
std::vector<int> ReadMix(const LSoundSource& mix, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * mix.GetChannels());
    mix.Read(out.data(), frames);
    return out;
}

// An unrouted input still has to move along with the mix, otherwise a route added later would
// bring it in late. An id that no input has reports position 0.
TEST(AudioMixer, InputWithoutRoutesAdvancesButAddsNothing)
{
    LAudioMixer mixer(false);
    LSoundSource input = Constant(1000);
    mixer.AddSource(input, 7);
    LSoundSource mix = mixer.OpenSource();
    const std::vector<int> out = ReadMix(mix, 64);
    for (int v : out)
        ASSERT_EQ(v, 0);
    EXPECT_EQ(mixer.GetPositionSample(7), 64);
    EXPECT_EQ(mixer.GetPositionSample(99), 0);
}

struct GainCase {
    signed char dB;
    int sample;
    int expected;
};

TEST(AudioMixer, RouteGainTable)
{
    // The samples are integers scaled by a Q24 amplitude. At -6 dB the factor is about 0.5012, so
    // 0x40000 (262144) becomes 0x20137 (131383). At -127 dB the product is about 0.12, which is
    // cut to 0 just like -128.
    const GainCase cases[] = {
        {0, 0x40000, 0x40000},  {-6, 0x40000, 0x20137}, {-128, 0x40000, 0}, {-127, 0x40000, 0},
        {-6, -0x40000, -0x20137 - 1},  // arithmetic shifts round toward minus infinity
        {43, 0x40000, LAudioMixerSourceBase::ScaleSample(0x40000, 0x7FFFFFFF)},
    };
    // 43 dB is a factor of about 141, more than the 128 a signed 32-bit Q24 number can reach, so
    // the amplitude stops at the largest int.
    EXPECT_EQ(LdB<signed char>(43).GetAmplitudeQ24(), 0x7FFFFFFF);
    for (const GainCase& c : cases) {
        LAudioMixer mixer(false);
        LSoundSource input = Constant(c.sample);
        mixer.AddSource(input, 1);
        // The only route leads to the right channel, so the left one must stay 0 at every gain.
        mixer.AddChannelDesignation(1, 0, 1);
        mixer.SetChannelDesignationVolume(1, 0, 1, LdB<signed char>(c.dB));
        LSoundSource mix = mixer.OpenSource();
        const std::vector<int> out = ReadMix(mix, 4);
        EXPECT_EQ(out[0], 0) << int(c.dB);
        EXPECT_EQ(out[1], c.expected) << int(c.dB);
    }
}

TEST(AudioMixer, TwoInputsOnOneChannelSumExactly)
{
    LAudioMixer mixer(false);
    LSoundSource a(new LTableSource({1, 2, 3, -4}, 1));
    LSoundSource b(new LTableSource({10, 20, 30, 40}, 1));
    mixer.AddSource(a, 1);
    mixer.AddSource(b, 2);
    mixer.AddChannelDesignation(1, 0, 0);
    mixer.AddChannelDesignation(2, 0, 0);
    LSoundSource mix = mixer.OpenSource();
    const std::vector<int> out = ReadMix(mix, 4);
    // The sums appear on the left, such as -4 + 40 = 36 in the last frame, and the unrouted right
    // side stays 0 in between.
    EXPECT_EQ(out, (std::vector<int>{11, 0, 22, 0, 33, 0, 36, 0}));
}

TEST(AudioMixer, RoutesAreSetOnceAndRemovingOneKeepsTheOthers)
{
    LAudioMixer mixer(false);
    mixer.SetOutputChannels(3);
    LSoundSource input = Constant(500);
    mixer.AddSource(input, 1);
    mixer.AddChannelDesignation(1, 0, 0);
    mixer.AddChannelDesignation(1, 0, 0);  // once only: 500, not 1000
    mixer.AddChannelDesignation(1, 0, 2);
    LSoundSource mix = mixer.OpenSource();
    // With three output channels one frame is three samples. Output 1 has no route and stays 0
    // between the two that have.
    EXPECT_EQ(ReadMix(mix, 1), (std::vector<int>{500, 0, 500}));
    mixer.RemoveChannelDesignation(1, 0, 0);
    EXPECT_EQ(ReadMix(mix, 1), (std::vector<int>{0, 0, 500}));
    mixer.RemoveChannelDesignation(1, 0, 1);  // not routed: nothing happens
    EXPECT_EQ(ReadMix(mix, 1), (std::vector<int>{0, 0, 500}));
}

TEST(AudioMixer, AddSourceWithAnExistingIdKeepsRoutesAndGains)
{
    LAudioMixer mixer(false);
    LSoundSource first = Constant(100);
    LSoundSource second = Constant(300);
    mixer.AddSource(first, 4);
    mixer.AddChannelDesignation(4, 0, 1);
    // The id is in use, so this swaps the source of the existing input. The 300 on the right shows
    // that the route made for the first source still applies and that the first is no longer
    // heard.
    mixer.AddSource(second, 4);
    LSoundSource mix = mixer.OpenSource();
    EXPECT_EQ(ReadMix(mix, 1), (std::vector<int>{0, 300}));
    // The input keeps its source and route under the new id. Deleting the old id must then leave
    // the mix as it was.
    mixer.UpdateSourceID(4, 5);
    mixer.DeleteSource(4);  // no input has id 4 any more
    EXPECT_EQ(ReadMix(mix, 1), (std::vector<int>{0, 300}));
    mixer.DeleteSource(5);
    EXPECT_EQ(ReadMix(mix, 1), (std::vector<int>{0, 0}));
}

// Where an input stands when it is added, and its own end, both in frames.
struct Input {
    int position, end;
};
struct EndCase {
    bool shortest;
    std::vector<Input> inputs;  // added in this order (the list is newest first)
    int expected;
};

TEST(AudioMixer, EndRules)
{
    // The expected ends fit the furthest input position plus the longest, or shortest, remainder.
    // In the second row the inputs have 3000 and 1000 frames left and the furthest stands at 2000:
    // the longest rule gives 2000 + 3000 = 5000, the shortest rule in the third row 2000 + 1000 =
    // 3000. An endless input makes the mix endless, with nothing added to the marker. Without
    // inputs the two rules differ: 0 and -1.
    const EndCase cases[] = {
        {false, {{0, 1000}, {500, 2000}}, 2000},
        {false, {{0, 3000}, {2000, 3000}}, 5000},
        {true, {{0, 3000}, {2000, 3000}}, 3000},
        {false, {{0, 3000}, {0, kEndlessFrame}}, kEndlessFrame},
        {false, {}, 0},
        {true, {}, -1},
    };
    for (const EndCase& c : cases) {
        LAudioMixer mixer(c.shortest);
        int id = 0;
        for (const Input& in : c.inputs) {
            LSoundSource source = Constant(1, 1, in.end);
            // The position has to be set before AddSource, as the mix takes the input from where
            // it stands.
            source.Seek(in.position);
            mixer.AddSource(source, id++);
        }
        LSoundSource mix = mixer.OpenSource();
        EXPECT_EQ(mix.GetEndSample(), c.expected) << (c.shortest ? "shortest" : "longest") << " " << c.inputs.size();
    }
}

TEST(AudioMixer, SeekKeepsTheInputsOffsets)
{
    LAudioMixer mixer(false);
    LSoundSource a = Constant(1, 1, 5000);
    LSoundSource b = Constant(1, 1, 1500);
    a.Seek(1000);
    b.Seek(400);
    mixer.AddSource(a, 1);
    mixer.AddSource(b, 2);
    LSoundSource mix = mixer.OpenSource();
    // The mix stands at 1000, so seeking to 2000 is a move by 1000 frames. Each input makes the
    // same move from its own place: 1000 to 2000 and 400 to 1400.
    EXPECT_EQ(mix.GetPositionSample(), 1000);
    mix.Seek(2000);
    EXPECT_EQ(a.GetPositionSample(), 2000);
    EXPECT_EQ(b.GetPositionSample(), 1400);
    mix.Seek(3000);  // b's target 2400 is beyond its end
    EXPECT_EQ(a.GetPositionSample(), 3000);
    EXPECT_EQ(b.GetPositionSample(), 1500);
}

TEST(AudioMixer, UpdateSourceContinuesAtTheSamePosition)
{
    LAudioMixer mixer(false);
    LSoundSource old = Constant(1);
    old.Seek(777);
    mixer.AddSource(old, 1);
    LSoundSource rebuilt = Constant(2);
    // UpdateSource is for a rebuilt version of the same sound, so the new source is moved to where
    // the old one stood. ChangeSource below puts in a different sound, which begins at its own
    // position, here 0.
    mixer.UpdateSource(1, rebuilt);
    EXPECT_EQ(rebuilt.GetPositionSample(), 777);
    LSoundSource changed = Constant(3);
    mixer.ChangeSource(1, changed);
    EXPECT_EQ(mixer.GetPositionSample(1), 0);
}

TEST(AudioMixer, OpenSourceConvertsInputsPresentAtAnotherRate)
{
    LAudioMixer mixer(false);
    LSoundSource early = Constant(1000, 1, 100000, 22050);
    mixer.AddSource(early, 1);
    mixer.AddChannelDesignation(1, 0, 0);
    // Only inputs that are present at this call get a rate converter. The one added afterwards is
    // read frame for frame at 22050 Hz, so the order of AddSource and OpenSource matters to
    // callers.
    LSoundSource mix = mixer.OpenSource();
    LSoundSource late = Constant(1000, 1, 100000, 22050);
    mixer.AddSource(late, 2);
    mixer.AddChannelDesignation(2, 0, 1);
    const std::vector<int> out = ReadMix(mix, 1000);
    EXPECT_EQ(mixer.GetPositionSample(1), 1000);  // output frames at 44100 Hz
    EXPECT_EQ(mixer.GetPositionSample(2), 1000);  // read at its own rate, unconverted
    // Index 500 * 2 is the left sample of frame 500, where the converted input is routed. A
    // constant stays constant through the conversion, apart from a rounding difference of 1.
    EXPECT_NEAR(out[500 * 2], 1000, 1);
}

TEST(AudioMixer, WideInputsAreReadInPiecesThatFitTheScratch)
{
    LAudioMixer mixer(false);
    mixer.SetOutputChannels(4);
    std::vector<int> values(8192 * 4);
    // Every sample of the 8192 frames has its own value, so one lost, repeated or shifted where
    // two pieces meet would show. Frame 2, channel 3 holds 2 * 4 + 3 = 11.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(i);
    LSoundSource wide(new LTableSource(values, 4));
    mixer.AddSource(wide, 1);
    for (int c = 0; c < 4; ++c)
        mixer.AddChannelDesignation(1, c, 3 - c);
    LSoundSource mix = mixer.OpenSource();
    const std::vector<int> out = ReadMix(mix, 8192);
    for (int f = 0; f < 8192; ++f)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(out[f * 4 + 3 - c], values[f * 4 + c]) << f;
}

TEST(AudioMixer, ControlMessageNeedsEveryInput)
{
    LAudioMixer mixer(false);
    LSoundSource mix = mixer.OpenSource();
    long value = 5;
    // The answer is true only if no input refuses. With no inputs there is none to refuse, and one
    // input that doesn't handle the message is enough to turn it to false.
    EXPECT_TRUE(mix.ControlMessage(kControlFramesBuffered, &value));  // no inputs
    LSoundSource input = Constant(1);
    mixer.AddSource(input, 1);
    EXPECT_FALSE(mix.ControlMessage(kControlFramesBuffered, &value));  // the base answers false
}

// Gains change on the main thread while the feeder mixes (run under
// ThreadSanitizer to see the byte stores are race-free).
TEST(AudioMixer, GainsChangeWhileTheMixIsRead)
{
    LAudioMixer mixer(false);
    LSoundSource input = Constant(0x40000, 2);
    mixer.AddSource(input, 1);
    mixer.AddChannelDesignation(1, 0, 0);
    mixer.AddChannelDesignation(1, 1, 1);
    LSoundSource mix = mixer.OpenSource();
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        std::vector<int> out(512 * 2);
        for (int i = 0; i < 200; ++i) {
            mix.Read(out.data(), 512);
            // Only the values of the three gains in use may appear: full, -6 dB and silence.
            // Anything else would come from a half-written gain or from a level between two
            // settings.
            for (int v : out)
                ASSERT_TRUE(v == 0x40000 || v == 0x20137 || v == 0);
        }
        done = true;
    });
    for (int i = 0; !done; ++i)
        mixer.SetChannelDesignationVolume(1, i & 1, i & 1, LdB<signed char>((i & 2) ? -6 : ((i & 4) ? -128 : 0)));
    feeder.join();
}

} // namespace

namespace {

// A mono ramp (each frame's value is its position) that counts its seeks and
// the frames read from it.
class CountingRamp : public LSoundSourceBase {
public:
    CountingRamp() : LSoundSourceBase(44100, 1, kPeakCeiling16Bit) {}
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f)
            buffer[f] = position + f;
        position += frames;
        framesRead += frames;
    }
    int GetPositionSample() const override { return position; }
    // Being endless, the ramp never limits how far a test can read or seek.
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override
    {
        position = frame;
        ++seeks;
    }
    int position = 0;
    int seeks = 0;
    int framesRead = 0;
};

} // namespace

// While SetReplayOnSeek is on, a seek back can be served from samples the mixer kept, so the input
// is neither sought nor rendered again. In the first case the input has been read to 4096 and the
// mix seeks to 3096. The next read of 1100 frames takes 1000 from the kept samples and only 100
// from the ramp. The other cases show when this must not happen: the switch is off, the target is
// older than what was kept, or the input no longer stands where the mixer left it.
TEST(AudioMixer, ASeekBackForAGainChangeReplaysWhatTheInputDeliveredWithoutRenderingItAgain)
{
    struct Case {
        const char* what;
        bool replay;
        int back;           // frames sought back from 4096
        bool ownerMovedIt;  // the input's owner seeks it between read and seek back
        bool replayed;
    };
    // The limit counts samples, not frames, so an input with more channels keeps fewer frames.
    // kept + 1 is the shortest distance that is too far.
    const int kept = LAudioMixerSource::kKeptSamples; // mono: one sample a frame
    const Case cases[] = {
        {"gain change", true, 1000, false, true},
        {"back to where it stands", true, 0, false, true},
        {"other changes seek the input", false, 1000, false, false},
        {"further back than kept", true, kept + 1, false, false},
        {"moved by its owner", true, 1000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* ramp = new CountingRamp;
        LSoundSource input(ramp);
        if (c.back > 4096)
            input.Seek(c.back); // far enough from 0 to go that far back
        // The seek that placed the input must not be counted. The owner's seek below is cleared
        // for the same reason.
        ramp->seeks = 0;
        const int start = input.GetPositionSample();
        LAudioMixer mixer(false);
        mixer.AddSource(input, 1);
        mixer.AddChannelDesignation(1, 0, 0);
        LSoundSource mix = mixer.OpenSource();
        ReadMix(mix, 4096);
        if (c.ownerMovedIt) {
            // The kept samples end at start + 4096, while the input now stands 500 frames further
            // on. Replaying them would be followed by a gap.
            input.Seek(start + 4096 + 500);
            ramp->seeks = 0;
        }
        // Taken from the input's present position, so in the case moved by its owner it is 4596 -
        // 1000 = 3596.
        const int from = mixer.GetPositionSample(1) - c.back;
        const int readBefore = ramp->framesRead;
        // The switch is turned on just for this seek and off right after it. The replay already
        // set up goes on in the reads that follow.
        mixer.SetReplayOnSeek(c.replay);
        mixer.SetChannelDesignationVolume(1, 0, 0, LdB<signed char>(-6));
        mix.Seek(from);
        mixer.SetReplayOnSeek(false);
        // During a replay the ramp itself still stands at 4096, but the mixer has to report the
        // place that is heard next.
        EXPECT_EQ(mixer.GetPositionSample(1), from);
        EXPECT_EQ(mixer.GetPendingReplayFrames(), c.replayed ? c.back : 0);
        // 100 frames more than the way back, so the read crosses from the kept samples to freshly
        // rendered ones. The frames checked below lie at the start, in the middle and beyond that
        // join.
        const std::vector<int> out = ReadMix(mix, c.back + 100);
        const int half = LdB<signed char>::GetTable().Amplitude(LdB<signed char>(-6).Get());
        for (int f : {0, c.back / 2, c.back + 99}) // the mix is stereo, the input on its left
            EXPECT_EQ(out[2 * f], LAudioMixerSourceBase::ScaleSample(from + f, half)) << "frame " << f;
        EXPECT_EQ(ramp->seeks, c.replayed ? 0 : 1);
        EXPECT_EQ(ramp->framesRead - readBefore, c.replayed ? 100 : c.back + 100) << "frames rendered again";
        EXPECT_EQ(mixer.GetPendingReplayFrames(), 0);
    }
}

TEST(AudioMixer, AReplacedInputIsNotReplayed)
{
    auto* first = new CountingRamp;
    LSoundSource input(first);
    LAudioMixer mixer(false);
    mixer.AddSource(input, 1);
    mixer.AddChannelDesignation(1, 0, 0);
    LSoundSource mix = mixer.OpenSource();
    ReadMix(mix, 2048);
    auto* second = new CountingRamp;
    LSoundSource replacement(second);
    mixer.UpdateSource(1, replacement);
    // UpdateSource has already moved the replacement to the old position, so the count starts
    // afresh and the single seek expected below is the one made by mix.Seek.
    second->seeks = 0;
    mixer.SetReplayOnSeek(true);
    // The 1024 frames would be within reach of a replay, but they were delivered by the first
    // source. Replaying them would let the replaced sound be heard again.
    mix.Seek(1024);
    mixer.SetReplayOnSeek(false);
    EXPECT_EQ(second->seeks, 1) << "the new chain renders from the place sought";
    EXPECT_EQ(mixer.GetPendingReplayFrames(), 0);
    EXPECT_EQ(ReadMix(mix, 1)[0], 1024); // left of the stereo mix
}

// An input made while the mix is read and linked in later sounds as one added
// at once; one taken off is no longer mixed and is the caller's to drop.
TEST(AudioMixer, InputsMadeAheadAndTakenOffMixLikeAddedAndDeletedOnes)
{
    LAudioMixer mixer(false);
    LSoundSource mix = mixer.OpenSource();
    // MakeInput is static and touches no mixer, so it can do its work while the mix is being read.
    // AddInput then takes over the finished input.
    std::unique_ptr<LAudioMixerSource> made = LAudioMixer::MakeInput(Constant(1000), 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mixer.GetFirstInput(), nullptr) << "made, not linked";
    mixer.AddInput(std::move(made));
    // Routes are looked up by id, so they can be set only once the input is linked.
    mixer.AddChannelDesignation(3, 0, 0);
    EXPECT_EQ(ReadMix(mix, 4), (std::vector<int> {1000, 0, 1000, 0, 1000, 0, 1000, 0}));

    // A made input for an id in use hands its source to that input.
    LSoundSource second = Constant(2000);
    // The existing input takes the source, and no second one is linked under the same id. Two
    // inputs sharing id 3 would be heard as 3000 instead of 2000.
    mixer.AddInput(LAudioMixer::MakeInput(second, 3));
    EXPECT_EQ(mixer.GetFirstInput()->next, nullptr) << "still one input";
    EXPECT_EQ(ReadMix(mix, 1), (std::vector<int> {2000, 0})) << "its routes kept";

    // TakeInput hands ownership back, so the input is destroyed when the caller lets go of it, not
    // inside the mixer. An id that isn't linked gives null.
    std::unique_ptr<LAudioMixerSource> taken = mixer.TakeInput(3);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->id, 3);
    EXPECT_EQ(mixer.GetFirstInput(), nullptr);
    EXPECT_EQ(ReadMix(mix, 2), (std::vector<int> {0, 0, 0, 0}));
    EXPECT_EQ(mixer.TakeInput(3), nullptr) << "nothing left under that id";
}
