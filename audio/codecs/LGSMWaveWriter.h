// Writes a WAVE file of GSM 06.10 audio (format tag 49, mono, 65-byte blocks
// of two frames): a 48-byte header with provisional sizes at the open, the
// blocks as 320 samples become available, and the real sizes at the close.
// It holds what the GSM WAVE sink needs beside its audio-graph fields.
#pragma once

#include "LGSMEncoder.h"

#include <cstdint>

class LGSMWaveWriter {
public:
  static constexpr int kHeaderBytes = 48;
  static constexpr int kBlockSamples = 320;
  static constexpr uint16_t kFormatTag = 49;

  // Creates or empties the file; the open fails while another process holds
  // an exclusive lock on it, and leaves that file as it was.
  LGSMWaveWriter(const char* path, int rate);
  // Closes the file if Close() was not called.
  ~LGSMWaveWriter();
  LGSMWaveWriter(const LGSMWaveWriter&) = delete;
  LGSMWaveWriter& operator=(const LGSMWaveWriter&) = delete;

  bool IsOpen() const { return fFd >= 0; }
  // True when the open or any write failed, or the file reached the largest
  // size its header can state.
  bool HasError() const { return fError; }

  // Encodes whole blocks as they fill; without a file they are counted only.
  void Write(const int* samples, int frames);
  // Pads the last block with silence, writes the final header and closes;
  // false when anything since the open could not be written.
  bool Close();

  uint32_t GetDataBytes() const { return fDataBytes; }

  // The header for a data chunk of dataBytes; provisional sizes when not final.
  static void FormatHeader(unsigned char* header, int rate, uint32_t dataBytes, bool final);

private:
  void WriteRIFF(bool final);
  void EncodeBlock(const int* samples);
  bool WriteAll(const unsigned char* bytes, int count);

  LGSMEncoder fEncoder;
  int fFd = -1;
  int fRate;
  int fPending[kBlockSamples] = {};
  int fPendingCount = 0;
  uint32_t fDataBytes = 0;
  bool fError = false;
};
