// VORN_NULL_OUTPUT_WAV: every output becomes the null one and what the first
// unit renders ends up, exactly, in a WAV file put in place when the program
// ends; a file that cannot be written is reported and leaves nothing behind.
// The capture is set up once per process, so each case runs in a new one.
#include "AudioDevice.h"
#include "AudioOutputUnit.h"
#include "FreshTestProcess.h"
#include "HeapCallCounter.h"
#include "NullAudioDevice.h"
#include "NullOutputCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr uint32_t kPeriod = 64;
constexpr int kPeriods = 4;

// Sample = (frame * 16 + channel + 1) in the top 16 bits, so the 16-bit file
// holds it exactly.
uint32_t Ramp(void* context, int32_t* buffer, uint32_t frames)
{
    auto* next = static_cast<uint32_t*>(context);
    for (uint32_t f = 0; f < frames; ++f, ++*next)
        for (uint32_t c = 0; c < 2; ++c)
            buffer[f * 2 + c] = int32_t((*next * 16 + c + 1) << 16);
    return frames;
}

bool Play(uint32_t deviceId, int rate, int periods)
{
    auto unit = AudioOutputUnit::Open(deviceId);
    if (unit == nullptr)
        return false;
    uint32_t next = 0;
    if (!unit->SetFormat(rate, 2))
        return false;
    unit->SetRenderCallback(&Ramp, &next);
    if (!unit->Initialize() || !unit->Start() || !NullAudioDevice::Step(periods))
        return false;
    unit->Stop();
    unit->Uninitialize();
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

uint32_t LE(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string MakeFolder()
{
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/capture-XXXXXX";
    return mkdtemp(pattern.data());
}

std::vector<std::string> EnvironmentWith(const std::string& capture)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    env.push_back(std::string(NullOutputCapture::kVariable) + "=" + capture);
    return env;
}

} // namespace

// Run in a new process by the cases below.
TEST(NullOutputCapture, DISABLED_PlaysThroughTheNullOutput)
{
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
    NullAudioDevice::SetPeriodFrames(int(kPeriod));
    ASSERT_TRUE(NullOutputCapture::IsEnabled());
    EXPECT_EQ(AudioDevices::DefaultOutput(), AudioDevices::kNullOutputId);
    // A sound card's id plays on the null output too.
    ASSERT_TRUE(Play(12345, 48000, kPeriods));
    // A later unit of another format does not mix into the file.
    ASSERT_TRUE(Play(AudioDevices::kNullOutputId, 44100, 2));
    const bool written = NullOutputCapture::Finish();
    EXPECT_EQ(written, std::getenv("VORN_EXPECT_WRITTEN") != nullptr);
    EXPECT_EQ(NullOutputCapture::Finish(), written) << "a second call changes nothing";
}

TEST(NullOutputCapture, TheFileHoldsExactlyWhatTheFirstUnitRendered)
{
    const std::string folder = MakeFolder();
    const std::string path = folder + "/mix.wav";
    std::vector<std::string> env = EnvironmentWith(path);
    env.push_back("VORN_EXPECT_WRITTEN=1");
    ASSERT_EQ(RunFreshTestProcess("NullOutputCapture.DISABLED_PlaysThroughTheNullOutput", env), 0);

    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>({ "mix.wav" })) << "no temporary file left";
    const std::string wav = ReadFile(path);
    const uint32_t dataBytes = kPeriods * kPeriod * 2 * 2;
    ASSERT_EQ(wav.size(), 44u + dataBytes);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(LE(wav, 4, 4), 36 + dataBytes);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(LE(wav, 20, 2), 1u);     // PCM
    EXPECT_EQ(LE(wav, 22, 2), 2u);     // channels
    EXPECT_EQ(LE(wav, 24, 4), 48000u); // the first unit's rate
    EXPECT_EQ(LE(wav, 34, 2), 16u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(LE(wav, 40, 4), dataBytes);
    for (uint32_t f = 0; f < kPeriods * kPeriod; ++f)
        for (uint32_t c = 0; c < 2; ++c)
            ASSERT_EQ(LE(wav, 44 + (f * 2 + c) * 2, 2), f * 16 + c + 1) << "frame " << f << " channel " << c;
    std::remove(path.c_str());
    rmdir(folder.c_str());
}

// A link (or anything but a regular file) under the capture's name is left
// alone, and so is what it points to.
TEST(NullOutputCapture, ALinkUnderTheNameIsNeverReplaced)
{
    const std::string folder = MakeFolder();
    const std::string target = folder + "/set list.txt";
    const std::string path = folder + "/mix.wav";
    std::ofstream(target) << "keep me";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(RunFreshTestProcess("NullOutputCapture.DISABLED_PlaysThroughTheNullOutput", EnvironmentWith(path)), 0);
    char pointsTo[4096] = {};
    ASSERT_GT(readlink(path.c_str(), pointsTo, sizeof pointsTo - 1), 0) << "still a link";
    EXPECT_EQ(std::string(pointsTo), target);
    EXPECT_EQ(ReadFile(target), "keep me");
    std::vector<std::string> entries = FolderEntries(folder);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, std::vector<std::string>({ "mix.wav", "set list.txt" })) << "no temporary file left";
    std::remove(path.c_str());
    std::remove(target.c_str());
    rmdir(folder.c_str());
}

// Run in a new process: the device thread's share of the capture runs on the
// render thread, so it must not touch the heap.
TEST(NullOutputCapture, DISABLED_APeriodIsHandedOverWithoutTheHeap)
{
    ASSERT_TRUE(NullOutputCapture::Start());
    std::vector<int32_t> period(kPeriod * 2);
    uint32_t next = 0;
    int unit = 0;
    NullOutputCapture::Append(&unit, period.data(), int(kPeriod), 2, 48000); // claims the file
    const long before = testsupport::gHeapCalls.load();
    for (int i = 0; i < 200; ++i) {
        Ramp(&next, period.data(), kPeriod);
        NullOutputCapture::Append(&unit, period.data(), int(kPeriod), 2, 48000);
    }
    EXPECT_EQ(testsupport::gHeapCalls.load(), before);
    EXPECT_TRUE(NullOutputCapture::Finish());
}

TEST(NullOutputCapture, APeriodIsHandedOverWithoutTheHeapAndNothingIsLost)
{
    const std::string folder = MakeFolder();
    const std::string path = folder + "/mix.wav";
    ASSERT_EQ(RunFreshTestProcess("NullOutputCapture.DISABLED_APeriodIsHandedOverWithoutTheHeap", EnvironmentWith(path)), 0);
    const std::string wav = ReadFile(path);
    ASSERT_EQ(wav.size(), 44u + 201u * kPeriod * 4u);
    for (uint32_t f = 0; f < 200 * kPeriod; ++f)
        ASSERT_EQ(LE(wav, 44 + (kPeriod + f) * 4, 2), (f * 16 + 1) & 0xFFFFu) << "frame " << f;
    std::remove(path.c_str());
    rmdir(folder.c_str());
}

TEST(NullOutputCapture, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    const std::string folder = MakeFolder();
    const std::string path = folder + "/missing/mix.wav";
    ASSERT_EQ(RunFreshTestProcess("NullOutputCapture.DISABLED_PlaysThroughTheNullOutput", EnvironmentWith(path)), 0);
    EXPECT_TRUE(FolderEntries(folder).empty());
    rmdir(folder.c_str());
}
