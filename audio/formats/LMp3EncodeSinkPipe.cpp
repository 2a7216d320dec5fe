/*
 * Records to an MP3 file by piping samples into a separate encoder program. OpenMp3Sink tests the
 * folder, fits the rate and channel count to the settings, builds the sink and starts the encoder;
 * Write then forwards audio, and Finish closes the pipe and collects the result. Failures gather
 * in the sink's error flags, which Write and Finish copy from the pipe, so a sink that failed to
 * start can still be handed out and asked.
 */
#include "LMp3EncodeSinkPipe.h"

#include "LFile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kHighBitRateKbps = 160;        // above: rates up to 31999 Hz become 44100
constexpr int kHighBitRateRateHz = 44100;
constexpr int kLowestHighRateHz = 31999;
constexpr int kMaxRateHz = 48000;
constexpr int kLowBitRateKbps = 31;          // at or below: at most 22050 Hz
constexpr int kLowBitRateMaxRateHz = 22050;
constexpr int kCbrNeeds22050Kbps = 128;      // constant rates from here: at least 22050 Hz
constexpr int kMonoOnlyKbps = 23;
constexpr int kMinRateHz = 8000;

// The MPEG rate a rate is moved onto.
int ToMpegRate(int rate)
{
    struct Band {
        int from;
        int to;
        int mpeg;
    };
    constexpr Band kBands[] = {
        {44101, 47999, 44100}, {32001, 44099, 44100}, {24001, 31999, 32000}, {22051, 23999, 22050},
        {16001, 22049, 22050}, {11026, 15999, 11025}, {8001, 11024, 11025},
    };
    for (const Band& band : kBands)
        if (rate >= band.from && rate <= band.to)
            return band.mpeg;
    return rate < kMinRateHz ? kMinRateHz : rate;
}

// Creates, locks and removes a file in the folder of path: false when the
// recording could not be written there.
bool CanWriteFolderOf(const char* path)
{
    char folder[kMaxPathBytes];
    LFile::_GetFolderFromPath(folder, path);
    char name[64];
    // The thread id keeps tests running at the same time on different threads from sharing a file
    // name.
    std::snprintf(name, sizeof name, "%ld__wt", static_cast<long>(gettid()));
    char test[kMaxPathBytes];
    LFile::_MakeFilePath(test, folder[0] ? folder : ".", name, "");
    const int fd = open(test, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    unlink(test);
    return locked;
}

}

// The order matters: the caps come before the move to an MPEG rate, and the constant-rate minimum
// after it. At CBR 128, 12000 Hz first becomes 11025 and is then raised to 22050; at CBR 192,
// 22050 Hz goes straight to 44100.
int LMp3ChooseSampleRate(const LMp3EncodeSettings& settings, int rate)
{
    if (settings.GetRelevantBitRate() > kHighBitRateKbps && rate <= kLowestHighRateHz)
        return kHighBitRateRateHz;
    if (rate > kMaxRateHz)
        rate = kMaxRateHz;
    if (settings.GetLowestBitRate() <= kLowBitRateKbps && rate > kLowBitRateMaxRateHz)
        rate = kLowBitRateMaxRateHz;
    rate = ToMpegRate(rate);
    if (settings.constantBitRate && settings.cbrBitRate >= kCbrNeeds22050Kbps && rate < kLowBitRateMaxRateHz)
        rate = kLowBitRateMaxRateHz;
    return rate;
}

unsigned char LMp3ChooseChannels(const LMp3EncodeSettings& settings, unsigned char channels)
{
    if (channels > 2)
        channels = 2;
    // Uses the lowest rate the encoder may fall to, so a VBR minimum of 16 gives mono whatever the
    // maximum is.
    if (channels > 1 && settings.GetLowestBitRate() <= kMonoOnlyKbps)
        channels = 1;
    return channels;
}

LMp3EncodeSinkPipe::LMp3EncodeSinkPipe(const char* path, const LMp3EncodeSettings& settings, int rate,
                                       unsigned char channels)
    : LSoundSinkBase(rate, channels), encoder(path, settings)
{
}

LMp3EncodeSinkPipe::~LMp3EncodeSinkPipe() { Finish(); }

bool LMp3EncodeSinkPipe::StartEncoder()
{
    LChildArguments command;
    if (encoder.CreateCommand(command, sampleRate, channels))
        pipe = std::make_unique<LPipe16Sink>(command, sampleRate, channels);
    // The pipe stays null when no command could be built; Write then takes 0 frames.
    if (!pipe || pipe->Error())
        errorFlags |= kSinkErrorBit;
    return !Error();
}

int LMp3EncodeSinkPipe::Write(const int* buffer, int frames)
{
    if (!pipe)
        return 0;
    const int taken = pipe->Write(buffer, frames);
    errorFlags |= pipe->GetErrorFlags();
    framesWritten = pipe->GetFramesWritten();
    return taken;
}

bool LMp3EncodeSinkPipe::Finish()
{
    if (pipe && !pipe->Finish())
        errorFlags |= kSinkErrorBit;
    return !Error();
}

LSoundSink OpenMp3Sink(const char* path, const LMp3EncodeSettings& settings, int rate, unsigned char channels)
{
    // The folder must take a file.
    if (!path || !*path || !CanWriteFolderOf(path))
        return LSoundSink();
    // The rate and channels the encoder takes.
    auto* sink = new LMp3EncodeSinkPipe(path, settings, LMp3ChooseSampleRate(settings, rate),
                                        LMp3ChooseChannels(settings, channels));
    // The encoder.
    sink->StartEncoder();
    return LSoundSink(sink);
}

bool LMp3FinishSink(const LSoundSink& sink)
{
    // Other kinds of sink, and a null one, fail the cast and answer with their error state alone.
    if (auto* mp3 = dynamic_cast<LMp3EncodeSinkPipe*>(sink.Get()))
        return mp3->Finish();
    return !sink.Error();
}
