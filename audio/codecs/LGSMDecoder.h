// GSM 06.10 full-rate decoder: one frame of 76 parameters becomes 160 system
// samples at 8000 Hz. It accepts every frame: a lag outside 40..120 repeats
// the last valid one. No heap, no virtual calls.
#pragma once

#include "LGSMBase.h"
#include "LGSMFrame.h"

class LGSMDecoder : private LGSMBase {
public:
  // 16-bit output shifted left by 4, with headroom kept as sources declare it.
  static constexpr int kPeakCeiling = 0xFFFE0;

  LGSMDecoder() { Reset(); }
  void Reset();

  // Produces exactly 160 system samples (16-bit audio shifted left by 4).
  void DecodeFrame(const LGSMFrame& frame, int* samples);

  // The steps, in the order a frame runs them.
  void DecodeSubFrame(const LGSMSubFrame& sub, int16_t* buffer);
  void ShortTermSynthesisFilter(const int16_t* drp, int16_t* sr, const int16_t* LARpp);
  void Postprocess(const int16_t* sr, int* samples);

private:
  static constexpr int16_t kStartLag = 40;

  int16_t fPrevLARpp[kLARCount] = {};
  int16_t fPrevOutput = 0;                      // de-emphasis memory
  int16_t fResidual[kResidualSamples] = {};     // past drp, then this frame's
  int16_t fLattice[kLARCount + 1] = {};         // short-term synthesis memory v
  int16_t fLastLag = kStartLag;                 // nrp
};
