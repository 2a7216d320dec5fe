#pragma once
// What a DCT dictation says about itself: texts, creation time, notes and
// attachments (the metadata record), and the audio blocks read with it.

#include "LFile.h"
#include "LList.h"
#include "LStringLongTemplate.h"

#include <cstdint>
#include <vector>

struct LDCTAttachment {
    std::vector<unsigned char> bytes;
    LDCTAttachment* next = nullptr;
    char name[kMaxPathBytes] = {};
};

class LDCTMetaDataWrite {
public:
    static constexpr int kTextSlots = 11;
    static constexpr std::uint8_t kDefaultByteField = 50;

    LDCTMetaDataWrite() { LDCTMetaDataWrite::Reset(); }
    virtual ~LDCTMetaDataWrite() = default;
    // Clears every value; the creation time becomes now.
    virtual void Reset();

    std::uint32_t valueA = 0;
    std::uint32_t valueB = 0;
    std::uint8_t stopsAfterB = 0;
    char text[kTextSlots][kMaxPathBytes] = {};
    std::uint32_t creationTime = 0;
    std::uint8_t byteField = kDefaultByteField;
    LStringLongTemplate<char> notes;
    LList<LDCTAttachment> attachments;
};

// Cipher states of a dictation as read.
enum LDCTCipherState : std::int32_t {
    kDCTCipherNotRead = -1,
    kDCTCipherPlain = 0,
    kDCTCipherNoKey = 1,
    kDCTCipherKeyAccepted = 2,
    kDCTCipherKeyRejected = 3,
};

class LDCTMetaDataRead : public LDCTMetaDataWrite {
public:
    LDCTMetaDataRead() { LDCTMetaDataRead::Reset(); }
    void Reset() override;

    std::uint16_t version = 0;
    std::uint32_t fileLength = 0;
    std::int32_t cipherState = kDCTCipherNotRead;
};

// One audio block: the image of a WAV file (deciphered, padding included).
struct LDCTAudioData {
    std::vector<unsigned char> bytes;
    LDCTAudioData* next = nullptr;
};
