/*
 * Opens WAVE files for reading and creates sinks for writing them. Reading goes through the chunk
 * walker in file order, resolves an extensible header to a plain tag, checks channels and rate,
 * and then OpenByTag chooses the source class. Writing chooses a sink by tag and bit depth. Tags
 * not handled here go to the codec registry in both directions. Failures come back as a source
 * carrying a status or as an LSoundSinkError, so callers get an object either way.
 */
#include "LWaveFile.h"

#include "LFormatFileIO.h"
#include "LIMASoundSource.h"
#include "LRawFileDataSoundSink.h"
#include "LRawFileDataSoundSource.h"
#include "LSNKPCMFile.h"
#include "LSRCPCMFile.h"
#include "LSoundSinkError.h"
#include "LWavSourceDeleteWhenClosed.h"
#include "LWaveChunkWalker.h"
#include "LWaveCodecRegistry.h"
#include "LWaveFormatEx.h"

#include <cstring>

namespace {

enum WaveTag : std::uint16_t {
    kTagPCM = 1,
    kTagADPCM = 2,
    kTagFloat = 3,
    kTagALaw = 6,
    kTagMuLaw = 7,
    kTagIMA = 17,
    kTagRefused34 = 34,
    kTagRefused69 = 69,
    kTagExtensible = 0xFFFE,
};

constexpr int kMaxChannels = 255;
constexpr std::uint32_t kMaxRateHz = 196000;
constexpr std::uint16_t kMinExtensibleExtraBytes = 22;
// 24 bytes before the GUID plus its 16.
constexpr std::uint32_t kExtensibleFmtBytes = 40;  // the sub-format GUID ends here
constexpr std::uint32_t kSubFormatOffset = 24;
constexpr int kG711Ceiling = 0x7E000;
constexpr int kDoubleCeiling = 0x7FFF0;
constexpr std::uint32_t kG711HeaderBytes = 58;
// The 58 header bytes less the 8 of the RIFF id and size, which the size field does not count.
constexpr std::uint32_t kG711RiffBytesBeforeData = 50;

// KSDATAFORMAT_SUBTYPE_*: the tag in the first two bytes, then a fixed tail.
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t ExtensibleTag(const unsigned char* guid)
{
    // Another tail means the first two bytes are no format tag. The extensible tag then stays, and
    // OpenByTag answers that a codec is needed.
    if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) != 0)
        return kTagExtensible;
    const std::uint16_t sub = LFormatGetLE16(guid);
    // Only these five are unwrapped; an IMA or registered tag inside an extensible header is not
    // looked up.
    switch (sub) {
    case kTagPCM:
    case kTagADPCM:
    case kTagFloat:
    case kTagALaw:
    case kTagMuLaw:
        return sub;
    default:
        return kTagExtensible;
    }
}

template <class T>
LSoundSource PCMSource(LReadFile& file, const WAVEFORMATEX& format, int ceiling, std::uint32_t dataBytes)
{
    // The channel count fits the narrower type because OpenSource has refused more than 255.
    return LSoundSource(new LSRCPCMFile<T>(file, int(format.nSamplesPerSec), static_cast<unsigned char>(format.nChannels),
                                           ceiling, dataBytes));
}

template <class T>
LSoundSource RawSource(LReadFile& file, const WAVEFORMATEX& format, int ceiling, std::uint32_t dataBytes)
{
    return LSoundSource(new LRawFileDataSoundSource<T>(
        file, int(format.nSamplesPerSec), static_cast<unsigned char>(format.nChannels), ceiling, dataBytes));
}

