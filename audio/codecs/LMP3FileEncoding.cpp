/*
 * Opens a file as an MP3 source just long enough to copy its encoder tag and first stream header
 * into the caller's structure. When the source reports an error, the structure is left untouched.
 */
#include "LMP3FileEncoding.h"

#include "LMP3Source.h"

#include <cstring>

namespace {
// Bit-rate methods of the encoder tag that are constant bit rate.
constexpr unsigned char kTagMethodConstant = 1;
constexpr unsigned char kTagMethodConstantTwoPass = 8;
constexpr int kBitsPerKilobit = 1000;
}

bool LMP3ReadFileEncoding(const char* path, LMp3FileEncoding& encoding)
{
    LMP3Source source(path, false, true);
    if (source.Error())
        return false;
    const LMP3EncoderSettings& tag = source.mEncoder;
    // Methods other than 1 and 8, 0 included, count as variable.
    encoding.variableBitRate = tag.vbrMethod != kTagMethodConstant && tag.vbrMethod != kTagMethodConstantTwoPass;
    // The header holds bits per second: 128000 becomes 128.
    encoding.firstFrameKbps = static_cast<unsigned short>(source.mStreamHeader.mBitRate / kBitsPerKilobit);
    encoding.tagBitRateKbps = tag.tagBitRate;
    encoding.vbrQuality = tag.vbrQuality;
    encoding.quality = tag.algorithmQuality;
    encoding.bitRateControlMethod = tag.vbrMethod;
    encoding.lowpass = tag.lowPass;
    encoding.abrBitRate = tag.tagBitRate;
    std::memcpy(encoding.version, tag.version, sizeof encoding.version);
    // Ends the text even when the tag fills the whole field.
    encoding.version[sizeof encoding.version - 1] = 0;
    encoding.protectionFieldZero = source.mStreamHeader.mProtection == 0;
    encoding.channelMode = static_cast<unsigned char>(source.mStreamHeader.mChannelMode);
    return true;
}
