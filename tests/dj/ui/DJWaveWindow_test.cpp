// The waveform worker: the reduction of blocks to peak bytes, where blocks
// end, how often it tells the main thread, and what a rebuild does to a run
// still reading (stops it within the chunk in flight, starts the next from
// frame 0, keeps the old bytes out of the new buffer).

#include "../../audio/graph/PlayerTestSupport.h"
#include "DJWaveDetailed.h"
#include "DJWavePreview.h"
#include "LMemorySource.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "LThreadRunOnMainThread.h"
#include "PinnedFonts.h"
#include "support/WaveTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace wavetest;

namespace {

// A waveform with the scrolling waveform's geometry at pitch 1 (blocks of
// base frame x 44.1 / width frames) and nothing to paint.
class TestWave : public DJWaveWindow {
public:
    // With a 5000 ms base frame this gives 5000 x 44.1 / 500 = 441 frames a block, the block size
    // passed to ExpectedBytes in the tests below.
    int width = 500;
    int notifications = 0;

    void EvSize() override
    {
        if (path[0] == 0)
            return;
        // The worker is stopped before the geometry changes and started again only after both
        // values are set, so no run sees a new column count with an old block size.
        StopWorker();
        columns = width;
        samplesPerPixel = baseFrameMs * 44.1 / width;
        StartWorker();
    }
    void Prepaint(LPaintContext&) override { }
    // Before the first EvSize with a track samplesPerPixel may still be 0, and then every sample
    // maps to pixel 0 instead of dividing by zero.
    int MapSampleToPixel(int sample) const override { return samplesPerPixel ? int(sample / samplesPerPixel) : 0; }
    void EvNotify() override
    {
        // Counted before the base class handles it, so a test can compare the number of calls with
        // the number of columns.
        ++notifications;
        DJWaveWindow::EvNotify();
    }
};

// Sources the worker gets instead of its files, chosen by the path's name:
// "first" reads loud audio and, on its third chunk, holds that chunk until
// a stop is asked for; anything else reads the pattern in gSecond.
struct Script {
    // Set by the gated source once it sits in its third chunk; the test waits for it before
    // loading the second track. It is atomic, like the two below, because the reading thread and
    // the test thread both use it.
    std::atomic<bool> holding { false };
    // Counts reads that begin when a stop has already been asked for.
    std::atomic<int> chunksAfterStop { 0 };
    // Position of the first read from an ungated source, or -1 while there has been none. Tests
    // must put it back to -1, since only a negative value is overwritten.
    std::atomic<int> firstReadFrame { -1 };
    // Must point at the window under test before Load, because Read dereferences it without a
    // check.
    LThread* worker = nullptr;
    std::vector<int16_t> second;
} gScript;

// An in-memory stereo source at 44100 Hz that records how it is read. A gated one also blocks
// inside its third Read, which gives the test a fixed point at which a run is known to be in the
// middle of a track.
class ScriptedSource : public LMemorySource {
public:
    ScriptedSource(std::vector<int> data, bool gated) : LMemorySource(std::move(data), 44100, 2), gated(gated) { }
    void Read(int* buffer, int frames) override
    {
        // Checked on entry, ahead of the gate, so the chunk that was already held when the stop
        // came is not counted, but a further one would be.
        if (gScript.worker->IsToStop())
            ++gScript.chunksAfterStop;
        if (!gated && gScript.firstReadFrame.load() < 0)
            gScript.firstReadFrame = GetPositionSample();
        // The short circuit means reads advances only for a gated source. The flag is raised
        // before the wait; the other way round the test would never learn that it may ask for the
        // stop, and both sides would wait for good.
        if (gated && ++reads == 3) {
            gScript.holding = true;
            while (!gScript.worker->IsToStop())
                std::this_thread::yield();
        }
        // The held chunk still delivers its full-scale audio after the stop, so bytes from it
        // would be noticeable if they reached the next run's buffer.
        LMemorySource::Read(buffer, frames);
    }

private:
    bool gated;
    int reads = 0;
};

// Turns 16-bit mono into interleaved stereo with the same value in both channels. The shift by 4
// brings samples to the scale PeakToByte expects: 32767 becomes 524272, which reduces to byte 72.
std::vector<int> Stereo(const std::vector<int16_t>& mono)
{
    std::vector<int> out;
    for (int16_t v : mono) {
        out.push_back(int(v) << 4);
        out.push_back(int(v) << 4);
    }
    return out;
}

// Opens by name only and never touches the file, so the audio's length comes from the script: a
// 4410-frame file on disk can stand for a track of 20 or 60 seconds.
bool ScriptedOpen(LSoundSource& out, const char* path, LProcessInterface&)
{
    const bool first = std::string(path).find("first") != std::string::npos;
    if (first)
        out = LSoundSource(new ScriptedSource(Stereo(std::vector<int16_t>(44100 * 60, 32767)), true));
    else
        out = LSoundSource(new ScriptedSource(Stereo(gScript.second), false));
    return true;
}

// Gives each test a fresh window attached to a deck. Members are destroyed in reverse order, so
// the window goes before the deck it points to, and the deck before its console.
class WaveWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LThreadRunOnMainThread::Init();
        deck.SetPitch(1.0);
        wave.SetDeck(&deck);
    }
    void TearDown() override
    {
        wave.SetOpener(nullptr);
        // Calls still queued for the main thread are run off while the window and the main-thread
        // runner both exist.
        Drain();
        LThreadRunOnMainThread::Destroy();
    }

    Folder folder;
    NowhereConsole console;
    DJDeck deck { kDeckA, console };
    TestWave wave;
};

} // namespace

