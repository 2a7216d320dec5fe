// AU files: header fields, the encodings the reader takes, unknown sizes, broken
// headers, and sox's files decoded exactly as ffmpeg decodes them.
#include "support/FormatFixtures.h"
#include "LAuFile.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixtures;

namespace {

Bytes Au(std::uint32_t offset, std::uint32_t size, std::uint32_t encoding, std::uint32_t rate,
         std::uint32_t channels, const Bytes& data)
{
    Bytes b;
    PutText(b, ".snd");
    PutBE32(b, offset);
    PutBE32(b, size);
    PutBE32(b, encoding);
    PutBE32(b, rate);
    PutBE32(b, channels);
    b.resize(std::max<size_t>(offset, 24), 'n');
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

LSoundSource Open(const ScratchFolder& scratch, const Bytes& file)
{
    WriteBytes(scratch.Path("f.au"), file);
    return LAuFile::OpenSource(scratch.Path("f.au").c_str());
}

TEST(AuFile, HeaderFieldsPlaceAndShapeTheData)
{
    ScratchFolder scratch;
    LSoundSource annotated = Open(scratch, Au(32, 4, 3, 8000, 1, {0x7F, 0xFF, 0x80, 0x00}));
    ASSERT_FALSE(annotated.Error());
    int out[2];
    annotated.Read(out, 2);
    EXPECT_EQ(524272, out[0]);
    EXPECT_EQ(-524288, out[1]);

    LSoundSource s8 = Open(scratch, Au(24, 2, 2, 8000, 1, {0x80, 0x7F}));
    s8.Read(out, 2);
    EXPECT_EQ(-524288, out[0]);
    EXPECT_EQ(127 * 4096, out[1]);

    LSoundSource stereo = Open(scratch, Au(24, 4000, 3, 44100, 2, Bytes(4000, 0)));
    EXPECT_EQ(1000, stereo.GetEndSample());
    EXPECT_EQ(2, stereo.GetChannels());
    EXPECT_EQ(44100, stereo.GetSampleRate());
    EXPECT_EQ(0x7FFF0, stereo.GetPeakCeiling());

    LSoundSource mulaw = Open(scratch, Au(24, 0xFFFFFFFF, 1, 8000, 1, Bytes(300, 0xFF)));
    EXPECT_EQ(300, mulaw.GetEndSample());
    EXPECT_EQ(0x7E000, mulaw.GetPeakCeiling());
    EXPECT_EQ(0x7E000, Open(scratch, Au(24, 10, 27, 8000, 1, Bytes(10, 0xD5))).GetPeakCeiling());
}

TEST(AuFile, BrokenHeadersGiveTheirStatus)
{
    ScratchFolder scratch;
    struct Case {
        const char* name;
        Bytes file;
        unsigned char status;
    } cases[] = {
        {"float encoding", Au(24, 8, 6, 8000, 1, Bytes(8, 0)), kSoundStatusNeedsCodec},
        {"short header", Bytes{'.', 's', 'n', 'd', 0, 0, 0, 24}, kSoundStatusBadFormat},
        {"wrong magic", Bytes(40, 'x'), kSoundStatusBadFormat},
        {"little-endian magic", [] {
             Bytes b = Au(24, 8, 3, 8000, 1, Bytes(8, 0));
             std::copy_n("dns.", 4, b.begin());
             return b;
         }(), kSoundStatusBadFormat},
        {"data inside the header", Au(16, 8, 3, 8000, 1, Bytes(8, 0)), kSoundStatusBadFormat},
        {"rate 0", Au(24, 8, 3, 0, 1, Bytes(8, 0)), kSoundStatusBadFormat},
        {"no channels", Au(24, 8, 3, 8000, 256, Bytes(8, 0)), kSoundStatusBadFormat},
        {"too many channels", Au(24, 8, 3, 8000, 257, Bytes(8, 0)), kSoundStatusBadFormat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, Open(scratch, c.file).GetStatus()) << c.name;
    EXPECT_EQ(kSoundStatusCannotOpen, LAuFile::OpenSource("/nonexistent.au").GetStatus());
}

// A header with no channels and an unknown size: the source is marked bad, and
// reading it anyway (as a careless caller would) stays inside the buffer. These
// are the bytes a fuzzer found writing past the caller's buffer.
TEST(AuFile, ZeroChannelsIsBadAndReadsStayInBounds)
{
    ScratchFolder scratch;
    const Bytes file = {0x2e, 0x73, 0x6e, 0x64, 0x00, 0x00, 0x00, 0x20, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x1f, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0x75, 0x72, 0xd0, 0x08, 0x28, 0x00, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xfe, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x09};
    LSoundSource source = Open(scratch, file);
    EXPECT_EQ(kSoundStatusBadFormat, source.GetStatus());
    std::vector<int> buffer(100 * size_t(source.GetChannels()), -1);
    source.Seek(-10); // ten frames of lead-in, then the data
    source.Read(buffer.data(), 100);
    EXPECT_EQ(90, source.GetPositionSample());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(0, buffer[size_t(i)]);
}

TEST(AuFile, EveryTruncationOpensCleanlyOrFails)
{
    ScratchFolder scratch;
    const Bytes whole = Au(28, 40, 3, 8000, 2, Bytes(40, 0x11));
    std::vector<int> out(30 * 2);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        LSoundSource source = Open(scratch, Bytes(whole.begin(), whole.begin() + long(cut)));
        if (cut < 24) {
            EXPECT_EQ(kSoundStatusBadFormat, source.GetStatus());
            continue;
        }
        ASSERT_FALSE(source.Error()) << cut;
        std::fill(out.begin(), out.end(), 5);
        source.Read(out.data(), 30);
        const size_t present = cut > 28 ? (cut - 28) / 2 : 0;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(i < present ? 0x1111 * 16 : 0, out[i]) << cut << " " << i;
    }
}

struct AuPeerCase {
    const char* name;
    const char* encoding;
    const char* bits;
};

class AuPeerFiles : public ::testing::TestWithParam<AuPeerCase> {};

TEST_P(AuPeerFiles, DecodeExactlyAsThePeerDoes)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("p.au");
    ASSERT_TRUE(RunProgram({"sox", "-D", "-n", "-r", "8000", "-c", "2", "-e", GetParam().encoding, "-b",
                            GetParam().bits, path, "synth", "0.2", "sine", "300", "whitenoise", "gain", "-2"}));
    LSoundSource source = LAuFile::OpenSource(path.c_str());
    ASSERT_FALSE(source.Error());
    std::vector<int> expected;
    for (std::int32_t s : PeerDecodeS32(scratch, path))
        expected.push_back(s >> 12);
    ASSERT_EQ(1600u * 2, expected.size());
    EXPECT_TRUE(ReadAll(source, 333) == expected);
}

INSTANTIATE_TEST_SUITE_P(Encodings, AuPeerFiles,
                         ::testing::Values(AuPeerCase{"mulaw", "mu-law", "8"}, AuPeerCase{"alaw", "a-law", "8"},
                                           AuPeerCase{"s8", "signed", "8"}, AuPeerCase{"s16", "signed", "16"}),
                         [](const auto& info) { return std::string(info.param.name); });

}
