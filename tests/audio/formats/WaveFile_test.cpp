// WAV files: the reader against files that sox and ffmpeg write in every variant
// it accepts, decoded sample for sample as ffmpeg decodes them; the structure
// rules of the reader on hand-made files; the writers' headers byte for byte and
// their files read back by us and by ffmpeg; damaged files; write failures.
#include "support/FormatFixtures.h"
#include "LConvertSamples.h"
#include "LSoundSourceBase.h"
#include "LWaveCodecNames.h"
#include "LWaveFile.h"
#include "LWaveFormatEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// How our samples follow from the peer's decoding of the same file.
enum class Rule { kShift12, kRound12, kFloat, kDouble, kSoxShift12 };

// All three integer rules share s32le, which lets SetUpTestSuite decode the kShift12 and kRound12
// files in a single peer run.
const char* RawFormat(Rule rule)
{
    return rule == Rule::kFloat ? "f32le" : rule == Rule::kDouble ? "f64le" : "s32le";
}

// Copies with memcpy because a byte buffer need not be aligned for T. The division drops trailing
// bytes that don't fill a T, and the raw little-endian data is taken in host byte order.
template <class T>
std::vector<T> Samples(const Bytes& bytes)
{
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    return samples;
}

// Brings the peer's samples to the reader's scale, where full scale is 2^19 = 524288: a float of
// 1.0 becomes 524288, and a 32-bit sample loses its low 12 bits because 2^31 >> 12 is 2^19. The
// float casts truncate toward zero while the shift rounds down, so the rules are not
// interchangeable for negative samples.
std::vector<int> Expected(const Bytes& peer, Rule rule)
{
    std::vector<int> out;
    if (rule == Rule::kFloat) {
        for (float f : Samples<float>(peer))
            out.push_back(static_cast<int>(f * 524288.0f));
    } else if (rule == Rule::kDouble) {
        for (double d : Samples<double>(peer))
            out.push_back(static_cast<int>(d * 524288.0));
    } else {
        // kRound12 adds the highest dropped bit, which rounds to nearest: 2047 gives 0 + 0 = 0,
        // 2048 gives 0 + 1 = 1, and -2048 gives -1 + 1 = 0. Plain shifting would turn 2048 into 0
        // and -2048 into -1.
        for (std::int32_t s : Samples<std::int32_t>(peer))
            out.push_back(rule == Rule::kRound12 ? (s >> 12) + ((s >> 11) & 1) : s >> 12);
    }
    return out;
}

// Starts a peer run for this one file. The writer tests use it; the fixture below batches its
// files and calls the overload above directly.
std::vector<int> Expected(const ScratchFolder& scratch, const std::string& path, Rule rule)
{
    return Expected(PeerDecodeMany(scratch, {path}, RawFormat(rule))[0], rule);
}

// One file variant, with the command that makes it and what the reader must report for it.
struct PeerCase {
    // Serves as file name, key into the expected samples and test name suffix, so it must be
    // unique and hold just letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;  // "SRC" and "OUT" stand for the paths
    Rule rule;
    int channels;
    // Whether the writing program is expected to store the format tag 0xFFFE instead of the plain
    // tag.
    bool extensible;
};

// The expected samples come from decoding the written file, not from the source signal, so loss or
// dither in the encoder does not matter. An ffmpeg row must begin with "ffmpeg", "SRC", since the
// setup drops those two arguments when it joins the rows into one command.
const PeerCase kPeerCases[] = {
    {"sox_u8", {"sox", "-D", "SRC", "-e", "unsigned", "-b", "8", "OUT"}, Rule::kShift12, 2, false},
    {"sox_s16", {"sox", "-D", "SRC", "-b", "16", "OUT"}, Rule::kShift12, 2, false},
    {"sox_s24", {"sox", "-D", "SRC", "-b", "24", "OUT"}, Rule::kShift12, 2, true},
    {"sox_s32", {"sox", "SRC", "-b", "32", "OUT"}, Rule::kRound12, 2, true},
    {"sox_f32", {"sox", "SRC", "-e", "floating-point", "-b", "32", "OUT"}, Rule::kFloat, 2, false},
    {"sox_f64", {"sox", "SRC", "-e", "floating-point", "-b", "64", "OUT"}, Rule::kDouble, 2, false},
    {"sox_alaw", {"sox", "SRC", "-e", "a-law", "OUT"}, Rule::kShift12, 2, false},
    {"sox_ulaw", {"sox", "SRC", "-e", "mu-law", "OUT"}, Rule::kShift12, 2, false},
    {"sox_s16_4ch_ext", {"sox", "-D", "SRC", "-b", "16", "OUT", "remix", "1", "2", "1", "2"}, Rule::kShift12, 4, true},
    {"sox_f32_3ch", {"sox", "SRC", "-e", "floating-point", "-b", "32", "OUT", "remix", "1", "2", "1"}, Rule::kFloat, 3,
     false},
    {"sox_ima_mono", {"sox", "SRC", "-c", "1", "-e", "ima-adpcm", "OUT"}, Rule::kSoxShift12, 1, false},
    {"ffmpeg_u8", {"ffmpeg", "SRC", "-c:a", "pcm_u8", "OUT"}, Rule::kShift12, 2, false},
    {"ffmpeg_s16", {"ffmpeg", "SRC", "-c:a", "pcm_s16le", "OUT"}, Rule::kShift12, 2, false},
    {"ffmpeg_s24", {"ffmpeg", "SRC", "-c:a", "pcm_s24le", "OUT"}, Rule::kShift12, 2, true},
    {"ffmpeg_s32", {"ffmpeg", "SRC", "-c:a", "pcm_s32le", "OUT"}, Rule::kRound12, 2, true},
    {"ffmpeg_f32", {"ffmpeg", "SRC", "-c:a", "pcm_f32le", "OUT"}, Rule::kFloat, 2, true},
    {"ffmpeg_f64", {"ffmpeg", "SRC", "-c:a", "pcm_f64le", "OUT"}, Rule::kDouble, 2, true},
    {"ffmpeg_alaw", {"ffmpeg", "SRC", "-c:a", "pcm_alaw", "OUT"}, Rule::kShift12, 2, false},
    {"ffmpeg_mulaw", {"ffmpeg", "SRC", "-c:a", "pcm_mulaw", "OUT"}, Rule::kShift12, 2, false},
    {"ffmpeg_s16_6ch_ext", {"ffmpeg", "SRC", "-ac", "6", "-c:a", "pcm_s16le", "OUT"}, Rule::kShift12, 6, true},
    // ffmpeg's own IMA decoder rounds its steps differently from the standard
    // algorithm; sox decodes by the standard.
    {"ffmpeg_ima_mono", {"ffmpeg", "SRC", "-ac", "1", "-c:a", "adpcm_ima_wav", "OUT"}, Rule::kSoxShift12, 1, false},
};