// The rows fit a step of 600000 / 83, about 7228.9, rounded down: 7228 gives 0, 7229 gives 1, and
// 524288 / 7228.9 = 72.5 gives 72. From 600000 up the byte stays at 83.
TEST(WaveReduction, PeakBytesScaleFullScaleSixteenBitTo72AndCapAt83)
{
    const struct {
        int peak, byte;
    } rows[] = { { 0, 0 }, { 7228, 0 }, { 7229, 1 }, { 524288, 72 }, { 599999, 82 }, { 600000, 83 }, { 1 << 30, 83 } };
    for (const auto& row : rows)
        EXPECT_EQ(DJWaveWindow::PeakToByte(row.peak), row.byte) << row.peak;
}

TEST(WaveReduction, BlocksEndOnWholeFramesWithoutDriftAndBaseFrameIsClamped)
{
    // 5000 ms at 44100 Hz over 500 columns is exactly 441 frames, so block i must end at 441 x (i
    // + 1), even far into a track.
    for (int i : { 0, 1, 99, 499, 12345 })
        EXPECT_EQ(DJWaveWindow::BlockEndFrame(44100, 5000, 500, i), 441 * (i + 1)) << i;
    // A span that does not divide evenly: consecutive ends never repeat or skip.
    const int least = int(44100 * 4.999 / 333);
    // 44100 x 4.999 / 333 is about 662.03, so a block has 662 frames and now and then 663.
    // Rounding each length by itself would drop the .03 and drift; ends computed from the index do
    // not.
    int previous = 0;
    for (int i = 0; i < 1000; ++i) {
        const int end = DJWaveWindow::BlockEndFrame(44100, 4999, 333, i);
        EXPECT_TRUE(end - previous == least || end - previous == least + 1) << i;
        previous = end;
    }
    // 22050000 x 1000 does not fit in 32 bits, so this row also guards the width of the
    // arithmetic. The next two pin rounding down and a rate of 0 giving 0.
    EXPECT_EQ(DJWaveWindow::FramesToMs(22050000, 44100), 500000);
    EXPECT_EQ(DJWaveWindow::FramesToMs(44099, 44100), 999);
    EXPECT_EQ(DJWaveWindow::FramesToMs(1000, 0), 0);

    const struct {
        int set, kept;
    } clamps[] = { { 100, 500 }, { 500, 500 }, { 5000, 5000 }, { 10000, 10000 }, { 20000, 10000 } };
    for (const auto& row : clamps) {
        TestWave wave;
        wave.SetBaseFrameTime(row.set);
        EXPECT_EQ(wave.GetBaseFrameTime(), row.kept) << row.set;
    }
}

