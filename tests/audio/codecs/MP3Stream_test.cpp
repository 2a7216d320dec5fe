// Stream reading of the MP3 source: tags, frame headers, the encoder's tags,
// and damaged or foreign input (a clean end or a clear status, never a crash).
#include "LMP3Source.h"
#include "support/MP3Fixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace mp3test;

namespace {

constexpr unsigned char kMpeg1Header[4] = {0xFF, 0xFB, 0x90, 0x64};    // 128 kbit/s, 44.1 kHz, joint stereo
constexpr unsigned char kMpeg2Header[4] = {0xFF, 0xF3, 0x90, 0x64};    // MPEG-2, 22.05 kHz
constexpr unsigned char kReservedHeader[4] = {0xFF, 0xEB, 0x90, 0x64}; // reserved version bits

// The status is written before the early return, so a caller can tell a refused stream from one
// that decodes to nothing; both give an empty vector. The source reads from the caller's bytes
// only within this call.
std::vector<int> DecodeBytes(const std::vector<unsigned char>& bytes, unsigned char* status = nullptr)
{
    LMP3Source source(bytes.data(), static_cast<int>(bytes.size()), false, true);
    if (status != nullptr)
        *status = source.GetStatus();
    if (source.GetStatus() != LMP3Source::kOk)
        return {};
    return DecodeAll(source);
}

// Offsets of the frame headers of a clean stream, from its data start.
std::vector<int> FrameOffsets(const std::vector<unsigned char>& bytes)
{
    // This source is opened only for its data start, which lies behind the encoder's tag frame, so
    // that frame is not among the offsets.
    LMP3Source source(bytes.data(), static_cast<int>(bytes.size()), false, true);
    std::vector<int> offsets;
    LMP3ReadFile file(bytes.data(), static_cast<int>(bytes.size()));
    file.Seek(source.mFile.mDataStart);
    LMP3Header h;
    // Each turn notes where the search for a header begins, adds the bytes skipped before it, and
    // then seeks one frame length on from the header. A header found at 1000 with a length of 417
    // sends the next search to 1417. Where ReadHeader leaves the file does not matter, as the
    // position is set anew.
    for (int at = file.Tell(); h.ReadHeader(file); at = file.Tell()) {
        offsets.push_back(at + h.mSkipped);
        file.Seek(at + h.mSkipped + h.FrameLength());
    }
    return offsets;
}

std::vector<unsigned char> Concat(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<unsigned char> InsertAt(std::vector<unsigned char> bytes, size_t at, const std::vector<unsigned char>& what)
{
    bytes.insert(bytes.begin() + static_cast<long>(at), what.begin(), what.end());
    return bytes;
}

class MP3Stream : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ToolsPresent())
            GTEST_SKIP() << "sox or lame missing (scripts/deps/mp3.txt)";
        const std::string wav = MakeSignal("streamnoise", "-r 44100 -c 2", "synth 1.5 pinknoise vol 0.4");
        mVbr = ReadFileBytes(Encode("stream_vbr", wav, "-V 2"));
        mCbr = ReadFileBytes(Encode("stream_cbr", wav, "-b 128"));
        // The tests that wrap or interrupt this stream must get exactly these samples back.
        mVbrSamples = DecodeBytes(mVbr);
        // DecodeBytes gives an empty vector for a refused stream, so without this check two
        // failures would compare as equal.
        ASSERT_FALSE(mVbrSamples.empty());
    }

    std::vector<unsigned char> mVbr;
    std::vector<unsigned char> mCbr;
    std::vector<int> mVbrSamples;
};

TEST_F(MP3Stream, TagsBeforeAndAfterTheAudioAreSkipped)
{
    std::vector<unsigned char> tagged = Concat(Concat(Id3v2Tag(300), Id3v2Tag(5000)), mVbr);
    std::vector<unsigned char> v1(128, ' ');
    v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
    v1[3] = 0xFF, v1[4] = 0xFB;  // a sync word inside the tag must not be decoded
    tagged = Concat(tagged, v1);
    LMP3ReadFile file(tagged.data(), static_cast<int>(tagged.size()));
    // Each tag takes 10 header bytes besides its body, which gives 5320 here. The file is opened
    // without an LMP3Source, so only the ID3v2 tags are passed; a source moves the data start on
    // behind a leading tag frame as well.
    EXPECT_EQ(file.mDataStart, 300 + 10 + 5000 + 10);
    EXPECT_EQ(file.mDataEnd, static_cast<int>(tagged.size()) - 128);
    EXPECT_EQ(DecodeBytes(tagged), mVbrSamples);
}

