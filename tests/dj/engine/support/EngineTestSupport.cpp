/*
 * Support code for engine tests: a temporary home folder, a main-thread event pump, a notification
 * recorder and a synthetic drum track. WaitUntil alternates between the caller's condition and
 * DeliverQueued, and it is this pumping that lets queued notifications reach a NotifyRecorder
 * while a test waits. TempHome changes the environment of the whole process, so it must be built
 * before the code that reads those variables.
 */
#include "EngineTestSupport.h"

#include "LProcessEventQueue.h"
#include "LSoundSink.h"
#include "LWaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace enginetest {

namespace {
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}

TempHome::TempHome()
{
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        // An unset variable is saved as an empty string, which the destructor takes as the sign to
        // unset it again.
        saved.emplace_back(name, value ? value : "");
    }
    setenv("HOME", scratch.Path("").c_str(), 1);
    setenv("XDG_DATA_HOME", scratch.Path("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", scratch.Path("cache").c_str(), 1);
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : saved)
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
}

void DeliverQueued()
{
    while (LProcessClearEventQueue(nullptr) == 0) {
    }
}

bool WaitUntil(const std::function<bool()>& done, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        DeliverQueued();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Delivers once more, since done() may have turned true before the last queued notifications
    // were served.
    DeliverQueued();
    return true;
}

void NotifyRecorder::EvQueuedNotifyData(std::uint32_t id, const void* data, std::uint32_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The bytes are copied into the record; null data gives an empty vector whatever the size
    // says.
    received.push_back({id, bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>()});
}

size_t NotifyRecorder::Count(std::uint32_t id) const
{
    size_t count = 0;
    for (const Received& r : received)
        count += r.id == id;
    return count;
}

bool WriteBeatTrack(const std::string& path, double bpm, double seconds)
{
    constexpr int kRate = 44100;
    constexpr int kBlock = 4096;
    const int frames = int(seconds * kRate);
    // Frames per beat: at 120 BPM, 60 * 44100 / 120 = 22050.
    const double beat = 60.0 * kRate / bpm;
    // The fixed seed repeats the same noise on each run.
    std::mt19937 noise(3);
    std::uniform_real_distribution<double> hat(-1.0, 1.0);
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), kRate, 2, 16, 0);
    if (sink.Error())
        return false;
    std::vector<int> block(kBlock * 2);
    for (int start = 0; start < frames; start += kBlock) {
        const int count = std::min(kBlock, frames - start);
        for (int i = 0; i < count; ++i) {
            const int f = start + i;
            const double inBeat = std::fmod(f, beat);
            // Shifted by half a beat: with 22050 frames per beat, the hat starts at frame 11025.
            const double inHalf = std::fmod(f + beat / 2, beat);
            double v = 0.8 * std::exp(-inBeat / 2000.0) * std::sin(2 * M_PI * 60 * inBeat / kRate);
            v += 0.2 * std::exp(-inHalf / 400.0) * hat(noise);
            // The two amplitudes add up to at most 1.0, so a sample stays within 471844 either
            // way.
            const int sample = int(v * 0x7FFF0 * 0.9);
            block[size_t(i) * 2] = block[size_t(i) * 2 + 1] = sample;
        }
        sink.Write(block.data(), count);
    }
    const bool ok = !sink.Error();
    sink.Close();
    return ok;
}

} // namespace enginetest
