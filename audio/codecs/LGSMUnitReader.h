// Reads GSM 06.10 audio from a file one unit at a time: the 33-byte frames
// of a ".gsm" file (160 samples each) or the 65-byte two-frame blocks of a
// WAVE data chunk with format tag 49 (320 samples each), with sample-exact
// positions and seeks. It holds what the GSM file and GSM WAVE sources need
// beside their audio-graph fields: the decoder, the owned descriptor, the
// buffer of one unit, the position and the end.
#pragma once

#include "LGSMDecoder.h"

#include <cstdint>

class LGSMUnitReader {
public:
  enum class Layout {
    Normal, // 33-byte frames
    Wave,   // 65-byte blocks of two frames
  };
  static constexpr int kGSMFileRate = 8000;
  static constexpr int kMaxUnitSamples = 320;

  explicit LGSMUnitReader(Layout layout);
  ~LGSMUnitReader();
  LGSMUnitReader(const LGSMUnitReader&) = delete;
  LGSMUnitReader& operator=(const LGSMUnitReader&) = delete;

  // A headerless ".gsm" file; false when it cannot be opened (the end is
  // then 0 and reads give silence).
  bool OpenFile(const char* path);
  // Takes over a descriptor positioned at the first byte of a WAVE data
  // chunk of dataBytes bytes; a size above 0xFFFFFF00 (a file whose writer
  // never finished) or beyond the file's end reaches to the end of the file.
  void AttachWaveData(int fd, unsigned int dataBytes);

  // Fills exactly frames samples; before the start and past the end they are 0.
  void Read(int* buffer, int frames);
  void Seek(int sample);
  int GetPositionSample() const { return fPosition; }
  int GetEndSample() const { return fEnd; }

  // True once a unit inside the end could not be read in full (the file
  // shrank or failed after the open); such a unit reads as silence.
  bool HasReadError() const { return fReadError; }
  // True when the data chunk claimed more bytes than the file holds.
  bool IsTruncated() const { return fTruncated; }

private:
  int UnitBytes() const;
  int UnitSamples() const;
  int64_t UnitOffset(int64_t unit) const;
  void SetEndFromBytes(uint64_t bytes);
  void DecodeSamples(int* out, int count);
  void ReadUnit(int* out);

  Layout fLayout;
  LGSMDecoder fDecoder;
  int fFd = -1;
  int fUnit[kMaxUnitSamples] = {};
  int fIndex;           // next sample of fUnit to hand out; UnitSamples() when empty
  int64_t fDataStart = 0;
  int fPosition = 0;
  int fEnd = 0;
  bool fReadError = false;
  bool fTruncated = false;
};