TEST_F(MP3Stream, HugeId3TagBeforeTheAudioIsSkipped)
{
    // The body is 6291456 bytes, three times 2^21, so the tag's size bytes are 3, 0, 0, 0 and the
    // whole size rests on the highest of them.
    EXPECT_EQ(DecodeBytes(Concat(Id3v2Tag(6 << 20), mVbr)), mVbrSamples);
}

TEST_F(MP3Stream, TagOrForeignFrameBetweenFramesIsPassedOver)
{
    const std::vector<int> offsets = FrameOffsets(mVbr);
    ASSERT_GT(offsets.size(), 20u);
    // The insertion falls exactly on the eleventh header, so no frame is split. Later frames may
    // still refer to main data from before the inserted bytes, so equal samples also show that the
    // reservoir survives the gap.
    const size_t at = static_cast<size_t>(offsets[10]);
    EXPECT_EQ(DecodeBytes(InsertAt(mVbr, at, Id3v2Tag(700))), mVbrSamples);
    // The inserted frame is well formed but of another MPEG version, so its header alone has to
    // rule it out.
    EXPECT_EQ(DecodeBytes(InsertAt(mVbr, at, SilentStream(1, kMpeg2Header))), mVbrSamples);
}

TEST_F(MP3Stream, WaveFileWithMpegLayer3DataDecodesItsStream)
{
    auto le32 = [](std::vector<unsigned char>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<unsigned char>(x >> (8 * i)));
    };
    std::vector<unsigned char> wav = {'R', 'I', 'F', 'F'};
    // A RIFF size counts all that follows it: 4 bytes for WAVE, 8 + 30 for the format chunk, 8 for
    // the data chunk's header, and the stream.
    le32(wav, static_cast<uint32_t>(4 + 8 + 30 + 8 + mVbr.size()));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le32(wav, 30);
    const unsigned char format[30] = {85, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0x4E, 0, 0, 1, 0, 0, 0,
                                      12, 0, 1, 0, 2, 0, 0, 0, 0xA1, 1, 1, 0, 0x71, 5};
    wav.insert(wav.end(), format, format + 30);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    le32(wav, static_cast<uint32_t>(mVbr.size()));
    wav.insert(wav.end(), mVbr.begin(), mVbr.end());
    EXPECT_EQ(DecodeBytes(wav), mVbrSamples);
}

TEST_F(MP3Stream, XingCountAndLameTagAreRead)
{
    LMP3Source source(mVbr.data(), static_cast<int>(mVbr.size()), false, true);
    ASSERT_EQ(source.GetStatus(), LMP3Source::kOk);
    EXPECT_TRUE(source.mCountKnown);
    EXPECT_TRUE(source.mVariableBitRate);
    // FrameOffsets walks the headers itself, which makes it an independent check of the count
    // stored in the tag.
    EXPECT_EQ(source.mFrameCount, static_cast<int>(FrameOffsets(mVbr).size()));
    EXPECT_EQ(source.mEncoderDelay, 576);
    EXPECT_EQ(source.mEncoder.vbrQuality, 2);
    // Only the first four letters are compared, because the rest depends on the installed lame.
    EXPECT_EQ(std::string(source.mEncoder.version).substr(0, 4), "LAME");
    EXPECT_EQ(source.GetEndSample(), 66150);  // 1.5 s at 44.1 kHz, the encoder's input
}

TEST_F(MP3Stream, LameTagFieldsAreDecodedFromTheirBytes)
{
    std::vector<unsigned char> bytes = mCbr;
    LMP3Source original(bytes.data(), static_cast<int>(bytes.size()), false, true);
    const int lame = original.mFile.mLameTagPosition;
    // Zero or a small value would mean that no tag was found; from 120 on there is room for the
    // whole Info header in front of it.
    ASSERT_GT(lame, 119);
    bytes[static_cast<size_t>(lame - 1)] = 0;  // quality byte 0: the default quality 57
    // Delay and padding are 12-bit numbers packed into three bytes: 0x24, 0x04, 0x80 split into
    // 0x240 = 576 and 0x480 = 1152.
    bytes[static_cast<size_t>(lame + 21)] = 0x24;  // delay 576, padding 1152
    bytes[static_cast<size_t>(lame + 22)] = 0x04;
    bytes[static_cast<size_t>(lame + 23)] = 0x80;
    bytes[static_cast<size_t>(lame + 26)] = 0;  // no preset
    bytes[static_cast<size_t>(lame + 27)] = 0;
    LMP3Source source(bytes.data(), static_cast<int>(bytes.size()), false, true);
    EXPECT_EQ(source.mEncoderDelay, 576);
    EXPECT_EQ(source.mEncoderPadding, 1152);
    // LAME stores its quality as 100 - 10 * V - q, so the default 57 comes apart into V = 4 and q
    // = 3: 100 - 40 - 3.
    EXPECT_EQ(source.mEncoder.vbrQuality, 4);
    EXPECT_EQ(source.mEncoder.algorithmQuality, 3);
}