// Every fixture is made, and decoded by the peer, once for the whole suite: one
// ffmpeg run writes all of ffmpeg's files and one run per raw format decodes.
class WavePeerFiles : public ::testing::TestWithParam<PeerCase> {
public:
    // The order matters: the source signal first, then the files made from it, then their
    // decoding. Failures are gathered in made, which each test asserts before it looks at its
    // file.
    static void SetUpTestSuite()
    {
        scratch = new ScratchFolder;
        const std::string src = scratch->Path("src.wav");
        // 0.2 s at 11025 Hz is 2205 frames, the minimum length the test below asks for. Noise in
        // 32 bits fills the low bits too, so shifting and rounding give different results.
        made = RunProgram({"sox", "-D", "-n", "-r", "11025", "-c", "2", "-b", "32", "-e", "signed", src, "synth",
                           "0.2", "sine", "440", "whitenoise", "gain", "-3"});
        // The input is named once here; each ffmpeg row then appends its own options followed by
        // its output path, which is how ffmpeg ties options to one of several outputs.
        std::vector<std::string> ffmpeg = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", src};
        for (const PeerCase& c : kPeerCases) {
            std::vector<std::string> args;
            for (const std::string& a : c.args)
                args.push_back(a == "SRC" ? src : a == "OUT" ? Out(c) : a);
            // RunProgram stands to the left of && so that the command still runs after an earlier
            // failure, while made stays false once it has become false.
            if (args[0] == "sox")
                made = RunProgram(args) && made;
            else
                ffmpeg.insert(ffmpeg.end(), args.begin() + 2, args.end());
        }
        made = RunProgram(ffmpeg) && made;
        // kRound12 files join the kShift12 pass because both need s32le. The kSoxShift12 files
        // match none of these passes and are decoded by sox further down.
        for (Rule rule : {Rule::kShift12, Rule::kFloat, Rule::kDouble}) {
            std::vector<std::string> paths;
            // Kept in step with paths: decoded[i] belongs to cases[i], and the case supplies both
            // the key and the rule for the conversion.
            std::vector<const PeerCase*> cases;
            for (const PeerCase& c : kPeerCases)
                if (c.rule == rule || (rule == Rule::kShift12 && c.rule == Rule::kRound12)) {
                    paths.push_back(Out(c));
                    cases.push_back(&c);
                }
            const std::vector<Bytes> decoded = PeerDecodeMany(*scratch, paths, RawFormat(rule));
            for (size_t i = 0; i < cases.size(); ++i)
                expected[cases[i]->name] = Expected(decoded[i], cases[i]->rule);
        }
        // These samples come from sox as 32-bit values and get the same 12-bit shift, without
        // rounding.
        for (const PeerCase& c : kPeerCases)
            if (c.rule == Rule::kSoxShift12)
                for (std::int32_t s : SoxDecodeS32(*scratch, Out(c)))
                    expected[c.name].push_back(s >> 12);
    }
    // Deleting the folder object ends the use of Out(), which dereferences the pointer.
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
        expected.clear();
    }
    static std::string Out(const PeerCase& c) { return scratch->Path(std::string(c.name) + ".wav"); }

    // Shared by all cases of the suite and set just between SetUpTestSuite and TearDownTestSuite,
    // so Out() may be called only in that span.
    static inline ScratchFolder* scratch = nullptr;
    static inline bool made = false;
    // Samples in the reader's scale, interleaved by channel, keyed by PeerCase::name.
    static inline std::map<std::string, std::vector<int>> expected;
};

TEST_P(WavePeerFiles, DecodeExactlyAsThePeerDoes)
{
    const PeerCase& c = GetParam();
    ASSERT_TRUE(made);
    const std::string out = Out(c);
    const Bytes bytes = ReadBytes(out);
    // Guards the indexing of bytes 20 and 21 below; an empty or header-only file stops the test
    // here.
    ASSERT_GT(bytes.size(), 44u);
    // With the fmt chunk directly after the 12-byte RIFF header, its content starts at byte 20
    // with the tag. 0xFFFE is stored low byte first, as FE FF.
    EXPECT_EQ(c.extensible, bytes[20] == 0xFE && bytes[21] == 0xFF) << c.name;

    LSoundSource source = LWaveFile::OpenSource(out.c_str());
    ASSERT_EQ(kSoundStatusOk, source.GetStatus()) << c.name;
    EXPECT_EQ(11025, source.GetSampleRate());
    EXPECT_EQ(c.channels, source.GetChannels());
    // A case without an entry gets an empty vector from the map and fails the length check that
    // follows.
    const std::vector<int>& want = expected[c.name];
    ASSERT_GE(want.size(), 2205u * unsigned(c.channels)) << c.name;  // IMA fills its last block
    const std::vector<int> ours = ReadAll(source, 777);
    // The lengths must be equal before std::mismatch runs, as its three-iterator form reads ours
    // as far as want reaches.
    ASSERT_EQ(want.size(), ours.size()) << c.name;
    const auto differ = std::mismatch(want.begin(), want.end(), ours.begin());
    // The message dereferences both iterators. GoogleTest evaluates it only on failure, when they
    // point at a real differing sample and not at the end.
    EXPECT_TRUE(differ.first == want.end())
        << c.name << ": sample " << (differ.first - want.begin()) << " is " << *differ.second << ", peer "
        << *differ.first;
}

