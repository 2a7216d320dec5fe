#pragma once
// Creative Voice Files (".voc"), read only: the block chain becomes a table of
// sound and silence records that an LVocSource plays in order.

#include "LReadFile.h"
#include "LSoundSource.h"

#include <cstdint>
#include <vector>

// One sound or silence block of the file. The blocks between a repeat start
// and its end repeat together: each carries the loop's extra passes and the
// index of the loop's first record.
struct LVocBlockRecord {
    std::uint32_t offset = 0;  // of the block's first sample byte
    std::uint32_t length = 0;  // sample bytes, cut to what the file holds
    std::uint32_t frames = 0;
    std::uint32_t reserved = 0;
    std::uint32_t repeatCount = 0;
    std::uint8_t silence = 0;
    std::uint32_t loopFirst = 0;  // the record itself outside a loop
};

// What the block walk hands over for one block: its type, the payload bytes
// not yet read and the fixed fields read so far.
struct VocDataBlock {
    static constexpr int kMaxFieldBytes = 12;
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    std::uint8_t fields[kMaxFieldBytes] = {};
};

// The codecs of sound blocks.
enum LVocCodec : std::uint32_t {
    kVocCodecU8 = 0,
    kVocCodecADPCM4 = 1,
    kVocCodecADPCM3 = 2,  // 2.6 bits: three codes per byte
    kVocCodecADPCM2 = 3,
    kVocCodecS16 = 4,
    kVocCodecALaw = 6,
    kVocCodecULaw = 7,
    kVocCodecADPCM16 = 0x0200,
    kVocCodecNotSet = 0xFF,
};

// The parse state of one open; two opens never share one.
class LVocFile {
public:
    // A long file is cut after this many records (memory, not the format).
    static constexpr std::size_t kMaxRecords = 1u << 20;
    static constexpr int kHeaderBytes = 26;

    // An LVocSource at frame 0, or an error source: 4 the file cannot be opened;
    // 3 a short header, a wrong signature or no sound block; 5 the other kind of
    // ".voc" file ("_VOC_File" at byte 6).
    static LSoundSource OpenSource(const char* path);

    // Takes the parameters a block sets and appends a record for sound and
    // silence blocks; file stands at the block's first sample byte and holds
    // fileBytes bytes in all.
    void AddSoundDataBlock(const VocDataBlock& block, const LReadFile& file, std::uint32_t fileBytes);

    int iNumBlocks = 0;
    std::vector<LVocBlockRecord> lBlockData;
    int sr = 0;  // 0 until a block sets it
    int ch = 1;
    std::uint32_t uCompression = kVocCodecNotSet;
    std::uint8_t uFormat = 8;
    int iRepeatCount = 0;
    int iLoopFirst = 0;  // the first record after the last repeat start
    int iPeak = 0x7FFF0;
    // Set once a block of sound (not silence) is listed: its format stays.
    bool soundListed = false;

private:
    void AppendRecord(LVocBlockRecord record);
    void AddRecord(const LReadFile& file, std::uint32_t fileBytes, std::uint32_t sampleBytes);
    void SetRateOnce(std::int64_t rate);
    // False when the chain ends here.
    bool WalkBlock(LReadFile& file, std::uint32_t fileBytes);
};
