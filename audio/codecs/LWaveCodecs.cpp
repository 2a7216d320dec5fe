#include "LWaveCodecs.h"

#include "LGSMWaveSink.h"
#include "LGSMWaveSource.h"
#include "LMP3File.h"
#include "LMP3FileEncoding.h"
#include "LWaveCodecRegistry.h"

namespace {

constexpr unsigned short kTagGSM610 = 49;
constexpr unsigned short kTagMPEGLayer3 = 85;

LSoundSource OpenGSM(LReadFile& file, unsigned int dataBytes, int rate, const char*)
{
    return LGSMWaveOpenSource(file, dataBytes, rate);
}

// The MP3 reader opens the path itself and finds the first frame after the WAV
// header; the WAV reader's descriptor closes when it returns.
LSoundSource OpenMP3(LReadFile&, unsigned int, int, const char* path)
{
    return LMP3File::OpenSource(path, false);
}

}

void LWaveCodecsRegister()
{
    LWaveCodecRegistry::RegisterSourceOpener(kTagGSM610, OpenGSM);
    LWaveCodecRegistry::RegisterSinkOpener(kTagGSM610, LGSMWaveOpenSink);
    LWaveCodecRegistry::RegisterSourceOpener(kTagMPEGLayer3, OpenMP3);
    LMp3SetFileEncodingReader(LMP3ReadFileEncoding);
}