// The case name becomes the test name, so one variant can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Variants, WavePeerFiles, ::testing::ValuesIn(kPeerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- structure rules on hand-made files ----

Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t align)
{
    Bytes b;
    PutLE16(b, tag);
    PutLE16(b, channels);
    PutLE32(b, rate);
    // The byte rate is derived from the frame size: 8000 Hz with an align of 2 gives 16000. The
    // result is the 16-byte form of the fmt content, with no extra-size field; callers that want
    // one append it.
    PutLE32(b, rate * align);
    PutLE16(b, align);
    PutLE16(b, bits);
    return b;
}

// The size field holds the unpadded length. Three bytes of content give a size of 3 but take 8 + 3
// + 1 = 12 bytes, because RIFF chunks start at even offsets.
Bytes Chunk(const char* id, const Bytes& data, bool pad = true)
{
    Bytes b;
    PutText(b, id);
    PutLE32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (pad && data.size() % 2)
        b.push_back(0);
    return b;
}

// The outer size counts "WAVE" and the chunks but not the 8 bytes of "RIFF" and the size itself. A
// 16-byte fmt and 8 bytes of data give 4 + 24 + 16 = 44 in a file of 52 bytes.
Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body;
    PutText(body, "WAVE");
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    PutText(b, "RIFF");
    PutLE32(b, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Builds a 40-byte fmt content: the 16 common bytes, the extra size, and 22 extra bytes, which are
// 2 for the valid bits, 4 for the channel mask and 16 for the sub-format. The real tag sits in the
// first two bytes of the sub-format.
Bytes Extensible(std::uint16_t subTag, std::uint16_t channels, std::uint16_t bits)
{
    // The align is an integer division, so 4-bit mono gets 4 / 8 = 0. The ADPCM row that does this
    // expects to be turned down for its codec, not for its align.
    Bytes b = Fmt(0xFFFE, channels, 8000, bits, std::uint16_t(channels * bits / 8));
    PutLE16(b, 22);
    PutLE16(b, bits);
    PutLE32(b, 0);
    PutLE16(b, subTag);
    const unsigned char tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
    return b;
}

// Little-endian 1, 32767, -32768 and -2: both ends of the 16-bit range and two small values. The
// same 8 bytes serve as 4 frames of 16-bit mono, 2 of 32-bit mono or 1 of 64-bit mono.
const Bytes kFourSamples16 = {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFE, 0xFF};

// A whole file in memory and the result of opening it. The ceiling and end are compared just for
// files that open, so refused rows put 0 there.
struct StructureCase {
    const char* name;
    Bytes file;
    // Written as a bare number in the rows, so changing the value of a status constant also fails
    // these tests.
    unsigned char status;
    int ceiling;
    // Length in frames, not in samples or bytes: 8 bytes of 16-bit stereo end at 2.
    int end;
};

class WaveStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(WaveStructure, OpensOrFailsWithItsStatus)
{
    const StructureCase& c = GetParam();
    ScratchFolder scratch;
    WriteBytes(scratch.Path("f.wav"), c.file);
    LSoundSource source = LWaveFile::OpenSource(scratch.Path("f.wav").c_str());
    EXPECT_EQ(c.status, source.GetStatus());
    if (c.status == kSoundStatusOk) {
        EXPECT_EQ(c.ceiling, source.GetPeakCeiling());
        EXPECT_EQ(c.end, source.GetEndSample());
    } else {
        // A refused file reports these fixed values instead of those in its header: the
        // RateTooHigh row stores 196001 Hz and still reads back as 11025.
        EXPECT_EQ(11025, source.GetSampleRate());
        EXPECT_EQ(1, source.GetChannels());
    }
}

// Puts a LIST chunk in front of the RIFF header, which therefore begins at byte 8 + 10 = 18
// instead of 0.
Bytes LeadingList()
{
    Bytes b;
    PutText(b, "LIST");
    PutLE32(b, 10);
    // The reader takes 12 bytes (4 of the content) and skips 10 - 4 more.
    b.insert(b.end(), {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'});
    const Bytes wave = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16, 2)), Chunk("data", kFourSamples16)});
    b.insert(b.end(), wave.begin(), wave.end());
    return b;
}

// 16 bytes, a 2-byte extra size of 0 and one stray byte make the odd length. A reader that did not
// step over the pad would look for the next chunk id one byte early and miss "data".
Bytes OddFmt()
{
    Bytes fmt = Fmt(1, 1, 8000, 16, 2);
    PutLE16(fmt, 0);
    fmt.push_back(0);  // 19 bytes: a pad byte follows
    return Riff({Chunk("fmt ", fmt), Chunk("data", kFourSamples16)});
}

