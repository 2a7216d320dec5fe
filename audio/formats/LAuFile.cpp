/*
 * Opens an AU file by reading its fixed 24-byte header, checking the fields and choosing the
 * sample format of the raw source from the encoding number. RawSource gets the file already
 * positioned at the sample data, so the seek has to succeed before a source is built. Each failure
 * is returned as a source made from a status code.
 */
#include "LAuFile.h"

#include "LFormatFileIO.h"
#include "LRawFileDataSoundSource.h"

#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 24;
constexpr std::uint32_t kMaxChannels = 255;
constexpr int kG711Ceiling = 0x7E000;

enum AuEncoding : std::uint32_t {
    kEncodingMuLaw = 1,
    kEncodingLinear8 = 2,
    kEncodingLinear16 = 3,
    kEncodingALaw = 27,
};

// T selects the sample format. The casts narrow the rate to int and the channels to one byte, so
// the caller checks both ranges first: 256 channels would become 0.
template <class T>
LSoundSource RawSource(LReadFile& file, std::uint32_t rate, std::uint32_t channels, int ceiling,
                       std::uint32_t dataBytes)
{
    return LSoundSource(new LRawFileDataSoundSource<T>(file, int(rate), static_cast<unsigned char>(channels),
                                                       ceiling, dataBytes));
}

}

LSoundSource LAuFile::OpenSource(const char* path)
{
    LReadFile file;  // closes the descriptor unless a source takes it over
    if (!file.Open(path))
        return LSoundSource(kSoundStatusCannotOpen);
    unsigned char h[kHeaderBytes];
    if (file.Read(h, sizeof h) != sizeof h || std::memcmp(h, ".snd", 4) != 0)
        return LSoundSource(kSoundStatusBadFormat);
    const std::uint32_t dataOffset = LFormatGetBE32(h + 4);
    const std::uint32_t dataBytes = LFormatGetBE32(h + 8);
    const std::uint32_t encoding = LFormatGetBE32(h + 12);
    const std::uint32_t rate = LFormatGetBE32(h + 16);
    const std::uint32_t channels = LFormatGetBE32(h + 20);
    // Tested before the other fields, so an unlisted encoding reports kSoundStatusNeedsCodec even
    // when the offset or channel count is also bad.
    if (encoding != kEncodingMuLaw && encoding != kEncodingLinear8 && encoding != kEncodingLinear16 &&
        encoding != kEncodingALaw)
        return LSoundSource(kSoundStatusNeedsCodec);
    // Data inside the header, a rate beyond the int range or more channels than a
    // source carries would be read as wrong audio.
    if (dataOffset < kHeaderBytes || rate > 0x7FFFFFFF || channels > kMaxChannels ||
        !LFormatSeekTo(file.Descriptor(), dataOffset))
        return LSoundSource(kSoundStatusBadFormat);
    switch (encoding) {
    case kEncodingMuLaw:
        return RawSource<LSFULAW>(file, rate, channels, kG711Ceiling, dataBytes);
    case kEncodingLinear8:
        return RawSource<LSFS8>(file, rate, channels, kPeakCeiling16Bit, dataBytes);
    case kEncodingLinear16:
        return RawSource<LSFBE16>(file, rate, channels, kPeakCeiling16Bit, dataBytes);
    // Only A-law gets here, since the test above has turned away other encodings.
    default:
        return RawSource<LSFALAW>(file, rate, channels, kG711Ceiling, dataBytes);
    }
}
