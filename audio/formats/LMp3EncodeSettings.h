#pragma once
// The user's MP3 encoding settings (section "MP3Encoder"), or those of an
// existing MP3 file.

#include <cstddef>

// The encoding a decoder finds in an MP3 file's first frame and encoder tag.
struct LMp3FileEncoding {
    bool variableBitRate = false;        // the encoder tag marks the file as VBR
    unsigned short firstFrameKbps = 0;   // bit rate of the first frame header
    unsigned short tagBitRateKbps = 0;   // minimum (VBR) or average bit rate from the tag
    unsigned char vbrQuality = 4;
    unsigned char quality = 3;
    unsigned char bitRateControlMethod = 1;
    unsigned char lowpass = 0;
    unsigned short abrBitRate = 0;
    char version[10] = {};
    bool protectionFieldZero = false;    // the frame header's protection bit is 0 (CRC present)
    unsigned char channelMode = 0;       // the frame header's mode: 0 stereo, 1 joint, 2 dual, 3 mono
};

// Reads the encoding of an MP3 file; false when it does not open as MP3. The MP3
// decoder's library installs it at start-up (the formats library has no decoder).
using LMp3FileEncodingReader = bool (*)(const char* path, LMp3FileEncoding& encoding);
void LMp3SetFileEncodingReader(LMp3FileEncodingReader reader);

struct LMp3EncodeSettings {
    static constexpr const char* kSection = "MP3Encoder";
    static constexpr std::size_t kVersionBytes = 10;

    bool constantBitRate = true;
    unsigned short cbrBitRate = 160;        // kbit/s
    bool highQuality = true;
    unsigned short vbrMinBitRate = 32;      // kbit/s
    unsigned short vbrMaxBitRate = 320;     // kbit/s
    unsigned char vbrQuality = 4;
    bool errorProtection = false;
    unsigned char channelMode = 0;          // 0 stereo, 1 joint, 2 forced joint, 3 mono
    char versionStr[kVersionBytes] = {};    // at most 9 characters, longer texts cut
    unsigned char quality = 3;
    unsigned char bitRateControlMethod = 1; // 2 is average bit rate
    unsigned char lowpass = 0;
    unsigned short abrBitRate = 0;          // kbit/s

    static constexpr unsigned char kAverageBitRateMethod = 2;

    // The stored settings; with the path of an existing ".mp3" or ".orvmp3" file
    // that opens, that file's encoding replaces them.
    explicit LMp3EncodeSettings(const char* path = nullptr);

    // The bit rate that decides the rate and mode rules: the CBR rate for
    // constant bit rate, else the VBR maximum.
    unsigned short GetRelevantBitRate() const { return constantBitRate ? cbrBitRate : vbrMaxBitRate; }
    // The lowest bit rate the encoder may use: the CBR rate, else the VBR minimum.
    unsigned short GetLowestBitRate() const { return constantBitRate ? cbrBitRate : vbrMinBitRate; }

private:
    void Load();
    void TakeOver(const LMp3FileEncoding& encoding);
};