// Adds no extra bytes, whatever the name says: the fmt content is 16 bytes long. Bits are rounded
// up to whole bytes, so 12 bits use (12 + 7) / 8 = 2 bytes per sample and 0 bits give an align of
// 0.
Bytes FmtWithExtra(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    return Riff({Chunk("fmt ", Fmt(tag, channels, rate, bits, std::uint16_t(channels * ((bits + 7) / 8)))),
                 Chunk("data", kFourSamples16)});
}

// The ends follow from the 8 data bytes divided by the frame size. The ceiling 0x7FFF0 is 32767 *
// 16, the largest 16-bit sample in the reader's scale, and the 12-bit, 32-bit and 64-bit float
// rows expect it as well. The rate limit is tested on both sides: 196000 opens, 196001 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveStructure,
    ::testing::Values(
        StructureCase{"LeadingListChunkIsSkipped", LeadingList(), 0, 0x7FFF0, 4},
        StructureCase{"OddFmtChunkHasItsPadSkipped", OddFmt(), 0, 0x7FFF0, 4},
        StructureCase{"OtherChunksBeforeDataAreSkipped",
                      Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16, 2)), Chunk("fact", {1, 2, 3}), Chunk("data", kFourSamples16)}),
                      0, 0x7FFF0, 4},
        StructureCase{"ExtensibleFloatOpensAsFloat", Riff({Chunk("fmt ", Extensible(3, 1, 32)), Chunk("data", Bytes(8))}),
                      0, 0x1000A8, 2},
        StructureCase{"ExtensiblePCM", Riff({Chunk("fmt ", Extensible(1, 2, 16)), Chunk("data", kFourSamples16)}), 0,
                      0x7FFF0, 2},
        StructureCase{"ExtensibleADPCMNeedsACodec",
                      Riff({Chunk("fmt ", Extensible(2, 1, 4)), Chunk("data", kFourSamples16)}), 5, 0, 0},
        StructureCase{"TwelveBitsUseTwoBytes", FmtWithExtra(1, 1, 8000, 12), 0, 0x7FFF0, 4},
        StructureCase{"ThirtyTwoBitsUseFourBytes", FmtWithExtra(1, 1, 8000, 32), 0, 0x7FFF0, 2},
        StructureCase{"DoubleFloatCeiling", FmtWithExtra(3, 1, 8000, 64), 0, 0x7FFF0, 1},
        StructureCase{"FloatOf24BitsIsRefused", FmtWithExtra(3, 1, 8000, 24), 3, 0, 0},
        StructureCase{"Tag69IsRefused", FmtWithExtra(69, 1, 8000, 4), 7, 0, 0},
        StructureCase{"Tag34IsRefused", FmtWithExtra(34, 1, 8000, 4), 7, 0, 0},
        StructureCase{"UnknownTagNeedsACodec", FmtWithExtra(0x2000, 1, 8000, 16), 5, 0, 0},
        StructureCase{"NoChannels", FmtWithExtra(1, 0, 8000, 16), 3, 0, 0},
        StructureCase{"TooManyChannels", FmtWithExtra(1, 256, 8000, 16), 3, 0, 0},
        StructureCase{"RateTooHigh", FmtWithExtra(1, 1, 196001, 16), 3, 0, 0},
        StructureCase{"HighestRate", FmtWithExtra(1, 1, 196000, 16), 0, 0x7FFF0, 4},
        StructureCase{"DataBeforeFmt", Riff({Chunk("data", kFourSamples16), Chunk("fmt ", Fmt(1, 1, 8000, 16, 2))}), 3, 0,
                      0},
        StructureCase{"FmtTooShort", Riff({Chunk("fmt ", Bytes(14)), Chunk("data", kFourSamples16)}), 3, 0, 0},
        StructureCase{"NoDataChunk", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16, 2))}), 3, 0, 0},
        StructureCase{"NotAWaveFile", Bytes(64, 'x'), 3, 0, 0},
        StructureCase{"EmptyFile", Bytes(), 3, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be opened has its own status, whereas an empty file that does open is refused
// for its content.
TEST(WaveFile, MissingFileCannotBeOpened)
{
    EXPECT_EQ(kSoundStatusCannotOpen, LWaveFile::OpenSource("/nonexistent/x.wav").GetStatus());
}

TEST(WaveFile, GsmWithoutItsCodecInstalledNeedsACodec)
{
    ScratchFolder scratch;
    // Tag 49 with 0 bits gives an align of 0, yet the answer expected is the need for a codec, not
    // a bad format.
    WriteBytes(scratch.Path("g.wav"), FmtWithExtra(49, 1, 8000, 0));
    EXPECT_EQ(kSoundStatusNeedsCodec, LWaveFile::OpenSource(scratch.Path("g.wav").c_str()).GetStatus());
    LWaveFileFormat format;
    format.formatTag = 49;
    EXPECT_TRUE(LWaveFile::OpenSink(scratch.Path("o.wav").c_str(), format).Error());
}

// ---- damaged files ----

TEST(WaveFile, EveryTruncationOpensCleanlyOrFails)
{
    ScratchFolder scratch;
    Bytes data;
    for (int i = 0; i < 64; ++i)
        PutLE16(data, std::uint32_t(i * 300));
    // The layout is 12 bytes of RIFF header, 24 of fmt, 14 of LIST with its pad byte and 8 of data
    // header, so audio starts at byte 58 and the file has 186 bytes.
    const Bytes whole = Riff({Chunk("fmt ", Fmt(1, 2, 8000, 16, 4)), Chunk("LIST", Bytes(5, 'i')), Chunk("data", data)});
    std::vector<int> buffer(200 * 2);
    // Stops one byte short of the whole file, so each round really lacks something at the end.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteBytes(scratch.Path("t.wav"), Bytes(whole.begin(), whole.begin() + long(cut)));
        LSoundSource source = LWaveFile::OpenSource(scratch.Path("t.wav").c_str());
        if (source.Error()) {
            EXPECT_EQ(kSoundStatusBadFormat, source.GetStatus()) << cut;
            continue;
        }
        // The header promises 32 frames: whatever is missing is silence, and the
        // end is reached.
        std::fill(buffer.begin(), buffer.end(), 12345);
        // Asks for 200 frames where 32 are promised. The 12345 filled in before shows a sample
        // that the read left untouched, and the position must advance by the full 200 even past
        // the end.
        source.Read(buffer.data(), 200);
        EXPECT_EQ(200, source.GetPositionSample());
        // Counts whole frames only: a cut at 65 leaves 7 bytes, which is 7 / 4 = 1 frame or 2
        // samples. If a cut below 58 opened, the unsigned subtraction would wrap to a huge count
        // and the comparison would fail.
        const size_t present = (cut - (whole.size() - data.size())) / 4 * 2;
        for (size_t i = 0; i < buffer.size(); ++i) {
            // The ramp reaches 63 * 300 = 18900 and stays within 16 bits; the factor 16 takes a
            // 16-bit sample to the reader's scale.
            const int want = i < present ? int(std::int16_t(i * 300)) * 16 : 0;
            ASSERT_EQ(want, buffer[i]) << "cut " << cut << " sample " << i;
        }
    }
}

