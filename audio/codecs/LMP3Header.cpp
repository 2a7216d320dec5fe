/*
 * Finds the next usable Layer III frame header by sliding a four-byte window through the file one
 * byte at a time. Tags met on the way are jumped over whole. The fields are assigned only on a
 * match, so a failed search keeps the previous header's values, though the file position has
 * moved.
 */
#include "LMP3Header.h"

#include "LMP3ReadFile.h"

#include <cstring>

// Indexed by the two version bits of the header: 3 gives 0, MPEG-1.
const int LMP3Header::VersionTable[4] = {2, 3, 1, 0};
const int LMP3Header::SampleRateTable[4] = {44100, 48000, 32000, 44100};
const int LMP3Header::BitRateTable[2][16] = {
    {0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000, 0},
    {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000, 0},
};

namespace {
constexpr int kID3v2HeaderBytes = 10;
}

bool LMP3Header::ReadHeader(LMP3ReadFile& file)
{
    unsigned char w[4];
    if (file.Read(w, 4) != 4)
        return false;
    int skipped = 0;
    for (int shifts = 0;;) {
        if (w[0] == 'I' && w[1] == 'D' && w[2] == '3') {
            // A tag inside the stream (also between frames) is passed over whole.
            const int windowStart = file.Tell() - 4;
            unsigned char rest[6];
            if (file.Read(rest, 6) != 6)
                return false;
            // The size has four groups of seven bits, so a set top bit rules out a tag. Final
            // bytes 2 and 1 give 2 * 128 + 1 = 257.
            if (rest[0] != 0xFF && rest[1] != 0xFF && ((rest[2] | rest[3] | rest[4] | rest[5]) & 0x80) == 0) {
                const int size = (rest[2] << 21) | (rest[3] << 14) | (rest[4] << 7) | rest[5];
                file.Skip(size);
                if (file.Read(w, 4) != 4)
                    return false;
                skipped += size + kID3v2HeaderBytes;
                continue;
            }
            // Not a tag after all: back to just behind the window, so that the search goes on byte
            // by byte.
            file.Seek(windowStart + 4);
        }
        const int versionBits = (w[1] >> 3) & 3;
        const int layerBits = (w[1] >> 1) & 3;
        const int version = VersionTable[versionBits];
        const int bitRate = BitRateTable[version == 0 ? 0 : 1][w[2] >> 4];
        const int rateIndex = (w[2] >> 2) & 3;
        // FF FB 90 00 passes: MPEG-1, Layer III, 128000 bits per second, 44100 Hz. Table entries
        // of 0 refuse rate codes 0 and 15.
        if (w[0] == 0xFF && w[1] >= 0xE0 && layerBits == 1 && bitRate != 0 && rateIndex <= 2) {
            mVersion = version;
            mProtection = w[1] & 1;
            mBitRate = bitRate;
            mSampleRateIndex = rateIndex;
            mPadding = (w[2] >> 1) & 1;
            mChannelMode = w[3] >> 6;
            mModeExtension = (w[3] >> 4) & 3;
            mSkipped = skipped;
            if (mProtection == 0)
                file.Skip(kCrcBytes);  // the CRC is not checked
            return true;
        }
        // Only single-byte shifts count towards the limit; the length of a tag does not.
        if (++shifts > kMaxSearchShifts)
            return false;
        unsigned char next;
        if (!file.ReadByte(next))
            return false;
        memmove(w, w + 1, 3);
        w[3] = next;
        ++skipped;
    }
}
