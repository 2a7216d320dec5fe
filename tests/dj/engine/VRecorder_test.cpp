// The mix recorder: what it writes equals what the output device heard, across
// resyncs, in every format; the file's name, temporary name and errors; a
// stalled sink loses nothing for seconds and a longer stall is counted; a wider
// mix gives the master's two channels.
#include "LCrossFadeSource.h"
#include "LFile.h"
#include "LSPPeakLimit.h"
#include "LSRCPeakLimit.h"
#include "LUserSetting.h"
#include "VRecorder.h"
#include "VRecorderSource.h"
#include "VRecordingFile.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

// Frame f of channel c: ((f mod 30000) + 1) x 16 + c x 32, on the 16-bit grid and
// below the limiter's ceiling, so the file must hold it exactly.
class GridRamp : public LSoundSourceBase {
public:
    explicit GridRamp(unsigned char channelCount) : LSoundSourceBase(44100, channelCount, kPeakCeiling16Bit) {}
    static int ValueAt(long f, int c) { return static_cast<int>((f % 30000 + 1) * 16 + c * 32); }
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position)
            for (int c = 0; c < channels; ++c)
                buffer[f * channels + c] = ValueAt(position, c);
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override { position = frame; }

private:
    int position = 0;
};

// The output player in miniature: the feeder pulls blocks through the tap ahead of
// the device; a resync throws the queued frames away, seeks the chain back by them
// and rewinds the recorder by the same count.
class MiniPlayer {
public:
    MiniPlayer(VRecorder& recorder, unsigned char channels)
        : recorder(recorder), chain(new VRecorderSource(LSoundSource(new GridRamp(channels)), &recorder)),
          channels(channels)
    {
    }
    void Feed(int frames)
    {
        std::vector<int> block(static_cast<size_t>(frames) * channels);
        chain.Read(block.data(), frames);
        queue.insert(queue.end(), block.begin(), block.end());
    }
    void Play(int frames)
    {
        for (int i = 0; i < frames * channels && !queue.empty(); ++i) {
            heard.push_back(queue.front());
            queue.pop_front();
        }
    }
    int Lag() const { return static_cast<int>(queue.size() / channels); }
    void Resync()
    {
        recorder.Resync(Lag());
        chain.Seek(chain.GetPositionSample() - Lag());
        queue.clear();
    }
    std::vector<int> heard;

private:
    VRecorder& recorder;
    LSoundSource chain;
    unsigned char channels;
    std::deque<int> queue;
};

std::vector<short> DecodeToPcm(const std::string& file, const std::string& raw)
{
    std::vector<short> pcm;
    if (!fixtures::RunProgram({"sox", file, "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", raw}))
        return pcm;
    std::ifstream in(raw, std::ios::binary);
    short v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        pcm.push_back(v);
    return pcm;
}

class Recorder : public ::testing::Test {
protected:
    // Plays and records frames with a resync at random moments, then stops as the
    // console does: rewinds by what was never heard, drains and closes.
    bool RecordWithResyncs(VRecordingFile& file, const std::string& path, MiniPlayer*& used, int seed)
    {
        if (file.Open(path) != VRecordingFile::kOpened)
            return false;
        recorder.SetRecordingSink(file.GetSink());
        recorder.Enable(true);
        player = std::make_unique<MiniPlayer>(recorder, 2);
        std::mt19937 random(static_cast<unsigned>(seed));
        for (int step = 0; step < 1200; ++step) {
            while (player->Lag() < 4096)
                player->Feed(1024);
            player->Play(256 + static_cast<int>(random() % 512));
            if (random() % 23 == 0)
                player->Resync();
        }
        recorder.Enable(false);
        recorder.Resync(player->Lag());
        const bool stopped = recorder.Stop();
        used = player.get();
        return file.Finish(stopped);
    }

    enginetest::TempHome home;
    VRecorder recorder;
    std::unique_ptr<MiniPlayer> player;
};

struct FormatCase {
    const char* extension;
    bool exact;
};

