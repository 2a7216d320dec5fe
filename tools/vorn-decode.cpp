// vorn-decode IN OUT.wav [--float]: opens a sound file through the format readers
// (WAV, AIFF/AIFC and AU, chosen by extension) and writes all of its audio as a
// 16-bit PCM WAV file, or with --float as a 32-bit float WAV file (sample x 2^-19).
// On failure it prints the failure text on stderr and exits 1.

#include "LAifFile.h"
#include "LAuFile.h"
#include "LWaveCodecNames.h"
#include "LWaveCodecs.h"
#include "LWaveFile.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int kBlockFrames = 8192;
constexpr unsigned short kOutputBits = 16;
constexpr unsigned short kFloatTag = 3;
constexpr unsigned short kFloatBits = 32;

const char* Extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : "";
}

LSoundSource OpenByExtension(const char* path, bool& known)
{
    const char* ext = Extension(path);
    known = true;
    if (strcasecmp(ext, ".wav") == 0)
        return LWaveFile::OpenSource(path);
    if (strcasecmp(ext, ".aif") == 0 || strcasecmp(ext, ".aiff") == 0 || strcasecmp(ext, ".aifc") == 0)
        return LAifFile::OpenSource(path);
    if (strcasecmp(ext, ".au") == 0 || strcasecmp(ext, ".snd") == 0)
        return LAuFile::OpenSource(path);
    known = false;
    return LSoundSource(kSoundStatusNeedsCodec);
}

std::string FailureText(const char* path, const LSoundSource& source)
{
    char text[1024];
    const unsigned char status = source.GetStatus();
    if (status == kSoundStatusBadFormat) {
        std::snprintf(text, sizeof text, "Cannot open the file \"%s\" because it is corrupt.", path);
    } else if (status == kSoundStatusCannotOpen) {
        std::snprintf(text, sizeof text, "Cannot open the file \"%s\". Check it exists and you have read access.",
                      path);
    } else if (status == kSoundStatusNeedsCodec && strcasecmp(Extension(path), ".wav") == 0) {
        char codec[kWaveCodecNameBytes];
        LGetWaveFileCodecName(codec, path);
        std::snprintf(text, sizeof text, "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed.",
                      path, codec);
    } else {
        std::snprintf(text, sizeof text,
                      "Cannot open the file \"%s\". It is possible the file format is not supported by this program.",
                      path);
    }
    return text;
}

}

int main(int argc, char** argv)
{
    const bool asFloat = argc == 4 && std::strcmp(argv[3], "--float") == 0;
    if (argc != 3 && !asFloat) {
        std::fprintf(stderr, "usage: vorn-decode IN OUT.wav [--float]\n");
        return 1;
    }
    LWaveCodecsRegister();
    const char* in = argv[1];
    const char* out = argv[2];
    bool known = false;
    LSoundSource source = OpenByExtension(in, known);
    if (source.Error()) {
        std::fprintf(stderr, "%s\n", FailureText(in, source).c_str());
        return 1;
    }
    LWaveFileFormat format;
    format.formatTag = asFloat ? kFloatTag : 1;
    format.channels = source.GetChannels();
    format.samplesPerSec = std::uint32_t(source.GetSampleRate());
    format.bitsPerSample = asFloat ? kFloatBits : kOutputBits;
    LSoundSink sink = LWaveFile::OpenSink(out, format);
    if (sink.Error()) {
        std::fprintf(stderr, "Cannot write the file \"%s\".\n", out);
        return 1;
    }
    std::vector<int> buffer(size_t(kBlockFrames) * source.GetChannels());
    while (source.GetPositionSample() < source.GetEndSample()) {
        const int frames = std::min(kBlockFrames, source.GetEndSample() - source.GetPositionSample());
        source.Read(buffer.data(), frames);
        if (sink.Write(buffer.data(), frames) != frames) {
            std::fprintf(stderr, "Cannot write the file \"%s\". The disk may be full.\n", out);
            return 1;
        }
    }
    return 0;
}
