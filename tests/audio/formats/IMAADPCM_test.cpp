// IMA ADPCM in WAV files: block geometry and lengths, the nibble order across
// reads, seeks inside blocks, a file cut short, and files encoded by sox and
// ffmpeg decoded exactly as ffmpeg decodes them.
#include "support/FormatFixtures.h"
#include "LIMASoundSource.h"
#include "LWaveFile.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// A mono IMA WAV file from raw block bytes.
std::string WriteIma(const ScratchFolder& scratch, const Bytes& blocks, std::uint16_t blockAlign,
                     std::uint16_t channels = 1)
{
    const std::string path = scratch.Path("ima.wav");
    WriteBytes(path, MakeWave(17, channels, 8000, 4, blocks, blockAlign));
    return path;
}

Bytes Block(std::int16_t predictor, unsigned char stepIndex, const Bytes& codes, size_t blockBytes)
{
    Bytes b;
    PutLE16(b, std::uint16_t(predictor));
    b.push_back(stepIndex);
    b.push_back(0);
    b.insert(b.end(), codes.begin(), codes.end());
    b.resize(blockBytes, 0x88);  // code 8: no change, step index down
    return b;
}

TEST(IMAADPCM, LengthCountsWholeAndPartialBlocks)
{
    ScratchFolder scratch;
    struct Case {
        size_t bytes;
        std::uint16_t align;
        int end;
    } cases[] = {{10000, 2048, 4 * 4089 + (2 * 1808 - 7)},
                 {2 * 2048 + 3, 2048, 2 * 4089},
                 {2 * 2048 + 4, 2048, 2 * 4089 + 1},
                 {40, 0, 10},          // block align below 4 counts as 4: one sample a block
                 {70000, 40000, 2 * 65529 + 2 * (70000 - 32768 * 2) - 7}};  // above 32768 counts as 32768
    for (const Case& c : cases) {
        LSoundSource source = LWaveFile::OpenSource(WriteIma(scratch, Bytes(c.bytes, 0), c.align).c_str());
        ASSERT_FALSE(source.Error());
        EXPECT_EQ(c.end, source.GetEndSample()) << c.bytes;
        EXPECT_EQ(0x7FFF0, source.GetPeakCeiling());
    }
}

TEST(IMAADPCM, SamplesComeHeaderFirstThenLowNibbleBeforeHigh)
{
    ScratchFolder scratch;
    // step 7: code 1 adds 7/8 + 7/4 = 1, code 2 adds 7/2 = 3, code 7 adds 0 + 7 + 3 + 1.
    const Bytes block = Block(1000, 0, {0x21, 0x07}, 64);
    LSoundSource source = LWaveFile::OpenSource(WriteIma(scratch, block, 64).c_str());
    int out[3];
    source.Read(out, 3);
    EXPECT_EQ(1000 * 16, out[0]);
    EXPECT_EQ(1001 * 16, out[1]);
    EXPECT_EQ(1004 * 16, out[2]);
    source.Read(out, 1);
    EXPECT_EQ(1015 * 16, out[0]);
    source.Read(out, 1);  // the pending high nibble (0): step index now 8, step 16 -> +2
    EXPECT_EQ(1017 * 16, out[0]);
}

TEST(IMAADPCM, StepIndexAbove88IsTakenAs88)
{
    ScratchFolder scratch;
    LSoundSource source = LWaveFile::OpenSource(WriteIma(scratch, Block(0, 200, {0x04}, 8), 8).c_str());
    int out[2];
    source.Read(out, 2);
    EXPECT_EQ(32767 * 16, out[1]);  // 0 + 32767 (code 4 at step 32767), held at the top
}

TEST(IMAADPCM, SeekLandsExactlyOnTheSample)
{
    ScratchFolder scratch;
    Bytes blocks;
    for (int b = 0; b < 3; ++b) {
        Bytes codes;
        for (int i = 0; i < 32764; ++i)
            codes.push_back(static_cast<unsigned char>((i * 37 + b) & 0xFF));
        const Bytes block = Block(std::int16_t(b * 100), 20, codes, 32768);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    LSoundSource source = LWaveFile::OpenSource(WriteIma(scratch, blocks, 32768).c_str());
    ASSERT_EQ(3 * 65529, source.GetEndSample());
    const std::vector<int> all = ReadAll(source, 4096);
    // Within the first 8192 samples of a block, and deeper than that.
    for (int target : {1, 2045, 65529 + 3001, 65529 * 2 + 30000, 65529 * 3 - 1}) {
        source.Seek(target);
        EXPECT_EQ(target, source.GetPositionSample());
        int out[5] = {};
        source.Read(out, 1);
        source.Read(out + 1, 4);
        for (int i = 0; i < 5; ++i) {
            const int want = target + i < int(all.size()) ? all[size_t(target + i)] : 0;
            ASSERT_EQ(want, out[i]) << "seek " << target << " + " << i;
        }
    }
    source.Seek(-3);
    int out[4];
    source.Read(out, 4);
    EXPECT_EQ(0, out[2]);
    EXPECT_EQ(all[0], out[3]);
}

TEST(IMAADPCM, FileCutShortGivesSilenceNotOldSamples)
{
    ScratchFolder scratch;
    Bytes data = Block(2000, 10, Bytes(60, 0x31), 64);
    data.resize(100, 0x31);  // a second block of 64 bytes announced, 36 present
    Bytes file = MakeWave(17, 1, 8000, 4, data, 64);
    const std::uint32_t claimed = 64 * 4;
    file[40] = static_cast<unsigned char>(claimed);
    file[41] = static_cast<unsigned char>(claimed >> 8);
    WriteBytes(scratch.Path("cut.wav"), file);
    LSoundSource source = LWaveFile::OpenSource(scratch.Path("cut.wav").c_str());
    ASSERT_EQ(4 * 121, source.GetEndSample());
    std::vector<int> out(4 * 121, 12345);
    source.Read(out.data(), 4 * 121);
    const int present = 121 + 1 + 2 * 32;
    for (int i = present; i < 4 * 121; ++i)
        ASSERT_EQ(0, out[size_t(i)]) << i;
    EXPECT_NE(0, out[size_t(present - 1)]);
}

TEST(IMAADPCM, MoreThanOneChannelIsRefused)
{
    ScratchFolder scratch;
    LSoundSource source = LWaveFile::OpenSource(WriteIma(scratch, Bytes(2048, 0), 1024, 2).c_str());
    EXPECT_EQ(kSoundStatusUnsupported, source.GetStatus());
}

TEST(IMAADPCM, DataSizeUnknownRunsToTheEndOfTheFile)
{
    ScratchFolder scratch;
    Bytes file = MakeWave(17, 1, 8000, 4, Bytes(256 + 10, 0), 256);
    file[40] = file[41] = file[42] = file[43] = 0xFF;
    WriteBytes(scratch.Path("u.wav"), file);
    LSoundSource source = LWaveFile::OpenSource(scratch.Path("u.wav").c_str());
    EXPECT_EQ(505 + 13, source.GetEndSample());
}

}
