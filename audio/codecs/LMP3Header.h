#pragma once

class LMP3ReadFile;

// One MPEG audio Layer III frame header.
struct LMP3Header {
    int mVersion = 0;       // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5, 3 reserved
    int mProtection = 1;    // as coded: 1 = no CRC follows
    int mBitRate = 0;       // bits per second
    int mSampleRateIndex = 0;
    int mPadding = 0;
    int mChannelMode = 0;   // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int mModeExtension = 0;
    int mSkipped = 0;       // bytes passed over by the last search before this header

    static const int VersionTable[4];
    static const int SampleRateTable[4];
    static const int BitRateTable[2][16];

    static constexpr int kMaxSearchShifts = 65535;
    static constexpr int kHeaderBytes = 4;
    static constexpr int kCrcBytes = 2;

    // Searches the next Layer III header from the file's position; on success
    // the file stands behind the header and its CRC.
    bool ReadHeader(LMP3ReadFile& file);

    int SampleRate() const { return SampleRateTable[mSampleRateIndex & 3] >> (mVersion > 2 ? 2 : mVersion); }
    int FrameLength() const
    {
        const int rate = SampleRate();
        return (mVersion == 0 ? 144 : 72) * mBitRate / rate + mPadding;
    }
    int SideInfoLength() const
    {
        if (mVersion == 0)
            return mChannelMode == 3 ? 17 : 32;
        return mChannelMode == 3 ? 9 : 17;
    }
    int SamplesPerFrame() const { return mVersion == 0 ? 1152 : 576; }
    int Channels() const { return mChannelMode == 3 ? 1 : 2; }
    int CrcBytes() const { return mProtection == 0 ? kCrcBytes : 0; }
};