// A 1,046-byte mono 16-bit file (501 frames of a ramp) whose data chunk claims
// `stored` bytes.
Bytes ClaimingFile(std::uint32_t stored)
{
    Bytes data;
    for (int i = 0; i < 501; ++i)
        PutLE16(data, std::uint32_t(i * 64));
    Bytes file = MakeWave(1, 1, 8000, 16, data);
    // The data chunk comes last, so its size field is the 4 bytes before the content: 1046 - 1002
    // - 4 = 40. The overall RIFF size is left as MakeWave wrote it.
    const size_t sizeField = file.size() - data.size() - 4;
    file[sizeField] = static_cast<unsigned char>(stored);
    file[sizeField + 1] = static_cast<unsigned char>(stored >> 8);
    file[sizeField + 2] = static_cast<unsigned char>(stored >> 16);
    file[sizeField + 3] = static_cast<unsigned char>(stored >> 24);
    return file;
}

// Whatever the field claims, the end is the smaller of the claim and what the file holds: 1000
// bytes give 500 frames, and larger claims give the 1002 bytes present, or 501 frames.
TEST(WaveFile, ClaimedDataSizesEndWhereTheFileEnds)
{
    struct Row {
        std::uint32_t stored;
        int end;
        bool streaming;  // only the sizes writers leave while writing
    };
    const Row rows[] = {
        {1000, 500, false},         // exact: the bytes after the data are not audio
        {0xFF000000u, 501, false},  // claims more than the file holds
        {0xFFFFFF01u, 501, false},  // too large for the field, finished
        {0xFFFFFFF0u, 501, false},
        {0xFFFFFFD9u, 501, true},   // our own writer, still writing
        {0xFFFFFFFFu, 501, true},
    };
    ScratchFolder scratch;
    for (const Row& row : rows) {
        const std::string path = scratch.Path("claim.wav");
        WriteBytes(path, ClaimingFile(row.stored));
        // The expected ends depend on this exact length, so a change in MakeWave's header is
        // caught here first.
        ASSERT_EQ(1046u, ReadBytes(path).size());
        LSoundSource source = LWaveFile::OpenSource(path.c_str());
        ASSERT_FALSE(source.Error()) << std::hex << row.stored;
        EXPECT_EQ(row.end, source.GetEndSample()) << std::hex << row.stored;
        EXPECT_EQ(row.streaming, source.IsStreaming()) << std::hex << row.stored;
        const std::vector<int> samples = ReadAll(source);
        ASSERT_EQ(size_t(row.end), samples.size()) << std::hex << row.stored;
        // The last sample shows which frame the reading stopped at: frame 500 of the ramp is 500 *
        // 64 * 16 = 512000, frame 499 is 510976.
        EXPECT_EQ((row.end - 1) * 64 * 16, samples.back()) << std::hex << row.stored;
    }
}

// A recording of more than 4 GiB whose size field holds the largest value it
// can: every frame up to the file's end plays. The file is sparse.
TEST(WaveFile, RecordingPastFourGiBReadsToItsEnd)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("long.wav");
    const Bytes claiming = ClaimingFile(0xFFFFFFF0u);
    const Bytes header(claiming.begin(), claiming.begin() + 44);
    // The frame count still fits an int, which Seek takes, while the byte count does not fit 32
    // bits. Position arithmetic in bytes therefore needs 64 bits.
    constexpr std::int64_t kFrames = (std::int64_t(1) << 30) + 1000;  // 4 GiB + 4000 bytes of mono 32-bit
    Bytes tail;
    for (int i = 0; i < 1000; ++i)
        PutLE32(tail, std::uint32_t(i) << 16);
    // Turns the 16-bit header into a 32-bit one by patching the fields in place. With the fmt
    // content at byte 20, channels are at 22, align at 32 and bits at 34.
    Bytes h = header;
    h[22] = 1;                        // mono
    h[34] = 32;                       // 32 bits
    h[32] = 4;                        // block align
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(h.size()), pwrite(fd, h.data(), h.size(), 0));
    // 44 + 2^30 * 4 = 4294967340, past what a 32-bit offset can hold. The gap between the header
    // and this point is never written and reads as zeros.
    const off_t tailAt = off_t(h.size()) + off_t(kFrames - 1000) * 4;
    ASSERT_EQ(ssize_t(tail.size()), pwrite(fd, tail.data(), tail.size(), tailAt));
    close(fd);
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(source.Error());
    EXPECT_FALSE(source.IsStreaming());
    ASSERT_EQ(kFrames, source.GetEndSample());
    source.Seek(int(kFrames - 1000));
    std::vector<int> out(1000);
    source.Read(out.data(), 1000);
    // The tail stores i << 16 and the reader drops 12 bits, leaving i << 4, so frame 999 reads as
    // 15984. An offset cut to 32 bits would land near the start of the file and give other values.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(i << 4, out[size_t(i)]) << i;
}