LSoundSource OpenByTag(LReadFile& file, const WAVEFORMATEX& format, std::uint32_t dataBytes, const char* path)
{
    const unsigned bits = format.wBitsPerSample;
    switch (format.wFormatTag) {
    case kTagPCM:
        // Depths are rounded up to the next sample size: 12-bit audio is read as 16-bit, 20-bit as
        // 24-bit, and all above 24 as 32-bit integers.
        if (bits <= 8)
            return PCMSource<LSFU8>(file, format, kPeakCeiling16Bit, dataBytes);
        if (bits <= 16)
            return PCMSource<LSF16>(file, format, kPeakCeiling16Bit, dataBytes);
        if (bits <= 24)
            return PCMSource<LSFLE24>(file, format, kPeakCeiling16Bit, dataBytes);
        return PCMSource<LSF32>(file, format, kPeakCeiling16Bit, dataBytes);
    case kTagFloat:
        if (bits == 32)
            return PCMSource<LSFF32>(file, format, kPeakCeilingFloatFile, dataBytes);
        if (bits == 64)
            return PCMSource<LSFF64>(file, format, kDoubleCeiling, dataBytes);
        // Float data has no such rounding; another width is a bad format.
        return LSoundSource(kSoundStatusBadFormat);
    case kTagALaw:
        return RawSource<LSFALAW>(file, format, kG711Ceiling, dataBytes);
    case kTagMuLaw:
        return RawSource<LSFULAW>(file, format, kG711Ceiling, dataBytes);
    case kTagIMA:
        return LIMAWaveOpenSource(file, dataBytes, int(format.nSamplesPerSec),
                                  static_cast<unsigned char>(format.nChannels), format.nBlockAlign);
    // Answered before the registry is asked, so an opener registered for these tags is not used.
    case kTagRefused34:
    case kTagRefused69:
        return LSoundSource(kSoundStatusUnsupported);
    default:
        break;
    }
    // GSM 6.10, MPEG Layer 3 and whatever else a codec library has registered.
    if (format.wFormatTag != kTagExtensible && format.wFormatTag != kTagADPCM) {
        // An extensible tag still here was not resolved. It and ADPCM skip the registry and end as
        // a missing codec.
        if (LWaveSourceOpener opener = LWaveCodecRegistry::FindSourceOpener(format.wFormatTag))
            return opener(file, dataBytes, int(format.nSamplesPerSec), path);
    }
    return LSoundSource(kSoundStatusNeedsCodec);
}

template <class T>
LSoundSink PCMSink(const char* path, int rate, unsigned char channels, int startFrames)
{
    return LSoundSink(new LSNKPCMFile<T>(path, rate, channels, startFrames));
}

}

LSoundSource LWaveFile::OpenSource(const char* path)
{
    // The descriptor closes with `file` unless a source has taken it over.
    LReadFile file;
    if (!file.Open(path))
        return LSoundSource(kSoundStatusCannotOpen);
    LWaveChunkWalker walker(file);
    unsigned char fmt[LWaveChunkWalker::kMaxFmtBytes];
    std::uint32_t fmtBytes = 0;
    std::uint32_t dataBytes = 0;
    // The walker reads forwards, so the form has to be found before fmt, and fmt before the data
    // chunk below.
    if (walker.FindForm() != 0 || walker.FindFmt(fmt, fmtBytes) != 0)
        return LSoundSource(kSoundStatusBadFormat);
    WAVEFORMATEX format = LWaveFormatEx::FromChunk(fmt, fmtBytes);
    // The GUID is only read when the chunk really holds it.
    if (format.wFormatTag == kTagExtensible && format.cbSize >= kMinExtensibleExtraBytes &&
        fmtBytes >= kExtensibleFmtBytes)
        format.wFormatTag = ExtensibleTag(fmt + kSubFormatOffset);
    // Leaves the file at the first sample byte, where the sources opened below begin.
    if (walker.FindData(dataBytes) != 0)
        return LSoundSource(kSoundStatusBadFormat);
    // Has to come before OpenByTag, which narrows the channels to one byte and the rate to an int.
    if (format.nChannels < 1 || format.nChannels > kMaxChannels || format.nSamplesPerSec < 1 ||
        format.nSamplesPerSec > kMaxRateHz)
        return LSoundSource(kSoundStatusBadFormat);
    return OpenByTag(file, format, dataBytes, path);
}

LSoundSource LWaveFile::OpenSourceDeletingFileWhenClosed(const char* path)
{
    // The wrapper is made even when opening fails. It takes over the failed status, and the file
    // is still deleted when it goes.
    return LSoundSource(new LWavSourceDeleteWhenClosed(OpenSource(path), path));
}

