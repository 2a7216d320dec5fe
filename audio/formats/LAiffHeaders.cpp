/*
 * Parses the chunks at the front of an AIFF or AIFC file and writes the headers for the sinks.
 * Reading goes strictly forward, from FORM to COMM to SSND, so COMM has to come before SSND, and
 * on success the file is left at the first sample. Writing builds the complete header in a local
 * buffer from the sink's frame count, channels and rate, and returns the header's length, so the
 * same callback serves during writing and at the end. Both directions share the 10-byte extended
 * float of the sample rate, with one function to decode it and one to encode it.
 */
#include "LAiffHeaders.h"

#include "LFormatFileIO.h"
#include "LSoundSourceBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Both tables are indexed by AIFFFormatType, so their order must follow the enum's values.
const char AIFFCompressionType[4][5] = {"NONE", "sowt", "alaw", "ulaw"};
const char* const AIFFCompressionName[4] = {"not compressed", "not compressed", "ALaw 2:1", "uLaw 2:1"};

namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr std::uint32_t kCOMMBytes = 18;       // channels, frames, sample size, rate
constexpr std::uint32_t kAIFCCOMMBytes = 22;   // plus the compression type
constexpr std::uint32_t kSSNDFieldBytes = 8;   // offset and block size
// Serves as the limit for chunk sizes, which are refused from 2 GiB up, and as the leading bit of
// a normalised mantissa.
constexpr std::uint32_t kTopBit = 0x80000000u;
constexpr int kExtendedBias = 16383;
constexpr int kExtendedInfinityExponent = 0x7FFF;  // infinities and NaNs
constexpr unsigned char kRateExponentHigh = 0x40;
// 12 bytes of FORM, 26 of COMM and 16 of SSND up to the samples. The FORM size leaves out its own
// 8-byte chunk header, hence 46 below.
constexpr std::uint32_t kAiffHeaderBytes = 54;
constexpr std::uint32_t kAiffFormBytesBeforeData = 46;
constexpr std::uint32_t kProvisionalSSNDBytes = 0xFFFFFFFFu;
constexpr std::uint32_t kAifcVersion1 = 0xA2805140u;
// 12 bytes of FORM, 12 of FVER, 30 of COMM without the name and 16 of SSND; again the FORM size is
// 8 less.
constexpr std::uint32_t kAifcHeaderBytesBeforeName = 70;
constexpr std::uint32_t kAifcFormBytesBeforeName = 62;
constexpr std::uint32_t kAifcCOMMBytesBeforeName = 22;
constexpr unsigned kAifcStoredBits = 16;

// Chunks start at even offsets, so a body of 5 bytes takes up 6. The sum is done in 64 bits
// because 0xFFFFFFFF would wrap to 0 in 32.
std::uint64_t RoundUpEven(std::uint32_t size) { return (std::uint64_t(size) + 1) & ~std::uint64_t(1); }

// A seek past the end of the file succeeds, so a chunk that claims too much is noticed only by the
// next read or by the caller's check against the file size.
bool Skip(LReadFile& file, std::uint64_t bytes)
{
    return bytes == 0 || lseek(file.Descriptor(), off_t(bytes), SEEK_CUR) >= 0;
}

// Skips chunks until one named id; 0 or status 3.
int WalkTo(LReadFile& file, const char* id, std::uint32_t& size)
{
    unsigned char header[kChunkHeaderBytes];
    for (;;) {
        // The end of the file shows up here as a short read, which also ends the search for a
        // chunk that is not there.
        if (file.Read(header, sizeof header) != sizeof header)
            return kSoundStatusBadFormat;
        size = LFormatGetBE32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return 0;
        if ((size & kTopBit) != 0 || !Skip(file, RoundUpEven(size)))
            return kSoundStatusBadFormat;
    }
}