TEST_F(Recorder, FileHoldsWhatWasHeardAcrossResyncs)
{
    for (const FormatCase& c : {FormatCase{".wav", true}, FormatCase{".aiff", true}, FormatCase{".mp3", false}}) {
        SCOPED_TRACE(c.extension);
        VRecordingFile file;
        MiniPlayer* played = nullptr;
        const std::string path = home.Path(std::string("mix") + c.extension);
        ASSERT_TRUE(RecordWithResyncs(file, path, played, 7));
        EXPECT_FALSE(VRecordingFile().Open(home.Path("x.ogg")) == VRecordingFile::kOpened);
        struct stat st {};
        EXPECT_NE(0, ::stat((path + VRecordingFile::kPartialSuffix).c_str(), &st)) << "temporary name left";
        const std::vector<short> pcm = DecodeToPcm(path, home.Path("decoded.raw"));
        const std::vector<int>& heard = played->heard;
        ASSERT_FALSE(heard.empty());
        if (c.exact) {
            ASSERT_EQ(heard.size(), pcm.size());
            int worst = 0;
            for (size_t i = 0; i < heard.size(); ++i)
                worst = std::max(worst, std::abs(heard[i] / 16 - pcm[i]));
            // The seams fade between equal audio; rounding may cost one step.
            EXPECT_LE(worst, 1);
        } else {
            // MP3: the encoder adds its delay and padding and cuts the highest
            // partials of the ramp's edges; the level must still match.
            const double frames = static_cast<double>(pcm.size()) / 2;
            EXPECT_NEAR(static_cast<double>(heard.size()) / 2, frames, 4000.0);
            double heardSum = 0, fileSum = 0;
            for (int v : heard)
                heardSum += std::pow(v / 16.0, 2);
            for (short v : pcm)
                fileSum += std::pow(v, 2);
            EXPECT_NEAR(std::sqrt(heardSum / heard.size()), std::sqrt(fileSum / pcm.size()),
                        0.1 * std::sqrt(heardSum / heard.size()));
        }
    }
}

// A sink in memory that can be held, as a busy disk or a starved encoder holds
// the writer: Write blocks while held and says so through `stalled`.
class StallingSink : public LSoundSinkBase {
public:
    StallingSink() : LSoundSinkBase(44100, 2) {}
    int Write(const int* buffer, int frames) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (held) {
            stalled = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !held; });
        }
        samples.insert(samples.end(), buffer, buffer + frames * 2);
        framesWritten += frames;
        return frames;
    }
    void Hold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
        changed.notify_all();
    }
    // Waits until the writer is blocked in Write.
    bool WaitStalled()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return stalled; });
    }
    std::vector<int> samples; // read after the recorder has stopped

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool stalled = false;
};

// A square wave at the 16-bit ceiling, inverted on the chain a change brings
// in: at every junction the old and the new audio lie a full swing apart.
class CeilingSquare : public LSoundSourceBase {
public:
    explicit CeilingSquare(int sign) : LSoundSourceBase(44100, 2, kPeakCeiling16Bit), sign(sign) {}
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position)
            for (int c = 0; c < 2; ++c)
                buffer[f * 2 + c] = sign * ((position + 20 * c) / 37 % 2 ? kPeakCeiling16Bit : -kPeakCeiling16Bit);
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override { position = frame; }

private:
    int sign;
    int position = 0;
};

// The output player's last stages in miniature, as the console builds them:
// the tap, then the player's cross-fade. A change drops some of the queued
// frames (the recorder takes back as many) and fades into a new chain.
class FadingPlayer {
public:
    explicit FadingPlayer(VRecorder& recorder) : recorder(recorder) { chain = Over(1, 0); }
    void Feed(int frames)
    {
        std::vector<int> block(size_t(frames) * 2);
        chain.Read(block.data(), frames);
        queue.insert(queue.end(), block.begin(), block.end());
    }
    void Play(int frames)
    {
        for (int i = 0; i < frames * 2 && !queue.empty(); ++i) {
            heard.push_back(queue.front());
            queue.pop_front();
        }
    }
    int Lag() const { return int(queue.size() / 2); }
    void Change(int dropped)
    {
        const int at = chain.GetPositionSample();
        sign = -sign;
        chain = Over(sign, at);
        chain.Seek(at - dropped);
        recorder.Resync(dropped);
        queue.resize(queue.size() - size_t(dropped) * 2);
        fade.RequestFade();
    }
    std::vector<int> heard;

private:
    LSoundSource Over(int withSign, int at)
    {
        LSoundSource tap(new VRecorderSource(LSoundSource(new CeilingSquare(withSign)), &recorder));
        tap.Seek(at);
        return fade.OpenSource(tap);
    }
    VRecorder& recorder;
    LCrossFadeSource fade;
    LSoundSource chain;
    int sign = 1;
    std::deque<int> queue;
};

