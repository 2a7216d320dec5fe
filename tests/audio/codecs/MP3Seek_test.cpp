// Positions, lengths and seeks of the MP3 source: a seek gives exactly the
// samples a straight decode gives at that position.
#include "LMP3Source.h"
#include "support/MP3Fixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace mp3test;

namespace {

// The name ends up both in the test's own name and in the name of the encoded file, so it must be
// unique and hold only letters, digits and underscores. The lame field is pasted into a command
// line as it stands.
struct SeekCase {
    const char* name;
    const char* lame;
};
const SeekCase kSeekCases[] = {
    {"Cbr128", "-b 128"},
    {"Vbr2", "-V 2"},
    {"VbrNoTag", "-t -V 3"},
    {"Mpeg2Mono", "--resample 22.05 -m m -b 48"},
};

class MP3Seek : public testing::TestWithParam<SeekCase> {
protected:
    void SetUp() override
    {
        // A skip in SetUp, like a failed ASSERT there, keeps googletest from running the test
        // body, so the tests may rely on the members being filled.
        if (!ToolsPresent())
            GTEST_SKIP() << "sox or lame missing (scripts/deps/mp3.txt)";
        const std::string wav = MakeSignal("seeknoise2s", "-r 44100 -c 2", "synth 2 pinknoise synth 2 sine amod 2 vol 0.5");
        mPath = Encode(std::string("seek_") + GetParam().name, wav, GetParam().lame);
        LMP3Source straight(mPath.c_str(), false, true);
        ASSERT_EQ(straight.GetStatus(), LMP3Source::kOk);
        // One decode from start to end without a seek; the seek tests compare their samples with
        // this one.
        mStraight = DecodeAll(straight);
        mChannels = straight.GetChannels();
        mFrames = static_cast<int>(mStraight.size()) / mChannels;
        // The random test draws positions modulo mFrames - 3000, so the stream has to be clearly
        // longer than 3000 frames.
        ASSERT_GT(mFrames, 44100);
    }