// ---- writers ----

TEST(WaveFile, PCMHeaderIsProvisionalUntilClosedThenExact)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("w.wav");
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 44100, 2, 16, 0);
    ASSERT_FALSE(sink.Error());
    std::vector<int> frames(1000 * 2, 16);
    EXPECT_EQ(1000, sink.Write(frames.data(), 1000));
    // Read while the sink is still open, so the 4000 bytes of audio must already have reached the
    // file.
    Bytes open = ReadBytes(path);
    ASSERT_EQ(46u + 4000u, open.size());
    EXPECT_EQ(0xFFFFFFFFu, GetLE32(open, 4));
    // Byte 42 is the data size: 12 + 26 bytes of RIFF header and fmt chunk, then 4 of "data". The
    // placeholder is 0xFFFFFFFF less the 38 header bytes that the RIFF size counts, and the reader
    // reports it as streaming.
    EXPECT_EQ(0xFFFFFFD9u, GetLE32(open, 42));
    sink.Close();
    const Bytes closed = ReadBytes(path);
    Bytes golden;
    PutText(golden, "RIFF");
    // 4000 bytes of audio plus 38: "WAVE" 4, the fmt chunk 8 + 18, and the data chunk's own header
    // 8.
    PutLE32(golden, 4038);
    PutText(golden, "WAVEfmt ");
    PutLE32(golden, 18);
    PutLE16(golden, 1);
    PutLE16(golden, 2);
    PutLE32(golden, 44100);
    PutLE32(golden, 176400);
    PutLE16(golden, 4);
    PutLE16(golden, 16);
    PutLE16(golden, 0);
    PutText(golden, "data");
    PutLE32(golden, 4000);
    ASSERT_EQ(4046u, closed.size());
    // Compares the 46 header bytes only; the length asserted before it makes the range valid and
    // accounts for the audio.
    EXPECT_TRUE(std::equal(golden.begin(), golden.end(), closed.begin()));
}

TEST(WaveFile, G711HeaderCarriesAFactChunk)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("a.wav");
    {
        // The inner block ends the sink's life, and with it the writing of the final sizes, before
        // the file is read again.
        LSoundSink sink = LWaveFile::OpenSinkG711(path.c_str(), 8000, 2, 6, 0);
        Bytes provisional = ReadBytes(path);
        ASSERT_EQ(58u, provisional.size());
        // Unlike the PCM header, this one starts with the true size of an empty file: 58 - 8 = 50.
        // The 12 bytes beyond the PCM header's 46 are the fact chunk.
        EXPECT_EQ(50u, GetLE32(provisional, 4));
        std::vector<int> frames(10 * 2, 0);
        sink.Write(frames.data(), 10);
    }
    const Bytes b = ReadBytes(path);
    Bytes golden;
    PutText(golden, "RIFF");
    PutLE32(golden, 70);
    PutText(golden, "WAVEfmt ");
    PutLE32(golden, 18);
    PutLE16(golden, 6);
    PutLE16(golden, 2);
    PutLE32(golden, 8000);
    PutLE32(golden, 16000);
    PutLE16(golden, 2);
    PutLE16(golden, 8);
    PutLE16(golden, 0);
    PutText(golden, "fact");
    PutLE32(golden, 4);
    // The fact chunk counts frames: 10 frames of stereo are 10 here but 20 bytes in the data size
    // below.
    PutLE32(golden, 10);
    PutText(golden, "data");
    PutLE32(golden, 20);
    ASSERT_EQ(78u, b.size());
    EXPECT_TRUE(std::equal(golden.begin(), golden.end(), b.begin()));
    // The format argument takes the wave tags 6 (A-law) and 7 (mu-law); another number yields a
    // sink in error.
    EXPECT_TRUE(LWaveFile::OpenSinkG711(scratch.Path("x.wav").c_str(), 8000, 1, 5, 0).Error());
}

struct WriterCase {
    const char* name;
    std::uint16_t tag;
    std::uint16_t bits;
};

class WaveWriters : public ::testing::TestWithParam<WriterCase> {};

// Passes the signal through storage type T and back with the program's own converters, which
// yields the loss that a correct file must show. The peer's decoding in the test below checks
// those converters from outside.
template <class T>
std::vector<int> Quantise(const std::vector<int>& in)
{
    std::vector<T> stored(in.size());
    ConvertSamplesOut(stored.data(), in.data(), int(in.size()));
    std::vector<int> out(in.size());
    ConvertSamplesIn(out.data(), stored.data(), int(in.size()));
    return out;
}