// The file and what was heard, value for value: the count of differing
// values (and the first frame that differs), and of values beyond the ceiling.
static void ExpectTheFileHoldsWhatWasHeard(const std::vector<int>& heard, const std::vector<int>& file)
{
    ASSERT_EQ(heard.size(), file.size());
    size_t differing = 0, firstDiffering = 0, beyond = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        if (heard[i] != file[i] && differing++ == 0)
            firstDiffering = i / 2;
        beyond += std::abs(heard[i]) > kPeakCeiling16Bit;
    }
    EXPECT_EQ(0u, differing) << "the first differing frame is " << firstDiffering;
    EXPECT_EQ(0u, beyond) << "values beyond the ceiling";
}

// The frames the recorder's writer takes from its ring to hand `frames` on:
// its limiter reads whole blocks, three ahead of what it delivers.
static long RingFramesTakenFor(long frames)
{
    LSoundSource ring(new VRingBufferSource(nullptr));
    const LSoundSource limited = LSPPeakLimit(kPeakCeiling16Bit).OpenSource(ring);
    const auto* limiter = dynamic_cast<const LSRCPeakLimit*>(limited.Get());
    if (!limiter || frames <= 0)
        return frames;
    const long block = limiter->GetBlockFrames();
    return ((frames + block - 1) / block + 2) * block;
}

