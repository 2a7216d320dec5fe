/*
 * Chooses the sample type that matches an AIFF or AIFC file and builds the source or sink for it.
 * For reading, AIFFOpenHeader parses the chunks and leaves the file at the first sample, then the
 * form type, compression type and sample size select a reader that is handed the open file. For
 * writing, the format and bit count select a sample type together with the header callback that
 * describes it. Failures come back as an error source or error sink, not as a null result.
 */
#include "LAifFile.h"

#include "LPCMFileLimits.h"
#include "LRawFileDataSoundSink.h"
#include "LRawFileDataSoundSource.h"
#include "LSoundSinkError.h"

#include <cstring>

namespace {

constexpr int kG711Ceiling = 0x7E000;
constexpr unsigned kMaxChannels = 255;
constexpr int kMinRateHz = 1;
constexpr int kMaxRateHz = 1000000;

enum class Order { kBig, kLittle };

// The channel count is narrowed to one byte here, so callers must have ruled out more than 255:
// 256 would become 0.
template <class T>
LSoundSource Reader(LReadFile& file, int rate, unsigned channels, int ceiling, std::uint32_t dataBytes)
{
    return LSoundSource(new LRawFileDataSoundSource<T>(file, rate, static_cast<unsigned char>(channels), ceiling,
                                                       dataBytes));
}

// Sample sizes between the whole-byte ones go to the next larger type, so 12-bit samples are read
// as 16-bit and 20-bit ones as 24-bit. The byte order makes no difference up to 8 bits.
LSoundSource IntegerReader(LReadFile& file, int rate, unsigned channels, unsigned bits, Order order,
                           std::uint32_t dataBytes)
{
    if (bits <= 8)
        return Reader<LSFS8>(file, rate, channels, kPeakCeiling16Bit, dataBytes);
    if (bits <= 16)
        return order == Order::kBig ? Reader<LSFBE16>(file, rate, channels, kPeakCeiling16Bit, dataBytes)
                                    : Reader<LSF16>(file, rate, channels, kPeakCeiling16Bit, dataBytes);
    if (bits <= 24)
        return order == Order::kBig ? Reader<LSFBE24>(file, rate, channels, kPeakCeiling16Bit, dataBytes)
                                    : Reader<LSFLE24>(file, rate, channels, kPeakCeiling16Bit, dataBytes);
    return order == Order::kBig ? Reader<LSFBE32>(file, rate, channels, kPeakCeiling16Bit, dataBytes)
                                : Reader<LSF32>(file, rate, channels, kPeakCeiling16Bit, dataBytes);
}

// Compares exactly four bytes, because a type code in the file has no terminating NUL. Case
// counts, which is why some codes are tested in two spellings.
bool Is(const unsigned char* type, const char* code) { return std::memcmp(type, code, 4) == 0; }

// T and the header callback must describe the same sample format, as nothing here checks one
// against the other.
template <class T>
LSoundSink Writer(const char* path, int rate, unsigned char channels, LRawFileHeaderCallback header)
{
    return LSoundSink(new LRawFileDataSoundSink<T>(path, rate, channels, 0, header));
}

}

LSoundSource LAifFile::OpenSource(const char* path)
{
    LReadFile file;  // closes the descriptor on every path where no source takes it
    file.Open(path);  // a file that does not open fails in the parse with status 4
    AiffFormHeader form;
    AiffCOMMHeader comm;
    AiffSSNDHeader ssnd;
    // The parse status is also the status of the error source, so it is passed on unchanged.
    if (const int status = AIFFOpenHeader(file, form, comm, ssnd))
        return LSoundSource(static_cast<unsigned char>(status));
    // A rate field that cannot be used decodes to 0 and is then refused by the minimum of 1 Hz.
    const int rate = AIFFDecodeSampleRate(comm.SampleRate());
    // A source carries at most 255 channels; more would be read with the wrong
    // frame size. A rate outside 1 Hz to 1 MHz is a damaged field, not audio.
    if (comm.channels > kMaxChannels || rate < kMinRateHz || rate > kMaxRateHz)
        return LSoundSource(kSoundStatusBadFormat);
    // The offset bytes are part of the chunk but not audio: size 1000 with offset 16 leaves 984
    // bytes. An offset as large as the size gives 0 instead of wrapping round to a huge count.
    const std::uint32_t dataBytes = ssnd.size > ssnd.offset ? ssnd.size - ssnd.offset : 0;
    const unsigned channels = comm.channels;
    const unsigned bits = comm.sampleSize;
    // Plain AIFF has no compression type and is big-endian, so it is settled before that field is
    // looked at.
    if (std::memcmp(form.formType, "AIFF", 4) == 0)
        return IntegerReader(file, rate, channels, bits, Order::kBig, dataBytes);
    // AIFFOpenHeader has already turned away an AIFC whose COMM chunk is too short to hold these
    // four bytes.
    const unsigned char* type = comm.CompressionType();
    if (Is(type, "NONE") || Is(type, "twos"))
        return IntegerReader(file, rate, channels, bits, Order::kBig, dataBytes);
    if (Is(type, "sowt"))
        return IntegerReader(file, rate, channels, bits, Order::kLittle, dataBytes);
    if (Is(type, "fl32") || Is(type, "FL32"))
        return Reader<LSFFRE32>(file, rate, channels, kPeakCeilingFloatFile, dataBytes);
    if (Is(type, "alaw") || Is(type, "ALAW"))
        return Reader<LSFALAW>(file, rate, channels, kG711Ceiling, dataBytes);
    if (Is(type, "ulaw") || Is(type, "ULAW"))
        return Reader<LSFULAW>(file, rate, channels, kG711Ceiling, dataBytes);
    return LSoundSource(kSoundStatusUnsupported);
}

// The bit count is ignored here; OpenAIFFSink checks it before it calls.
LSoundSink LAifFile::OpenSinkAIFFC(const char* path, int rate, unsigned char channels, unsigned short,
                                   AIFFFormatType format)
{
    if (format == kAIFCALaw)
        return Writer<LSFALAW>(path, rate, channels, WriteHeaderAIFC_ALAW);
    if (format == kAIFCMuLaw)
        return Writer<LSFULAW>(path, rate, channels, WriteHeaderAIFC_ULAW);
    return LSoundSink(new LSoundSinkError);
}

LSoundSink OpenAIFFSink(const char* path, int rate, unsigned char channels, unsigned short bits,
                        AIFFFormatType format)
{
    switch (format) {
    case kAIFFPCM:
        // The bit count is rounded up to the next stored size, and the header states that size: a
        // request for 20 bits writes 24-bit samples under a 24-bit header.
        if (bits <= 8)
            return Writer<LSFBE8>(path, rate, channels, WriteHeaderAIFF_8PCM);
        if (bits <= 16)
            return Writer<LSFBE16>(path, rate, channels, WriteHeaderAIFF_16PCM);
        if (bits <= 24)
            return Writer<LSFBE24>(path, rate, channels, WriteHeaderAIFF_24PCM);
        return Writer<LSFBE32>(path, rate, channels, WriteHeaderAIFF_32PCM);
    // This format is 16-bit whatever bit count is asked for.
    case kAIFCPCM16LE:
        return Writer<LSF16>(path, rate, channels, WriteHeaderAIFC_16PCM_LE);
    case kAIFCALaw:
    case kAIFCMuLaw:
        if (bits <= 8)
            return LAifFile::OpenSinkAIFFC(path, rate, channels, bits, format);
        // More than 8 bits for A-law or mu-law ends at the error sink below.
        break;
    }
    return LSoundSink(new LSoundSinkError);
}
