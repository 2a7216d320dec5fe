// Dialogic ADPCM (".vox"): the decoder's steps, reads in pieces, seeking, files
// cut short, and a sox-made file that keeps its shape (the decoder's leak term
// differs from sox's, so the samples are not sox's own).
#include "support/FormatFixtures.h"
#include "LRawFile.h"
#include "LSRCVOX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace fixtures;

namespace {

LSoundSource OpenVox(const std::string& path) { return LRawFile::OpenSourceADPCM(path.c_str(), 8000, 2); }

// Bytes whose codes wander over the whole step table.
Bytes Codes(size_t count)
{
    Bytes b(count);
    std::uint32_t state = 12345;
    for (auto& byte : b) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return b;
}

std::vector<int> Read(const LSoundSource& source, int frames)
{
    std::vector<int> out(size_t(frames), 0x5A5A5A5A);
    source.Read(out.data(), frames);
    return out;
}

TEST(VoxFile, CodesDecodeThroughStepTableAndLeak)
{
    ScratchFolder scratch;
    struct Case {
        Bytes bytes;
        std::vector<int> samples;
    } cases[] = {
        {{0x08}, {256, -4}},
        {{0x77}, {3840, 3840 + 34 * 240 - 3840 / 64}},
        {{0x00, 0x00}, {256, 256 + 256 - 256 / 64, 508 + 256 - 508 / 64, 757 + 256 - 757 / 64}},
        {{0x80}, {-256, -256 + 256 + 256 / 64}},
    };
    for (const Case& c : cases) {
        WriteBytes(scratch.Path("f.vox"), c.bytes);
        LSoundSource source = OpenVox(scratch.Path("f.vox"));
        ASSERT_FALSE(source.Error());
        EXPECT_EQ(1, source.GetChannels());
        EXPECT_EQ(8000, source.GetSampleRate());
        EXPECT_EQ(0x200000, source.GetPeakCeiling());
        EXPECT_EQ(int(c.bytes.size() * 2), source.GetEndSample());
        EXPECT_EQ(c.samples, Read(source, int(c.samples.size())));
    }
}

TEST(VoxFile, ReadsInPiecesGiveTheSamplesOfOneRead)
{
    ScratchFolder scratch;
    WriteBytes(scratch.Path("f.vox"), Codes(20000));
    const std::vector<int> whole = Read(OpenVox(scratch.Path("f.vox")), 40000);
    for (int piece : {1, 3, 7, 4096, 8191}) {
        SCOPED_TRACE(piece);
        LSoundSource source = OpenVox(scratch.Path("f.vox"));
        std::vector<int> pieces;
        while (pieces.size() < whole.size()) {
            const int n = std::min<int>(piece, int(whole.size() - pieces.size()));
            const std::vector<int> part = Read(source, n);
            pieces.insert(pieces.end(), part.begin(), part.end());
        }
        EXPECT_EQ(whole, pieces);
    }
    // 3 then 1 equals 4.
    LSoundSource split = OpenVox(scratch.Path("f.vox"));
    std::vector<int> four = Read(split, 3);
    four.push_back(Read(split, 1)[0]);
    EXPECT_EQ(std::vector<int>(whole.begin(), whole.begin() + 4), four);
}

TEST(VoxFile, ReadsPastTheEndAndOfCutFilesAreZerosNeverOldBytes)
{
    ScratchFolder scratch;
    WriteBytes(scratch.Path("f.vox"), Bytes{0x77, 0x77, 0x77});
    LSoundSource source = OpenVox(scratch.Path("f.vox"));
    const std::vector<int> out = Read(source, 10);
    EXPECT_NE(0, out[5]);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(0, out[size_t(i)]) << i;
    EXPECT_EQ(10, source.GetPositionSample());
    EXPECT_EQ(std::vector<int>(8192, 0), Read(source, 8192));

    // A file cut after it was opened: what is gone reads as zeros.
    WriteBytes(scratch.Path("cut.vox"), Codes(1000));
    LSoundSource cut = OpenVox(scratch.Path("cut.vox"));
    ASSERT_EQ(0, truncate(scratch.Path("cut.vox").c_str(), 100));
    const std::vector<int> rest = Read(cut, 2000);
    EXPECT_EQ(std::vector<int>(1800, 0), std::vector<int>(rest.begin() + 200, rest.end()));

    // Before frame 0: zeros, then the file from its start.
    LSoundSource early = OpenVox(scratch.Path("f.vox"));
    early.Seek(-3);
    const std::vector<int> lead = Read(early, 5);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 3840, 11940}), lead);

    EXPECT_EQ(kSoundStatusCannotOpen, OpenVox(scratch.Path("none.vox")).GetStatus());
    EXPECT_EQ(0, OpenVox(scratch.Path("none.vox")).GetEndSample());
}