// The player's fade at a change that dropped less than its shortest fade
// (nothing at all, a few frames, or two such changes before the next block)
// is in the file value for value, and neither the heard audio nor the file
// goes beyond the chain's ceiling where the step at the junction dies away.
// Also when the writer has just taken every frame from the ring: a change
// that dropped nothing still fades from the last two frames recorded; and
// when the recording begins at such a change (its start resyncs a player
// whose feeder fell behind), from the last two frames before it began.
TEST_F(Recorder, TheFileHoldsThePlayersSeamsValueForValue)
{
    {
        SCOPED_TRACE("the recording beginning at a change that dropped nothing");
        auto* memory = new StallingSink;
        const LSoundSink sink(memory);
        ASSERT_TRUE(recorder.SetRecordingSink(sink));
        FadingPlayer player(recorder);
        player.Feed(1470);
        player.Feed(1470);
        player.Play(2000);
        const size_t from = player.heard.size() + size_t(player.Lag()) * 2;
        recorder.Enable(true);
        player.Change(0);
        for (int block = 0; block < 4; ++block)
            player.Feed(1470);
        player.Play(player.Lag());
        recorder.StopTaking();
        recorder.Resync(player.Lag());
        EXPECT_TRUE(recorder.Stop());
        ExpectTheFileHoldsWhatWasHeard(std::vector<int>(player.heard.begin() + long(from), player.heard.end()),
                                       memory->samples);
    }
    {
        SCOPED_TRACE("the writer keeping its backlog");
        auto* memory = new StallingSink;
        const LSoundSink sink(memory);
        ASSERT_TRUE(recorder.SetRecordingSink(sink));
        recorder.Enable(true);
        FadingPlayer player(recorder);
        const std::vector<std::vector<int>> changes = {{0}, {1}, {50}, {127}, {128}, {600}, {0, 50}, {50, 0}, {0, 0}};
        for (const std::vector<int>& drops : changes) {
            while (player.Lag() < 4096)
                player.Feed(1470);
            player.Play(1000 + 7 * int(player.heard.size() % 101));
            for (int dropped : drops)
                player.Change(dropped);
        }
        while (player.Lag() < 4096)
            player.Feed(1470);
        player.Play(3000);
        recorder.StopTaking();
        recorder.Resync(player.Lag());
        EXPECT_TRUE(recorder.Stop());
        ExpectTheFileHoldsWhatWasHeard(player.heard, memory->samples);
    }
    {
        SCOPED_TRACE("the writer emptying the ring");
        VRecorder lean(VRecorder::kRingSamples, 0);
        auto* memory = new StallingSink;
        const LSoundSink sink(memory);
        ASSERT_TRUE(lean.SetRecordingSink(sink));
        lean.Enable(true);
        FadingPlayer player(lean);
        // Each time exactly what the writer's next block takes from the ring,
        // which it writes at once (it keeps no backlog): the ring is empty
        // when the change comes.
        constexpr long kBlock = VRecorder::kFileBlockFrames;
        const std::vector<std::vector<int>> changes = {{0}, {0, 0}};
        for (size_t turn = 1; turn <= changes.size(); ++turn) {
            // In reads of at most kMaxReadFrames: the ring holds no more than
            // one file block until the last.
            for (long left = RingFramesTakenFor(long(turn) * kBlock) - RingFramesTakenFor(long(turn - 1) * kBlock);
                 left > 0; left -= kMaxReadFrames)
                player.Feed(int(std::min<long>(left, kMaxReadFrames)));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (lean.GetFramesWrittenToFile() < long(turn) * kBlock && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(long(turn) * kBlock, lean.GetFramesWrittenToFile());
            player.Play(1000);
            for (int dropped : changes[turn - 1])
                player.Change(dropped);
        }
        player.Feed(3000);
        player.Play(player.Lag());
        lean.StopTaking();
        lean.Resync(player.Lag());
        EXPECT_TRUE(lean.Stop());
        ExpectTheFileHoldsWhatWasHeard(player.heard, memory->samples);
    }
}

TEST_F(Recorder, AFiveSecondStallOfTheSinkLosesNoFrame)
{
    auto* stalling = new StallingSink;
    const LSoundSink sink(stalling);
    ASSERT_TRUE(recorder.SetRecordingSink(sink));
    stalling->Hold();
    recorder.Enable(true);
    MiniPlayer mini(recorder, 2);
    std::mt19937 random(11);
    // 3 s of backlog the writer keeps anyway, then 5 s more with the writer stuck,
    // resyncs included (a resync must not wait for the stalled writer).
    bool waited = false;
    while (mini.heard.size() < size_t(2 * 8 * 44100)) {
        while (mini.Lag() < 4096)
            mini.Feed(1024);
        mini.Play(256 + static_cast<int>(random() % 512));
        if (random() % 23 == 0)
            mini.Resync();
        if (!waited && mini.heard.size() > size_t(2 * 4 * 44100)) {
            ASSERT_TRUE(stalling->WaitStalled());
            waited = true;
        }
    }
    EXPECT_EQ(0, recorder.GetLostFrames());
    stalling->Release();
    recorder.StopTaking();
    recorder.Resync(mini.Lag());
    EXPECT_TRUE(recorder.Stop());
    EXPECT_EQ(0, recorder.GetLostFrames());
    ASSERT_EQ(mini.heard.size(), stalling->samples.size());
    size_t differing = 0;
    for (size_t i = 0; i < mini.heard.size(); ++i)
        differing += std::abs(mini.heard[i] - stalling->samples[i]) > 16;
    EXPECT_EQ(0u, differing) << "every frame heard is in the file";
}

TEST_F(Recorder, ALongerStallLosesOnlyTheNewestAudioAndCountsIt)
{
    constexpr long kFedFrames = 30L * 44100;
    auto* stalling = new StallingSink;
    const LSoundSink sink(stalling);
    ASSERT_TRUE(recorder.SetRecordingSink(sink));
    stalling->Hold();
    recorder.Enable(true);
    LSoundSource tap(new VRecorderSource(LSoundSource(new GridRamp(2)), &recorder));
    std::vector<int> block(2 * 1024);
    long fed = 0;
    for (; fed < 4L * 44100; fed += 1024)
        tap.Read(block.data(), 1024);
    ASSERT_TRUE(stalling->WaitStalled());
    for (; fed < kFedFrames; fed += 1024)
        tap.Read(block.data(), 1024);
    const long lost = recorder.GetLostFrames();
    EXPECT_GT(lost, 0) << "the loss is known while recording, not only at the end";
    EXPECT_LE(lost, fed - VRecorder::kStallSeconds * 44100L) << "the ring holds at least 20 s beyond the backlog";
    stalling->Release();
    recorder.StopTaking();
    EXPECT_TRUE(recorder.Stop()) << "what was written, was written";
    EXPECT_EQ(lost, recorder.GetLostFrames());
    const long kept = long(stalling->samples.size() / 2);
    EXPECT_EQ(fed, kept + lost) << "every frame is either in the file or counted as lost";
    // The oldest audio is kept in order; what is lost is the newest.
    long wrong = 0;
    for (long f = 0; f < kept; ++f)
        wrong += stalling->samples[size_t(f) * 2] != GridRamp::ValueAt(f, 0);
    EXPECT_EQ(0, wrong);
}

TEST_F(Recorder, ABlockLargerThanTheWorkBuffersIsRecordedWhole)
{
    auto* memory = new StallingSink;
    const LSoundSink sink(memory);
    ASSERT_TRUE(recorder.SetRecordingSink(sink));
    recorder.Enable(true);
    // Four channels go through the channel picking, which works in blocks.
    recorder.SetRecordChannels(2, 3);
    LSoundSource tap(new VRecorderSource(LSoundSource(new GridRamp(4)), &recorder));
    constexpr int kFrames = 3 * VRecorder::kWorkSamples + 100;
    std::vector<int> block(size_t(kFrames) * 4);
    tap.Read(block.data(), kFrames);
    recorder.StopTaking();
    EXPECT_TRUE(recorder.Stop());
    ASSERT_EQ(size_t(kFrames) * 2, memory->samples.size());
    for (int f = 0; f < kFrames; f += 1013)
        EXPECT_EQ(GridRamp::ValueAt(f, 3), memory->samples[size_t(f) * 2 + 1]) << f;
}

TEST_F(Recorder, WiderMixRecordsTheMasterChannels)
{
    recorder.SetRecordChannels(2, 3);
    VRecordingFile file;
    const std::string path = home.Path("wide.wav");
    ASSERT_EQ(VRecordingFile::kOpened, file.Open(path));
    recorder.SetRecordingSink(file.GetSink());
    recorder.Enable(true);
    MiniPlayer wide(recorder, 4);
    wide.Feed(4000);
    ASSERT_TRUE(file.Finish(recorder.Stop()));
    const std::vector<short> pcm = DecodeToPcm(path, home.Path("wide.raw"));
    ASSERT_EQ(8000u, pcm.size());
    for (int f = 0; f < 4000; f += 997) {
        EXPECT_EQ(GridRamp::ValueAt(f, 2) / 16, pcm[f * 2]);
        EXPECT_EQ(GridRamp::ValueAt(f, 3) / 16, pcm[f * 2 + 1]);
    }
}

TEST_F(Recorder, SinkIsTakenOnlyWhileTheThreadIsStopped)
{
    recorder.Enable(true);
    EXPECT_FALSE(recorder.SetRecordingSink(LSoundSink()));
    recorder.Enable(false);
    EXPECT_TRUE(recorder.SetRecordingSink(LSoundSink()));
    EXPECT_FALSE(recorder.Stop()) << "no file was open";
}

// A sine of `hz` at 44,100 Hz on both channels, at a level well below the limiter's ceiling.
class Sine : public LSoundSourceBase {
public:
    explicit Sine(double hz) : LSoundSourceBase(44100, 2, kPeakCeiling16Bit), hz(hz) {}
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position)
            buffer[f * 2] = buffer[f * 2 + 1] =
                static_cast<int>(std::lround(0x40000 * std::sin(2 * M_PI * hz * position / 44100.0)));
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override { position = frame; }

private:
    double hz;
    int position = 0;
};

