// The cut tank and cut lists: the file pair a sink writes, the sources'
// silence, seams and gain, numbers never shared, files deleted with their
// last reference and only the tank's own folder cleaned at exit.
#include "LAudioCutTank.h"
#include "LCutListAudio.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

class CutTank : public ::testing::Test {
protected:
    void SetUp() override { gLAudioCutTank.SetWorkingFolder(Tank().c_str()); }
    void TearDown() override { gLAudioCutTank.SetWorkingFolder(""); }
    std::string Tank() const { return folder.File(kAudioCutTankSubfolder); }

    static std::vector<int> Ramp(int frames, int channels, int from)
    {
        std::vector<int> v(size_t(frames) * channels);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (from + int(i)) * 16;
        return v;
    }
    // A cut list holding frames of Ramp(from).
    static void Record(LCutListAudio& list, int frames, int from)
    {
        LSoundSink sink = list.OpenSink(44100, 2, "");
        const std::vector<int> samples = Ramp(frames, 2, from);
        ASSERT_EQ(sink.Write(samples.data(), frames), frames);
    }
    static std::vector<int> ReadAll(LSoundSource& source, int frames)
    {
        std::vector<int> out(size_t(frames) * source.GetChannels());
        source.Read(out.data(), frames);
        return out;
    }
    static off_t Size(const std::string& path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }

    LibraryTestFolder folder;
};

