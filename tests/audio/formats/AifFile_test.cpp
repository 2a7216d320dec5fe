// AIFF and AIFC files: the writers' headers byte for byte, round trips through
// every writer read back by us and by ffmpeg, the chunk walk on hand-made files,
// the sample rate field, and files of every reading variant made by sox and
// ffmpeg decoded exactly as ffmpeg decodes them.
#include "support/FormatFixtures.h"
#include "LAifFile.h"
#include "LConvertSamples.h"

#include <gtest/gtest.h>

#include <array>

#include <cstring>
#include <map>

using namespace fixtures;

namespace {

// Checks reading and writing against three references: bytes built by hand, the writers' own
// output read back, and what ffmpeg decodes. Hand-made files are nested from small builders: Comm
// and Ssnd give chunk bodies, BeChunk adds the id, size and padding, and Form joins the chunks
// into a file, which is written to a scratch folder and opened through LAifFile::OpenSource.
// Samples in memory are ints with a full scale of 524288, so a 16-bit value appears times 16 and
// an 8-bit one times 4096. The peer fixture prepares its files and expected samples in static
// members before its tests run.
TEST(AifFile, SixteenBitStereoHeaderAndLength)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("a.aiff");
    std::vector<int> frames(1000 * 2);
    // The values run from -16000 to 15984 in steps of 16, so 16-bit storage loses nothing and the
    // read-back can be compared exactly.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (int(i) - 1000) * 16;
    {
        // The sink lives in its own block because its destruction completes the header; the checks
        // after the block need the final lengths.
        LSoundSink sink = OpenAIFFSink(path.c_str(), 44100, 2, 16, kAIFFPCM);
        ASSERT_FALSE(sink.Error());
        const Bytes provisional = ReadBytes(path);
        // 12 bytes of FORM header, 26 of COMM and 16 up to the first sample make 54. Offset 42 is
        // the size field of SSND, which holds 0xFFFFFFFF as long as the length is open.
        ASSERT_EQ(54u, provisional.size());
        EXPECT_EQ(0xFFFFFFFFu, GetBE32(provisional, 42));
        EXPECT_EQ(1000, sink.Write(frames.data(), 1000));
    }
    const Bytes b = ReadBytes(path);
    ASSERT_EQ(4054u, b.size());
    Bytes golden;
    PutText(golden, "FORM");
    PutBE32(golden, 4046);
    PutText(golden, "AIFFCOMM");
    PutBE32(golden, 18);
    PutBE16(golden, 2);
    PutBE32(golden, 1000);
    PutBE16(golden, 16);
    // The rate is an 80-bit float: exponent 0x400E - 0x3FFF = 15 puts the top mantissa bit at
    // 2^15, so the mantissa 0xAC44 reads directly as 44100.
    golden.insert(golden.end(), {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
    PutText(golden, "SSND");
    PutBE32(golden, 4008);
    PutBE32(golden, 0);
    PutBE32(golden, 0);
    EXPECT_TRUE(std::equal(golden.begin(), golden.end(), b.begin()));
    LSoundSource source = LAifFile::OpenSource(path.c_str());
    ASSERT_FALSE(source.Error());
    EXPECT_EQ(44100, source.GetSampleRate());
    EXPECT_EQ(1000, source.GetEndSample());
    EXPECT_TRUE(ReadAll(source) == frames);
}

TEST(AifFile, ProvisionalHeaderTakesItsLengthFromTheFileSize)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("p.aiff");
    // The sink has to stay open until the source has been opened: closing it would write the final
    // lengths, and the file size would no longer be what gives the 300 frames.
    LSoundSink sink = OpenAIFFSink(path.c_str(), 8000, 1, 16, kAIFFPCM);
    std::vector<int> frames(300, 160);
    sink.Write(frames.data(), 300);
    LSoundSource source = LAifFile::OpenSource(path.c_str());
    ASSERT_FALSE(source.Error());
    EXPECT_EQ(300, source.GetEndSample());
}

TEST(AifFile, MuLawHeaderPadsOddSampleData)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("u.aifc");
    {
        LSoundSink sink = OpenAIFFSink(path.c_str(), 8000, 1, 8, kAIFCMuLaw);
        // FORM 12, FVER 12, COMM 40 and SSND 16 bytes.
        EXPECT_EQ(80u, ReadBytes(path).size());
        int frames[3] = {1600, -1600, 0};
        sink.Write(frames, 3);
    }
    const Bytes b = ReadBytes(path);
    ASSERT_EQ(84u, b.size());  // 80 + 3 sample bytes + the pad byte
    Bytes golden;
    PutText(golden, "FORM");
    PutBE32(golden, 76);
    PutText(golden, "AIFCFVER");
    PutBE32(golden, 4);
    PutBE32(golden, 0xA2805140);
    PutText(golden, "COMM");
    // 18 bytes as in AIFF, 4 for the compression type and 10 for its name: a count byte, 8
    // characters and a zero that makes the name field even.
    PutBE32(golden, 32);
    PutBE16(golden, 1);
    PutBE32(golden, 3);
    PutBE16(golden, 16);
    golden.insert(golden.end(), {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
    PutText(golden, "ulaw");
    golden.push_back(8);
    PutText(golden, "uLaw 2:1");
    golden.push_back(0);
    PutText(golden, "SSND");
    // 8 field bytes plus 3 samples. The pad byte is left out here but counted in the FORM size, 84
    // - 8 = 76.
    PutBE32(golden, 11);
    PutBE32(golden, 0);
    PutBE32(golden, 0);
    EXPECT_TRUE(std::equal(golden.begin(), golden.end(), b.begin()));
    LSoundSource source = LAifFile::OpenSource(path.c_str());
    EXPECT_EQ(3, source.GetEndSample());
}

TEST(AifFile, SampleRateField)
{
    const unsigned char r44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // Exponent 0x400B - 0x3FFF = 12, so the mantissa 0xFA00 = 64000 is divided by 2^(15 - 12) = 8,
    // which gives 8000.
    const unsigned char r8000[10] = {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(44100, AIFFDecodeSampleRate(r44100));
    EXPECT_EQ(8000, AIFFDecodeSampleRate(r8000));
    for (std::uint32_t rate : {2u, 3u, 7999u, 11025u, 22050u, 48000u, 96000u, 192000u, 1000000u}) {
        unsigned char field[10];
        AIFFEncodeSampleRate(field, rate);
        EXPECT_EQ(int(rate), AIFFDecodeSampleRate(field)) << rate;
    }
    // Fields that are no rate at all decode to 0, which no reader opens:
    // read by the low exponent byte alone they gave 1 or 2 Hz.
    const std::pair<const char*, std::array<unsigned char, 10>> notRates[] = {
        {"NaN", {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {"infinity", {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {"negative 8000", {0xC0, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}},
        {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"2^40", {0x40, 0x27, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    // An exponent of all ones marks NaN and infinity, 0xC0 is 0x40 with the sign bit set, and
    // 0x4027 - 0x3FFF = 40 is a power too large for an int.
    for (const auto& [name, field] : notRates)
        EXPECT_EQ(0, AIFFDecodeSampleRate(field.data())) << name;
    // A fraction rounds half up.
    const unsigned char half[10] = {0x40, 0x0B, 0xFA, 0x04, 0, 0, 0, 0, 0, 0};  // 8000.5
    EXPECT_EQ(8001, AIFFDecodeSampleRate(half));
}

// ---- hand-made files ----

Bytes BeChunk(const char* id, const Bytes& data, std::uint32_t size = 0xFFFFFFFF)
{
    // The default size stands for the real data length; any other value is written as given, which
    // lets a case claim a size its data do not have.
    Bytes b;
    PutText(b, id);
    PutBE32(b, size == 0xFFFFFFFF ? std::uint32_t(data.size()) : size);
    b.insert(b.end(), data.begin(), data.end());
    // The padding follows the real data and is not part of the size: "hi!" is stored with size 3
    // and takes 4 bytes.
    if (data.size() % 2)
        b.push_back(0);
    return b;
}

// Gives a COMM body of 18 bytes at 8000 Hz, plus 6 with a compression type, plus the extra zeros.
// The frame count is left at 0, so the lengths expected in the cases below have to come from the
// SSND data.
Bytes Comm(std::uint16_t channels, std::uint16_t bits, const char* compression = nullptr, size_t extra = 0)
{
    Bytes b;
    PutBE16(b, channels);
    PutBE32(b, 0);
    PutBE16(b, bits);
    b.insert(b.end(), {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
    if (compression) {
        PutText(b, compression);
        b.insert(b.end(), {0, 0});
    }
    b.resize(b.size() + extra, 0);
    return b;
}

Bytes Ssnd(const Bytes& samples, std::uint32_t offset = 0)
{
    Bytes b;
    PutBE32(b, offset);
    PutBE32(b, 0);
    // The skipped bytes are 0xEE, so a reader that ignored the offset would not give the first
    // sample the case expects.
    b.resize(b.size() + offset, 0xEE);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

Bytes Form(const char* type, const std::vector<Bytes>& chunks)
{
    Bytes body;
    PutText(body, type);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    PutText(b, "FORM");
    PutBE32(b, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// 0x1234 read in the other byte order is 0x3412, so the first sample tells which order was used;
// read as 8-bit, the same bytes are four samples.
const Bytes kTwoSamples = {0x12, 0x34, 0x80, 0x01};

// Takes a bare COMM body, where the 10-byte rate follows channels, frame count and bits: 2 + 4 + 2
// = 8.
Bytes WithRate(Bytes comm, const Bytes& rate)
{
    std::copy(rate.begin(), rate.end(), comm.begin() + 8);
    return comm;
}

// An SSND chunk whose offset field says the data start much later.
Bytes WithOffset(Bytes ssnd, std::uint32_t offset)
{
    // The argument is a whole chunk, unlike the body given to WithRate, so the offset field comes
    // after 8 bytes of id and size.
    ssnd[8] = static_cast<unsigned char>(offset >> 24);
    ssnd[9] = static_cast<unsigned char>(offset >> 16);
    ssnd[10] = static_cast<unsigned char>(offset >> 8);
    ssnd[11] = static_cast<unsigned char>(offset);
    return ssnd;
}

struct StructureCase {
    const char* name;
    Bytes file;
    // 0 opens. 3 equals kSoundStatusBadFormat, as the truncation test also requires for an empty
    // file. 7 is expected for an AIFC file whose compression type is fl64 or absent.
    unsigned char status;
    int first;  // the first sample read when the file opens
    int end;
};

class AifStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(AifStructure, OpensOrFailsWithItsStatus)
{
    const StructureCase& c = GetParam();
    ScratchFolder scratch;
    WriteBytes(scratch.Path("f.aif"), c.file);
    LSoundSource source = LAifFile::OpenSource(scratch.Path("f.aif").c_str());
    ASSERT_EQ(c.status, source.GetStatus());
    if (c.status != kSoundStatusOk)
        return;
    EXPECT_EQ(8000, source.GetSampleRate());
    EXPECT_EQ(c.end, source.GetEndSample());
    int first = 0;
    source.Read(&first, 1);
    EXPECT_EQ(c.first, first);
}

// A COMM of 20 bytes opens in AIFF, yet in AIFC it lacks the compression type and gives 7. A
// sample size of 0 bits is read as 8-bit, so the two 16-bit samples become four frames and the
// first is 0x12 * 4096. The chunk size 0x80000000 would be negative as a signed 32-bit int. The
// rate above one megahertz is 0xF424 * 2^5 = 62500 * 32 = 2000000 Hz. WithOffset keeps the chunk
// size and makes the offset point far beyond the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, AifStructure,
    ::testing::Values(
        StructureCase{"AiffIsBigEndian", Form("AIFF", {BeChunk("COMM", Comm(1, 16)), BeChunk("SSND", Ssnd(kTwoSamples))}),
                      0, 0x1234 * 16, 2},
        StructureCase{"TwosIsBigEndian",
                      Form("AIFC", {BeChunk("COMM", Comm(1, 16, "twos")), BeChunk("SSND", Ssnd(kTwoSamples))}), 0,
                      0x1234 * 16, 2},
        StructureCase{"NoneIsBigEndian",
                      Form("AIFC", {BeChunk("COMM", Comm(1, 16, "NONE")), BeChunk("SSND", Ssnd(kTwoSamples))}), 0,
                      0x1234 * 16, 2},
        StructureCase{"SowtIsLittleEndian",
                      Form("AIFC", {BeChunk("COMM", Comm(1, 16, "sowt")), BeChunk("SSND", Ssnd(kTwoSamples))}), 0,
                      0x3412 * 16, 2},
        StructureCase{"DoubleFloatIsRefused",
                      Form("AIFC", {BeChunk("COMM", Comm(1, 64, "fl64")), BeChunk("SSND", Ssnd(kTwoSamples))}), 7, 0, 0},
        StructureCase{"AifcCommWithoutCompressionType",
                      Form("AIFC", {BeChunk("COMM", Comm(1, 16, nullptr, 2)), BeChunk("SSND", Ssnd(kTwoSamples))}), 7,
                      0, 0},
        StructureCase{"SsndOffsetSkipsBytes",
                      Form("AIFF", {BeChunk("COMM", Comm(1, 16)), BeChunk("SSND", Ssnd(kTwoSamples, 6))}), 0,
                      0x1234 * 16, 2},
        StructureCase{"OddChunkBetweenCommAndSsnd",
                      Form("AIFF", {BeChunk("COMM", Comm(1, 16)), BeChunk("ANNO", {'h', 'i', '!'}),
                                    BeChunk("SSND", Ssnd(kTwoSamples))}),
                      0, 0x1234 * 16, 2},
        StructureCase{"AiffCommOf20Bytes",
                      Form("AIFF", {BeChunk("COMM", Comm(1, 16, nullptr, 2)), BeChunk("SSND", Ssnd(kTwoSamples))}), 0,
                      0x1234 * 16, 2},
        StructureCase{"EightBitsAreSigned",
                      Form("AIFF", {BeChunk("COMM", Comm(1, 0)), BeChunk("SSND", Ssnd(kTwoSamples))}), 0,
                      0x12 * 4096, 4},
        StructureCase{"SsndBeforeComm", Form("AIFF", {BeChunk("SSND", Ssnd(kTwoSamples)), BeChunk("COMM", Comm(1, 16))}), 3,
                      0, 0},
        StructureCase{"ChunkSizeWithTopBitSet",
                      Form("AIFF", {BeChunk("JUNK", {}, 0x80000000u), BeChunk("COMM", Comm(1, 16))}), 3, 0, 0},
        StructureCase{"CommTooShort", Form("AIFF", {BeChunk("COMM", Bytes(10, 0)), BeChunk("SSND", Ssnd(kTwoSamples))}), 3,
                      0, 0},
        StructureCase{"AifcCommTooLong",
                      Form("AIFC", {BeChunk("COMM", Comm(1, 16, "NONE", 300)), BeChunk("SSND", Ssnd(kTwoSamples))}), 3,
                      0, 0},
        StructureCase{"NoChannels", Form("AIFF", {BeChunk("COMM", Comm(0, 16)), BeChunk("SSND", Ssnd(kTwoSamples))}), 3, 0,
                      0},
        StructureCase{"TooManyChannels",
                      Form("AIFF", {BeChunk("COMM", Comm(257, 16)), BeChunk("SSND", Ssnd(kTwoSamples))}), 3, 0, 0},
        StructureCase{"RateAboveOneMegahertz",
                      Form("AIFF", {BeChunk("COMM", WithRate(Comm(1, 16), {0x40, 0x13, 0xF4, 0x24, 0, 0, 0, 0, 0, 0})),
                                    BeChunk("SSND", Ssnd(kTwoSamples))}),
                      3, 0, 0},
        StructureCase{"NaNRate",
                      Form("AIFF", {BeChunk("COMM", WithRate(Comm(1, 16), {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0})),
                                    BeChunk("SSND", Ssnd(kTwoSamples))}),
                      3, 0, 0},
        StructureCase{"SampleDataPastTheEnd",
                      Form("AIFF", {BeChunk("COMM", Comm(1, 16)),
                                    WithOffset(BeChunk("SSND", Ssnd(kTwoSamples)), 0x7FFFFFF0u)}),
                      3, 0, 0},
        StructureCase{"NotAForm", Bytes(40, 'x'), 3, 0, 0},
        StructureCase{"EmptyFile", Bytes(), 3, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AifFile, MissingFileCannotBeOpened)
{
    EXPECT_EQ(kSoundStatusCannotOpen, LAifFile::OpenSource("/nonexistent.aiff").GetStatus());
}

// The whole file is 54 bytes up to the samples and 40 bytes of samples, ten stereo frames. A cut
// before byte 54 must be refused; from there on the file opens, even with no sample at all, and
// reads as zeros past its end.
TEST(AifFile, EveryTruncationOpensCleanlyOrFails)
{
    ScratchFolder scratch;
    Bytes samples;
    for (int i = 0; i < 20; ++i)
        PutBE16(samples, std::uint32_t(i * 1000));
    const Bytes whole = Form("AIFF", {BeChunk("COMM", Comm(2, 16)), BeChunk("SSND", Ssnd(samples))});
    const size_t dataStart = whole.size() - samples.size();
    std::vector<int> out(12 * 2);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteBytes(scratch.Path("t.aif"), Bytes(whole.begin(), whole.begin() + long(cut)));
        LSoundSource source = LAifFile::OpenSource(scratch.Path("t.aif").c_str());
        if (cut < dataStart) {
            EXPECT_EQ(kSoundStatusBadFormat, source.GetStatus()) << cut;
            continue;
        }
        ASSERT_FALSE(source.Error());
        // No expected value is 3, so a place that Read leaves untouched shows up.
        std::fill(out.begin(), out.end(), 3);
        source.Read(out.data(), 12);
        // Counts samples rather than frames, and drops a half-stored one. A cut at 61 leaves 7
        // bytes, so 3 samples: 0, 16000 and 32000 come back, and the right channel of the second
        // frame is 0.
        const size_t present = (cut - dataStart) / 2;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(i < present ? int(i) * 1000 * 16 : 0, out[i]) << cut << " " << i;
    }
}

// ---- writers ----

struct WriterCase {
    const char* name;
    AIFFFormatType format;
    unsigned short bits;
};

class AifWriters : public ::testing::TestWithParam<WriterCase> {};

// Stores the samples as T and reads them back, which gives the signal with the loss of that
// format. Comparing ffmpeg's decoding with the same result holds the converters to an outside
// answer.
template <class T>
std::vector<int> Quantise(const std::vector<int>& in)
{
    std::vector<T> stored(in.size());
    ConvertSamplesOut(stored.data(), in.data(), int(in.size()));
    std::vector<int> out(in.size());
    ConvertSamplesIn(out.data(), stored.data(), int(in.size()));
    return out;
}

std::vector<int> Quantised(const WriterCase& c, const std::vector<int>& signal)
{
    // The format is looked at before the bits, because the sowt case asks for 24 bits and still
    // gets 16-bit samples.
    switch (c.format) {
    case kAIFCPCM16LE:
        return Quantise<LSF16>(signal);
    case kAIFCALaw:
        return Quantise<LSFALAW>(signal);
    case kAIFCMuLaw:
        return Quantise<LSFULAW>(signal);
    default:
        break;
    }
    if (c.bits == 8) {
        std::vector<LSFBE8> stored(signal.size());
        ConvertSamplesOut(stored.data(), signal.data(), int(signal.size()));
        std::vector<int> out(signal.size());
        // The 8-bit AIFF byte is read back as signed 8-bit.
        ConvertSamplesIn(out.data(), reinterpret_cast<const LSFS8*>(stored.data()), int(signal.size()));
        return out;
    }
    return c.bits == 16 ? Quantise<LSFBE16>(signal) : c.bits == 24 ? Quantise<LSFBE24>(signal) : Quantise<LSFBE32>(signal);
}

TEST_P(AifWriters, RoundTripThroughOurReaderAndThePeer)
{
    const WriterCase& c = GetParam();
    ScratchFolder scratch;
    const std::string path = scratch.Path(c.format == kAIFFPCM ? "rt.aiff" : "rt.aifc");
    const int frames = 8500;
    std::vector<int> signal(size_t(frames) * 2);
    // Covers the 20-bit range from -524288 to 524287. The step is odd and so shares no factor with
    // 2^20, which makes the 17000 values differ from each other; the first two are -524288 and
    // -419559.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = int((i * 104729) % 1048576) - 524288;
    {
        LSoundSink sink = OpenAIFFSink(path.c_str(), 32000, 2, c.bits, c.format);
        ASSERT_FALSE(sink.Error());
        EXPECT_EQ(8192, sink.Write(signal.data(), 8192));
        EXPECT_EQ(frames - 8192, sink.Write(signal.data() + 8192 * 2, frames - 8192));
    }
    const std::vector<int> expected = Quantised(c, signal);
    LSoundSource source = LAifFile::OpenSource(path.c_str());
    ASSERT_FALSE(source.Error());
    EXPECT_EQ(32000, source.GetSampleRate());
    EXPECT_EQ(frames, source.GetEndSample());
    EXPECT_TRUE(ReadAll(source, 4000) == expected) << c.name;
    std::vector<int> peer;
    // The peer gives 32-bit samples, 12 bits more than the 20 used here. For a 32-bit file the bit
    // below the cut rounds up, so 0x1800 becomes 2; for the other formats the low bits are cut
    // off.
    for (std::int32_t s : PeerDecodeS32(scratch, path))
        peer.push_back(c.bits == 32 ? (s >> 12) + ((s >> 11) & 1) : s >> 12);
    EXPECT_TRUE(peer == expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, AifWriters,
                         ::testing::Values(WriterCase{"aiff8", kAIFFPCM, 8}, WriterCase{"aiff16", kAIFFPCM, 16},
                                           WriterCase{"aiff24", kAIFFPCM, 24}, WriterCase{"aiff32", kAIFFPCM, 32},
                                           WriterCase{"sowt16", kAIFCPCM16LE, 24}, WriterCase{"alaw", kAIFCALaw, 8},
                                           WriterCase{"ulaw", kAIFCMuLaw, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AifFile, UnsupportedWriterChoicesGiveTheErrorSink)
{
    ScratchFolder scratch;
    EXPECT_TRUE(OpenAIFFSink(scratch.Path("a").c_str(), 8000, 1, 16, kAIFCALaw).Error());
    EXPECT_TRUE(OpenAIFFSink(scratch.Path("b").c_str(), 8000, 1, 8, AIFFFormatType(4)).Error());
    EXPECT_TRUE(LAifFile::OpenSinkAIFFC(scratch.Path("c").c_str(), 8000, 1, 8, kAIFCPCM16LE).Error());
    EXPECT_TRUE(OpenAIFFSink("/nonexistent/d.aiff", 8000, 1, 16, kAIFFPCM).Error());
}

// ---- files of other writers ----

struct PeerCase {
    const char* name;
    std::vector<std::string> args;  // "SRC" and "OUT" stand for the paths
    const char* extension;
    bool fl32;
    bool is32;
};

// In the ffmpeg rows the first two entries are dropped when the shared command is built, so the
// output options have to start at the third. -D turns off sox's dither, which would add noise to
// the samples.
const PeerCase kPeerCases[] = {
    {"sox_aiff8", {"sox", "-D", "SRC", "-b", "8", "OUT"}, ".aiff", false, false},
    {"sox_aiff16", {"sox", "-D", "SRC", "-b", "16", "OUT"}, ".aiff", false, false},
    {"sox_aiff24", {"sox", "-D", "SRC", "-b", "24", "OUT"}, ".aiff", false, false},
    {"sox_aiff32", {"sox", "SRC", "-b", "32", "OUT"}, ".aiff", false, true},
    {"sox_aifc16", {"sox", "-D", "SRC", "-b", "16", "OUT"}, ".aifc", false, false},
    {"ffmpeg_aiff16", {"ffmpeg", "SRC", "-c:a", "pcm_s16be", "OUT"}, ".aiff", false, false},
    {"ffmpeg_aiff24", {"ffmpeg", "SRC", "-c:a", "pcm_s24be", "OUT"}, ".aiff", false, false},
    {"ffmpeg_sowt", {"ffmpeg", "SRC", "-c:a", "pcm_s16le", "OUT"}, ".aifc", false, false},
    {"ffmpeg_fl32", {"ffmpeg", "SRC", "-c:a", "pcm_f32be", "OUT"}, ".aifc", true, false},
    {"ffmpeg_alaw", {"ffmpeg", "SRC", "-c:a", "pcm_alaw", "OUT"}, ".aifc", false, false},
    {"ffmpeg_ulaw", {"ffmpeg", "SRC", "-c:a", "pcm_mulaw", "OUT"}, ".aifc", false, false},
};

// Every fixture is made, and decoded by the peer, once for the whole suite (the
// peer starts slowly): one ffmpeg run writes ffmpeg's files, one run per raw
// format decodes them all.
class AifPeerFiles : public ::testing::TestWithParam<PeerCase> {
public:
    static void SetUpTestSuite()
    {
        scratch = new ScratchFolder;
        const std::string src = scratch->Path("src.wav");
        made = RunProgram({"sox", "-D", "-n", "-r", "22050", "-c", "2", "-b", "32", "-e", "signed", src, "synth",
                           "0.2", "sine", "500", "whitenoise", "gain", "-3"});
        std::vector<std::string> ffmpeg = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", src};
        for (const PeerCase& c : kPeerCases) {
            std::vector<std::string> args;
            for (const std::string& a : c.args)
                args.push_back(a == "SRC" ? src : a == "OUT" ? Out(c) : a);
            // sox runs once per file, with RunProgram first so that an earlier failure does not
            // stop it. ffmpeg takes several outputs in one command, each with the options just
            // before it, so its rows are collected here and run together below.
            if (args[0] == "sox")
                made = RunProgram(args) && made;
            else
                ffmpeg.insert(ffmpeg.end(), args.begin() + 2, args.end());
        }
        made = RunProgram(ffmpeg) && made;
        for (bool fl32 : {false, true}) {
            std::vector<std::string> paths;
            std::vector<const PeerCase*> cases;
            for (const PeerCase& c : kPeerCases)
                if (c.fl32 == fl32) {
                    paths.push_back(Out(c));
                    cases.push_back(&c);
                }
            const std::vector<Bytes> decoded = PeerDecodeMany(*scratch, paths, fl32 ? "f32le" : "s32le");
            for (size_t i = 0; i < cases.size(); ++i) {
                std::vector<int>& want = expected[cases[i]->name];
                const Bytes& bytes = decoded[i];
                for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
                    if (fl32) {
                        float f;
                        // The raw samples are little-endian and copied as they stand, so this
                        // relies on a little-endian host; memcpy avoids a misaligned read.
                        std::memcpy(&f, &bytes[at], 4);
                        // Full scale 1.0 maps to 524288 and the cast cuts towards zero, so 0.5
                        // gives 262144.
                        want.push_back(static_cast<int>(f * 524288.0f));
                    } else {
                        std::int32_t v;
                        std::memcpy(&v, &bytes[at], 4);
                        want.push_back(cases[i]->is32 ? (v >> 12) + ((v >> 11) & 1) : v >> 12);
                    }
                }
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
        // SetUpTestSuite appends to these vectors, so with --gtest_repeat a second pass would
        // otherwise double them.
        expected.clear();
    }
    // Needs scratch, so it can be called only between SetUpTestSuite and TearDownTestSuite.
    static std::string Out(const PeerCase& c) { return scratch->Path(std::string(c.name) + c.extension); }

    static inline ScratchFolder* scratch = nullptr;
    static inline bool made = false;
    static inline std::map<std::string, std::vector<int>> expected;
};

TEST_P(AifPeerFiles, DecodeExactlyAsThePeerDoes)
{
    const PeerCase& c = GetParam();
    ASSERT_TRUE(made);
    LSoundSource source = LAifFile::OpenSource(Out(c).c_str());
    ASSERT_EQ(kSoundStatusOk, source.GetStatus()) << c.name;
    EXPECT_EQ(22050, source.GetSampleRate());
    const std::vector<int>& want = expected[c.name];
    // Checked before the comparison, since looking up an unknown name in expected gives an empty
    // vector, which could match an empty read.
    ASSERT_EQ(4410u * 2, want.size()) << c.name;
    EXPECT_TRUE(ReadAll(source, 1111) == want) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Variants, AifPeerFiles, ::testing::ValuesIn(kPeerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}