    std::string mPath;
    std::vector<int> mStraight;
    int mChannels = 0;
    int mFrames = 0;
};

TEST_P(MP3Seek, RandomSeeksGiveTheStraightDecodeBitForBit)
{
    LMP3Source source(mPath.c_str(), false, true);
    // The fixed seed makes each run draw the same positions, so the seek number in a failure
    // message can be reproduced.
    std::mt19937 random(7);
    // Room for the longest read in stereo; the mono case fills only the first half.
    std::vector<int> buffer(3000 * 2);
    for (int n = 0; n < 20; ++n) {
        // The position is at most mFrames - 3001 and the count at most 3000, so a read ends no
        // later than mFrames - 1 and each sample has a partner in mStraight.
        const int at = static_cast<int>(random() % static_cast<unsigned>(mFrames - 3000));
        const int count = 1 + static_cast<int>(random() % 3000);
        source.Seek(at);
        ASSERT_EQ(source.GetPositionSample(), at);
        source.Read(buffer.data(), count);
        EXPECT_EQ(source.GetPositionSample(), at + count);
        // Samples are interleaved, so frame positions are multiplied by the channel count: in
        // stereo, frame 1000 starts at index 2000.
        for (int i = 0; i < count * mChannels; ++i)
            ASSERT_EQ(buffer[static_cast<size_t>(i)], mStraight[static_cast<size_t>(at * mChannels + i)])
                << "seek " << n << " to " << at << ", sample " << i;
    }
}

TEST_P(MP3Seek, SeekBeforeTheStartGivesZerosThenTheFirstSamples)
{
    LMP3Source source(mPath.c_str(), false, true);
    source.Seek(-1000);
    EXPECT_EQ(source.GetPositionSample(), -1000);
    // The fill value 123 shows that Read writes the zeros itself instead of leaving the buffer as
    // it was.
    std::vector<int> buffer(2000 * 2, 123);
    source.Read(buffer.data(), 2000);
    // From -1000, a read of 2000 frames crosses position 0 in its middle: 1000 frames of zeros,
    // then frames 0 to 999 of the audio, which leaves the position at 1000.
    for (int i = 0; i < 1000 * mChannels; ++i)
        ASSERT_EQ(buffer[static_cast<size_t>(i)], 0);
    for (int i = 0; i < 1000 * mChannels; ++i)
        ASSERT_EQ(buffer[static_cast<size_t>(1000 * mChannels + i)], mStraight[static_cast<size_t>(i)]);
    EXPECT_EQ(source.GetPositionSample(), 1000);
}

TEST_P(MP3Seek, SeekAndReadPastTheEndGiveZerosAndAdvance)
{
    LMP3Source source(mPath.c_str(), false, true);
    const int end = source.GetEndSample();
    // The end itself is the first position without a sample. One source serves both positions and
    // the read below, so it must also find its way back into the audio after reading past the end.
    for (const int at : {end, end + 5000}) {
        source.Seek(at);
        std::vector<int> buffer(1000 * 2, 55);
        source.Read(buffer.data(), 1000);
        for (int i = 0; i < 1000 * mChannels; ++i)
            ASSERT_EQ(buffer[static_cast<size_t>(i)], 0);
        EXPECT_EQ(source.GetPositionSample(), at + 1000);
    }
    // Reading across the end: the last samples, then zeros.
    source.Seek(mFrames - 100);
    // The seek above goes by mFrames, the count really decoded, and not by an end that may still
    // be an estimate. Of the 300 frames read, 100 are audio and 200 are zeros.
    std::vector<int> buffer(300 * 2, 55);
    source.Read(buffer.data(), 300);
    for (int i = 0; i < 100 * mChannels; ++i)
        ASSERT_EQ(buffer[static_cast<size_t>(i)], mStraight[static_cast<size_t>((mFrames - 100) * mChannels + i)]);
    for (int i = 100 * mChannels; i < 300 * mChannels; ++i)
        ASSERT_EQ(buffer[static_cast<size_t>(i)], 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MP3Seek, testing::ValuesIn(kSeekCases),
                         [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST(MP3Positions, GaplessPositionsAndLengthFollowTheLameTag)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "sox or lame missing";
    const std::string wav = MakeSignal("positions", "-r 44100 -c 1", "synth 1 sine 1000 vol 0.3");
    const std::string mp3 = Encode("positions", wav, "-b 128");
    LMP3Source source(mp3.c_str(), false, true);
    ASSERT_EQ(source.GetStatus(), LMP3Source::kOk);
    EXPECT_EQ(source.mEncoderDelay, 576);
    EXPECT_EQ(source.GetPositionSample(), 0);
    EXPECT_EQ(source.GetEndSample(), 44100);  // the encoder's input length exactly
    // The tag's numbers must add up to the same length. If 40 frames remain after the lead frames,
    // they hold 46080 samples, and with a delay of 576 the padding has to be 1404 to leave 44100.
    EXPECT_EQ(source.GetEndSample(),
              (source.mFrameCount - source.mLeadFrames) * 1152 - source.mEncoderDelay - source.mEncoderPadding);

    // Without gapless play the encoder delay stays in: the same samples 576 later.
    LMP3Source plain(mp3.c_str(), false, false);
    const std::vector<int> gapless = DecodeAll(source);
    const std::vector<int> all = DecodeAll(plain);
    // The signal is mono, so one index is one frame and the shift of 576 needs no channel factor.
    ASSERT_GE(all.size(), gapless.size() + 576);
    for (size_t i = 0; i < gapless.size(); ++i)
        ASSERT_EQ(gapless[i], all[i + 576]);
}

TEST(MP3Positions, FramesWithoutTheirReservoirAtTheStartBecomeLeadFrames)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "sox or lame missing";
    const std::string wav = MakeSignal("leadnoise", "-r 44100 -c 2", "synth 1.5 pinknoise vol 0.4");
    std::vector<unsigned char> bytes = ReadFileBytes(Encode("lead_cbr", wav, "-b 96"));
    // Cut the first audio frames away behind the tag frame: the frames that
    // follow refer to reservoir bytes that are gone.
    LMP3Source whole(bytes.data(), static_cast<int>(bytes.size()), false, true);
    const int start = whole.mFile.mDataStart;
    // At 96 kbit/s and 44.1 kHz a frame takes about 313.47 bytes on average, and the cast drops
    // the fraction. Five frames are then taken as 1565 bytes, about two short of the next header,
    // which the scan below makes up for.
    const int frame = static_cast<int>(whole.mBytesPerFrame);
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + start);
    size_t from = static_cast<size_t>(start + 5 * frame);
    // A frame header starts with eleven set bits: 0xFF and the top three bits of the next byte.
    // Stopping one byte before the end keeps the look at from + 1 inside the data.
    while (from + 1 < bytes.size() && !(bytes[from] == 0xFF && (bytes[from + 1] & 0xE0) == 0xE0))
        ++from;
    cut.insert(cut.end(), bytes.begin() + static_cast<long>(from), bytes.end());

    LMP3Source source(cut.data(), static_cast<int>(cut.size()), false, true);
    ASSERT_EQ(source.GetStatus(), LMP3Source::kOk);
    EXPECT_GE(source.mLeadFrames, 1);
    EXPECT_EQ(source.GetPositionSample(), 0);
    EXPECT_EQ(source.GetEndSample(), (source.mFrameCount - source.mLeadFrames) * 1152 - source.mEncoderDelay
                                         - source.mEncoderPadding);
    const std::vector<int> samples = DecodeAll(source);
    // The announced length must be what can really be read, with the lead frames left out of both;
    // the division by 2 turns stereo values into frames.
    EXPECT_EQ(static_cast<int>(samples.size()) / 2, source.GetEndSample());
}

TEST(MP3FrameCache, KeepsHeaderOffsetsAndFindsTheNearestEarlierFrame)
{
    using Entry = LMP3FrameCache::Entry;
    LMP3FrameCache cache;
    // The length is given in samples: 100 * 1152 samples at 1152 per frame make 100 frames, one
    // per slot.
    cache.Init(100 * 1152, 1152);
    EXPECT_EQ(cache.mCapacity, 100);
    EXPECT_EQ(cache.mGranularity, 1);
    int found = -1;
    unsigned int offset = 0;
    EXPECT_FALSE(cache.GetNearestPreviousFrame(10, found, offset));
    EXPECT_TRUE(cache.Store(0, 1000));
    EXPECT_TRUE(cache.Store(7, 8000));
    EXPECT_FALSE(cache.Store(7, 9999));  // filled already
    ASSERT_TRUE(cache.GetNearestPreviousFrame(50, found, offset));
    EXPECT_EQ(found, 7);
    EXPECT_EQ(offset, 8000u);
    ASSERT_TRUE(cache.GetNearestPreviousFrame(6, found, offset));
    EXPECT_EQ(found, 0);
    // Past the estimate the slots get coarser in place: nothing is allocated
    // and the frames stored earlier are still found.
    Entry* const slots = cache.mEntries;
    EXPECT_TRUE(cache.Store(250, 250000));
    EXPECT_EQ(cache.mEntries, slots);
    EXPECT_EQ(cache.mCapacity, 100);
    // With four frames per slot, frame 250 falls into slot 250 / 4 = 62; with two it would need
    // slot 125 of only 100.
    EXPECT_EQ(cache.mGranularity, 4);
    // Frame 400 would be slot 100, one past the last, so the search has to start inside the table.
    ASSERT_TRUE(cache.GetNearestPreviousFrame(400, found, offset));
    EXPECT_EQ(found, 250);
    // Frames 249 and 250 share slot 62, but 250 lies after the frame asked for, so the search must
    // pass over that slot and go back to frame 7.
    ASSERT_TRUE(cache.GetNearestPreviousFrame(249, found, offset));
    EXPECT_EQ(found, 7);
    EXPECT_EQ(offset, 8000u);

    LMP3FrameCache huge;
    huge.Init(0x7FFFFFFF, 1);  // more frames than entries: several frames per entry
    EXPECT_EQ(huge.mCapacity, LMP3FrameCache::kMaxEntries);
    // The added 1 rounds up, so that kMaxEntries slots of this width cover the whole range of
    // frames.
    EXPECT_EQ(huge.mGranularity, 0x7FFFFFFF / LMP3FrameCache::kMaxEntries + 1);
    EXPECT_TRUE(huge.Store(0x7FFFFFF0, 77));
    // Frame numbers just below the largest int check that neither storing nor searching overflows.
    ASSERT_TRUE(huge.GetNearestPreviousFrame(0x7FFFFFFE, found, offset));
    EXPECT_EQ(found, 0x7FFFFFF0);
}

}  // namespace