TEST_F(CutTank, ASinkWritesSamplesAndPeaksAndBecomesTheOneSegment)
{
    LCutListAudio list;
    LAudioCutRef ref;
    {
        LSoundSink sink = list.OpenSink(44100, 2, "");
        const std::vector<int> samples = Ramp(1000, 2, 0);
        sink.Write(samples.data(), 600);
        sink.Write(samples.data() + 1200, 400);
        EXPECT_TRUE(list.GetSegments().empty());  // only on release
    }
    ASSERT_EQ(list.GetSegments().size(), 1u);
    const LCutListSegment s = list.GetSegments()[0];
    ref = s.ref;
    EXPECT_EQ(s.length, 1000);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.gain, kCutGainUnity);
    EXPECT_EQ(list.channels, 2);
    EXPECT_EQ(Size(gLAudioCutTank.GetFilePath(ref, ".aud")), 8000);
    EXPECT_EQ(Size(gLAudioCutTank.GetFilePath(ref, ".grf")), 16);  // 3 full blocks and one of 232 frames
    struct stat st {};
    ASSERT_EQ(stat(gLAudioCutTank.GetFilePath(ref, ".aud").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Tank().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    LSoundSource source = list.OpenSource();
    ASSERT_FALSE(source.Error());
    EXPECT_EQ(source.GetEndSample(), 1000);
    EXPECT_EQ(ReadAll(source, 1000), Ramp(1000, 2, 0));

    // A copy shares the number; the files go with the last holder.
    LCutListAudio* copy = new LCutListAudio(list);
    list.Clear();
    source.Close();
    EXPECT_EQ(gLAudioCutTank.GetRefCount(ref), 1);
    EXPECT_GE(Size(gLAudioCutTank.GetFilePath(ref, ".aud")), 0);
    delete copy;
    EXPECT_EQ(gLAudioCutTank.GetRefCount(ref), 0);
    EXPECT_EQ(Size(gLAudioCutTank.GetFilePath(ref, ".aud")), -1);
    EXPECT_EQ(Size(gLAudioCutTank.GetFilePath(ref, ".grf")), -1);
}

TEST_F(CutTank, PeakBytesClampAndStartAtZero)
{
    EXPECT_EQ(LCutPeakByte(2047), 0);
    EXPECT_EQ(LCutPeakByte(2048), 1);
    EXPECT_EQ(LCutPeakByte(524288), 255);
    EXPECT_EQ(LCutPeakByte(-5), 0);
    LCutListAudio list;
    {
        LSoundSink sink = list.OpenSink(44100, 2, "");
        std::vector<int> block(512);
        for (int f = 0; f < 256; ++f) {
            block[size_t(f) * 2] = f * 8;                     // 0 .. 2040
            block[size_t(f) * 2 + 1] = f == 7 ? -524288 : 4096;
        }
        sink.Write(block.data(), 256);
    }
    const std::string grf = LibraryTestFolder::Read(gLAudioCutTank.GetFilePath(list.GetSegments()[0].ref, ".grf"));
    ASSERT_EQ(grf.size(), 4u);
    EXPECT_EQ(uint8_t(grf[0]), 0);
    EXPECT_EQ(uint8_t(grf[1]), 0);
    EXPECT_EQ(uint8_t(grf[2]), 2);
    EXPECT_EQ(uint8_t(grf[3]), 255);
}

// The files a sink leaves, modelled frame by frame: the samples at the
// write position, one peak record per 256 frames at the record of that
// block, a seek resetting the block's peaks, the partial block on release.
struct CutFileModel {
    explicit CutFileModel(int channelCount) : channels(channelCount), high(size_t(channelCount)), low(size_t(channelCount)) { }

    void Write(const std::vector<int>& samples)
    {
        for (size_t f = 0; f < samples.size() / size_t(channels); ++f, ++position) {
            for (int c = 0; c < channels; ++c) {
                const int v = samples[f * size_t(channels) + size_t(c)];
                Put(aud, size_t(position) * size_t(channels) + size_t(c), v);
                high[size_t(c)] = std::max(high[size_t(c)], v);
                low[size_t(c)] = std::min(low[size_t(c)], v);
            }
            if (++blockFrames == 256)
                Record();
        }
    }
    void Seek(int frame)
    {
        position = frame;
        record = frame / 256;
        blockFrames = frame % 256;
        Reset();
    }
    void Release()
    {
        if (blockFrames > 0)
            Record();
    }

    static void Put(std::vector<int>& v, size_t at, int value)
    {
        if (v.size() <= at)
            v.resize(at + 1);
        v[at] = value;
    }
    void Record()
    {
        for (int c = 0; c < channels; ++c) {
            const size_t at = (size_t(record) * size_t(channels) + size_t(c)) * 2;
            if (grf.size() < at + 2)
                grf.resize(at + 2);
            grf[at] = char(LCutPeakByte(high[size_t(c)]));
            grf[at + 1] = char(LCutPeakByte(low[size_t(c)] == INT32_MIN ? INT32_MAX : -low[size_t(c)]));
        }
        ++record;
        blockFrames = 0;
        Reset();
    }
    void Reset()
    {
        std::fill(high.begin(), high.end(), 0);
        std::fill(low.begin(), low.end(), 0);
    }

    int channels;
    std::vector<int> high, low;
    std::vector<int> aud;
    std::string grf;
    int position = 0;
    int record = 0;
    int blockFrames = 0;
};

TEST_F(CutTank, LongWritesInAnyPiecesGiveTheSamplesAndEveryPeakRecord)
{
    // Pieces of frames; a negative piece seeks to minus its value.
    struct Case {
        const char* name;
        int channels;
        std::vector<int> pieces;
        int repeat;  // the pieces are written this many times
    } cases[] = {
        { "mono, far more records than one write holds", 1, { 8192 }, 260 },
        { "stereo in uneven pieces", 2, { 1000, 77, 8192, 3, 256 }, 120 },
        { "three channels", 3, { 5000, 1 }, 60 },
        { "eight channels", 8, { 700 }, 40 },
        { "stereo, seeks back into and onto blocks", 2, { 5000, -1300, 700, -512, 100, 9000, -1, 2 }, 1 },
    };
    unsigned noise = 12345;
    for (const Case& c : cases) {
        LCutListAudio list;
        CutFileModel model(c.channels);
        {
            LSoundSink sink = list.OpenSink(44100, static_cast<unsigned char>(c.channels), "");
            for (int r = 0; r < c.repeat; ++r) {
                for (int piece : c.pieces) {
                    if (piece < 0) {
                        sink.Seek(-piece);
                        model.Seek(-piece);
                        continue;
                    }
                    std::vector<int> samples(size_t(piece) * size_t(c.channels));
                    for (int& v : samples) {
                        noise = noise * 1664525u + 1013904223u;
                        // Mostly audio, now and then the extremes of the sample type.
                        v = (noise >> 28) == 0 ? ((noise & 1) ? INT32_MIN : INT32_MAX)
                                               : int(noise >> 8) % 600000 - 300000;
                    }
                    ASSERT_EQ(sink.Write(samples.data(), piece), piece) << c.name;
                    model.Write(samples);
                }
            }
        }
        model.Release();
        ASSERT_EQ(list.GetSegments().size(), 1u) << c.name;
        EXPECT_EQ(list.GetSegments()[0].length, model.position) << c.name;
        const LAudioCutRef ref = list.GetSegments()[0].ref;
        const std::string aud = LibraryTestFolder::Read(gLAudioCutTank.GetFilePath(ref, ".aud"));
        ASSERT_EQ(aud.size(), model.aud.size() * sizeof(int)) << c.name;
        EXPECT_EQ(std::memcmp(aud.data(), model.aud.data(), aud.size()), 0) << c.name;
        const std::string grf = LibraryTestFolder::Read(gLAudioCutTank.GetFilePath(ref, ".grf"));
        ASSERT_EQ(grf.size(), model.grf.size()) << c.name;
        for (size_t i = 0; i < grf.size(); ++i)
            ASSERT_EQ(uint8_t(grf[i]), uint8_t(model.grf[i])) << c.name << ", byte " << i;
    }
}

TEST_F(CutTank, SourcesGiveSilenceBeforeTheStartSeamlessSeamsAndGain)
{
    LCutListAudio a, b;
    Record(a, 300, 0);
    Record(b, 200, 100000);

    LSoundSource one = a.OpenSource();
    one.Seek(-100);
    const std::vector<int> got = ReadAll(one, 150);
    const std::vector<int> ramp = Ramp(50, 2, 0);
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 200, [](int v) { return v == 0; }));
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), got.begin() + 200));
    EXPECT_EQ(one.GetPositionSample(), 50);

    LCutListAudio both(a);
    both.AddSegment(b.GetSegments()[0]);
    LSoundSource seam = both.OpenSource();
    EXPECT_EQ(seam.GetEndSample(), 500);
    seam.Seek(290);
    std::vector<int> across = ReadAll(seam, 20);
    std::vector<int> expected = Ramp(300, 2, 0);
    expected.erase(expected.begin(), expected.begin() + 580);
    const std::vector<int> second = Ramp(10, 2, 100000);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(across, expected);
    seam.Seek(5);  // back into the first segment
    EXPECT_EQ(ReadAll(seam, 1), (std::vector<int> { 160, 176 }));
    seam.Seek(600);  // past the end: silence
    EXPECT_EQ(ReadAll(seam, 2), std::vector<int>(4, 0));

    LCutListSegment half = a.GetSegments()[0];
    half.gain = 8388608;
    LCutListAudio quiet;
    quiet.channels = 2;
    quiet.AddSegment(half);
    LSoundSource q = quiet.OpenSource();
    const std::vector<int> halved = ReadAll(q, 300);
    const std::vector<int> full = Ramp(300, 2, 0);
    for (size_t i = 0; i < full.size(); ++i)
        ASSERT_EQ(halved[i], full[i] / 2) << i;

    EXPECT_TRUE(LCutListAudio().OpenSource().Error());
}

