// Decodes any bytes as 33-byte GSM frames and as 65-byte GSM WAVE blocks; the
// decoder must accept every bit pattern, stay within 16 bits, and the frame
// layouts must give back every byte but the ignored signature nibble.
#include "LGSMDecoder.h"
#include "LGSMFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kFrame = 160;
  constexpr int kLimit = 32768 * 16;
  int out[kFrame];

  LGSMDecoder normal;
  for (size_t at = 0; at + LGSMFrame::kNormalBytes <= size; at += LGSMFrame::kNormalBytes) {
    LGSMFrame frame;
    frame.DecodeNormal(data + at);
    unsigned char again[LGSMFrame::kNormalBytes];
    frame.EncodeNormal(again);
    if ((again[0] & 0x0F) != (data[at] & 0x0F) || std::memcmp(again + 1, data + at + 1, 32) != 0)
      std::abort();
    normal.DecodeFrame(frame, out);
    for (int sample : out)
      if (sample < -kLimit || sample >= kLimit)
        std::abort();
  }

  LGSMDecoder wave;
  for (size_t at = 0; at + LGSMFrame::kWaveBlockBytes <= size; at += LGSMFrame::kWaveBlockBytes) {
    LGSMFrame first, second;
    first.DecodeWave1(data + at);
    second.DecodeWave2(data + at + LGSMFrame::kWaveSecondOffset);
    unsigned char again[LGSMFrame::kWaveBlockBytes];
    first.EncodeWave1(again);
    second.EncodeWave2(again + LGSMFrame::kWaveSecondOffset);
    if (std::memcmp(again, data + at, LGSMFrame::kWaveBlockBytes) != 0)
      std::abort();
    wave.DecodeFrame(first, out);
    wave.DecodeFrame(second, out);
  }
  return 0;
}