TEST(VoxFile, SeekPlacesTheFileAtTheSamplesByte)
{
    ScratchFolder scratch;
    const Bytes bytes = Codes(200);
    WriteBytes(scratch.Path("f.vox"), bytes);
    // From a fresh decoder state at byte 50, sample 100 is that byte's high nibble.
    Bytes tail(bytes.begin() + 50, bytes.end());
    WriteBytes(scratch.Path("tail.vox"), tail);
    const std::vector<int> fresh = Read(OpenVox(scratch.Path("tail.vox")), 6);

    LSoundSource source = OpenVox(scratch.Path("f.vox"));
    Read(source, 1);  // leaves a half byte pending, which the seek drops
    LSoundSource reset = OpenVox(scratch.Path("f.vox"));
    reset.Seek(100);
    EXPECT_EQ(100, reset.GetPositionSample());
    EXPECT_EQ(fresh, Read(reset, 6));

    // An odd sample starts with the byte's low nibble: one sample later.
    LSoundSource odd = OpenVox(scratch.Path("tail.vox"));
    odd.Seek(1);
    EXPECT_EQ(1, odd.GetPositionSample());
    EXPECT_EQ(std::vector<int>(fresh.begin() + 1, fresh.end()), Read(odd, 5));

    // The decoder keeps its state over a seek; the leak lets the error die away.
    source.Seek(100);
    const std::vector<int> carried = Read(source, 400);
    const std::vector<int> clean = Read(OpenVox(scratch.Path("tail.vox")), 400);
    EXPECT_LE(std::abs(carried[399] - clean[399]), std::abs(carried[0] - clean[0]) / 4 + 16);
}

// Our own decoding of a fixed run of bytes, pinned: any change to the decoder
// shows here.
TEST(VoxFile, DecodingOfAFixedByteRunIsPinned)
{
    ScratchFolder scratch;
    WriteBytes(scratch.Path("f.vox"), Codes(20000));
    const std::vector<int> samples = Read(OpenVox(scratch.Path("f.vox")), 40000);
    const std::vector<int> first(samples.begin(), samples.begin() + 12);
    long long sum = 0;
    long long weighted = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        sum += samples[i];
        weighted += (long long)(i % 977) * samples[i];
    }
    EXPECT_EQ((std::vector<int>{-2816, -6084, -5541, -1855, 4621, 14229, 7607, 1649, 4792, -9682, -19931, -40388}), first) << ::testing::PrintToString(first);
    EXPECT_EQ(2471857568LL, sum);
    EXPECT_EQ(591467388206LL, weighted);
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

TEST(VoxFile, SoxMadeToneKeepsItsShapeAndLevel)
{
    ScratchFolder scratch;
    const std::string vox = scratch.Path("tone.vox");
    ASSERT_TRUE(RunProgram({"sox", "-n", "-r", "8000", "-c", "1", vox, "synth", "1", "sine", "440", "vol", "0.5"}));
    const std::vector<std::int32_t> peer = SoxDecodeS32(scratch, vox);
    ASSERT_EQ(8000u, peer.size());
    const std::vector<int> ours = ReadAll(OpenVox(vox));
    ASSERT_EQ(ours.size(), peer.size());
    // Past the first milliseconds, where the two decoders settle differently.
    std::vector<double> a, b;
    for (size_t i = 400; i < ours.size(); ++i) {
        a.push_back(ours[i]);
        b.push_back(peer[i]);
    }
    EXPECT_GT(Correlation(a, b), 0.99);
    const double rmsOurs = std::sqrt(std::inner_product(a.begin(), a.end(), a.begin(), 0.0) / a.size());
    const double rmsPeer = std::sqrt(std::inner_product(b.begin(), b.end(), b.begin(), 0.0) / b.size());
    // sox delivers full-scale 32-bit samples; ours are in the graph's scale, at
    // the level the stored decoder has always had.
    EXPECT_NEAR(rmsOurs / rmsPeer * 4096.0, 0.5, 0.05) << rmsOurs << " " << rmsPeer;
}

}