TEST_F(MP3Stream, VbriHeaderGivesTheCountAndNoLameTag)
{
    std::vector<unsigned char> bytes = mCbr;
    LMP3Source original(bytes.data(), static_cast<int>(bytes.size()), false, true);
    // The LAME tag follows a full Info header of 120 bytes: mark, flags, frame count and byte
    // count at 4 bytes each, a seek table of 100, and 4 for the quality.
    const size_t info = static_cast<size_t>(original.mFile.mLameTagPosition - 120);
    ASSERT_EQ(std::string(bytes.begin() + static_cast<long>(info), bytes.begin() + static_cast<long>(info) + 4), "Info");
    const unsigned char vbri[18] = {'V', 'B', 'R', 'I', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40};
    // In an MPEG-1 stereo frame the Info mark stands behind 32 bytes of side information, which is
    // also where a VBRI header belongs. Overwriting in place leaves the later frames where they
    // were.
    std::copy(vbri, vbri + 18, bytes.begin() + static_cast<long>(info));
    LMP3Source source(bytes.data(), static_cast<int>(bytes.size()), false, true);
    ASSERT_EQ(source.GetStatus(), LMP3Source::kOk);
    EXPECT_EQ(source.mFrameCount, 40);
    EXPECT_TRUE(source.mCountKnown);
    EXPECT_EQ(source.mEncoderDelay, 0);
    // The 1.5 s of audio take more than 40 frames, so this length can come only from the header's
    // count; with no delay or padding known, all 46080 samples count.
    EXPECT_EQ(source.GetEndSample(), 40 * 1152);
}

TEST_F(MP3Stream, ConstantBitRateCountsWholeBytesPerFrameUnlessPadded)
{
    LMP3Source padded(mCbr.data(), static_cast<int>(mCbr.size()), false, true);
    EXPECT_TRUE(padded.mPaddingSeen);
    // This is 144 * 128000 / 44100. Real frames have 417 or 418 bytes, and the padding byte makes
    // up the fraction over time.
    EXPECT_NEAR(padded.mBytesPerFrame, 417.959, 0.001);
    EXPECT_FALSE(padded.mVariableBitRate);

    const std::vector<unsigned char> silent = SilentStream(60, kMpeg1Header);  // never padded
    LMP3Source whole(silent.data(), static_cast<int>(silent.size()), false, true);
    ASSERT_EQ(whole.GetStatus(), LMP3Source::kOk);
    EXPECT_FALSE(whole.mPaddingSeen);
    // Without padding each frame is exactly 417 bytes. Keeping the fraction would put a position
    // 60 frames on about 57 bytes too far.
    EXPECT_EQ(whole.mBytesPerFrame, 417.0);
}

TEST(MP3StreamSilent, AllZeroFirstFrameIsNotAudioAndSilenceDecodesToZeros)
{
    const std::vector<unsigned char> bytes = SilentStream(10, kMpeg1Header);
    LMP3Source source(bytes.data(), static_cast<int>(bytes.size()), false, true);
    ASSERT_EQ(source.GetStatus(), LMP3Source::kOk);
    // The data start is one frame length in: the first frame is taken for a tag frame, which
    // leaves 9 of the 10 to decode.
    EXPECT_EQ(source.mFile.mDataStart, 417);
    const std::vector<int> samples = DecodeAll(source);
    EXPECT_EQ(samples.size(), 9u * 1152 * 2);
    for (const int s : samples)
        ASSERT_EQ(s, 0);
}

struct BadInput {
    const char* name;
    std::vector<unsigned char> bytes;
    unsigned char status;
};

