#include "LGSMWaveWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr int kFrameSamples = LGSMBase::kFrameSamples;
constexpr int kBlockBytes = LGSMFrame::kWaveBlockBytes;
constexpr uint32_t kRiffSizeBeyondData = 40; // "WAVE", the format chunk and the data chunk's header
constexpr uint32_t kFormatChunkBytes = 20;
constexpr uint16_t kExtraFormatBytes = 2;
constexpr uint32_t kProvisionalRiffSize = 0xFFFFFFFF;
constexpr uint32_t kProvisionalDataSize = 0xFFFFFFD7;
// The RIFF size must still fit in 32 bits after the last block.
constexpr uint32_t kMaxDataBytes = (0xFFFFFFFFu - kRiffSizeBeyondData) / kBlockBytes * kBlockBytes;

void Put16(unsigned char* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

void Put32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; i++)
    at[i] = uint8_t(value >> (8 * i));
}
} // namespace

LGSMWaveWriter::LGSMWaveWriter(const char* path, int rate) : fRate(rate) {
  // Lock before emptying the file, so that a file another process holds
  // locked keeps its contents. Devices cannot be emptied (EINVAL) and need not be.
  fFd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fFd >= 0 && (flock(fFd, LOCK_SH | LOCK_NB) != 0 || (ftruncate(fFd, 0) != 0 && errno != EINVAL))) {
    close(fFd);
    fFd = -1;
  }
  if (fFd < 0) {
    fError = true;
    return;
  }
  WriteRIFF(false);
}

LGSMWaveWriter::~LGSMWaveWriter() { Close(); }

void LGSMWaveWriter::FormatHeader(unsigned char* header, int rate, uint32_t dataBytes, bool final) {
  const uint32_t bytesPerSecond = uint32_t(int64_t(rate) * kBlockBytes / kBlockSamples);
  std::memcpy(header + 0, "RIFF", 4);
  Put32(header + 4, final ? dataBytes + kRiffSizeBeyondData : kProvisionalRiffSize);
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  Put32(header + 16, kFormatChunkBytes);
  Put16(header + 20, kFormatTag);
  Put16(header + 22, 1); // mono
  Put32(header + 24, uint32_t(rate));
  Put32(header + 28, bytesPerSecond);
  Put16(header + 32, kBlockBytes);
  Put16(header + 34, 0); // bits per sample: not a PCM format
  Put16(header + 36, kExtraFormatBytes);
  Put16(header + 38, kBlockSamples);
  std::memcpy(header + 40, "data", 4);
  Put32(header + 44, final ? dataBytes : kProvisionalDataSize);
}

void LGSMWaveWriter::WriteRIFF(bool final) {
  unsigned char header[kHeaderBytes];
  FormatHeader(header, fRate, fDataBytes, final);
  if (lseek(fFd, 0, SEEK_SET) != 0 || !WriteAll(header, kHeaderBytes))
    fError = true;
}

bool LGSMWaveWriter::WriteAll(const unsigned char* bytes, int count) {
  int done = 0;
  while (done < count) {
    const ssize_t wrote = write(fFd, bytes + done, size_t(count - done));
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return false;
    done += int(wrote);
  }
  return true;
}

void LGSMWaveWriter::EncodeBlock(const int* samples) {
  unsigned char block[kBlockBytes];
  LGSMFrame frame;
  fEncoder.EncodeFrame(samples, frame);
  frame.EncodeWave1(block);
  fEncoder.EncodeFrame(samples + kFrameSamples, frame);
  frame.EncodeWave2(block + LGSMFrame::kWaveSecondOffset);
  if (fDataBytes >= kMaxDataBytes) {
    fError = true;
    return;
  }
  if (fFd >= 0 && !WriteAll(block, kBlockBytes)) {
    fError = true;
    return;
  }
  fDataBytes += kBlockBytes;
}

void LGSMWaveWriter::Write(const int* samples, int frames) {
  if (frames <= 0)
    return;
  // Top up the pending samples first.
  if (fPendingCount > 0) {
    const int take = std::min(frames, kBlockSamples - fPendingCount);
    std::copy(samples, samples + take, fPending + fPendingCount);
    fPendingCount += take;
    samples += take;
    frames -= take;
    if (fPendingCount < kBlockSamples)
      return;
    EncodeBlock(fPending);
    fPendingCount = 0;
  }
  // Whole blocks straight from the input.
  for (; frames >= kBlockSamples; frames -= kBlockSamples, samples += kBlockSamples)
    EncodeBlock(samples);
  // Keep the rest for later.
  std::copy(samples, samples + frames, fPending);
  fPendingCount = frames;
}

bool LGSMWaveWriter::Close() {
  if (fFd < 0)
    return !fError;
  // The last, partial block padded with silence.
  if (fPendingCount > 0) {
    std::fill(fPending + fPendingCount, fPending + kBlockSamples, 0);
    EncodeBlock(fPending);
    fPendingCount = 0;
  }
  // The final sizes, 3. and the close.
  WriteRIFF(true);
  if (close(fFd) != 0)
    fError = true;
  fFd = -1;
  return !fError;
}