// A length-prefixed string padded to an even length.
std::uint32_t StoredNameBytes(const char* name)
{
    const auto length = static_cast<std::uint32_t>(std::strlen(name));
    // One length byte, the characters and, if needed, a pad byte: the 14 characters of "not
    // compressed" take 16 bytes, the 8 of "ALaw 2:1" take 10.
    return (1 + length + 1) & ~1u;
}

}

int AIFFOpenHeader(LReadFile& file, AiffFormHeader& form, AiffCOMMHeader& comm, AiffSSNDHeader& ssnd)
{
    unsigned char head[12];
    // A file that never opened also fails this read, so IsOpen tells status 4 from status 3.
    if (file.Read(head, sizeof head) != sizeof head)
        return file.IsOpen() ? kSoundStatusBadFormat : kSoundStatusCannotOpen;
    std::memcpy(form.id, head, 4);
    form.size = LFormatGetBE32(head + 4);
    std::memcpy(form.formType, head + 8, 4);
    const bool aifc = std::memcmp(form.formType, "AIFC", 4) == 0;
    if (std::memcmp(form.id, "FORM", 4) != 0 || (!aifc && std::memcmp(form.formType, "AIFF", 4) != 0))
        return kSoundStatusBadFormat;

    std::memcpy(comm.id, "COMM", 4);
    if (WalkTo(file, "COMM", comm.size) != 0)
        return kSoundStatusBadFormat;
    // An AIFC COMM chunk is read whole and must fit comm.data. A plain AIFF one may be longer,
    // since only its first 18 bytes are read and the rest is skipped.
    if ((aifc && comm.size > kAiffCOMMDataBytes) || comm.size < kCOMMBytes || (comm.size & kTopBit) != 0)
        return kSoundStatusBadFormat;
    const std::uint32_t wanted = aifc ? comm.size : kCOMMBytes;
    comm.dataRead = static_cast<std::uint32_t>(file.Read(comm.data, wanted));
    // Skips what was not read plus the pad byte: an AIFC chunk of 23 bytes leaves 1 to skip, a
    // plain one of 18 leaves 0.
    if (comm.dataRead != wanted || !Skip(file, RoundUpEven(comm.size) - wanted))
        return kSoundStatusBadFormat;

    std::memcpy(ssnd.id, "SSND", 4);
    if (WalkTo(file, "SSND", ssnd.size) != 0)
        return kSoundStatusBadFormat;
    unsigned char fields[kSSNDFieldBytes];
    if (file.Read(fields, sizeof fields) != sizeof fields)
        return kSoundStatusBadFormat;
    ssnd.offset = LFormatGetBE32(fields);
    ssnd.blockSize = LFormatGetBE32(fields + 4);
    // The stored size includes the offset and block size fields, so 1008 means 1000 bytes from
    // here on. A size below 8 becomes 0 instead of wrapping.
    ssnd.size = ssnd.size < kSSNDFieldBytes ? 0 : ssnd.size - kSSNDFieldBytes;
    comm.channels = LFormatGetBE16(comm.data);
    comm.frames = LFormatGetBE32(comm.data + 2);
    comm.sampleSize = LFormatGetBE16(comm.data + 6);
    // Sample data that would start past the end of the file: nothing to play.
    const off_t dataStart = lseek(file.Descriptor(), 0, SEEK_CUR) + off_t(ssnd.offset);
    struct stat info;
    // Data that start exactly at the end of the file pass as empty. The skip over the offset comes
    // last and puts the file at the first sample.
    if (fstat(file.Descriptor(), &info) != 0 || dataStart > info.st_size || !Skip(file, ssnd.offset))
        return kSoundStatusBadFormat;
    // Tested after everything else, so a damaged file reports status 3 and only an otherwise
    // readable one without a compression type reports status 7.
    if (aifc && comm.size < kAIFCCOMMBytes)
        return kSoundStatusUnsupported;
    return 0;
}