TEST(MP3StreamBadInput, FilesWithoutAUsableStreamReportBadFormat)
{
    std::vector<unsigned char> v1(128, 0);
    v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
    std::vector<unsigned char> noise(100000);
    std::mt19937 random(3);
    for (auto& b : noise)
        b = static_cast<unsigned char>(random() & 0x7F);  // no sync byte
    const BadInput cases[] = {
        {"empty", {}, LMP3Source::kBadFormat},
        {"id3v2 only", Id3v2Tag(1000), LMP3Source::kBadFormat},
        {"id3v1 only", v1, LMP3Source::kBadFormat},
        {"single frame", SilentStream(1, kMpeg1Header), LMP3Source::kBadFormat},
        {"reserved version", SilentStream(5, kReservedHeader), LMP3Source::kBadFormat},
        {"noise", noise, LMP3Source::kBadFormat},
    };
    for (const BadInput& c : cases) {
        // For the empty case data() may be null, together with a size of 0.
        LMP3Source source(c.bytes.data(), static_cast<int>(c.bytes.size()), false, true);
        EXPECT_EQ(source.GetStatus(), c.status) << c.name;
        EXPECT_EQ(source.GetEndSample(), 0) << c.name;
        std::vector<int> buffer(100, 7);
        // A refused source must still be usable: it reports length 0 and Read overwrites the 7s
        // with zeros. Fifty frames fill at most the 100 values even in stereo.
        source.Read(buffer.data(), 50);
        EXPECT_EQ(buffer[0], 0) << c.name;
    }
    LMP3Source missing("/nonexistent/file.mp3", false, true);
    EXPECT_EQ(missing.GetStatus(), LMP3Source::kNoFile);
}

TEST_F(MP3Stream, TruncatedFileEndsCleanlyAndKeepsEverythingBefore)
{
    const std::vector<int> offsets = FrameOffsets(mVbr);
    // The cuts leave a piece of the first frame, end 50 bytes into the sixth audio frame, halve
    // the file, and take off its last byte.
    for (const size_t cut : {size_t(100), static_cast<size_t>(offsets[5]) + 50, mVbr.size() / 2, mVbr.size() - 1}) {
        std::vector<unsigned char> bytes(mVbr.begin(), mVbr.begin() + static_cast<long>(cut));
        unsigned char status = 0;
        const std::vector<int> samples = DecodeBytes(bytes, &status);
        if (status != LMP3Source::kOk)
            continue;  // nothing decodable left
        ASSERT_LE(samples.size(), mVbrSamples.size());
        // Frames wholly before the cut decode as before; the last two may differ.
        int whole = 0;
        // A frame counts as whole when the next header starts at or before the cut. For the cut at
        // offsets[5] + 50 the loop stops at 5.
        while (whole < static_cast<int>(offsets.size()) - 1 && static_cast<size_t>(offsets[whole + 1]) <= cut)
            ++whole;
        // For 5 whole frames this gives (3 * 1152 - 1105) * 2 = 4702 values to compare. For the
        // cut at 100 bytes the term is negative, and max turns it into no comparison at all.
        const long kept = std::max(0L, (whole - 2L) * 1152 - 1105) * 2;
        ASSERT_GE(static_cast<long>(samples.size()), kept) << "cut at " << cut;
        for (long i = 0; i < kept; ++i)
            ASSERT_EQ(samples[static_cast<size_t>(i)], mVbrSamples[static_cast<size_t>(i)]) << "cut at " << cut;
    }
}

TEST_F(MP3Stream, GarbageAndFalseSyncWordsBetweenFramesEndCleanly)
{
    const std::vector<int> offsets = FrameOffsets(mVbr);
    std::mt19937 random(11);
    for (int trial = 0; trial < 4; ++trial) {
        // The lengths are 200, 1100, 2000 and 2900 bytes, and the one generator runs on, so each
        // trial also has different content.
        std::vector<unsigned char> garbage(200 + trial * 900);
        for (auto& b : garbage)
            b = static_cast<unsigned char>(random());
        // The bound keeps a full four-byte header inside the garbage. Its last two bytes stay
        // random, so some of the false headers may look valid and others not.
        for (size_t i = 0; i + 4 < garbage.size(); i += 97) {  // false sync words of this stream's kind
            garbage[i] = 0xFF;
            garbage[i + 1] = 0xFB;
        }
        const size_t at = static_cast<size_t>(offsets[20]);
        const std::vector<int> samples = DecodeBytes(InsertAt(mVbr, at, garbage));
        const long kept = (20L - 2) * 1152 * 2 - 1105 * 2;
        // A refused stream would give no samples and fail here: damage in the middle must not keep
        // the start from decoding.
        ASSERT_GE(static_cast<long>(samples.size()), kept);
        for (long i = 0; i < kept; ++i)
            ASSERT_EQ(samples[static_cast<size_t>(i)], mVbrSamples[static_cast<size_t>(i)]) << "trial " << trial;
        // False headers may be decoded as frames, so some extra output is allowed, up to 8 frames
        // or 18432 values. What follows the garbage is not compared.
        EXPECT_LE(samples.size(), mVbrSamples.size() + 8 * 1152 * 2);
    }
}

}  // namespace
