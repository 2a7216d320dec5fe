#pragma once
// What encoders hand to multiplexers, and the sound encoder interface.

#include <cstdint>
#include <memory>

// One encoded access unit. The packet owns its bytes.
struct LMediaPacket {
    static constexpr int64_t kNoTime = INT64_MIN;

    int64_t pts = kNoTime;
    int64_t dts = kNoTime;
    int32_t timeBaseNum = 1; // a stamp t is t x num / den seconds
    int32_t timeBaseDen = 1;
    std::unique_ptr<unsigned char[]> data;
    int32_t size = 0;
    uint32_t flags = 0; // bit 0: key frame; sound packets always set it

    static constexpr uint32_t kFlagKey = 1;
};

// Sound in, packets out. Samples are interleaved 32-bit integers holding
// 16-bit sound shifted left by 4 bits.
class LSoundEncoder {
public:
    virtual ~LSoundEncoder() = default;
    // False when the encoder could not take the samples (a dead program, a
    // failed write): the caller's sound is then not in the file.
    virtual bool Encode(const int* samples, int frames) = 0;
    // No more sound: the packets still inside come out of GetNextPacket.
    virtual bool Flush() = 0;
    // The next finished packet, or false when none is ready (or, after
    // Flush, none is left).
    virtual bool GetNextPacket(LMediaPacket& packet) = 0;
};

// One picture for a video encoder: YUV 4:2:0 planes stored top-down.
struct LEncoderPicture {
    const unsigned char* planes[3] = {}; // Y, U, V
    int strides[3] = {};
    int width = 0;
    int height = 0;
    int pixelFormat = 7; // YUV 4:2:0, studio range; packed codes 0..6 use plane 0
    int64_t timeMs = 0;
    // Packed pictures (codes 0..5) whose plane 0 holds the bottom row first.
    bool bottomUp = false;
};

class LVideoEncoder {
public:
    virtual ~LVideoEncoder() = default;
    virtual bool Encode(const LEncoderPicture& frame) = 0;
    virtual bool Flush() = 0;
    virtual bool GetNextPacket(LMediaPacket& packet) = 0;
};
