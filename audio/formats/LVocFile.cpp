/*
 * Parses a block chain into a table of records and hands it to an LVocSource. OpenSource checks
 * the header, seeks to the first block and calls WalkBlock until the chain ends or the table is
 * full. WalkBlock reads a block's header and fixed fields, keeps track of repeats itself and
 * passes sound, silence and format blocks to AddSoundDataBlock. Rate, codec, channels and repeat
 * state persist from block to block in the LVocFile, so the order of the blocks decides which
 * values hold.
 */
#include "LVocFile.h"

#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"
#include "LVocSource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSignature[] = "Creative Voice File";
constexpr size_t kSignatureBytes = 19;
constexpr char kOtherVocSignature[] = "_VOC_File";
constexpr size_t kOtherVocAt = 6;
constexpr size_t kOtherVocBytes = 9;
constexpr size_t kFirstBlockAt = 20;

enum VocBlockType : std::uint8_t {
    kBlockTerminator = 0,
    kBlockSound = 1,
    kBlockSoundContinued = 2,
    kBlockSilence = 3,
    kBlockMarker = 4,
    kBlockText = 5,
    kBlockRepeatStart = 6,
    kBlockRepeatEnd = 7,
    kBlockExtended = 8,
    kBlockSoundNewFormat = 9,
};

// Fixed fields at the start of each block's payload.
constexpr std::uint32_t kSoundFieldBytes = 2;
constexpr std::uint32_t kSilenceFieldBytes = 3;
constexpr std::uint32_t kRepeatFieldBytes = 2;
constexpr std::uint32_t kExtendedFieldBytes = 4;
// The largest fixed part; it fills VocDataBlock::fields exactly, so a longer one needs a larger
// kMaxFieldBytes.
constexpr std::uint32_t kNewFormatFieldBytes = 12;

constexpr std::int64_t kTimeConstantClockHz = 1000000;
constexpr std::int64_t kExtendedClockHz = 256000000;

// A time constant of 131 gives 1000000 / 125 = 8000 Hz. The byte is at most 255, so the divisor is
// never 0.
std::int64_t RateFromTimeConstant(std::uint8_t timeConstant) { return kTimeConstantClockHz / (256 - timeConstant); }

// Samples of all channels in n sample bytes of a codec.
std::int64_t SamplesOfCodec(std::uint32_t codec, std::int64_t n)
{
    // In the three ADPCM codecs with 2, 3 or 4 codes per byte the first byte counts as a single
    // sample: 10 bytes give 19, 28 or 37. For n = 0 they give a negative count, which AddRecord
    // raises to 0.
    switch (codec) {
    case kVocCodecADPCM4:
        return 2 * n - 1;
    case kVocCodecADPCM3:
        return 3 * n - 2;
    case kVocCodecADPCM2:
        return 4 * n - 3;
    case kVocCodecS16:
        return n / 2;
    case kVocCodecADPCM16:
        return 2 * n;
    default:
        return n;
    }
}

}

void LVocFile::SetRateOnce(std::int64_t rate)
{
    // The first nonzero rate wins. A rate of 0 leaves sr unset, so a later block can still supply
    // one.
    if (sr == 0)
        sr = static_cast<int>(std::clamp<std::int64_t>(rate, -1, 0x7FFFFFFF));
}

void LVocFile::AddRecord(const LReadFile& file, std::uint32_t fileBytes, std::uint32_t sampleBytes)
{
    LVocBlockRecord record;
    // The file's current place becomes the record's offset, so the block's fixed fields must have
    // been read already and no sample bytes.
    record.offset = LFormatFilePosition32(file.Descriptor());
    // A block that claims more than the file holds plays what is there.
    record.length = std::min(sampleBytes, fileBytes > record.offset ? fileBytes - record.offset : 0u);
    const std::int64_t samples = std::max<std::int64_t>(SamplesOfCodec(uCompression, record.length), 0);
    // A new-format block can state 0 channels; the division has to survive that until OpenSource
    // refuses the file.
    record.frames = static_cast<std::uint32_t>(samples / std::max(ch, 1));
    AppendRecord(record);
    soundListed = true;
}

void LVocFile::AppendRecord(LVocBlockRecord record)
{
    const auto index = static_cast<std::uint32_t>(lBlockData.size());
    record.repeatCount = static_cast<std::uint32_t>(iRepeatCount);
    // If a repeat of 3 starts when two records exist, the records inside it get loopFirst 2 and
    // repeatCount 3. Record 4, after the repeat end, gets its own index and 0.
    record.loopFirst = iRepeatCount > 0 ? static_cast<std::uint32_t>(iLoopFirst) : index;
    lBlockData.push_back(record);
    iNumBlocks = static_cast<int>(lBlockData.size());
}