TEST_F(CutTank, ThreadsMakingSinksNeverShareANumber)
{
    constexpr int kThreads = 8;
    constexpr int kListsEach = 40;
    std::vector<std::vector<LCutListAudio>> lists(kThreads, std::vector<LCutListAudio>(kListsEach));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kListsEach; ++i) {
                // Some are dropped at once, so numbers are freed and taken again.
                LCutListAudio scratch;
                Record(i % 3 == 0 ? scratch : lists[size_t(t)][size_t(i)], 64, t * 1000 + i);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<int> numbers;
    size_t held = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kListsEach; ++i) {
            const LCutListAudio& list = lists[size_t(t)][size_t(i)];
            if (i % 3 == 0)
                continue;
            ++held;
            numbers.insert(list.GetSegments()[0].ref);
            // Each file still holds what its own sink wrote.
            LSoundSource source = list.OpenSource();
            ASSERT_EQ(ReadAll(source, 64), Ramp(64, 2, t * 1000 + i));
        }
    }
    EXPECT_EQ(numbers.size(), held);
}

TEST_F(CutTank, WithEveryNumberInUseASinkFailsInsteadOfSharing)
{
    std::vector<int> taken;
    for (int n; (n = gLAudioCutTank.TakeNewNumber()) >= 0;)
        taken.push_back(n);
    EXPECT_EQ(taken.size(), 65534u);
    LCutListAudio list;
    {
        LSoundSink sink = list.OpenSink(44100, 2, "");
        EXPECT_TRUE(sink.Error());
    }
    EXPECT_TRUE(list.GetSegments().empty());
    for (int n : taken)
        gLAudioCutTank.DecRef(LAudioCutRef(n));
    EXPECT_EQ(gLAudioCutTank.TakeNewNumber(), 0);
    gLAudioCutTank.DecRef(0);
}

TEST_F(CutTank, ExitCleanUpTouchesOnlyTheTanksUnreferencedFiles)
{
    const std::string stray = folder.Write("x.aud", "user file");
    const std::string strayInTank = folder.Write(std::string(kAudioCutTankSubfolder) + "/x.aud", "left over");
    const std::string other = folder.Write(std::string(kAudioCutTankSubfolder) + "/notes.txt", "kept");
    LCutListAudio kept;
    Record(kept, 10, 0);
    ASSERT_EQ(kept.GetSegments()[0].ref, 0);
    const std::string keptPath = gLAudioCutTank.GetFilePath(0, ".aud");
    EXPECT_EQ(LAudioCutTank::GetAudioNoFromPath("/a/17.GRF"), 17);
    EXPECT_EQ(LAudioCutTank::GetAudioNoFromPath("/a/x.aud"), 0);
    EXPECT_EQ(LAudioCutTank::GetAudioNoFromPath("/a/3.wav"), -1);

    gLAudioCutTank.DeleteUnreferencedFiles();
    EXPECT_EQ(Size(stray), 9);          // the data folder is not the tank's
    EXPECT_EQ(Size(other), 4);
    EXPECT_GE(Size(keptPath), 0);       // number 0 is in use: x.aud counts as 0
    kept.Clear();
    gLAudioCutTank.DeleteUnreferencedFiles();
    EXPECT_EQ(Size(strayInTank), -1);
}

} // namespace
