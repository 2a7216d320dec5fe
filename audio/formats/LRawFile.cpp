/*
 * Turns a headerless file into a sound source by picking the sample type that matches the codec in
 * the settings. ADPCM and out-of-range codecs branch off first; the other codecs open the file,
 * measure it and hand it to a source templated on the stored sample type. A failed open is not
 * tested here but shows in the status of the returned source.
 */
#include "LRawFile.h"

#include "LFormatFileIO.h"
#include "LRawFileDataSoundSource.h"
#include "LSRCVOX.h"

namespace {

constexpr int kG711Ceiling = 0x7E000;

template <class T>
LSoundSource RawSource(LReadFile& file, const LRawSettings& settings, int ceiling, std::uint32_t dataBytes)
{
    // The source takes the descriptor over from file, so it stays open when the caller's LReadFile
    // goes out of scope.
    return LSoundSource(
        new LRawFileDataSoundSource<T>(file, settings.sampleRate, settings.channels, ceiling, dataBytes));
}

}

LSoundSource LRawFile::OpenSource(const char* path, const LRawSettings& settings)
{
    if (settings.codec == kRawCodecDialogicADPCM)
        return OpenSourceADPCM(path, settings.sampleRate, settings.channels);
    // Tested before the switch, so the default label there can only mean codec 8, and a codec such
    // as 9 is refused without opening the file.
    if (settings.codec >= kRawCodecCount)
        return LSoundSource(kSoundStatusErrorSource);
    LReadFile file;  // a source that fails to open keeps status 4
    file.Open(path);
    // 0 for a missing file or one of 4 GiB or more; the data start at offset 0.
    const std::uint32_t dataBytes = LFormatFileSize32(file.Descriptor());
    switch (settings.codec) {
    case kRawCodecULaw:
        return RawSource<LSFULAW>(file, settings, kG711Ceiling, dataBytes);
    case kRawCodecALaw:
        return RawSource<LSFALAW>(file, settings, kG711Ceiling, dataBytes);
    case kRawCodecPCM16LE:
        return RawSource<LSF16>(file, settings, kPeakCeiling16Bit, dataBytes);
    case kRawCodecUnsigned8:
        return RawSource<LSFU8>(file, settings, kPeakCeiling16Bit, dataBytes);
    case kRawCodecSigned8:
        return RawSource<LSFS8>(file, settings, kPeakCeiling16Bit, dataBytes);
    case kRawCodecPCM16BE:
        return RawSource<LSFBE16>(file, settings, kPeakCeiling16Bit, dataBytes);
    case kRawCodecFloat32LE:
        return RawSource<LSFF32>(file, settings, kPeakCeilingFloatFile, dataBytes);
    default:
        return RawSource<LSFFRE32>(file, settings, kPeakCeilingFloatFile, dataBytes);
    }
}

LSoundSource LRawFile::OpenSourceADPCM(const char* path, int rate, unsigned char)
{
    LReadFile file;
    file.Open(path);
    return LSoundSource(new LSRCVOX(file, rate));
}
