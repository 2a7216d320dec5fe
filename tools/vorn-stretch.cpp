// vorn-stretch IN.wav OUT.wav RATIO [--lock]: runs a WAV file through the deck's tempo
// stage at RATIO (1.1 plays 10 % faster) and writes the result as a 16-bit WAV file.
// With --lock the phase vocoder keeps the key; without it the resampler changes speed
// and pitch together. On failure it prints the failure text on stderr and exits 1.

#include "LProcessInterfaceStandardError.h"
#include "LSPPeakLimit.h"
#include "LSPPhaseVoc.h"
#include "LSPPitchSpeed.h"
#include "LWaveFile.h"
#include "ProcessGenSourceOpenSource.h"
#include "ToolExit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Frames handled per pass of the copy loop; the buffer in main is sized from it.
constexpr int kBlockFrames = 8192;
constexpr unsigned short kOutputBits = 16;
constexpr double kLowestRatio = 0.1;
constexpr double kHighestRatio = 8.0;

// Accepts only a whole, finite number within both limits, ends included. "1.1x" fails because
// strtod stops at the x, and a text without digits leaves end at its start. ratio is overwritten
// even on failure, so use it only after true.
bool ParseRatio(const char* text, double& ratio)
{
    char* end = nullptr;
    ratio = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(ratio) && ratio >= kLowestRatio && ratio <= kHighestRatio;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: vorn-stretch IN.wav OUT.wav RATIO [--lock]\n";
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    // The option counts only as the fourth argument; five arguments with other text there fall
    // through to the usage error.
    const bool lock = argc == 5 && std::strcmp(argv[4], "--lock") == 0;
    if (argc != 4 && !lock) {
        return ToolWrongArguments(kUsage);
    }
    const char* in = argv[1];
    const char* out = argv[2];
    double ratio = 0;
    if (!ParseRatio(argv[3], ratio)) {
        std::fprintf(stderr, "The ratio \"%s\" is not a number from %g to %g.\n", argv[3], kLowestRatio,
                     kHighestRatio);
        return kToolExitFailure;
    }
    LProcessInterfaceStandardError job;
    LGenSourceOpenInterfaceProcess openInterface(job);
    LSoundSource source;
    if (ProcessGenSourceOpenSource(source, in, openInterface, false, "") != kProcessDone)
        return kToolExitFailure;
    LSoundSource stage;
    if (lock) {
        stage = LSPPhaseVoc(ratio, true).OpenSource(source);
    } else {
        LSPPitchSpeed varispeed(ratio);
        stage = varispeed.OpenSource(source);
    }
    // Changing the tempo can push peaks above those of the input, so the limiter comes last,
    // directly before the 16-bit output.
    LSPPeakLimit limit(kPeakCeiling16Bit);
    LSoundSource chain = limit.OpenSource(stage);
    // Checked before the sink is opened, so this failure leaves OUT untouched.
    if (chain.Error()) {
        std::fprintf(stderr, "Not enough memory to change the tempo of \"%s\".\n", in);
        return kToolExitFailure;
    }
    LWaveFileFormat format;
    format.formatTag = 1;
    // Channels and rate come from the end of the chain rather than from the source, so the header
    // describes the samples that are really written.
    format.channels = chain.GetChannels();
    format.samplesPerSec = std::uint32_t(chain.GetSampleRate());
    format.bitsPerSample = kOutputBits;
    LSoundSink sink = LWaveFile::OpenSink(out, format);
    if (sink.Error()) {
        std::fprintf(stderr, "Cannot write the file \"%s\".\n", out);
        return kToolExitFailure;
    }
    // The length is that of the tempo stage, so it already reflects the ratio. A total of 20000
    // frames is written as blocks of 8192, 8192 and 3616; a total of 0 skips the loop.
    const int total = stage.GetEndSample();
    // One int for each channel of each frame: stereo needs 16384.
    std::vector<int> buffer(size_t(kBlockFrames) * chain.GetChannels());
    for (int done = 0; done < total;) {
        const int frames = std::min(kBlockFrames, total - done);
        chain.Read(buffer.data(), frames);
        if (sink.Write(buffer.data(), frames) != frames) {
            std::fprintf(stderr, "Cannot write the file \"%s\". The disk may be full.\n", out);
            return kToolExitFailure;
        }
        done += frames;
    }
    return kToolExitSuccess;
}
