// Decodes any bytes as 33-byte GSM frames and as 65-byte GSM WAVE blocks; the
// decoder must accept every bit pattern, stay within 16 bits, and the frame
// layouts must give back every byte but the ignored signature nibble. The
// same bytes as a WAVE data chunk of any claimed size are then read with
// seeks and reads of any length.
#include "LGSMDecoder.h"
#include "LGSMFrame.h"
#include "LGSMUnitReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void ReadAsWaveData(const uint8_t* data, size_t size) {
  if (size < 8)
    return;
  const int fd = memfd_create("gsm-wave-data", MFD_CLOEXEC);
  if (fd < 0)
    return;
  if (write(fd, data + 8, size - 8) != ssize_t(size - 8) || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return;
  }
  unsigned int claimed = 0;
  std::memcpy(&claimed, data, 4);
  LGSMUnitReader reader(LGSMUnitReader::Layout::Wave);
  reader.AttachWaveData(fd, claimed);
  if (reader.GetEndSample() < 0)
    std::abort();
  // Bytes 4..7 steer a few seeks and reads around the ends.
  std::vector<int> out(1000);
  for (int step = 0; step < 4; step++) {
    const int seek = int(int8_t(data[4 + step])) * 37;
    reader.Seek(seek);
    const int count = 1 + data[(4 + step + 1) % 8] * 3;
    reader.Read(out.data(), count);
    if (reader.GetPositionSample() != seek + count)
      std::abort();
  }
}

} // namespace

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

  ReadAsWaveData(data, size);
  return 0;
}
