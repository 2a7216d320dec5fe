#pragma once
// What the waveform tests share: a private folder for fixtures made by sox
// and lame, a deck over a console that plays nowhere, a shown window whose
// owner records the inter-window messages the waveforms send, and the
// expected peak bytes of generated audio.

#include "ChildProgram.h"
#include "DJDeck.h"
#include "DJWaveWindow.h"
#include "LInterWinMessageHandler.h"
#include "LThreadRunOnMainThread.h"
#include "TempPath.h"
#include "TestCanvas.h"
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

namespace wavetest {

struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RGB& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline RGB Of(const LGuiColor& c)
{
    return { c.red >> 8, c.green >> 8, c.blue >> 8 };
}

// The colour of theme brush B<label>.
inline RGB Brush(int label)
{
    const LGuiColorAlpha& c = DJTheme::GetInstance()->GetBrush(label).mColour;
    return { c.red >> 8, c.green >> 8, c.blue >> 8 };
}

struct SeekRecorder : DJWaveWindowNotify {
    void djwwntfSeek(int position, bool preview) override { seeks.push_back({ position, preview }); }
    std::vector<std::pair<int, bool>> seeks;
};

class Folder {
public:
    Folder()
    {
        std::string pattern = testsupport::TempPattern("vorn-wave");
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

// 16-bit stereo frames, both channels alike, written as raw and turned into
// a WAV by sox; an MP3 of it by lame when asked.
inline bool WriteWav(const std::string& wav, const std::vector<int16_t>& mono)
{
    const std::string raw = wav + ".raw";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int16_t v : mono) {
            out.write(reinterpret_cast<const char*>(&v), 2);
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    const int status = RunChildProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2",
                                         "-L", raw, wav });
    std::filesystem::remove(raw);
    return status == 0;
}

// quality is lame's -q: 2 keeps the peaks close to the WAV's; a long track
// that is only read may take a quicker encoding (the same frames to decode).
inline bool WriteMp3(const std::string& wav, const std::string& mp3, const char* quality = "2")
{
    return RunChildProgram({ "lame", "--quiet", "-b", "320", "-q", quality, wav, mp3 }) == 0;
}

// A 441 Hz sine (100 frames a period) whose amplitude (16-bit) changes every
// second through levels.
inline std::vector<int16_t> SteppedSine(const std::vector<int>& levels)
{
    std::vector<int16_t> out;
    for (int level : levels)
        for (int f = 0; f < 44100; ++f)
            out.push_back(int16_t(std::lround(level * std::sin(2 * M_PI * f / 100.0))));
    return out;
}

// The bytes a run over mono (as stereo) gives for blocks of blockFrames.
inline std::vector<int> ExpectedBytes(const std::vector<int16_t>& mono, int blockFrames)
{
    std::vector<int> bytes;
    for (size_t start = 0; start + size_t(blockFrames) <= mono.size(); start += size_t(blockFrames)) {
        int peak = 0;
        for (size_t f = start; f < start + size_t(blockFrames); ++f)
            peak = std::max(peak, std::abs(int(mono[f])) << 4);
        bytes.push_back(DJWaveWindow::PeakToByte(peak));
    }
    return bytes;
}

inline std::vector<int> Bytes(const DJWaveWindow& window)
{
    std::vector<int> out;
    if (auto peaks = window.GetPeaks())
        for (int i = 0; i < peaks->Length(); ++i)
            out.push_back(peaks->At(i));
    return out;
}

class NowhereConsole : public DJDeckConsole {
public:
    int GetLag(bool) override { return 0; }
    bool CheckHeadphones() override { return false; }
};

struct Message {
    int id;
    long a, b;
};

// The owner's side of the inter-window messages.
class Recorder : public LInterWinMessageHandler {
public:
    void EvInterWinMessage(int id, long a, long b) override
    {
        messages.push_back({ id, a, b });
        if (onMessage)
            onMessage(id, a, b);
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const Message& m : messages)
            ids.push_back(m.id);
        return ids;
    }
    std::vector<Message> messages;
    std::function<void(int, long, long)> onMessage;
};

// A window holding one waveform area of the given size, its owner recording
// the messages.
struct WaveWindow {
    ControlTestWindow window;
    Recorder recorder;
    GtkWidget* area = nullptr;

    bool Open(int width, int height, int id = 1001)
    {
        if (!window.CreateModalWindow(width + 20, height + 20, false, true))
            return false;
        recorder.HandleInterWinMessage(window, 0);
        area = AddArea(window, id, 10, 10, width, height);
        return true;
    }
    ~WaveWindow() { recorder.InterWinMessageHandlerDestroy(); }
};

inline RGB At(TestCanvas& canvas, int x, int y)
{
    return { canvas.Red(x, y), canvas.Green(x, y), canvas.Blue(x, y) };
}

// A waveform of a given size that no window holds.
template <class Wave>
class Sized : public Wave {
public:
    Sized(int width, int height)
    {
        this->iWidth = width;
        this->iHeight = height;
    }
};

// A waveform of width x height bound to control id of a shown window, with
// a deck, the owner's seek interface, and the pointer already inside; press
// rows default to y.
template <class Wave, int width, int height, int id, int y>
class WaveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LThreadRunOnMainThread::Init();
        ASSERT_TRUE(ui.Open(width, height, id));
        wave.SetDeck(&deck);
        wave.SetNotify(&seeks);
        ASSERT_TRUE(wave.Init(ui.window, id));
        ASSERT_TRUE(ShowAndWait(ui.window, ui.area));
        ASSERT_EQ(wave.GetWidth(), width);
        ASSERT_EQ(wave.GetHeight(), height);
        // The pointer comes in first: a press from outside only enters.
        SendCrossing(ui.area, GDK_ENTER_NOTIFY, 1, 1);
        SendMotion(ui.area, 1, 1);
    }
    void TearDown() override
    {
        Drain();
        LThreadRunOnMainThread::Destroy();
    }

    void Press(int x, int atY = y) { SendButton(ui.area, GDK_BUTTON_PRESS, 1, x, atY); }
    void Move(int x, int atY = y) { SendMotion(ui.area, x, atY, GDK_BUTTON1_MASK); }
    void Release(int x, int atY = y) { SendButton(ui.area, GDK_BUTTON_RELEASE, 1, x, atY, GDK_BUTTON1_MASK); }

    std::unique_ptr<TestCanvas> Paint()
    {
        auto canvas = std::make_unique<TestCanvas>(width, height);
        wave.Prepaint(canvas->Context());
        return canvas;
    }

    Folder folder;
    NowhereConsole console;
    DJDeck deck { kDeckA, console };
    SeekRecorder seeks;
    WaveWindow ui;
    Wave wave;
};

// Waits until the window's worker has ended the given number of runs and
// every notification it posted has been served.
inline bool WaitForRuns(DJWaveWindow& wave, int runs, int limitMs = 60000)
{
    const bool done = RunLoopUntil([&] { return wave.GetRunCount() >= runs && !wave.IsRunning(); }, limitMs);
    Drain();
    return done;
}

} // namespace wavetest
