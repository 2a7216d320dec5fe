#pragma once
// The exchange between LVideoEncoderH264 and its encoder program: a 4-byte
// command word, then the command's record; integers in the machine's byte
// order, fields without gaps. Pictures and packets pass through the shared
// memory file named in the settings record. Used by both sides.

#include <cstdint>
#include <cstring>

namespace h264pipe {

constexpr int32_t kTag = 0x12345;

enum Command : int32_t { kStart = 1, kEncode = 2, kFlush = 3, kQuit = 4 };

// Settings record (command 1).
namespace settings {
constexpr int kBytes = 336;
constexpr int kGlobalHeader = 0, kWidth = 1, kHeight = 5, kAspectNum = 9, kAspectDen = 13, kTimeBaseNum = 17,
              kTimeBaseDen = 21, kCrf = 25, kThreads = 33, kPath = 37, kPathBytes = 256, kTransport1 = 293,
              kProfile = 294, kProfileBytes = 20, kLevel = 314, kTransport2 = 318, kTuning2 = 319, kTuning1 = 323,
              kTuning3 = 327, kTag = 331, kCompatibility = 335;
} // namespace settings
// Reply to command 1: header length, tag; then the header bytes.
constexpr int kStartReplyBytes = 8;

// Frame record (command 2).
namespace frame {
constexpr int kBytes = 57;
constexpr int kOffsetY = 0, kOffsetU = 4, kOffsetV = 8, kSizeY = 12, kSizeU = 16, kSizeV = 20, kStrideY = 24,
              kStrideU = 28, kStrideV = 32, kOutputOffset = 36, kOutputSize = 40, kStamp = 44, kTag = 52,
              kForceKey = 56;
} // namespace frame

// Output area record (command 3): offset, size, tag.
constexpr int kOutputAreaBytes = 12;

// Packet reply (commands 2 and 3).
namespace packet {
constexpr int kBytes = 25;
constexpr int kSize = 0, kPts = 4, kDts = 12, kKey = 20, kTag = 21;
} // namespace packet

// Reply to command 4: the tag.
constexpr int kQuitReplyBytes = 4;

template <typename T> void Put(unsigned char* record, int offset, T value)
{
    memcpy(record + offset, &value, sizeof value);
}

template <typename T> T Get(const unsigned char* record, int offset)
{
    T value;
    memcpy(&value, record + offset, sizeof value);
    return value;
}

} // namespace h264pipe
