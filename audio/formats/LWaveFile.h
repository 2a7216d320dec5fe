#pragma once
// WAV (RIFF WAVE) files: the reader and the PCM, float, G.711 and codec writers.

#include "LRawFileDataSoundSinkBase.h"
#include "LSoundSink.h"
#include "LSoundSource.h"

#include <cstdint>

// The writer's format argument: the first 18 bytes of a fmt chunk. The writers use
// the tag, channels, rate and bits.
struct LWaveFileFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSec = 44100;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t extraSize = 0;
};

class LWaveFile {
public:
    // Failures give an error source: 4 the file cannot be opened, 3 a broken
    // structure or bad values, 5 a format tag without a decoder here, 7 a known
    // variant the system refuses.
    static LSoundSource OpenSource(const char* path);
    // The same source; the file is deleted when the last handle goes.
    static LSoundSource OpenSourceDeletingFileWhenClosed(const char* path);

    // By tag: 1 PCM, 3 (32 bits) float, 6 A-law, 7 mu-law, or a codec that has
    // registered the tag (49, GSM 6.10); anything else gives the error sink.
    static LSoundSink OpenSink(const char* path, const LWaveFileFormat& format);
    // 8 or fewer bits unsigned 8-bit, 9-16 16-bit, 17-24 24-bit, more 32-bit.
    static LSoundSink OpenSinkPCM(const char* path, int rate, unsigned char channels, unsigned short bits,
                                  int startFrames);
    // tag 6 A-law or 7 mu-law.
    static LSoundSink OpenSinkG711(const char* path, int rate, unsigned char channels, unsigned short tag,
                                   int startFrames);
};

// The 58-byte G.711 header (with a fact chunk) for the sink's frames so far.
unsigned long WriteHeaderWaveG711(LRawFileDataSoundSinkBase* sink, unsigned short tag, bool final);
unsigned long WriteHeaderWaveG711MULAW(LRawFileDataSoundSinkBase* sink, bool final);
unsigned long WriteHeaderWaveG711ALAW(LRawFileDataSoundSinkBase* sink, bool final);