int AIFFDecodeSampleRate(const unsigned char* field)
{
    // The whole exponent counts: reading only its low byte turns a NaN, an
    // infinite or a negative rate into a rate of 1 or 2 Hz that plays as noise.
    const bool negative = (field[0] & 0x80) != 0;
    // The exponent is 15 bits wide: the low 7 bits of the first byte and the whole second byte.
    const int exponent = (field[0] & 0x7F) << 8 | field[1];
    const std::uint64_t mantissa = std::uint64_t(LFormatGetBE32(field + 2)) << 32 | LFormatGetBE32(field + 6);
    if (negative || exponent == kExtendedInfinityExponent || mantissa == 0)
        return 0;
    // The mantissa has its integer bit at the top, hence the extra 63. For 44100 Hz the exponent
    // is 16398 and the mantissa is 44100 shifted left by 48; 16398 - 16383 - 63 is -48, which
    // gives 44100 back.
    const long double value = std::ldexp(static_cast<long double>(mantissa), exponent - kExtendedBias - 63);
    const long double rounded = std::floor(value + 0.5L);  // half up
    // A value too large for an int gives 0, like the other unusable fields, so the caller needs a
    // single test.
    return rounded > 0x7FFFFFFF ? 0 : static_cast<int>(rounded);
}

void AIFFEncodeSampleRate(unsigned char* field, std::uint32_t rate)
{
    std::memset(field, 0, 10);
    field[0] = kRateExponentHigh;
    const std::uint32_t half = rate / 2;
    // With 0x40 as the high byte the exponent starts one above the bias, so the low byte is the
    // position of the rate's top bit less one. For 44100, half is 22050, whose top bit is bit 14.
    // Zero is handled apart because __builtin_clz is undefined for it.
    field[1] = half == 0 ? 0 : static_cast<unsigned char>(31 - __builtin_clz(half));
    std::uint32_t mantissa = rate;
    // Shifts until the top bit is set: 44100 (0xAC44) becomes 0xAC440000. The bound of 32 ends the
    // loop for a rate of 0, which has no bit to bring up.
    for (int i = 0; i < 32 && (mantissa & kTopBit) == 0; ++i)
        mantissa <<= 1;
    LFormatPutBE32(field + 2, mantissa);
}

// Builds the header for the frames written so far. The frame count and the FORM size follow the
// current count on each call, but the SSND size holds a placeholder until final is set.
unsigned long WriteHeaderAIFF(LRawFileDataSoundSinkBase* sink, bool final, unsigned bits)
{
    const std::uint32_t frames = std::uint32_t(sink->GetFramesWritten());
    const std::uint32_t data = frames * sink->GetFrameBytes();
    unsigned char h[kAiffHeaderBytes];
    std::memcpy(h, "FORM", 4);
    LFormatPutBE32(h + 4, kAiffFormBytesBeforeData + data);
    std::memcpy(h + 8, "AIFFCOMM", 8);
    LFormatPutBE32(h + 16, kCOMMBytes);
    LFormatPutBE16(h + 20, sink->GetChannels());
    LFormatPutBE32(h + 22, frames);
    LFormatPutBE16(h + 26, bits);
    AIFFEncodeSampleRate(h + 28, std::uint32_t(sink->GetSampleRate()));
    std::memcpy(h + 38, "SSND", 4);
    LFormatPutBE32(h + 42, final ? data + kSSNDFieldBytes : kProvisionalSSNDBytes);
    // Offset and block size are 0, so the samples follow the header directly.
    LFormatPutBE32(h + 46, 0);
    LFormatPutBE32(h + 50, 0);
    sink->WriteHeaderBytes(h, sizeof h);
    return kAiffHeaderBytes;
}

