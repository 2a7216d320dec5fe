// vorn-decode IN OUT.wav [--float]: opens a sound file the way a deck does (its own
// readers, decoder programs, FFmpeg, media input) and writes all of its audio as a 16-bit PCM WAV
// file, or with --float as a 32-bit float WAV file (sample x 2^-19). On failure it
// prints the failure text on stderr and exits 1.

#include "LAtomicFileWriter.h"
#include "LMediaInputOpen.h"
#include "LProcessInterfaceStandardError.h"
#include "LWaveFile.h"
#include "ProcessGenSourceGetError.h"
#include "ProcessGenSourceOpenSource.h"
#include "ToolExit.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBlockFrames = 8192;
constexpr unsigned short kOutputBits = 16;
constexpr unsigned short kFloatTag = 3;
constexpr unsigned short kFloatBits = 32;

// A hidden name beside path, unique to this run.
std::string TemporaryPathFor(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".part-" + std::to_string(::getpid());
}

}

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: vorn-decode IN OUT.wav [--float]\n";
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    const bool asFloat = argc == 4 && std::strcmp(argv[3], "--float") == 0;
    if (argc != 3 && !asFloat) {
        return ToolWrongArguments(kUsage);
    }
    LMediaInputInstall();
    const char* in = argv[1];
    const char* out = argv[2];
    LProcessInterfaceStandardError job;
    LGenSourceOpenInterfaceProcess openInterface(job);
    LSoundSource source;
    if (ProcessGenSourceOpenSource(source, in, openInterface, false, "") != kProcessDone)
        return kToolExitFailure;
    LWaveFileFormat format;
    format.formatTag = asFloat ? kFloatTag : 1;
    format.channels = source.GetChannels();
    format.samplesPerSec = std::uint32_t(source.GetSampleRate());
    format.bitsPerSample = asFloat ? kFloatBits : kOutputBits;
    // Written under a temporary name and renamed when complete: a run that
    // fails or is killed never leaves a file at OUT whose header promises
    // audio it does not hold, and never destroys what was at OUT before.
    const std::string temporary = TemporaryPathFor(out);
    LSoundSink sink = LWaveFile::OpenSink(temporary.c_str(), format);
    if (sink.Error()) {
        sink.Close();
        ::unlink(temporary.c_str());
        std::fprintf(stderr, "Cannot write the file \"%s\".\n", out);
        return kToolExitFailure;
    }
    std::vector<int> buffer(size_t(kBlockFrames) * source.GetChannels());
    long long framesWritten = 0;
    while (source.GetPositionSample() < source.GetEndSample()) {
        const int start = source.GetPositionSample();
        const int requested = std::min(kBlockFrames, source.GetEndSample() - start);
        source.Read(buffer.data(), requested);
        // A decoder may find its true end during the read: only frames before it count.
        const int frames = std::max(0, std::min(requested, source.GetEndSample() - start));
        if (sink.Write(buffer.data(), frames) != frames) {
            sink.Close();
            ::unlink(temporary.c_str());
            std::fprintf(stderr, "Cannot write the file \"%s\". The disk may be full.\n", out);
            return kToolExitFailure;
        }
        framesWritten += frames;
    }
    // A decoder that promised audio and found none at its first read: no
    // empty WAV file stands for a file that did not decode.
    if (framesWritten == 0) {
        sink.Close();
        ::unlink(temporary.c_str());
        std::fprintf(stderr, "%s\n", LGenSourceNoAudioText(in).c_str());
        return kToolExitFailure;
    }
    const bool written = !sink.Error();
    sink.Close(); // completes the header
    if (!written || !LAtomicFileWriter::SyncAndRename(temporary.c_str(), out)) {
        ::unlink(temporary.c_str());
        std::fprintf(stderr, "Cannot write the file \"%s\". The disk may be full.\n", out);
        return kToolExitFailure;
    }
    return kToolExitSuccess;
}
