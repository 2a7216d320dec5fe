#pragma once
// The chunk records of AIFF and AIFC files as the reader parses them, the header
// callbacks of the writers, and the 80-bit sample rate field.

#include "LRawFileDataSoundSinkBase.h"
#include "LReadFile.h"

#include <cstdint>

struct AiffFormHeader {
    char id[4];
    std::uint32_t size;  // not used
    char formType[4];    // "AIFF" or "AIFC"
};

constexpr std::uint32_t kAiffCOMMDataBytes = 282;

struct AiffCOMMHeader {
    char id[4];
    std::uint32_t size;
    unsigned char data[kAiffCOMMDataBytes];  // as stored
    std::uint32_t dataRead;                  // bytes of data filled
    // Host order after parsing.
    std::uint16_t channels;
    std::uint32_t frames;
    std::uint16_t sampleSize;
    const unsigned char* SampleRate() const { return data + 8; }
    // AIFC only, when the chunk holds it (22 bytes or more).
    const unsigned char* CompressionType() const { return data + 18; }
};

struct AiffSSNDHeader {
    char id[4];
    std::uint32_t size;  // after parsing: the stored size less 8, or 0 below 8
    std::uint32_t offset;
    std::uint32_t blockSize;  // read, not used
};

// Kinds of file a sink writes.
enum AIFFFormatType : int {
    kAIFFPCM = 0,         // AIFF, signed big-endian PCM
    kAIFCPCM16LE = 1,     // AIFC "sowt"
    kAIFCALaw = 2,        // AIFC "alaw"
    kAIFCMuLaw = 3,       // AIFC "ulaw"
};

extern const char AIFFCompressionType[4][5];
extern const char* const AIFFCompressionName[4];

// Parses the chunks of an open file into the records and leaves the file at the
// first sample frame; 0, or status 3 (broken structure), 4 (not open) or 7 (an
// AIFC COMM chunk without a compression type).
int AIFFOpenHeader(LReadFile& file, AiffFormHeader& form, AiffCOMMHeader& comm, AiffSSNDHeader& ssnd);

// The 80-bit extended rate as the readers and writers of these files use it.
int AIFFDecodeSampleRate(const unsigned char* field);
void AIFFEncodeSampleRate(unsigned char* field, std::uint32_t rate);

unsigned long WriteHeaderAIFF(LRawFileDataSoundSinkBase* sink, bool final, unsigned bits);
unsigned long WriteHeaderAIFF_8PCM(LRawFileDataSoundSinkBase* sink, bool final);
unsigned long WriteHeaderAIFF_16PCM(LRawFileDataSoundSinkBase* sink, bool final);
unsigned long WriteHeaderAIFF_24PCM(LRawFileDataSoundSinkBase* sink, bool final);
unsigned long WriteHeaderAIFF_32PCM(LRawFileDataSoundSinkBase* sink, bool final);
unsigned long WriteHeaderAIFC_16PCM_LE(LRawFileDataSoundSinkBase* sink, bool final);
unsigned long WriteHeaderAIFC_ALAW(LRawFileDataSoundSinkBase* sink, bool final);
unsigned long WriteHeaderAIFC_ULAW(LRawFileDataSoundSinkBase* sink, bool final);
