// The waveform preview: one read per column, the seek message, rescaling
// the cursor, stops, silence, paints racing a generation, and column peaks
// checked against sox's own measurements.

#include "LInterWinMessageHandler.h"
#include "LProcessInterface.h"
#include "LSoundSourceBase.h"
#include "LWaveControlPreview.h"
#include "PinnedFonts.h"
#include "TempPath.h"
#include "TestCanvas.h"
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFullScale = LWaveControlPreview::kFullScale;

// A colour as the canvas stores a pixel: 0xRRGGBB.
constexpr uint32_t Packed(LGuiColor c)
{
    return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}
constexpr uint32_t kFace = Packed(LWaveControlPreview::kFaceColour);
constexpr uint32_t kWave = Packed(LWaveControlPreview::kWaveColour);
constexpr uint32_t kCentre = Packed(LWaveControlPreview::kCentreColour);

// Interleaved graph samples held in memory; counts its reads.
class MemorySource : public LSoundSourceBase {
public:
    MemorySource(std::vector<int> samples, unsigned char channels)
        : LSoundSourceBase(44100, channels, kPeakCeiling16Bit), data(std::move(samples)), chans(channels)
    {
    }
    void Read(int* buffer, int frames) override
    {
        ++reads;
        const size_t total = data.size() / chans;
        for (int f = 0; f < frames; ++f, ++position)
            for (int c = 0; c < chans; ++c)
                buffer[f * chans + c] = size_t(position) < total ? data[size_t(position) * chans + size_t(c)] : 0;
        if (stopAfterReads > 0 && reads >= stopAfterReads && job != nullptr)
            *job = true;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return int(data.size() / chans); }

    std::vector<int> data;
    unsigned char chans;
    int position = 0;
    std::atomic<int> reads { 0 };
    int stopAfterReads = 0;
    std::atomic<bool>* job = nullptr;
};

class TestJob : public LProcessInterface {
public:
    std::atomic<bool> stop { false };
    bool IsToStop() override { return stop.load(); }
    int ProcessWait(unsigned) override { return 0; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return 0; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return 0; }
};

class TestPreview : public LWaveControlPreview {
public:
    TestPreview(int width, int height)
    {
        iWidth = width;
        iHeight = height;
        EvSize();
    }
    std::atomic<int> repaints { 0 };

protected:
    void RequestRepaint() override { ++repaints; }
};

LSoundSource Source(std::vector<int> samples, unsigned char channels, MemorySource** node)
{
    auto* made = new MemorySource(std::move(samples), channels);
    *node = made;
    return LSoundSource(made);
}

TEST(WaveformPreview, ReadsOncePerColumnAndScalesToThePixelHeight)
{
    TestPreview preview(441, 60);
    std::vector<int> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 100) % 2 == 0 ? kFullScale / 2 : -kFullScale / 4; // column c alternates
    MemorySource* node = nullptr;
    LSoundSource source = Source(samples, 1, &node);
    TestJob job;
    preview.Load(source, job);
    EXPECT_EQ(preview.GetFramesPerPixel(), 100.0);
    EXPECT_EQ(node->reads.load(), 441);
    EXPECT_EQ(preview.GetColumnCount(), 441);
    EXPECT_EQ(preview.GetColumnPixels(0), 15);
    EXPECT_EQ(preview.GetColumnPixels(1), 7);
    EXPECT_FALSE(preview.IsGenerating());
    EXPECT_GE(preview.repaints.load(), 2);
}

TEST(WaveformPreview, ColumnsLongerThanABlockReadInBlocksOf8192)
{
    TestPreview preview(4, 40);
    std::vector<int> samples(4 * 20000, 0);
    samples[3 * 20000 + 19999] = kFullScale; // the last frame of the last column
    MemorySource* node = nullptr;
    LSoundSource source = Source(samples, 1, &node);
    TestJob job;
    preview.Load(source, job);
    EXPECT_EQ(node->reads.load(), 4 * 3);
    EXPECT_EQ(preview.GetColumnPixels(2), 0);
    EXPECT_EQ(preview.GetColumnPixels(3), 20);
}

