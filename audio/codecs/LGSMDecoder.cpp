/*
 * Rebuilds 160 samples from one GSM frame. DecodeFrame first fills the residual sub-frame by
 * sub-frame, then runs all of it through the short-term lattice and the de-emphasis. Residual
 * history, last lag, lattice state, previous ratios and previous output pass from frame to frame,
 * so frames must come in order, and Reset clears them for an unrelated stream.
 */
#include "LGSMDecoder.h"

#include <cstring>

namespace {
constexpr int16_t kDeEmphasis = 28180; // Q15
constexpr int16_t kOutputMask = int16_t(0xFFF8); // the codec's output has 13 bits
constexpr int16_t kLARMask[LGSMBase::kLARCount] = {63, 63, 31, 31, 15, 15, 7, 7};
} // namespace

void LGSMDecoder::Reset() {
  std::memset(fPrevLARpp, 0, sizeof fPrevLARpp);
  fPrevOutput = 0;
  std::memset(fResidual, 0, sizeof fResidual);
  std::memset(fLattice, 0, sizeof fLattice);
  fLastLag = kStartLag;
}

void LGSMDecoder::DecodeFrame(const LGSMFrame& frame, int* samples) {
  for (int j = 0; j < kSubFrames; j++)
    DecodeSubFrame(frame.subFrames[j], fResidual + j * kSubFrameSamples);

  // Fields wider than their bit widths (never from a parsed frame) are cut to them.
  int16_t LARc[kLARCount];
  for (int i = 0; i < kLARCount; i++)
    LARc[i] = int16_t(frame.LARc[i] & kLARMask[i]);
  int16_t LARpp[kLARCount];
  DecodeLogAreaRatios(LARc, LARpp);

  int16_t sr[kFrameSamples];
  ShortTermSynthesisFilter(fResidual + kHistorySamples, sr, LARpp);
  Postprocess(sr, samples);

  // The last 120 residual samples become the history that the next frame's lags reach into.
  std::memmove(fResidual, fResidual + kFrameSamples, kHistorySamples * sizeof fResidual[0]);
}

void LGSMDecoder::DecodeSubFrame(const LGSMSubFrame& sub, int16_t* buffer) {
  int16_t* drp = buffer + kHistorySamples;

  int16_t xMc[kRPEPulses];
  for (int i = 0; i < kRPEPulses; i++)
    xMc[i] = int16_t(sub.xMc[i] & 7);
  int16_t erp[kSubFrameSamples];
  DecodeRPE(int16_t(sub.xmaxc & 63), int16_t(sub.Mc & 3), xMc, erp);

  // Long-term synthesis; an invalid lag repeats the last valid one.
  const int16_t lag = (sub.Nc < kMinLag || sub.Nc > kMaxLag) ? fLastLag : sub.Nc;
  fLastLag = lag;
  const int16_t gain = QLB[sub.bc & 3];
  // A lag of at least 40 keeps k - lag negative, so the prediction reads only samples from before
  // this sub-frame; lag 120 reaches back to buffer[0].
  for (int k = 0; k < kSubFrameSamples; k++)
    drp[k] = Add(erp[k], MultR(gain, drp[k - lag]));
}

void LGSMDecoder::ShortTermSynthesisFilter(const int16_t* drp, int16_t* sr, const int16_t* LARpp) {
  int16_t v[kLARCount + 1];
  std::memcpy(v, fLattice, sizeof v);
  for (int segment = 0; segment < kSegments; segment++) {
    int16_t rp[kLARCount];
    InterpolatedReflection(segment, fPrevLARpp, LARpp, rp);
    for (int k = kSegmentsOfFrame[segment].first; k < kSegmentsOfFrame[segment].end; k++) {
      int16_t t = drp[k];
      for (int i = kLARCount - 1; i >= 0; i--) {
        t = Sub(t, MultR(rp[i], v[i]));
        v[i + 1] = Add(v[i], MultR(rp[i], t));
      }
      v[0] = t;
      sr[k] = t;
    }
  }
  std::memcpy(fLattice, v, sizeof v);
  // Replaced only after the last segment, because the first three blend with the previous frame's
  // ratios.
  std::memcpy(fPrevLARpp, LARpp, sizeof fPrevLARpp);
}

void LGSMDecoder::Postprocess(const int16_t* sr, int* samples) {
  int16_t msr = fPrevOutput;
  for (int k = 0; k < kFrameSamples; k++) {
    msr = Add(sr[k], MultR(msr, kDeEmphasis)); // de-emphasis
    // Doubling and clearing the low three bits turns 1001 into 2002 and then 2000, which goes out
    // as 32000. The filter state keeps the value before doubling.
    const int16_t pcm = int16_t(Add(msr, msr) & kOutputMask);
    samples[k] = pcm * (1 << kSystemShiftBits);
  }
  fPrevOutput = msr;
}
