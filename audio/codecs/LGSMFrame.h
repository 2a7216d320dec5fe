// The 76 parameters of one GSM 06.10 frame (160 samples at 8000 Hz) and its
// two byte layouts: the 33-byte frame of ".gsm" files and the 65-byte block
// of two frames in WAVE files with format tag 49.
#pragma once

#include <cstdint>

// Parameters of one 40-sample sub-frame.
struct LGSMSubFrame {
  int16_t Nc = 0;      // LTP lag, 7 bits (40..120 when valid)
  int16_t bc = 0;      // LTP gain index, 2 bits
  int16_t Mc = 0;      // RPE grid position, 2 bits
  int16_t xmaxc = 0;   // block amplitude, 6 bits
  int16_t xMc[13] = {}; // RPE pulses, 3 bits each

  bool operator==(const LGSMSubFrame&) const = default;
};

class LGSMFrame {
public:
  static constexpr int kNormalBytes = 33;     // one frame with its signature nibble
  static constexpr int kWaveBlockBytes = 65;  // two frames, no signature
  static constexpr int kWaveSecondOffset = 32; // the second frame starts in this byte's high nibble
  static constexpr int kParameterCount = 76;
  static constexpr uint8_t kSignature = 0xD;

  int16_t LARc[8] = {}; // coded log-area ratios of 6, 6, 5, 5, 4, 4, 3, 3 bits
  LGSMSubFrame subFrames[4];

  bool operator==(const LGSMFrame&) const = default;

  // The 33-byte layout, most significant bit first, after a 4-bit signature
  // that reading ignores.
  void DecodeNormal(const unsigned char* bytes);
  void EncodeNormal(unsigned char* bytes) const;

  // The 65-byte block, least significant bit first. The second frame shares
  // byte 32 with the first: EncodeWave1 writes bytes 0..32 with the high
  // nibble of byte 32 clear, then EncodeWave2(block + 32) ORs into that
  // nibble and writes bytes 33..64.
  void DecodeWave1(const unsigned char* block);
  void DecodeWave2(const unsigned char* blockPlus32);
  void EncodeWave1(unsigned char* block) const;
  void EncodeWave2(unsigned char* blockPlus32) const;

  // All 76 parameters in stream order (LARc, then per sub-frame Nc, bc, Mc,
  // xmaxc and the 13 pulses), and back.
  void ToParameters(int16_t* parameters) const;
  void FromParameters(const int16_t* parameters);
};
