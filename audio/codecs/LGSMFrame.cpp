/*
 * Packs and unpacks the parameters of a frame. A single walk, ForEachField, fixes the field order
 * for every layout and for the flat parameter array, so the layouts differ only in bit order and
 * in where the first field starts. In a WAVE block the first frame must be written before the
 * second, which keeps the low nibble it finds in the shared byte.
 */
#include "LGSMFrame.h"

namespace {

// The ratios take 36 bits and each sub-frame 7 + 2 + 2 + 6 + 39 = 56, so a frame is 36 + 4 * 56 =
// 260 bits.
constexpr int kLARBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};
constexpr int kNcBits = 7;
constexpr int kBcBits = 2;
constexpr int kMcBits = 2;
constexpr int kXmaxcBits = 6;
constexpr int kPulseBits = 3;

// Calls visit(field, bits) for every parameter in stream order.
template <typename Frame, typename Visit> void ForEachField(Frame& frame, Visit&& visit) {
  for (int i = 0; i < 8; i++)
    visit(frame.LARc[i], kLARBits[i]);
  for (auto& sub : frame.subFrames) {
    visit(sub.Nc, kNcBits);
    visit(sub.bc, kBcBits);
    visit(sub.Mc, kMcBits);
    visit(sub.xmaxc, kXmaxcBits);
    for (auto& pulse : sub.xMc)
      visit(pulse, kPulseBits);
  }
}

// Most significant bit first.
class MsbReader {
public:
  explicit MsbReader(const unsigned char* bytes) : fBytes(bytes) {}
  int16_t Get(int bits) {
    // Fetches a byte only when bits run short, so reading 4 + 260 bits touches exactly 33 bytes.
    while (fCount < bits) {
      fAcc = fAcc << 8 | *fBytes++;
      fCount += 8;
    }
    fCount -= bits;
    // Bits already handed out remain above fCount in the accumulator; the mask removes them.
    return int16_t((fAcc >> fCount) & ((1u << bits) - 1));
  }

private:
  const unsigned char* fBytes;
  uint32_t fAcc = 0;
  int fCount = 0;
};

class MsbWriter {
public:
  explicit MsbWriter(unsigned char* bytes) : fBytes(bytes) {}
  void Put(int value, int bits) {
    // The mask keeps an oversized value from spilling into neighbouring fields.
    fAcc = fAcc << bits | (uint32_t(value) & ((1u << bits) - 1));
    fCount += bits;
    while (fCount >= 8) {
      fCount -= 8;
      *fBytes++ = uint8_t(fAcc >> fCount);
    }
  }

private:
  unsigned char* fBytes;
  uint32_t fAcc = 0;
  int fCount = 0;
};

// Least significant bit first, starting skipBits into the first byte.
class LsbReader {
public:
  LsbReader(const unsigned char* bytes, int skipBits) : fBytes(bytes + 1), fAcc(*bytes >> skipBits), fCount(8 - skipBits) {}
  int16_t Get(int bits) {
    while (fCount < bits) {
      // New bytes go above the unread bits, so a field that crosses a byte boundary takes its low
      // bits from the earlier byte.
      fAcc |= uint32_t(*fBytes++) << fCount;
      fCount += 8;
    }
    const int16_t value = int16_t(fAcc & ((1u << bits) - 1));
    fAcc >>= bits;
    fCount -= bits;
    return value;
  }

private:
  const unsigned char* fBytes;
  uint32_t fAcc;
  int fCount;
};

// Least significant bit first; the first byte keeps its lowest keepBits bits.
class LsbWriter {
public:
  // Seeds the accumulator with the bits to keep, so the first byte is written back with them
  // intact.
  LsbWriter(unsigned char* bytes, int keepBits)
      : fBytes(bytes), fAcc(*bytes & ((1u << keepBits) - 1)), fCount(keepBits) {}
  void Put(int value, int bits) {
    fAcc |= (uint32_t(value) & ((1u << bits) - 1)) << fCount;
    fCount += bits;
    while (fCount >= 8) {
      *fBytes++ = uint8_t(fAcc);
      fAcc >>= 8;
      fCount -= 8;
    }
  }
  // Writes the last partial byte, its unused high bits clear.
  void Flush() {
    if (fCount > 0)
      *fBytes = uint8_t(fAcc);
  }

private:
  unsigned char* fBytes;
  uint32_t fAcc;
  int fCount;
};

} // namespace

void LGSMFrame::DecodeNormal(const unsigned char* bytes) {
  MsbReader reader(bytes);
  reader.Get(4); // the signature, not needed to decode
  ForEachField(*this, [&](int16_t& field, int bits) { field = reader.Get(bits); });
}

void LGSMFrame::EncodeNormal(unsigned char* bytes) const {
  MsbWriter writer(bytes);
  writer.Put(kSignature, 4);
  ForEachField(*this, [&](const int16_t& field, int bits) { writer.Put(field, bits); });
}

void LGSMFrame::DecodeWave1(const unsigned char* block) {
  LsbReader reader(block, 0);
  ForEachField(*this, [&](int16_t& field, int bits) { field = reader.Get(bits); });
}

void LGSMFrame::DecodeWave2(const unsigned char* blockPlus32) {
  LsbReader reader(blockPlus32, 4);
  ForEachField(*this, [&](int16_t& field, int bits) { field = reader.Get(bits); });
}

void LGSMFrame::EncodeWave1(unsigned char* block) const {
  LsbWriter writer(block, 0);
  ForEachField(*this, [&](const int16_t& field, int bits) { writer.Put(field, bits); });
  writer.Flush(); // 260 bits: byte 32 gets its low nibble, the high one clear
}

// Needs no Flush: the 4 kept bits and 260 new ones fill 33 whole bytes.
void LGSMFrame::EncodeWave2(unsigned char* blockPlus32) const {
  LsbWriter writer(blockPlus32, 4);
  ForEachField(*this, [&](const int16_t& field, int bits) { writer.Put(field, bits); });
}

void LGSMFrame::ToParameters(int16_t* parameters) const {
  ForEachField(*this, [&](const int16_t& field, int) { *parameters++ = field; });
}

// Copies values without a range check; bits beyond a field's width are dropped only when an Encode
// method packs them.
void LGSMFrame::FromParameters(const int16_t* parameters) {
  ForEachField(*this, [&](int16_t& field, int) { field = *parameters++; });
}
