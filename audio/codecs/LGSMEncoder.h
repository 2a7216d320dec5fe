// GSM 06.10 full-rate encoder: 160 system samples at 8000 Hz become one
// frame of 76 parameters. The state carries the input filters, the previous
// frame's LARs, the short-term filter memory and the reconstructed residual
// that the long-term predictor searches. No heap, no virtual calls.
#pragma once

#include "LGSMBase.h"
#include "LGSMFrame.h"

class LGSMEncoder : private LGSMBase {
public:
  static const int16_t NRFAC[8]; // inverse RPE mantissas
  static const int16_t DLB[4];   // LTP gain decision levels
  static const int16_t H[11];    // weighting filter

  LGSMEncoder() { Reset(); }
  void Reset();

  // Consumes exactly 160 system samples (16-bit audio shifted left by 4;
  // values beyond 16 bits clip) and fills all 76 parameters.
  void EncodeFrame(const int* samples, LGSMFrame& frame);

  // The steps, in the order a frame runs them.
  void Preprocess(const int* samples, int16_t* s);
  static void Autocorrelation(int16_t* s, int32_t* acf);
  static void CalculateReflectionCoefficients(const int32_t* acf, int16_t* r);
  static void QuantizeLogAreaRatios(const int16_t* r, int16_t* LARc);
  void ShortTermAnalysisFilter(const int16_t* s, int16_t* d, const int16_t* LARpp);
  void EncodeSubFrame(int16_t* buffer, LGSMSubFrame& sub);
  static void CalculateLTPParameters(const int16_t* buffer, int16_t& bc, int16_t& Nc);
  static void RPEGridSelectionAndQuantization(const int16_t* x, int16_t* xMc, int16_t& Mc,
                                              int16_t& xmaxc);

private:
  // Input filters: offset compensation (z1, L_z2) and pre-emphasis (mp).
  int16_t fPrevInput = 0;
  int32_t fOffsetState = 0;
  int16_t fPrevCompensated = 0;
  int16_t fPrevLARpp[kLARCount] = {};
  int16_t fLattice[kLARCount] = {};          // short-term analysis filter memory u
  int16_t fResidual[kResidualSamples] = {};  // past dp, then this frame's d / dp
};