LSoundSink LWaveFile::OpenSink(const char* path, const LWaveFileFormat& format)
{
    const int rate = int(format.samplesPerSec);
    const auto channels = static_cast<unsigned char>(format.channels);
    switch (format.formatTag) {
    case kTagPCM:
        return OpenSinkPCM(path, rate, channels, format.bitsPerSample, 0);
    case kTagFloat:
        // Float is written in 32 bits only, although 64-bit float can be read.
        if (format.bitsPerSample == 32)
            return PCMSink<LSFF32>(path, rate, channels, 0);
        return LSoundSink(new LSoundSinkError);
    case kTagALaw:
    case kTagMuLaw:
        return OpenSinkG711(path, rate, channels, format.formatTag, 0);
    default:
        // A registered opener gets just the path and the rate; the channels and bits of the format
        // are not passed on.
        if (LWaveSinkOpener opener = LWaveCodecRegistry::FindSinkOpener(format.formatTag))
            return opener(path, rate);
        return LSoundSink(new LSoundSinkError);
    }
}

LSoundSink LWaveFile::OpenSinkPCM(const char* path, int rate, unsigned char channels, unsigned short bits,
                                  int startFrames)
{
    // The same rounding up as when reading, so a file written here is read back with the same
    // sample type.
    if (bits <= 8)
        return PCMSink<LSFU8>(path, rate, channels, startFrames);
    if (bits <= 16)
        return PCMSink<LSF16>(path, rate, channels, startFrames);
    if (bits <= 24)
        return PCMSink<LSFLE24>(path, rate, channels, startFrames);
    return PCMSink<LSF32>(path, rate, channels, startFrames);
}

LSoundSink LWaveFile::OpenSinkG711(const char* path, int rate, unsigned char channels, unsigned short tag,
                                   int startFrames)
{
    // The two cases differ in sample type and header function, and these must go together: the
    // header carries the tag by which OpenByTag later picks the decoder.
    if (tag == kTagALaw)
        return LSoundSink(
            new LRawFileDataSoundSink<LSFALAW>(path, rate, channels, startFrames, WriteHeaderWaveG711ALAW));
    if (tag == kTagMuLaw)
        return LSoundSink(
            new LRawFileDataSoundSink<LSFULAW>(path, rate, channels, startFrames, WriteHeaderWaveG711MULAW));
    return LSoundSink(new LSoundSinkError);
}

// Builds the header from the frames the sink has counted so far, so one written before the audio
// is out of date once more frames follow. The flag is ignored because the layout is the same for
// each call.
unsigned long WriteHeaderWaveG711(LRawFileDataSoundSinkBase* sink, unsigned short tag, bool)
{
    const std::uint32_t frames = std::uint32_t(sink->GetFramesWritten());
    const std::uint32_t channels = sink->GetChannels();
    const std::uint32_t dataBytes = frames * sink->GetFrameBytes();
    unsigned char h[kG711HeaderBytes];
    std::memcpy(h, "RIFF", 4);
    // 8000 frames of one byte give 8000 data bytes and a RIFF size of 8050.
    LFormatPutLE32(h + 4, dataBytes + kG711RiffBytesBeforeData);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // 16 bytes of format fields plus the 2-byte count of extra bytes, which is written as 0 at
    // offset 36.
    LFormatPutLE32(h + 16, 18);
    LFormatPutLE16(h + 20, tag);
    LFormatPutLE16(h + 22, channels);
    LFormatPutLE32(h + 24, std::uint32_t(sink->GetSampleRate()));
    // One byte per sample makes the byte rate the sample rate times the channels, and the block
    // size below the channel count.
    LFormatPutLE32(h + 28, std::uint32_t(sink->GetSampleRate()) * channels);
    LFormatPutLE16(h + 32, channels);
    LFormatPutLE16(h + 34, 8);
    LFormatPutLE16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    LFormatPutLE32(h + 42, 4);
    // The fact chunk holds frames, not samples over all channels: one second of stereo at 8000 Hz
    // stores 8000 here and 16000 in the data size.
    LFormatPutLE32(h + 46, frames);
    std::memcpy(h + 50, "data", 4);
    LFormatPutLE32(h + 54, dataBytes);
    sink->WriteHeaderBytes(h, sizeof h);
    // The number of bytes that lie before the first sample.
    return kG711HeaderBytes;
}

// Fixes the tag so that the function fits the header callback of the raw sink, which passes none.
unsigned long WriteHeaderWaveG711MULAW(LRawFileDataSoundSinkBase* sink, bool final)
{
    return WriteHeaderWaveG711(sink, kTagMuLaw, final);
}

unsigned long WriteHeaderWaveG711ALAW(LRawFileDataSoundSinkBase* sink, bool final)
{
    return WriteHeaderWaveG711(sink, kTagALaw, final);
}
