#include "LGSMUnitReader.h"
#include "LFileOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {
constexpr int kFrameSamples = LGSMBase::kFrameSamples;
constexpr unsigned int kAbsentDataBytes = 0xFFFFFF00; // sizes above this were never written

int64_t FileSize(int fd) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0)
    return 0;
  return info.st_size;
}

// Reads exactly count bytes unless the file ends or fails first.
bool ReadFully(int fd, unsigned char* bytes, int count) {
  int done = 0;
  while (done < count) {
    const ssize_t got = read(fd, bytes + done, size_t(count - done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    done += int(got);
  }
  return true;
}
} // namespace

LGSMUnitReader::LGSMUnitReader(Layout layout) : fLayout(layout), fIndex(UnitSamples()) {}

LGSMUnitReader::~LGSMUnitReader() {
  if (fFd >= 0)
    close(fFd);
}

int LGSMUnitReader::UnitBytes() const {
  return fLayout == Layout::Normal ? LGSMFrame::kNormalBytes : LGSMFrame::kWaveBlockBytes;
}

int LGSMUnitReader::UnitSamples() const {
  return fLayout == Layout::Normal ? kFrameSamples : 2 * kFrameSamples;
}

int64_t LGSMUnitReader::UnitOffset(int64_t unit) const { return fDataStart + unit * UnitBytes(); }

void LGSMUnitReader::SetEndFromBytes(uint64_t bytes) {
  // Whole units only; the sample count must fit the 32-bit positions.
  const uint64_t units = std::min<uint64_t>(bytes / uint64_t(UnitBytes()), INT_MAX / UnitSamples());
  fEnd = int(units) * UnitSamples();
}

bool LGSMUnitReader::OpenFile(const char* path) {
  fFd = LOpenFileForReading(path);
  fDataStart = 0;
  SetEndFromBytes(uint64_t(FileSize(fFd)));
  return fFd >= 0;
}

void LGSMUnitReader::AttachWaveData(int fd, unsigned int dataBytes) {
  fFd = fd;
  const off_t here = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
  fDataStart = here < 0 ? 0 : here;
  const int64_t available = std::max<int64_t>(0, FileSize(fd) - fDataStart);
  uint64_t bytes = dataBytes;
  if (dataBytes > kAbsentDataBytes) {
    bytes = uint64_t(available);
  } else if (int64_t(dataBytes) > available) {
    bytes = uint64_t(available);
    fTruncated = true;
  }
  SetEndFromBytes(bytes);
}

void LGSMUnitReader::Read(int* buffer, int frames) {
  if (frames <= 0)
    return;
  // Advance the position.
  int64_t p = fPosition;
  const int64_t next = p + frames;
  fPosition = int(std::min<int64_t>(next, INT_MAX));
  // Wholly before the start.
  if (next <= 0) {
    std::fill(buffer, buffer + frames, 0);
    return;
  }
  // Partly before the start.
  int done = 0;
  if (p < 0) {
    done = int(-p);
    std::fill(buffer, buffer + done, 0);
    p = 0;
  }
  // Past the end.
  const int decodable = int(std::max<int64_t>(0, std::min<int64_t>(next, fEnd) - p));
  // Decode in file order.
  DecodeSamples(buffer + done, decodable);
  done += decodable;
  std::fill(buffer + done, buffer + frames, 0);
}

void LGSMUnitReader::DecodeSamples(int* out, int count) {
  const int unitSamples = UnitSamples();
  // What the buffer still holds,
  const int buffered = std::min(count, unitSamples - fIndex);
  std::copy(fUnit + fIndex, fUnit + fIndex + buffered, out);
  fIndex += buffered;
  out += buffered;
  count -= buffered;
  // whole units straight into the caller's buffer,
  for (; count >= unitSamples; count -= unitSamples, out += unitSamples)
    ReadUnit(out);
  // and the start of one more unit.
  if (count > 0) {
    ReadUnit(fUnit);
    std::copy(fUnit, fUnit + count, out);
    fIndex = count;
  }
}

void LGSMUnitReader::ReadUnit(int* out) {
  unsigned char bytes[LGSMFrame::kWaveBlockBytes];
  if (fFd < 0 || !ReadFully(fFd, bytes, UnitBytes())) {
    fReadError = true;
    std::fill(out, out + UnitSamples(), 0);
    return;
  }
  LGSMFrame frame;
  if (fLayout == Layout::Normal) {
    frame.DecodeNormal(bytes);
    fDecoder.DecodeFrame(frame, out);
  } else {
    frame.DecodeWave1(bytes);
    fDecoder.DecodeFrame(frame, out);
    frame.DecodeWave2(bytes + LGSMFrame::kWaveSecondOffset);
    fDecoder.DecodeFrame(frame, out + kFrameSamples);
  }
}

void LGSMUnitReader::Seek(int sample) {
  // A seek restarts the decoder at a unit boundary.
  const int unitSamples = UnitSamples();
  fDecoder.Reset();
  fIndex = unitSamples;
  fPosition = sample;
  if (fFd < 0)
    return;
  if (sample <= 0) {
    // Before the start.
    lseek(fFd, UnitOffset(0), SEEK_SET);
  } else if (sample < fEnd) {
    // Inside: decode the unit holding the sample.
    lseek(fFd, UnitOffset(sample / unitSamples), SEEK_SET);
    ReadUnit(fUnit);
    fIndex = sample % unitSamples;
  } else {
    // At or past the end.
    lseek(fFd, UnitOffset(fEnd / unitSamples), SEEK_SET);
  }
}