// Zero crossings of the left channel, upward, over whole frames [from, to), as a frequency.
double UpwardCrossingsHz(const std::vector<short>& pcm, size_t from, size_t to, int rate)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t f = from + 1; f < to; ++f) {
        if (pcm[(f - 1) * 2] < 0 && pcm[f * 2] >= 0) {
            if (crossings++ == 0)
                first = f;
            last = f;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(rate) / double(last - first) : 0;
}

// The mix runs at 44,100 Hz; an AIFF file set up for 48,000 Hz must get the mix
// converted, so that it has the right length and a tone keeps its pitch.
TEST_F(Recorder, ASinkAtAnotherRateGetsTheMixAtItsOwnRate)
{
    constexpr int kMixFrames = 2 * 44100;
    constexpr int kFileRate = 48000;
    constexpr double kToneHz = 1000;
    ASSERT_TRUE(LUserSettingSetString("AIFFEncode", "SampleRate", "48000"));
    VRecordingFile file;
    const std::string path = home.Path("at48k.aiff");
    ASSERT_EQ(VRecordingFile::kOpened, file.Open(path));
    ASSERT_TRUE(recorder.SetRecordingSink(file.GetSink()));
    recorder.Enable(true);
    LSoundSource tap(new VRecorderSource(LSoundSource(new Sine(kToneHz)), &recorder));
    std::vector<int> block(2 * 4410);
    for (int done = 0; done < kMixFrames; done += 4410)
        tap.Read(block.data(), 4410);
    recorder.Enable(false);
    ASSERT_TRUE(file.Finish(recorder.Stop()));
    ASSERT_TRUE(LUserSettingSetString("AIFFEncode", "SampleRate", ""));

    const std::vector<short> pcm = DecodeToPcm(path, home.Path("at48k.raw"));
    const double frames = static_cast<double>(pcm.size()) / 2;
    EXPECT_NEAR(frames, kMixFrames * double(kFileRate) / 44100, 16) << "two seconds at 48 kHz";
    ASSERT_GT(frames, kFileRate);
    EXPECT_NEAR(UpwardCrossingsHz(pcm, 1000, size_t(frames) - 1000, kFileRate), kToneHz, 2) << "the tone keeps its pitch";
}

TEST(RecordingFile, NamesAndFormats)
{
    enginetest::TempHome home;
    const std::string folder = home.Path("");
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "set"));
    for (const char* taken : {"set.wav", "set-1.wav"})
        std::ofstream(home.Path(taken)) << "x";
    EXPECT_EQ(folder + "/set-2.wav", VRecordingFile::BuildPath(0));

    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "../escape"));
    EXPECT_EQ(folder + "/..escape.wav", VRecordingFile::BuildPath(0));

    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ""));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", ""));
    const std::string automatic = VRecordingFile::BuildPath(0);
    EXPECT_EQ(".aiff", automatic.substr(automatic.size() - 5));
    EXPECT_EQ(folder + "/" + VRecordingFile::DateTimeName(0) + ".aiff", automatic);
    EXPECT_EQ(19u, VRecordingFile::DateTimeName(0).size());

    struct { const char* name; VRecordingFile::Result result; } cases[] = {
        {"a.aif", VRecordingFile::kUnsupportedExtension},
        {"a.WAV", VRecordingFile::kUnsupportedExtension},
        {"a", VRecordingFile::kUnsupportedExtension},
        {"missing-folder/a.wav", VRecordingFile::kCannotOpen},
        {"a.wav", VRecordingFile::kOpened},
        {"a.aiff", VRecordingFile::kOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VRecordingFile file;
        EXPECT_EQ(c.result, file.Open(home.Path(c.name)));
        if (c.result != VRecordingFile::kOpened) {
            EXPECT_FALSE(LFile::Exists((home.Path(std::string(c.name) + VRecordingFile::kPartialSuffix)).c_str()));
        }
        EXPECT_EQ(c.result == VRecordingFile::kOpened, file.Finish(c.result == VRecordingFile::kOpened));
    }
}

} // namespace
