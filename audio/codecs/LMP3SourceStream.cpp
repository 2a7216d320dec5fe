// Stream reading: the per-frame header step and the first-frame analysis.
#include "LMP3Source.h"

#include <cstring>

namespace {

// Holds with the tag's optional fields all present: 4 word + 4 flags + 4 frame count + 4 byte
// count + 100 seek table + 4 quality = 120.
constexpr int kLameTagOffset = 120;  // from the "Xing"/"Info" word to the "LAME" word
constexpr int kVbriCountOffset = 10; // bytes from behind "VBRI" to its frame count
constexpr int kDefaultQuality = 57;

unsigned int BigEndian32(const unsigned char* p)
{
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
}

int VbrQualityFromPreset(int preset, int current)
{
    switch (preset) {
    case 410: return 9;
    case 420: return 8;
    case 430: return 7;
    case 440: return 6;
    case 450: return 5;
    case 460: return 4;
    case 470: return 3;
    case 480: return 2;
    case 490: return 1;
    case 500: return 0;
    case 1000: return 3;
    case 1001: return 2;
    case 1002: return 0;
    case 1003: return 0;
    case 1004: return 2;
    case 1005: return 0;
    case 1006: return 4;
    case 1007: return 4;
    default: return current;
    }
}

bool IsTagWord(const unsigned char* p)
{
    return memcmp(p, "Xing", 4) == 0 || memcmp(p, "Info", 4) == 0 || memcmp(p, "VBRI", 4) == 0;
}

}  // namespace

// Each pass lets ReadHeader find a header and accepts it only if it fits the stream header kept by
// DecodeInitialHeader. After kMaxHeaderSearches misfits the two positions in shared keep their old
// values, but mHeader holds the last header read.
bool LMP3Source::DecodeHeader(LMP3SharedData* shared)
{
    int searchStart = mFile.Tell();
    LMP3Header& h = shared->mHeader;
    for (int search = 0; search < kMaxHeaderSearches; ++search) {
        if (!h.ReadHeader(mFile))
            return false;
        const int headerPosition = searchStart + h.mSkipped;
        // Only mono against the other modes counts, because a stream may switch between plain and
        // joint stereo from frame to frame.
        if (h.mVersion == mStreamHeader.mVersion && h.mSampleRateIndex == mStreamHeader.mSampleRateIndex
            && (h.mChannelMode == 3) == (mStreamHeader.mChannelMode == 3)) {
            shared->mHeaderPosition = headerPosition;
            shared->mNextFramePosition = headerPosition + h.FrameLength();
            return true;
        }
        // A header of another stream, most likely a false sync: search on
        // from the byte behind its first one.
        searchStart = headerPosition + 1;
        mFile.Seek(searchStart);
    }
    return false;
}

