// The program entry. Until the main window exists it reports its version and
// build date, which is what packagers and bug reports ask for first, and
// plays a sound file on the default device when asked to.
#include "EventLoop.h"
#include "LDateTime.h"
#include "LDebugSignalHandler.h"
#include "LProcessAsExe.h"
#include "LSoundPlayerLLCA.h"
#include "LSoundPlayerTemplate.h"
#include "LSoundSourceBase.h"
#include "LThreadRunOnMainThread.h"
#include "LUnixAppInit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef VORN_VERSION
#define VORN_VERSION "0.1.0"
#endif

namespace {

// STOP-GAP until the audio file readers land: canonical 16-bit PCM WAV only,
// read whole into memory. Replace with the open-any-sound-file path.
class StopGapWavSource : public LSoundSourceBase {
public:
    static constexpr int kMaxChannels = 8;

    StopGapWavSource() : LSoundSourceBase(44100, 2, kPeakCeiling16Bit) {}

    bool Load(const char* path)
    {
        FILE* file = std::fopen(path, "rb");
        if (!file)
            return false;
        unsigned char riff[12];
        bool formatSeen = false;
        bool ok = std::fread(riff, 1, 12, file) == 12 && std::memcmp(riff, "RIFF", 4) == 0 &&
                  std::memcmp(riff + 8, "WAVE", 4) == 0;
        while (ok) {
            unsigned char head[8];
            if (std::fread(head, 1, 8, file) != 8) {
                ok = false;
                break;
            }
            const uint32_t size = Le32(head + 4);
            if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16 && size < 4096) {
                std::vector<unsigned char> fmt(size);
                ok = std::fread(fmt.data(), 1, size, file) == size && Le16(&fmt[0]) == 1 && Le16(&fmt[14]) == 16;
                const int count = ok ? Le16(&fmt[2]) : 0;
                const uint32_t rate = ok ? Le32(&fmt[4]) : 0;
                ok = ok && count >= 1 && count <= kMaxChannels && rate >= 1 && rate <= 384000;
                if (ok) {
                    channels = static_cast<unsigned char>(count);
                    sampleRate = static_cast<int>(rate);
                    formatSeen = true;
                }
                if (size & 1)
                    std::fseek(file, 1, SEEK_CUR);
            } else if (std::memcmp(head, "data", 4) == 0 && formatSeen) {
                std::vector<int16_t> raw(size / 2);
                const size_t got = std::fread(raw.data(), 2, raw.size(), file);
                raw.resize(got - got % channels);
                samples.reserve(raw.size());
                for (int16_t v : raw) // little-endian hosts only, like the rest of this stop-gap
                    samples.push_back(static_cast<int>(v) * 16);
                break;
            } else {
                ok = std::fseek(file, static_cast<long>(size) + (size & 1), SEEK_CUR) == 0;
            }
        }
        std::fclose(file);
        if (!ok || !formatSeen)
            status = kSoundStatusBadFormat;
        return ok && formatSeen;
    }

    // Feeder thread: memory only.
    void Read(int* buffer, int frames) override
    {
        const long total = static_cast<long>(samples.size()) / channels;
        for (int f = 0; f < frames; ++f, ++position)
            for (int c = 0; c < channels; ++c)
                buffer[f * channels + c] =
                    (position >= 0 && position < total) ? samples[static_cast<size_t>(position) * channels + c] : 0;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return static_cast<int>(samples.size() / channels); }
    void Seek(int frame) override { position = frame; }

private:
    static uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
    static uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

    std::vector<int> samples;
    int position = 0;
};

// Ends the event loop when the player reports that it stopped.
class QuitOnStop : public LSoundPlayerNotify {
public:
    void spntfStop(long) override { platform::EventLoop::Main().Quit(); }
};

// Plays the source on the default device until it ends or `seconds` passed
// (0: no limit). Returns the exit status.
int PlaySource(LSoundSource& source, int seconds)
{
    LThreadRunOnMainThread::Init();
    int status = 0;
    {
        QuitOnStop quit;
        LSoundPlayerTemplate<LSoundPlayerLLCA> player;
        player.notify = &quit;
        if (player.Start(source, 0)) {
            platform::EventLoop& loop = platform::EventLoop::Main();
            if (seconds > 0)
                loop.AddTimer(static_cast<uint32_t>(seconds) * 1000, [&loop] { loop.Quit(); });
            loop.Run();
        } else {
            std::fprintf(stderr, "vorndj: the sound device cannot play this file\n");
            status = 1;
        }
        player.notify = &player; // the stop while tearing down reports to nobody
    }
    LThreadRunOnMainThread::Destroy();
    return status;
}

int PlayFile(const char* path, int seconds)
{
    auto* wav = new StopGapWavSource;
    LSoundSource source(wav);
    if (!wav->Load(path)) {
        std::fprintf(stderr, "vorndj: cannot open %s (only 16-bit PCM WAV files play for now)\n", path);
        return 1;
    }
    return PlaySource(source, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything else: crash and quit signals, and the thread registry
    // that start-up names the main thread in.
    LDebugInitDiagnostics();
    if (!LUnixAppInitCommon(argc, argv))
        return 1;
    // A child instance runs one job for its parent and ends.
    int exitStatus = 0;
    if (LProcessAsExeRunFromCommandLine(&exitStatus))
        return exitStatus;

    const char* playPath = nullptr;
    int seconds = 0;
    for (int i = 1; i < gargc; ++i) {
        if (std::strcmp(gargv[i], "--help") == 0 || std::strcmp(gargv[i], "-h") == 0) {
            std::printf("usage: vorndj [--version] [--play FILE [--seconds N]]\n");
            return 0;
        }
        if (std::strcmp(gargv[i], "--play") == 0 && i + 1 < gargc)
            playPath = gargv[++i];
        else if (std::strcmp(gargv[i], "--seconds") == 0 && i + 1 < gargc)
            seconds = std::max(0, std::atoi(gargv[++i]));
    }
    if (playPath)
        return PlayFile(playPath, seconds);

    char date[LDateTime::kDateBytes];
    char clock[LDateTime::kClockBytes];
    LDateTime::GetDateTime(LDateTime::GetBuildDate(), date, clock);
    std::printf("Vorn DJ %s (built %s)\n", VORN_VERSION, date);
    return 0;
}