// The header callback has no parameter for the bit count, so each of these fixes one; it must
// agree with the sample type OpenAIFFSink pairs it with.
unsigned long WriteHeaderAIFF_8PCM(LRawFileDataSoundSinkBase* sink, bool final) { return WriteHeaderAIFF(sink, final, 8); }
unsigned long WriteHeaderAIFF_16PCM(LRawFileDataSoundSinkBase* sink, bool final) { return WriteHeaderAIFF(sink, final, 16); }
unsigned long WriteHeaderAIFF_24PCM(LRawFileDataSoundSinkBase* sink, bool final) { return WriteHeaderAIFF(sink, final, 24); }
unsigned long WriteHeaderAIFF_32PCM(LRawFileDataSoundSinkBase* sink, bool final) { return WriteHeaderAIFF(sink, final, 32); }

namespace {

// The AIFC header for the frames so far. The SSND size counts the sample bytes
// themselves; odd sample data get their pad byte when the file is finished, and
// the FORM size counts it.
unsigned long WriteHeaderAIFC(LRawFileDataSoundSinkBase* sink, bool final, AIFFFormatType type)
{
    const char* name = AIFFCompressionName[type];
    const std::uint32_t n = StoredNameBytes(name);
    const std::uint32_t frames = std::uint32_t(sink->GetFramesWritten());
    const std::uint32_t data = frames * sink->GetFrameBytes();
    const std::uint32_t padded = data + (data & 1);
    // The buffer starts zeroed, which supplies the name's pad byte. It has room for 32 bytes of
    // stored name, so a longer entry in AIFFCompressionName needs a larger buffer.
    unsigned char h[kAifcHeaderBytesBeforeName + 32] = {};
    std::memcpy(h, "FORM", 4);
    // With 1001 bytes of A-law data, n is 10 and padded is 1002, so the FORM size is 62 + 10 +
    // 1002 = 1074, while the SSND size is 1009.
    LFormatPutBE32(h + 4, kAifcFormBytesBeforeName + n + padded);
    std::memcpy(h + 8, "AIFCFVER", 8);
    LFormatPutBE32(h + 16, 4);
    LFormatPutBE32(h + 20, kAifcVersion1);
    std::memcpy(h + 24, "COMM", 4);
    LFormatPutBE32(h + 28, kAifcCOMMBytesBeforeName + n);
    LFormatPutBE16(h + 32, sink->GetChannels());
    LFormatPutBE32(h + 34, frames);
    LFormatPutBE16(h + 38, kAifcStoredBits);
    AIFFEncodeSampleRate(h + 40, std::uint32_t(sink->GetSampleRate()));
    std::memcpy(h + 50, AIFFCompressionType[type], 4);
    h[54] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(h + 55, name, std::strlen(name));
    // The SSND chunk has no fixed place: it follows the stored name, which begins at byte 54.
    unsigned char* ssnd = h + 54 + n;
    std::memcpy(ssnd, "SSND", 4);
    LFormatPutBE32(ssnd + 4, data + kSSNDFieldBytes);
    LFormatPutBE32(ssnd + 8, 0);
    LFormatPutBE32(ssnd + 12, 0);
    const std::uint32_t length = kAifcHeaderBytesBeforeName + n;
    sink->WriteHeaderBytes(h, length);
    // The pad goes right behind the last sample, and only at the end, since samples written later
    // would belong at that position.
    if (final && (data & 1) != 0) {
        const unsigned char pad = 0;
        sink->WriteBytesAt(&pad, 1, off_t(length) + data);
    }
    return length;
}

}

// This and the two functions below fix the format for the callback; it selects the compression
// type and name from the tables.
unsigned long WriteHeaderAIFC_16PCM_LE(LRawFileDataSoundSinkBase* sink, bool final)
{
    return WriteHeaderAIFC(sink, final, kAIFCPCM16LE);
}

unsigned long WriteHeaderAIFC_ALAW(LRawFileDataSoundSinkBase* sink, bool final)
{
    return WriteHeaderAIFC(sink, final, kAIFCALaw);
}

unsigned long WriteHeaderAIFC_ULAW(LRawFileDataSoundSinkBase* sink, bool final)
{
    return WriteHeaderAIFC(sink, final, kAIFCMuLaw);
}