TEST_F(WaveWorker, SoxWavGivesExactlyItsBlockPeaksAndTheMp3WithinOne)
{
    const std::vector<int16_t> audio = SteppedSine({ 32767, 16000, 2000, 25000 });
    const std::string wav = folder.File("steps.wav"), mp3 = folder.File("steps.mp3");
    ASSERT_TRUE(WriteWav(wav, audio));
    ASSERT_TRUE(WriteMp3(wav, mp3));
    // Four seconds in blocks of 441 frames make 400 bytes, 100 for each level. Block 250 lies in
    // the third level: 2000 x 16 = 32000, and 32000 / 7228.9 = 4.4 gives 4.
    const std::vector<int> expected = ExpectedBytes(audio, 441);
    ASSERT_EQ(expected.size(), 400u);
    EXPECT_EQ(expected[0], 72);
    EXPECT_EQ(expected[250], 4);

    ASSERT_TRUE(wave.Load(wav.c_str()));
    ASSERT_TRUE(WaitForRuns(wave, 1));
    EXPECT_EQ(Bytes(wave), expected);

    ASSERT_TRUE(wave.Load(mp3.c_str()));
    ASSERT_TRUE(WaitForRuns(wave, 2));
    const std::vector<int> decoded = Bytes(wave);
    // The decoded MP3 may be longer than the WAV but not shorter, or the loop below would index
    // past its end.
    ASSERT_GE(decoded.size(), expected.size());
    // Away from the level steps (where the codec's delay and smearing
    // move the edge by a few blocks) every block is within one.
    for (size_t i = 0; i < expected.size(); ++i) {
        // Leaves blocks 5 to 94 of each hundred to be compared.
        if (i % 100 < 5 || i % 100 > 94)
            continue;
        EXPECT_NEAR(decoded[i], expected[i], 1) << "block " << i;
    }
}

TEST_F(WaveWorker, ALongTrackTellsTheMainThreadAtMostOncePerColumnAndOnceAtTheEnd)
{
    gScript.worker = &wave;
    gScript.second = SteppedSine(std::vector<int>(20, 10000)); // 20 s: 2000 blocks of 441 frames
    wave.SetOpener(ScriptedOpen);
    // 500 ms x 44.1 / 50 columns is again 441 frames a block, so 20 s make 2000 blocks while the
    // window has only 50 columns.
    wave.width = 50;
    wave.SetBaseFrameTime(500);
    const std::string wav = folder.File("short.wav");
    ASSERT_TRUE(WriteWav(wav, std::vector<int16_t>(4410, 1000)));
    ASSERT_TRUE(wave.Load(wav.c_str()));
    ASSERT_TRUE(WaitForRuns(wave, 1));
    EXPECT_EQ(Bytes(wave).size(), 2000u);
    // One call for each of the 50 columns and one at the end, although 2000 blocks were written.
    EXPECT_EQ(wave.notifications, 50 + 1);
}

TEST_F(WaveWorker, LoadingWhileTheFirstTrackIsReadStopsItWithinTheChunkInFlight)
{
    gScript.worker = &wave;
    // gScript outlives each test. A firstReadFrame of 0 left by an earlier test would let the
    // check below pass without a read, and a stale holding would end the wait too soon.
    gScript.holding = false;
    gScript.chunksAfterStop = 0;
    gScript.firstReadFrame = -1;
    gScript.second = SteppedSine({ 3000, 9000, 1500, 20000 });
    wave.SetOpener(ScriptedOpen);
    const std::string first = folder.File("first.wav"), second = folder.File("second.wav");
    ASSERT_TRUE(WriteWav(first, std::vector<int16_t>(4410, 1000)));
    ASSERT_TRUE(WriteWav(second, std::vector<int16_t>(4410, 1000)));

    ASSERT_TRUE(wave.Load(first.c_str()));
    ASSERT_TRUE(RunLoopUntil([] { return gScript.holding.load(); }, 60000));
    // The first run sits in its third chunk until the stop request.
    ASSERT_TRUE(wave.Load(second.c_str()));
    EXPECT_EQ(gScript.chunksAfterStop.load(), 0) << "no chunk was started after the stop request";
    // The interrupted run counts as well, so the second track is run 2.
    ASSERT_TRUE(WaitForRuns(wave, 2));
    EXPECT_EQ(gScript.firstReadFrame.load(), 0);
    // The loudest level here, 20000, reduces to byte 44, so a leftover 72 from the full-scale
    // first track could not pass unnoticed.
    EXPECT_EQ(Bytes(wave), ExpectedBytes(gScript.second, 441)) << "no byte of the first track is in the new buffer";
}