TEST(WaveformPreview, RescaleKeepsTheCursorsColumn)
{
    TestPreview preview(100, 40);
    preview.Rescale(100 * 1000);
    preview.SetCursorPosition(123456);
    preview.Rescale(100 * 500);
    EXPECT_EQ(preview.GetCursorPosition(), 61500);
}

TEST(WaveformPreview, AStopKeepsTheColumnsDoneAndTheMessage)
{
    TestPreview preview(400, 40);
    MemorySource* node = nullptr;
    LSoundSource source = Source(std::vector<int>(400 * 50, kFullScale / 2), 1, &node);
    TestJob job;
    node->stopAfterReads = 30;
    node->job = &job.stop;
    preview.Load(source, job);
    EXPECT_EQ(preview.GetColumnCount(), 30);
    EXPECT_EQ(preview.GetColumnPixels(29), 10);
    EXPECT_EQ(preview.GetColumnPixels(30), 0);
    EXPECT_TRUE(preview.IsGenerating());
    EXPECT_EQ(preview.GetProgress(), 100 * 29 / 400);

    TestCanvas canvas(400, 40);
    preview.Prepaint(canvas.Context());
    EXPECT_EQ(canvas.Pixel(10, 20 - 8) & 0xFFFFFF, kWave) << "a computed column";
    EXPECT_EQ(canvas.Pixel(380, 20 - 8) & 0xFFFFFF, kFace) << "not computed";
    // The message box in the middle.
    int light = 0;
    for (int x = 150; x < 250; ++x)
        light += (canvas.Pixel(x, 20) & 0xFF) > 0x80;
    EXPECT_GT(light, 5) << "the message's text, light on the dark face";
    WriteScreenshot("WaveformPreview-stopped", canvas.surface);
}

TEST(WaveformPreview, SilenceIsAFlatCentreLine)
{
    TestPreview preview(50, 40);
    MemorySource* node = nullptr;
    LSoundSource source = Source(std::vector<int>(50 * 10, 0), 2, &node);
    TestJob job;
    preview.Load(source, job);
    TestCanvas canvas(50, 40);
    preview.Prepaint(canvas.Context());
    for (int x = 5; x < 45; ++x) {
        EXPECT_EQ(canvas.Pixel(x, 19) & 0xFFFFFF, kFace) << x;
        EXPECT_EQ(canvas.Pixel(x, 20) & 0xFFFFFF, kCentre) << x;
        EXPECT_EQ(canvas.Pixel(x, 21) & 0xFFFFFF, kFace) << x;
    }
    EXPECT_EQ(canvas.Pixel(0, 10) & 0xFFFFFF, 0xFF0000u) << "the cursor at frame 0";
}