TEST_P(WaveWriters, RoundTripThroughOurReaderAndThePeer)
{
    const WriterCase& c = GetParam();
    ScratchFolder scratch;
    const std::string path = scratch.Path("rt.wav");
    const int frames = 9000;  // more than one 8192-frame block
    std::vector<int> signal(size_t(frames) * 2);
    // Steps through the range -524288 to 524287, the full scale of the samples, in large jumps, so
    // both channels meet loud and quiet values of either sign.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = int((i * 7919) % 1048576) - 524288;
    LWaveFileFormat format;
    format.formatTag = c.tag;
    format.channels = 2;
    format.samplesPerSec = 22050;
    format.bitsPerSample = c.bits;
    {
        LSoundSink sink = LWaveFile::OpenSink(path.c_str(), format);
        ASSERT_FALSE(sink.Error()) << c.name;
        // The second write continues at 8192 * 2 because the samples are interleaved, while the
        // counts passed and returned are frames.
        EXPECT_EQ(8192, sink.Write(signal.data(), 8192));
        EXPECT_EQ(frames - 8192, sink.Write(signal.data() + 8192 * 2, frames - 8192));
        EXPECT_FALSE(sink.Error());
    }
    // The same branch picks the storage type and the rule for the peer, and the two must match:
    // 32-bit PCM is rounded to the reader's scale, while narrower PCM and the G.711 formats are
    // shifted.
    std::vector<int> expected;
    Rule rule = Rule::kShift12;
    if (c.tag == 3) {
        expected = Quantise<LSFF32>(signal);
        rule = Rule::kFloat;
    } else if (c.tag == 6) {
        expected = Quantise<LSFALAW>(signal);
    } else if (c.tag == 7) {
        expected = Quantise<LSFULAW>(signal);
    } else if (c.bits == 8) {
        expected = Quantise<LSFU8>(signal);
    } else if (c.bits == 16) {
        expected = Quantise<LSF16>(signal);
    } else if (c.bits == 24) {
        expected = Quantise<LSFLE24>(signal);
    } else {
        expected = Quantise<LSF32>(signal);
        rule = Rule::kRound12;
    }
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(source.Error());
    EXPECT_EQ(22050, source.GetSampleRate());
    EXPECT_EQ(frames, source.GetEndSample());
    // The sink went out of scope above, so its placeholder sizes must have been replaced by now.
    EXPECT_FALSE(source.IsStreaming());
    // Our reader and the peer must each give the same samples, so an error shared by our writer
    // and reader still shows in the second check.
    EXPECT_TRUE(ReadAll(source, 8192) == expected) << c.name;
    EXPECT_TRUE(Expected(scratch, path, rule) == expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveWriters,
                         ::testing::Values(WriterCase{"pcm8", 1, 8}, WriterCase{"pcm16", 1, 16},
                                           WriterCase{"pcm24", 1, 24}, WriterCase{"pcm32", 1, 32},
                                           WriterCase{"float32", 3, 32}, WriterCase{"alaw", 6, 8},
                                           WriterCase{"mulaw", 7, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// 64-bit float can be read, as the DoubleFloatCeiling row shows, but not written. A path in a
// nonexistent folder also gives a sink in error.
TEST(WaveFile, UnsupportedWriterFormatsGiveTheErrorSink)
{
    ScratchFolder scratch;
    LWaveFileFormat format;
    format.formatTag = 3;
    format.bitsPerSample = 64;
    EXPECT_TRUE(LWaveFile::OpenSink(scratch.Path("a.wav").c_str(), format).Error());
    format.formatTag = 17;
    EXPECT_TRUE(LWaveFile::OpenSink(scratch.Path("b.wav").c_str(), format).Error());
    EXPECT_TRUE(LWaveFile::OpenSinkPCM("/nonexistent/dir/c.wav", 8000, 1, 16, 0).Error());
}

// A full disk, simulated with the file size limit in a child process: the sink
// reports the failure and its file stays a valid WAV file of what was written.
void WriteUntilLimit(bool g711, const std::string& path)
{
    // Passing the file size limit raises SIGXFSZ, which by default kills the process. With the
    // signal ignored, the write call fails instead and the sink gets to see the error.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{10000, 10000};
    setrlimit(RLIMIT_FSIZE, &limit);
    LSoundSink sink = g711 ? LWaveFile::OpenSinkG711(path.c_str(), 8000, 1, 7, 0)
                           : LWaveFile::OpenSinkPCM(path.c_str(), 8000, 1, 16, 0);
    std::vector<int> block(1000, 160);
    int taken = 0;
    // 20 blocks come to 40000 bytes of PCM or 20000 of G.711, so either format runs into the
    // 10000-byte limit and the later writes meet a sink that has already failed.
    for (int i = 0; i < 20; ++i)
        taken += sink.Write(block.data(), 1000);
    // Taken before Close, so the error must come from writing. The frames that Write said it took
    // must add up to the sink's own count.
    const bool reported = sink.Error() && taken == sink.GetFramesWritten();
    sink.Close();
    // Leaves the forked child at once, without returning into the test or running the exit
    // handlers inherited from the parent.
    _exit(reported ? 0 : 1);
}

TEST(WaveFile, WriteFailureIsReportedAndTheFileStaysConsistent)
{
    for (bool g711 : {false, true}) {
        ScratchFolder scratch;
        const std::string path = scratch.Path("full.wav");
        // The limit lasts for the life of a process, so it is set in a child and the parent can
        // still write its files.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            WriteUntilLimit(g711, path);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal has no exit code to read, so this must hold before
        // WEXITSTATUS is used.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "g711 " << g711;
        const Bytes b = ReadBytes(path);
        LSoundSource source = LWaveFile::OpenSource(path.c_str());
        ASSERT_FALSE(source.Error());
        const size_t header = g711 ? 58 : 46;
        const size_t frameBytes = g711 ? 1 : 2;
        // The file must end exactly after its last whole frame. The check after it reads the data
        // size field, the last 4 bytes of either header, so the header, the frame count and the
        // file length all agree.
        EXPECT_EQ(b.size(), header + size_t(source.GetEndSample()) * frameBytes);
        EXPECT_EQ(b.size() - header, GetLE32(b, header - 4));
        // The limit leaves room for some blocks, so a file with nothing but its header would mean
        // that the failure lost the audio.
        EXPECT_GT(source.GetEndSample(), 0);
    }
}

TEST(WaveFile, SizesPastThe32BitLimitStopTheWriteWithAnError)
{
    ScratchFolder scratch;
    std::vector<int> block(100 * 2, 0);
    // 32-bit stereo: 8 bytes a frame; a sink resumed just below the 4 GiB limit.
    const int nearLimit = int((0xFFFFFF00u - 46u) / 8u) - 50;
    LSoundSink wide = LWaveFile::OpenSinkPCM(scratch.Path("a.wav").c_str(), 8000, 2, 32, nearLimit);
    ASSERT_FALSE(wide.Error());
    // 50 frames would still fit below the limit, but 100 are offered: the block is refused as a
    // whole, and the count stays at the value the sink was resumed with.
    EXPECT_EQ(0, wide.Write(block.data(), 100));
    EXPECT_TRUE(wide.Error());
    EXPECT_EQ(nearLimit, wide.GetFramesWritten());
    // 8-bit mono: the frame counter itself would pass its range first.
    LSoundSink narrow = LWaveFile::OpenSinkPCM(scratch.Path("b.wav").c_str(), 8000, 1, 8, 0x7FFFFFFF - 10);
    // Adding 100 to 0x7FFFFFFF - 10 would pass the int range, although the byte count, about 2
    // GiB, is far from the 4 GiB limit.
    EXPECT_EQ(0, narrow.Write(block.data(), 100));
    EXPECT_TRUE(narrow.Error());
}

// ---- codec names, format loading, delete when closed ----

TEST(WaveFile, CodecNameComesFromTheFormatTag)
{
    ScratchFolder scratch;
    char name[kWaveCodecNameBytes];
    // Pins the length of the codec table; adding or removing an entry means changing this number
    // too.
    EXPECT_EQ(248u, uNumWaveCodecs);
    WriteBytes(scratch.Path("a.wav"), FmtWithExtra(0x0031, 1, 8000, 0));
    LGetWaveFileCodecName(name, scratch.Path("a.wav").c_str());
    EXPECT_STREQ("Microsoft GSM 6.10", name);
    WriteBytes(scratch.Path("b.wav"), FmtWithExtra(0x1234, 1, 8000, 16));
    LGetWaveFileCodecName(name, scratch.Path("b.wav").c_str());
    EXPECT_STREQ("Microsoft Unknown Wave Format", name);
    WriteBytes(scratch.Path("c.wav"), FmtWithExtra(0x0055, 0, 8000, 16));  // no channels: not trusted
    LGetWaveFileCodecName(name, scratch.Path("c.wav").c_str());
    EXPECT_STREQ("Microsoft Unknown Wave Format", name);
    // An unlisted tag, an unusable header and a file that cannot be opened end in the same
    // fallback name, and the call has no separate error result here.
    LGetWaveFileCodecName(name, "/nonexistent.wav");
    EXPECT_STREQ("Microsoft Unknown Wave Format", name);
    EXPECT_STREQ("Extensible wave format", LWaveCodecName(0xFFFE));
}

TEST(WaveFile, FormatLoadCopiesTheFirstFmtBytes)
{
    ScratchFolder scratch;
    WriteBytes(scratch.Path("a.wav"), FmtWithExtra(1, 2, 44100, 16));
    WAVEFORMATEX* format = nullptr;
    // On success the format is allocated for the caller, who releases it with std::free as below.
    ASSERT_TRUE(LWaveFormatEx::_Load(scratch.Path("a.wav").c_str(), &format));
    EXPECT_EQ(1, format->wFormatTag);
    EXPECT_EQ(2, format->nChannels);
    EXPECT_EQ(44100u, format->nSamplesPerSec);
    EXPECT_EQ(16, format->wBitsPerSample);
    EXPECT_EQ(0, format->cbSize);  // a 16-byte fmt chunk has no extra size
    std::free(format);
    WriteBytes(scratch.Path("b.wav"), Bytes(30, 'z'));
    EXPECT_FALSE(LWaveFormatEx::_Load(scratch.Path("b.wav").c_str(), &format));
}

TEST(WaveFile, SourceDeletingItsFileDeletesItWhenTheLastHandleGoes)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("tmp.wav");
    WriteBytes(path, FmtWithExtra(1, 1, 8000, 16));
    LSoundSource source = LWaveFile::OpenSourceDeletingFileWhenClosed(path.c_str());
    ASSERT_FALSE(source.Error());
    EXPECT_EQ(4, source.GetEndSample());
    // Differs from the 0x7FFF0 that OpenSource reports for 16-bit PCM, although the samples that
    // follow have the same scale of 16 per step.
    EXPECT_EQ(0x200000, source.GetPeakCeiling());
    int samples[4];
    source.Read(samples, 4);
    EXPECT_EQ(16, samples[0]);
    EXPECT_EQ(32767 * 16, samples[1]);
    // Both handles share the source. Closing the first must leave the file in place, which access
    // reports with 0, and closing the last removes it.
    LSoundSource copy = source;
    source.Close();
    EXPECT_EQ(0, access(path.c_str(), F_OK));
    copy.Close();
    EXPECT_NE(0, access(path.c_str(), F_OK));

    // Deletion does not depend on a successful open: a file refused for its format is gone as well
    // after Close.
    WriteBytes(path, Bytes(20, 'q'));
    LSoundSource broken = LWaveFile::OpenSourceDeletingFileWhenClosed(path.c_str());
    EXPECT_EQ(kSoundStatusBadFormat, broken.GetStatus());
    broken.Close();
    EXPECT_NE(0, access(path.c_str(), F_OK));
}

}