// Finds where the audio starts and whether the bit rate varies. A tag with a frame count settles
// both at once; otherwise the first frames are scanned. Paths that succeed leave the file at
// mDataStart.
bool LMP3Source::DecodeInitialHeader()
{
    const int start = mFile.Tell();
    if (!mStreamHeader.ReadHeader(mFile))
        return false;
    const int firstHeader = start + mStreamHeader.mSkipped;
    const int firstFrameEnd = firstHeader + mStreamHeader.FrameLength();
    mEncoder.bitRateKbps = static_cast<unsigned short>(mStreamHeader.mBitRate / 1000);
    mPaddingSeen = false;

    unsigned char side[32] = {};
    const int sideLength = mStreamHeader.SideInfoLength();
    const int sideRead = mFile.Read(side, sideLength);
    bool sideEmpty = true;
    for (int i = 0; i < sideRead; ++i)
        sideEmpty = sideEmpty && side[i] == 0;
    mSideInfoEnd = mFile.Tell();

    int tagPosition = mFile.Tell();
    unsigned char tag[4] = {};
    mFile.Read(tag, 4);
    if (mStreamHeader.mProtection == 0 && !IsTagWord(tag)) {
        // Encoders place the tag right behind the side information counted
        // from the header, whether or not the tag frame says it has a CRC.
        tagPosition -= LMP3Header::kCrcBytes;
        mFile.Seek(tagPosition);
        if (mFile.Read(tag, 4) != 4 || !IsTagWord(tag)) {
            memset(tag, 0, sizeof tag);
            tagPosition += LMP3Header::kCrcBytes;
        }
        mFile.Seek(tagPosition + 4);
    }
    if (IsTagWord(tag))
        sideEmpty = true;  // a tag frame carries no audio
    if (memcmp(tag, "Xing", 4) == 0) {
        unsigned char fields[8] = {};
        mFile.Read(fields, 8);
        mFile.mLameTagPosition = tagPosition + kLameTagOffset;
        // Bit 0 of the flags says that a frame count follows. Without it the LAME tag is still
        // read, and the scan below decides on the bit rate.
        if (BigEndian32(fields) & 1) {
            mFrameCount = static_cast<int>(BigEndian32(fields + 4) & 0x7FFFFFFF);
            mCountKnown = true;
            mVariableBitRate = true;
            mFile.mDataStart = firstFrameEnd;
            DecodeLameTag();
            mFile.Seek(mFile.mDataStart);
            return true;
        }
        DecodeLameTag();
    } else if (memcmp(tag, "VBRI", 4) == 0) {
        unsigned char fields[4] = {};
        mFile.Skip(kVbriCountOffset);
        mFile.Read(fields, 4);
        mFrameCount = static_cast<int>(BigEndian32(fields) & 0x7FFFFFFF);
        mCountKnown = true;
        mVariableBitRate = true;
        mFile.Seek(firstFrameEnd);
        mFile.mDataStart = firstFrameEnd;
        return true;
    } else if (memcmp(tag, "Info", 4) == 0) {
        mFile.mLameTagPosition = tagPosition + kLameTagOffset;
        DecodeLameTag();
    }

    mFile.Seek(firstFrameEnd);
    // Side information of zeros only is taken as a frame without audio, which is skipped;
    // otherwise the first frame is itself played, so the data starts at its header.
    mFile.mDataStart = sideEmpty ? firstFrameEnd : firstHeader;

    // Scan the first frames: bit-rate changes from the fifth frame on make
    // the stream one of variable bit rate.
    long bitRateSum = 0;
    int scanned = 0;
    int previousBitRate = 0;
    int scanPosition = mFile.mDataStart;
    mFile.Seek(scanPosition);
    while (scanned < kHeaderScanFrames) {
        LMP3Header h;
        if (!h.ReadHeader(mFile)) {
            // A short file ends the scan with what it has, but one header is required; this also
            // keeps scanned above zero for the division below.
            if (scanned == 0)
                return false;
            break;
        }
        // Leaves the last scanned header as the pattern that DecodeHeader compares with.
        mStreamHeader = h;
        const int headerPosition = scanPosition + h.mSkipped;
        bitRateSum += h.mBitRate;
        // scanned still counts the frames before this one, so the fifth is compared with the
        // fourth: 64, 128, 128, 128, 128 stays constant, while 128 four times and then 160 does
        // not.
        if (scanned >= 4 && h.mBitRate != previousBitRate)
            mVariableBitRate = true;
        if (h.mPadding)
            mPaddingSeen = true;
        previousBitRate = h.mBitRate;
        ++scanned;
        scanPosition = headerPosition + h.FrameLength();
        mFile.Seek(scanPosition);
    }
    if (mVariableBitRate) {
        mPaddingSeen = false;
        mStreamHeader.mBitRate = static_cast<int>(bitRateSum / scanned);
        // 144 is 1152 samples / 8 bits, 72 is 576 / 8. At 128000 bit/s and 44100 Hz a frame
        // averages 417.96 bytes, and 1,000,000 bytes give 2392 frames, the fraction dropped.
        mBytesPerFrame = static_cast<double>(mStreamHeader.mBitRate) * (mStreamHeader.mVersion == 0 ? 144 : 72)
            / mStreamHeader.SampleRate();
        mFrameCount = mBytesPerFrame > 0
            ? static_cast<int>((mFile.mDataEnd - mFile.mDataStart) / mBytesPerFrame) : -1;
    }
    mFile.Seek(mFile.mDataStart);
    return true;
}

void LMP3Source::DecodeLameTag()
{
    const int at = mFile.mLameTagPosition;
    if (at <= 119)
        return;
    unsigned char b[28] = {};
    mFile.Seek(at);
    if (mFile.Read(b, 4) < 4 || memcmp(b, "LAME", 4) != 0)
        return;
    unsigned char quality = 0;
    mFile.Seek(at - 1);
    if (mFile.Read(&quality, 1) < 1)
        return;
    // 78 gives 100 - 78 = 22, hence vbrQuality 2 and algorithmQuality 2; 0 or 101 counts as 57,
    // giving 4 and 3.
    const int q = (quality >= 1 && quality <= 100) ? quality : kDefaultQuality;
    mEncoder.vbrQuality = static_cast<unsigned char>((100 - q) / 10);
    mEncoder.algorithmQuality = static_cast<unsigned char>((100 - q) % 10);
    mFile.Seek(at);
    const int got = mFile.Read(b, 28);
    // From here each length test guards the bytes used next, so a cut tag fills the leading fields
    // and leaves the others as they were.
    if (got < 9)
        return;
    memcpy(mEncoder.version, b, 9);
    mEncoder.version[9] = 0;
    if (got < 10)
        return;
    mEncoder.vbrMethod = b[9] & 0x0F;
    if (got < 11)
        return;
    mEncoder.lowPass = b[10];
    if (got < 21)
        return;
    mEncoder.tagBitRate = b[20];
    // 0 and 255 give no exact rate, so the rate already known stands in, capped to fit a byte: 320
    // becomes 255.
    if (b[20] >= 1 && b[20] <= 254)
        mEncoder.bitRateKbps = b[20];
    else
        mEncoder.tagBitRate = static_cast<unsigned char>(mEncoder.bitRateKbps < 255 ? mEncoder.bitRateKbps : 255);
    if (got < 28)
        return;
    const int preset = ((b[26] << 8) | b[27]) & 0x7FF;
    mEncoder.vbrQuality = static_cast<unsigned char>(VbrQualityFromPreset(preset, mEncoder.vbrQuality));
    // Two 12-bit numbers share three bytes: 0x24 0x04 0xC8 gives a delay of 0x240 = 576 and a
    // padding of 0x4C8 = 1224.
    mEncoderDelay = (b[21] << 4) | (b[22] >> 4);
    mEncoderPadding = ((b[22] & 0x0F) << 8) | b[23];
    mEncoder.stereoMode = static_cast<unsigned char>((b[24] >> 2) & 7);
}
