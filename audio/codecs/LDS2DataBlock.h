#pragma once
// DS2 dictation files: header blocks, then 512-byte data blocks (a 6-byte
// block header and 506 bytes of speech frames) whose 16-bit words are stored
// with their bytes swapped. The conversion job turns a whole file into a
// headerless 16-bit mono file at 12000 or 16000 Hz.

#include "LDS2DataStep.h"
#include "LDS2DecodeData.h"
#include "LFile.h"
#include "LProcessInterface.h"
#include "LReadFile.h"
#include "LWriteFile.h"

#include <cstdint>

struct LDS2DataBlockHeader {
    virtual ~LDS2DataBlockHeader() = default;
    int length = 6;
    unsigned char bytes[6] = {};
    std::uint8_t mode = 255;
    std::uint8_t frames = 0;
};

class LDS2DataBlock {
public:
    static constexpr int kBlockBytes = 512;
    static constexpr int kHeaderBytes = 6;
    static constexpr int kPayloadBytes = 506;

    // Converts the DS2 file at source into a raw file at destination; returns
    // the number of data blocks converted.
    int Convert(LProcessInterface& job, const char* source, const char* destination);
    // Takes the next block; false at the end, on a missing "ds2" mark or a
    // short last block.
    bool Read(LReadFileRef& file);
    // Decodes the block's frames and appends their samples; false for a block
    // of unknown mode or a failed write.
    bool Write(LWriteFileRef& file);

    // The mode of the last data block handed to the writer (255: none).
    int GetLastMode() const { return lastMode; }

private:
    bool AppendFrame(LWriteFileRef& file);

    int blocksRead = 0;
    int headerBlocks = 0;
    LDS2DataBlockHeader header;
    LDS2DataStep step;
    unsigned char payload[kPayloadBytes] = {};
    int lastMode = 255;
};

// 0 when at least one block was converted (outputPath names the raw file,
// which the caller deletes when done with it), 2 otherwise.
LProcessResult Process(LProcessInterface& job, LDS2DecodeData& data);