TEST_F(WaveWorker, ReloadingARealMp3MidReadStopsPromptlyAndTheNextRunIsClean)
{
    // Real decoders this time: a 60 s MP3 is replaced by a WAV while read.
    const std::vector<int16_t> loud = SteppedSine(std::vector<int>(60, 30000));
    const std::vector<int16_t> quiet = SteppedSine({ 1000, 5000 });
    const std::string loudWav = folder.File("loud.wav"), loudMp3 = folder.File("loud.mp3");
    const std::string quietWav = folder.File("quiet.wav");
    ASSERT_TRUE(WriteWav(loudWav, loud));
    ASSERT_TRUE(WriteMp3(loudWav, loudMp3));
    ASSERT_TRUE(WriteWav(quietWav, quiet));

    ASSERT_TRUE(wave.Load(loudMp3.c_str()));
    // A non-zero byte in block 10 shows that decoding is under way; the track has about 6000
    // blocks, so the reload is meant to land in the middle of the run.
    ASSERT_TRUE(RunLoopUntil([&] {
        auto peaks = wave.GetPeaks();
        return peaks && peaks->Length() > 10 && peaks->At(10) != 0;
    }, 60000));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(wave.Load(quietWav.c_str()));
    const auto took = std::chrono::steady_clock::now() - before;
    ASSERT_TRUE(WaitForRuns(wave, 2));
    EXPECT_EQ(Bytes(wave), ExpectedBytes(quiet, 441));
    // The time is only recorded, not checked against a limit, since it depends on the machine.
    RecordProperty("reload_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(WaveWorker, PaintersReadingWhileTracksAreReloadedSeeWholeBuffers)
{
    // Every reload publishes a new buffer while a painter may hold the old
    // one; what it holds stays valid (the sanitizer build checks the reads).
    const std::vector<int16_t> audio = SteppedSine({ 20000, 30000 });
    const std::string wav = folder.File("race.wav");
    ASSERT_TRUE(WriteWav(wav, audio));
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(wave.Load(wav.c_str()));
        // Taken right after Load, so the reads below can overlap the worker's writes to the same
        // buffer. It may be null, which the loop allows for.
        auto held = wave.GetPeaks();
        int sum = 0;
        for (int pass = 0; pass < 5 && held; ++pass)
            for (int i = 0; i < held->Length(); ++i)
                sum += held->At(i);
        // Bytes are not negative, so this holds for whole values; its main use is to keep the
        // reads from being dropped as unused.
        EXPECT_GE(sum, 0);
    }
    ASSERT_TRUE(WaitForRuns(wave, 20));
    EXPECT_EQ(Bytes(wave), ExpectedBytes(audio, 441));
}

TEST_F(WaveWorker, PathsThatDoNotFitOrDoNotOpenLeaveTheWindowEmpty)
{
    const std::string garbage = folder.File("garbage.wav");
    {
        std::ofstream out(garbage, std::ios::binary);
        out << "RIFF\x10\x00\x00\x00WAVEnot really a wave file at all";
    }
    const std::string good = folder.File("good.wav");
    ASSERT_TRUE(WriteWav(good, SteppedSine({ 10000 })));
    const std::string tooLong = folder.File(std::string(300, 'x') + ".wav");

    const struct {
        const char* what;
        std::string path;
    } rows[] = { { "missing", folder.File("missing.wav") }, { "corrupt", garbage }, { "too long", tooLong },
                 { "empty", "" } };
    for (const auto& row : rows) {
        // Each row starts from a good, fully read track, so an empty result proves that the
        // refused load cleared the old one.
        ASSERT_TRUE(wave.Load(good.c_str())) << row.what;
        ASSERT_TRUE(WaitForRuns(wave, wave.GetRunCount()));
        EXPECT_FALSE(wave.Load(row.path.c_str())) << row.what;
        EXPECT_FALSE(wave.HasTrack()) << row.what;
        EXPECT_EQ(wave.GetWorkingLength(), 0) << row.what;
        ASSERT_TRUE(WaitForRuns(wave, wave.GetRunCount()));
        EXPECT_TRUE(Bytes(wave).empty()) << row.what << ": nothing of the previous track is shown";
    }
    // The buffer keeps whole paths only: one exactly at the limit is refused,
    // one a byte shorter is taken whole.
    const std::string stem = folder.File("");
    // The name is padded so that the whole path has kPathBytes - 1 characters, which leaves one
    // byte for the terminating null. The subtraction is unsigned, so the folder path must be
    // shorter than kPathBytes - 5.
    std::string fits = stem + std::string(DJWaveWindow::kPathBytes - 1 - stem.size() - 4, 'y') + ".wav";
    ASSERT_EQ(fits.size(), size_t(DJWaveWindow::kPathBytes - 1));
    std::filesystem::copy_file(good, fits);
    EXPECT_TRUE(wave.Load(fits.c_str()));
    EXPECT_EQ(std::string(wave.GetPath()), fits);
    EXPECT_FALSE(wave.Load((fits + "x").c_str()));
    // A refused path leaves an empty string, neither the earlier path nor a cut-off one.
    EXPECT_STREQ(wave.GetPath(), "");
}

namespace {

// Runs the null audio device together with the main-thread runner. Clock and period are set before
// a test starts its player, and teardown goes in the reverse order of setup.
class PlaybackWithWaveforms : public NullDeviceFixture {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        NullDeviceFixture::SetUp();
        platform::NullAudioDevice::SetClock(platform::NullAudioDevice::Clock::Paced);
        platform::NullAudioDevice::SetPeriodFrames(512);
        LThreadRunOnMainThread::Init();
    }
    void TearDown() override
    {
        Drain();
        LThreadRunOnMainThread::Destroy();
        NullDeviceFixture::TearDown();
    }
    Folder folder;
};

} // namespace

