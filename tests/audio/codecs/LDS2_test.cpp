// DS2 dictation files: the frame unpacking, lags and pulse positions of the
// speech decoder, frames carried across blocks, header blocks, modes and the
// container's failures; and the conversion job's refusal while the speech
// codebooks are incomplete.
#include "LDS2DataBlock.h"
#include "LDS2DataStep.h"
#include "LDS2Tables.h"
#include "LProcessInterfaceVoid.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Packs fields most significant bit first, as the recorder does.
class BitPacker {
public:
    void Put(std::uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= static_cast<unsigned char>(0x80 >> (bits % 8));
            ++bits;
        }
    }
    Bytes bytes;
    int bits = 0;
};

const int kMode0Widths[14] = {5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3};

Bytes PackMode0(const LDS2DataStep::Fields& f, std::uint32_t lagField)
{
    BitPacker p;
    for (int c = 0; c < 14; ++c)
        p.Put(f.coefficient[c], kMode0Widths[c]);
    for (int s = 0; s < 4; ++s) {
        p.Put(f.pitchGain[s], 5);
        p.Put(std::uint64_t(f.pulseIndex[s]), 31);
        p.Put(f.pulseGain[s], 6);
        for (int a = 0; a < 7; ++a)
            p.Put(f.amplitude[s][a], 3);
    }
    p.Put(lagField, 24);
    EXPECT_EQ(p.bits, 328);
    return p.bytes;
}

TEST(LDS2DataStep, Mode0FieldsUnpackInOrder)
{
    LDS2DataStep::Fields in;
    for (int c = 0; c < 14; ++c)
        in.coefficient[c] = static_cast<std::uint16_t>((c * 5 + 1) & ((1 << kMode0Widths[c]) - 1));
    for (int s = 0; s < 4; ++s) {
        in.pitchGain[s] = static_cast<std::uint16_t>(s * 7 + 3);
        in.pulseIndex[s] = 1473109703LL - s * 1000003;
        in.pulseGain[s] = static_cast<std::uint16_t>(63 - s);
        for (int a = 0; a < 7; ++a)
            in.amplitude[s][a] = static_cast<std::uint16_t>((s + a) & 7);
    }
    // lag values 17, 5, 40, 47
    const std::uint32_t lagField = 17 + 151 * (5 + 48 * (40 + 48 * 47));
    const Bytes frame = PackMode0(in, lagField);
    LDS2DataStep step;
    ASSERT_TRUE(step.SetMode(0));
    LDS2DataStep::Fields out;
    step.Split(frame.data(), out);
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(out.coefficient[c], in.coefficient[c]) << c;
    const int lags[4] = {17, 5, 40, 47};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(out.pitchGain[s], in.pitchGain[s]);
        EXPECT_EQ(out.pulseIndex[s], in.pulseIndex[s]);
        EXPECT_EQ(out.pulseGain[s], in.pulseGain[s]);
        EXPECT_EQ(out.lag[s], lags[s]);
        for (int a = 0; a < 7; ++a)
            EXPECT_EQ(out.amplitude[s][a], in.amplitude[s][a]);
    }
}

TEST(LDS2DataStep, LagsFollowTheirBase)
{
    LDS2DataStep step;
    ASSERT_TRUE(step.SetMode(0));
    LDS2DataStep::Fields f;
    // A lag field of 0 gives 36 four times: the base clamps at the lowest lag.
    int lag = 0;
    for (int s = 0; s < 4; ++s) {
        lag = step.SubframeLag(s, lag, f);
        EXPECT_EQ(lag, 36);
    }
    // After 186 the base is 139; the largest reachable lag is 186 again.
    f.lag[1] = 0;
    EXPECT_EQ(step.SubframeLag(1, 186, f), 139);
    f.lag[1] = 47;
    EXPECT_EQ(step.SubframeLag(1, 186, f), 186);
    // In the 16 kHz mode lags are absolute: 45 + the value.
    ASSERT_TRUE(step.SetMode(6));
    f.lag[2] = 255;
    EXPECT_EQ(step.SubframeLag(2, 100, f), 300);
    f.lag[2] = 0;
    EXPECT_EQ(step.SubframeLag(2, 300, f), 45);
}

TEST(LDS2DataStep, PulsePositionsFromTheCombinatorialIndex)
{
    LDS2DataStep step;
    ASSERT_TRUE(step.SetMode(0));
    int pos[LDS2DataStep::kMaxPulses];
    ASSERT_EQ(step.PulsePositions(0, pos), 7);
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(pos[j], 6 - j);
    // The largest index gives the seven highest positions; beyond it is limited.
    ASSERT_EQ(step.PulsePositions(1473109703LL, pos), 7);
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(pos[j], 71 - j);
    int again[LDS2DataStep::kMaxPulses];
    step.PulsePositions(1LL << 40, again);
    EXPECT_TRUE(std::equal(pos, pos + 7, again));
    // Positions are distinct and descending for any index.
    for (long long index : {12345LL, 999999999LL, 1LL << 30}) {
        step.PulsePositions(index, pos);
        for (int j = 1; j < 7; ++j)
            EXPECT_LT(pos[j], pos[j - 1]);
    }
}