TEST(WaveformPreview, PaintsRacingAGenerationReadOnlyPublishedColumns)
{
    TestPreview preview(300, 40);
    std::vector<int> samples(300 * 2000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int((i * 7919) % kFullScale) - kFullScale / 2;
    TestJob job;
    std::atomic<bool> done { false };
    std::thread worker([&] {
        for (int load = 0; load < 3; ++load) {
            MemorySource* node = nullptr;
            LSoundSource source = Source(samples, 1, &node);
            preview.Load(source, job);
        }
        done = true;
    });
    TestCanvas canvas(300, 40);
    int paints = 0;
    while (paints < 1000 || !done.load()) {
        preview.Prepaint(canvas.Context());
        ++paints;
    }
    worker.join();
    EXPECT_EQ(preview.GetColumnCount(), 300);
    EXPECT_GE(paints, 1000);
}

TEST(WaveformPreview, AClickSendsTheFrameUnderIt)
{
    REQUIRE_GUI();
    struct Receiver : LInterWinMessageHandler {
        std::vector<std::pair<int, long>> seen;
        void EvInterWinMessage(int id, long, long b) override { seen.push_back({ id, b }); }
    } receiver;
    ControlTestWindow window;
    ASSERT_TRUE(window.CreateModalWindow(460, 80, false, true));
    receiver.HandleInterWinMessage(window, LWaveControlPreview::kSeekMessage);
    GtkWidget* area = AddArea(window, 5, 10, 10, 441, 60);
    LWaveControlPreview preview;
    ASSERT_TRUE(preview.Init(window, 5));
    ASSERT_TRUE(ShowAndWait(window, area));
    ASSERT_EQ(preview.GetWidth(), 441);
    MemorySource* node = nullptr;
    LSoundSource source = Source(std::vector<int>(44100, 0), 1, &node);
    TestJob job;
    preview.Load(source, job);
    SendCrossing(area, GDK_ENTER_NOTIFY, 100, 20);
    SendMotion(area, 100, 20);
    SendButton(area, GDK_BUTTON_PRESS, 1, 100, 20);
    SendButton(area, GDK_BUTTON_RELEASE, 1, 100, 20);
    ASSERT_TRUE(RunLoopUntil([&] { return !receiver.seen.empty(); }));
    EXPECT_EQ(receiver.seen[0], (std::pair<int, long> { 1, 10000 }));
    receiver.InterWinMessageHandlerDestroy();
    preview.DestroyPaintControl();
    window.DestroyCommon();
}

// Runs a program with an argument vector; its standard output and error.
std::string RunProgram(const std::vector<std::string>& args)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        dup2(pipeFd[1], 2);
        close(pipeFd[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], chunk, sizeof chunk)) > 0)
        out.append(chunk, size_t(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

double StatValue(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + text.find(':', at) + 1);
}

TEST(WaveformPreview, ColumnPeaksOfASweepMatchSoxsMaximumOfEachBlock)
{
    std::string pattern = testsupport::TempPattern("vorn-preview");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string wav = folder + "/sweep.wav", raw = folder + "/sweep.raw";
    // One second of a 20 Hz to 2 kHz sweep rising from quiet to loud, mono 16-bit.
    RunProgram({ "sox", "-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "1", "sine", "20-2000", "fade", "t", "1",
          "0", "0" });
    RunProgram({ "sox", wav, "-t", "raw", "-e", "signed", "-b", "16", raw });
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44100u * 2);
    std::vector<int> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int(int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8)) * 16;

    constexpr int kColumns = 12;
    TestPreview preview(kColumns, 40);
    MemorySource* node = nullptr;
    LSoundSource source = Source(samples, 1, &node);
    TestJob job;
    preview.Load(source, job);
    const int perColumn = int(preview.GetFramesPerPixel());
    ASSERT_EQ(perColumn, 3675);
    int previous = -1;
    for (int c = 0; c < kColumns; ++c) {
        const std::string stat = RunProgram({ "sox", wav, "-n", "trim", std::to_string(c * perColumn) + "s",
                                       std::to_string(perColumn) + "s", "stat" });
        const double maximum = StatValue(stat, "Maximum amplitude");
        const double minimum = StatValue(stat, "Minimum amplitude");
        ASSERT_FALSE(std::isnan(maximum)) << stat;
        const int expected = int(std::lround(std::max(maximum, -minimum) * 32768.0));
        EXPECT_NEAR(preview.GetColumnPeak(c) / 16, expected, 1) << "column " << c;
        EXPECT_GE(preview.GetColumnPeak(c), previous) << "the sweep grows louder";
        previous = preview.GetColumnPeak(c);
    }
    TestPreview wide(441, 80);
    MemorySource* again = nullptr;
    LSoundSource second = Source(samples, 1, &again);
    wide.Load(second, job);
    wide.SetCursorPosition(44100 / 3);
    TestCanvas canvas(441, 80);
    wide.Prepaint(canvas.Context());
    WriteScreenshot("WaveformPreview-sweep", canvas.surface);
    std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace
