#pragma once
// The job that reads a DCT dictation: the fixed header, the texts, the notes,
// the attachments and the audio blocks, deciphering what is enciphered when
// the right key is given. The key lives only in the job's record for the run.

#include "LDCTMetaData.h"
#include "LProcessInterface.h"
#include "LReadFile.h"

class LProcessDCTReadMetaData {
public:
    static constexpr std::uint16_t kHighestVersion = 3;

    LProcessDCTReadMetaData(const char* path, const char* key, LDCTMetaDataRead* record);
    ~LProcessDCTReadMetaData();

    LProcessResult ReadHeader(LProcessInterface& job, LReadFile& file);

    // A length byte and that many bytes of text, into a 260-byte slot.
    bool ReadString(LReadFile& file, char* slot) const;
    // A 32-bit length and that many bytes of text (enciphered: padded to whole
    // blocks and deciphered). False on a short read or a length beyond the file.
    bool ReadString(LReadFile& file, LStringLongTemplate<char>& text, bool enciphered) const;
    // size bytes (enciphered: rounded up to whole blocks and deciphered); the
    // size is checked against what the file still holds before anything is
    // allocated.
    bool ReadBytes(LReadFile& file, std::vector<unsigned char>& bytes, std::uint32_t size, bool enciphered) const;

    char path[kMaxPathBytes];
    char key[kMaxPathBytes];
    LDCTMetaDataRead* record;

protected:
    std::uint64_t BytesLeft(LReadFile& file) const;
    bool IsEnciphered() const { return record->cipherState == kDCTCipherKeyAccepted; }
};

class LProcessDCTRead : public LProcessDCTReadMetaData {
public:
    LProcessDCTRead(const char* path, const char* key, LDCTMetaDataRead* record, LList<LDCTAudioData>* audio)
        : LProcessDCTReadMetaData(path, key, record), audio(audio)
    {
    }

    LProcessResult ReadAudio(LProcessInterface& job, LReadFile& file);

    LList<LDCTAudioData>* audio;
};

// 0 read, 2 failed (with the reason as the job's error text).
LProcessResult Process(LProcessInterface& job, LProcessDCTRead& data);