TEST(LDS2DataStep, SilentParametersDecodeToSilenceAndPartialFramesJoin)
{
    LDS2DataStep step;
    ASSERT_TRUE(step.SetMode(0));
    const Bytes zero(41, 0);
    ASSERT_TRUE(step.Read(zero.data(), 41));
    ASSERT_TRUE(step.Decoded());
    for (int i = 0; i < 288; ++i)
        ASSERT_EQ(step.GetOutput()[i], 0);
    // 10 bytes, then the 31 that complete the frame.
    ASSERT_TRUE(step.Read(zero.data(), 10));
    EXPECT_FALSE(step.Decoded());
    EXPECT_EQ(step.GetPendingBytes(), 10);
    EXPECT_FALSE(step.Read(zero.data(), 30)); // does not complete exactly
    ASSERT_TRUE(step.Read(zero.data(), 31));
    EXPECT_TRUE(step.Decoded());
    EXPECT_EQ(step.GetPendingBytes(), 0);
    EXPECT_FALSE(step.SetMode(3));
}

// A test-side DS2 writer: N header blocks, then data blocks whose words are
// stored byte-swapped.
class DS2File {
public:
    explicit DS2File(int headerBlocks) : bytes(size_t(512) * headerBlocks, 0)
    {
        bytes[0] = static_cast<unsigned char>(headerBlocks);
        bytes[1] = 'd';
        bytes[2] = 's';
        bytes[3] = '2';
    }
    // payload in reading order; mode and frame count in the header.
    void AddBlock(int mode, int frames, const Bytes& payload, size_t keep = 512)
    {
        Bytes block(512, 0);
        block[2] = static_cast<unsigned char>(frames);
        block[4] = static_cast<unsigned char>(mode);
        for (size_t i = 0; i < payload.size() && i < 506; ++i)
            block[6 + i] = payload[i];
        // The header bytes are given in file order; swap only the payload.
        for (size_t i = 6; i + 1 < 512; i += 2)
            std::swap(block[i], block[i + 1]);
        bytes.insert(bytes.end(), block.begin(), block.begin() + long(keep));
    }
    Bytes bytes;
};

class DS2Convert : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-ds2");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Converts and returns the data blocks and the output size.
    std::pair<int, long> Convert(const Bytes& file, LDS2DataBlock& block)
    {
        const std::string in = dir + "/in.ds2", out = dir + "/out.raw";
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
        LProcessInterfaceVoid none;
        const int blocks = block.Convert(none, in.c_str(), out.c_str());
        std::ifstream result(out, std::ios::binary | std::ios::ate);
        return {blocks, result ? long(result.tellg()) : -1};
    }

    std::string dir;
};

TEST_F(DS2Convert, HeaderBlocksAreSkippedAndFramesCountPerBlock)
{
    DS2File file(3);
    file.AddBlock(0, 12, Bytes(506, 0)); // 12 whole frames of 41 bytes (492)
    LDS2DataBlock block;
    const auto [blocks, size] = Convert(file.bytes, block);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(size, 12 * 288 * 2);
    EXPECT_EQ(block.GetLastMode(), 0);
}

TEST_F(DS2Convert, AFrameSplitAcrossBlocksIsWrittenOnce)
{
    struct Case {
        int mode, frameBytes, samples;
    } cases[] = {{0, 41, 288}, {6, 56, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The last frame of the first block runs into the next block, whose
        // first bytes complete it; that frame began in the first block.
        const int whole = 506 / c.frameBytes;
        const int partial = 506 - whole * c.frameBytes;
        ASSERT_GT(partial, 0);
        const int second = (506 - (c.frameBytes - partial)) / c.frameBytes;
        DS2File file(1);
        file.AddBlock(c.mode, whole + 1, Bytes(506, 0));
        file.AddBlock(c.mode, second, Bytes(506, 0));
        LDS2DataBlock block;
        const auto [blocks, size] = Convert(file.bytes, block);
        EXPECT_EQ(blocks, 2);
        EXPECT_EQ(size, long(whole + 1 + second) * c.samples * 2);
    }
}

TEST_F(DS2Convert, ShortLastBlockAndUnknownModesStopTheConversion)
{
    DS2File file(1);
    file.AddBlock(6, 9, Bytes(506, 0));
    file.AddBlock(6, 9, Bytes(506, 0), 300); // cut short: dropped
    LDS2DataBlock block;
    auto [blocks, size] = Convert(file.bytes, block);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(size, 9 * 256 * 2);
    EXPECT_EQ(block.GetLastMode(), 6);

    DS2File mixed(1);
    mixed.AddBlock(0, 12, Bytes(506, 0));
    mixed.AddBlock(3, 12, Bytes(506, 0)); // unknown mode: ends here
    mixed.AddBlock(0, 12, Bytes(506, 0));
    LDS2DataBlock second;
    std::tie(blocks, size) = Convert(mixed.bytes, second);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(size, 12 * 288 * 2);
}

TEST_F(DS2Convert, FilesWithoutTheMarkConvertNothing)
{
    Bytes bad(2048, 0);
    bad[0] = 1;
    LDS2DataBlock block;
    EXPECT_EQ(Convert(bad, block).first, 0);
    LDS2DataBlock empty;
    EXPECT_EQ(Convert(Bytes(), empty).first, 0);
}

TEST_F(DS2Convert, JobRefusesWhileTheCodebooksAreIncomplete)
{
    if (kDS2CodebooksComplete)
        GTEST_SKIP() << "the codebooks are complete";
    DS2File file(1);
    file.AddBlock(0, 12, Bytes(506, 0));
    const std::string in = dir + "/in.ds2";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), long(file.bytes.size()));
    struct Errors : LProcessInterfaceVoid {
        void SetError(const char* text) override { error = text; }
        std::string error;
    } job;
    LDS2DecodeData data;
    data.inputPath = in.c_str();
    data.outputPath[0] = 'x';
    EXPECT_EQ(kProcessFailed, Process(job, data));
    EXPECT_EQ(data.outputPath[0], '\0');
    EXPECT_NE(job.error.find("DS2"), std::string::npos);
}

} // namespace