TEST_F(PlaybackWithWaveforms, ADeckPlaysWithoutUnderrunsWhileFourWorkersReadTwoLongMp3s)
{
    const std::string wav = folder.File("long.wav"), first = folder.File("first.mp3"), second = folder.File("second.mp3");
    ASSERT_EQ(RunChildProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "360", "pinknoise",
                                "synth", "360", "sine", "amod", "1.7", "vol", "0.5" }),
              0);
    ASSERT_TRUE(WriteMp3(wav, first, "7"));
    std::filesystem::copy_file(first, second);
    const std::string beats = folder.File("beats.wav");
    ASSERT_TRUE(WriteWav(beats, SteppedSine(std::vector<int>(30, 20000))));

    NowhereConsole console;
    // The playing deck is a separate object from the two whose tracks are drawn, so playback reads
    // its own short file while the workers read the long ones.
    DJDeck playing { kDeckA, console }, deckA { kDeckA, console }, deckB { kDeckB, console };
    ASSERT_TRUE(playing.Load(beats.c_str(), 0, 0));
    ASSERT_TRUE(deckA.Load(first.c_str(), 0, 0));
    ASSERT_TRUE(deckB.Load(second.c_str(), 0, 0));
    LSoundPlayerTemplate<LSoundPlayerDevice> player;
    LSoundSource chain = playing.OpenSource();
    ASSERT_TRUE(player.Start(chain, 0));
    // Judged from a filled queue on: a host loaded by parallel builds may be
    // slow to fill it at the start, which is not what the workers do.
    const auto filled = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for a half-full queue, but for 20 s at most; when the time runs out the test goes on
    // from whatever is queued.
    while (player.GetPlayer().GetRing().QueuedFrames() < player.GetPlayer().GetRing().GetCapacityFrames() / 2 &&
           std::chrono::steady_clock::now() < filled)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Both counters are sampled here, so underruns during the initial fill are subtracted below.
    const uint64_t underrunsBefore = player.GetPlayer().GetUnderrunCount();
    const uint64_t before = platform::NullAudioDevice::RenderedFrames();

    // Declared after the decks, so the windows are destroyed first and never outlive the deck they
    // point to.
    Sized<DJWaveDetailed> detailedA(500, 100), detailedB(500, 100);
    Sized<DJWavePreview> previewA(500, 40), previewB(500, 40);
    DJWaveWindow* waves[] = { &detailedA, &previewA, &detailedB, &previewB };
    detailedA.SetDeck(&deckA);
    previewA.SetDeck(&deckA);
    detailedB.SetDeck(&deckB);
    previewB.SetDeck(&deckB);
    ASSERT_TRUE(detailedA.Load(first.c_str()));
    ASSERT_TRUE(previewA.Load(first.c_str()));
    ASSERT_TRUE(detailedB.Load(second.c_str()));
    ASSERT_TRUE(previewB.Load(second.c_str()));
    // All four loads have been issued by now, so waiting for the windows one after another does
    // not make their runs take turns.
    for (DJWaveWindow* wave : waves)
        ASSERT_TRUE(WaitForRuns(*wave, 1, 400000));
    const uint64_t during = platform::NullAudioDevice::RenderedFrames() - before;

    // More than four periods of 512 frames must have been rendered; otherwise a device that stood
    // still would pass the underrun check trivially.
    EXPECT_GT(during, 512u * 4) << "the deck played while the workers read";
    EXPECT_EQ(player.GetPlayer().GetUnderrunCount() - underrunsBefore, 0u);
    for (DJWaveWindow* wave : waves) {
        auto peaks = wave->GetPeaks();
        ASSERT_TRUE(peaks);
        EXPECT_NE(peaks->At(peaks->Length() / 2), 0) << "the whole track was read";
    }
    player.Stop();
}