void LVocFile::AddSoundDataBlock(const VocDataBlock& block, const LReadFile& file, std::uint32_t fileBytes)
{
    const std::uint8_t* f = block.fields;
    switch (block.type) {
    case kBlockSound:
        // An extended block that came earlier has already set rate and codec, so the values here
        // count only where none are set.
        SetRateOnce(RateFromTimeConstant(f[0]));
        if (uCompression == kVocCodecNotSet)
            uCompression = f[1];
        if (!soundListed)
            uFormat = 8;
        AddRecord(file, fileBytes, block.length);
        break;
    case kBlockSoundContinued:
        // Has no fields of its own: the samples are counted with the codec and channels in force.
        AddRecord(file, fileBytes, block.length);
        break;
    case kBlockSilence: {
        SetRateOnce(RateFromTimeConstant(f[2]));
        LVocBlockRecord record;
        record.offset = LFormatFilePosition32(file.Descriptor());
        // The field holds the length less one: 7999 means 8000 frames, and the sum is made in 32
        // bits so that 65535 gives 65536.
        record.frames = std::uint32_t(LFormatGetLE16(f)) + 1;
        record.silence = 1;
        // soundListed stays false, so a format block after leading silence still takes effect.
        AppendRecord(record);
        break;
    }
    case kBlockExtended:
        // The format of the listed sound is the first one met, as the common
        // readers take it: a later format block (or sample bytes that a
        // block's short length makes look like one, as sox writes its last
        // block 8 bytes short) changes nothing.
        if (soundListed)
            break;
        // The field is the channel count less one. 255 gives 256 channels, which OpenSource
        // refuses.
        ch = f[3] + 1;
        // The channel count must be set first, as it is part of the divisor: a field of 57536 with
        // 2 channels gives 256000000 / (8000 * 2) = 16000 Hz.
        SetRateOnce(kExtendedClockHz / ((65536 - std::int64_t(LFormatGetLE16(f))) * ch));
        if (uCompression == kVocCodecNotSet)
            uCompression = f[2];
        break;
    case kBlockSoundNewFormat:
        // Tested before AddRecord below, which sets soundListed.
        if (!soundListed) {
            ch = f[5];
            uFormat = f[4];
        }
        SetRateOnce(LFormatGetLE32(f));
        if (uCompression == kVocCodecNotSet)
            uCompression = LFormatGetLE16(f + 6);
        AddRecord(file, fileBytes, block.length);
        break;
    default:
        break;
    }
}

bool LVocFile::WalkBlock(LReadFile& file, std::uint32_t fileBytes)
{
    const int fd = file.Descriptor();
    VocDataBlock block;
    unsigned char head[4];
    // The type is read alone because a terminator may be the file's last byte, with no length
    // after it.
    if (file.Read(head, 1) != 1 || head[0] == kBlockTerminator)
        return false;
    if (file.Read(head + 1, 3) != 3)
        return false;
    block.type = head[0];
    // A 24-bit little-endian length: bytes 0x10, 0x27, 0x00 make 10000.
    block.length = std::uint32_t(head[1]) | std::uint32_t(head[2]) << 8 | std::uint32_t(head[3]) << 16;
    // Only a repeat end may be empty; another block without payload ends the chain.
    if (block.length == 0 && block.type != kBlockRepeatEnd)
        return false;
    const std::uint32_t payloadAt = LFormatFilePosition32(fd);
    std::uint32_t fieldBytes = 0;
    switch (block.type) {
    case kBlockSound:
        fieldBytes = kSoundFieldBytes;
        break;
    case kBlockSilence:
        fieldBytes = kSilenceFieldBytes;
        break;
    case kBlockRepeatStart:
        fieldBytes = kRepeatFieldBytes;
        break;
    case kBlockExtended:
        fieldBytes = kExtendedFieldBytes;
        break;
    case kBlockSoundNewFormat:
        fieldBytes = kNewFormatFieldBytes;
        break;
    default:
        break;
    }
    // A block too short for its own fields would reach into the next one.
    if (block.length < fieldBytes || file.Read(block.fields, fieldBytes) != fieldBytes)
        return false;
    // From here on length counts only the bytes after the fixed fields, which is what
    // AddSoundDataBlock expects.
    block.length -= fieldBytes;
    switch (block.type) {
    case kBlockRepeatStart:
        iRepeatCount = LFormatGetLE16(block.fields);
        // The index the next record will get. A second start before an end replaces the first, as
        // only one loop is tracked.
        iLoopFirst = static_cast<int>(lBlockData.size());
        break;
    case kBlockRepeatEnd:
        iRepeatCount = 0;
        break;
    case kBlockSound:
    case kBlockSoundContinued:
    case kBlockSilence:
    case kBlockExtended:
    case kBlockSoundNewFormat:
        AddSoundDataBlock(block, file, fileBytes);
        break;
    default:
        break;
    }
    // Counted from the payload's start, so blocks of other types are skipped unread. The sum is
    // 64-bit and cannot wrap; a block that reaches or passes the file's end is the last, with its
    // record already listed.
    const std::uint64_t next = std::uint64_t(payloadAt) + fieldBytes + block.length;
    return next < fileBytes && LFormatSeekTo(fd, off_t(next));
}

LSoundSource LVocFile::OpenSource(const char* path)
{
    LReadFile file;
    if (!file.Open(path))
        return LSoundSource(kSoundStatusCannotOpen);
    unsigned char header[kHeaderBytes];
    if (file.Read(header, sizeof header) != sizeof header)
        return LSoundSource(kSoundStatusBadFormat);
    if (std::memcmp(header + kOtherVocAt, kOtherVocSignature, kOtherVocBytes) == 0)
        return LSoundSource(kSoundStatusNeedsCodec);
    if (std::memcmp(header, kSignature, kSignatureBytes) != 0)
        return LSoundSource(kSoundStatusBadFormat);

    LVocFile state;
    const std::uint32_t fileBytes = LFormatFileSize32(file.Descriptor());
    if (LFormatSeekTo(file.Descriptor(), LFormatGetLE16(header + kFirstBlockAt)))
        while (state.lBlockData.size() < kMaxRecords && state.WalkBlock(file, fileBytes)) {
        }
    // A failed seek or a chain broken at its first block shows up here as an empty table; records
    // listed before a later break are still played. The upper channel limit keeps the cast below
    // from losing bits.
    if (state.lBlockData.empty() || state.ch < 1 || state.ch > 255 || state.sr <= 0)
        return LSoundSource(kSoundStatusBadFormat);
    return LSoundSource(new LVocSource(file, state.sr, static_cast<unsigned char>(state.ch), state.iPeak,
                                       state.uCompression, state.uFormat, state.lBlockData));
}
