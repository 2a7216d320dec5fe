/*
 * Encodes speech by analysis and resynthesis. EncodeFrame filters the input, derives eight
 * log-area ratios from its autocorrelation, and decodes their codes again so that the short-term
 * filter runs on the coefficients a decoder will have. The residual lands in fResidual behind the
 * history, where each sub-frame searches the past for its predictor, codes the remainder as pulses
 * and overwrites its residual with the reconstructed one. Filter memories, previous ratios and
 * history carry over between frames, so frames must be encoded in stream order and Reset must
 * precede an unrelated stream.
 */
#include "LGSMEncoder.h"

#include <cstring>

const int16_t LGSMEncoder::NRFAC[8] = {29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};
const int16_t LGSMEncoder::DLB[4] = {6554, 16384, 26214, 32767};
// 8192 is unity, because the filter sum is shifted right by 13: the centre tap passes its own
// sample at full weight.
const int16_t LGSMEncoder::H[11] = {-134, -374, 0, 2054, 5741, 8192, 5741, 2054, 0, -374, -134};

namespace {
constexpr int16_t kOffsetPole = 32735;       // offset compensation pole, Q15
constexpr int16_t kPreEmphasis = -28180;     // pre-emphasis factor, Q15
constexpr int kWeightingTaps = 11;
constexpr int kWeightingDelay = 5;
constexpr int kAcfLags = 9;
} // namespace

void LGSMEncoder::Reset() {
  fPrevInput = 0;
  fOffsetState = 0;
  fPrevCompensated = 0;
  std::memset(fPrevLARpp, 0, sizeof fPrevLARpp);
  std::memset(fLattice, 0, sizeof fLattice);
  std::memset(fResidual, 0, sizeof fResidual);
}

void LGSMEncoder::EncodeFrame(const int* samples, LGSMFrame& frame) {
  int16_t s[kFrameSamples];
  Preprocess(samples, s);

  int32_t acf[kAcfLags];
  Autocorrelation(s, acf);
  int16_t r[kLARCount];
  CalculateReflectionCoefficients(acf, r);
  QuantizeLogAreaRatios(r, frame.LARc);

  int16_t LARpp[kLARCount];
  DecodeLogAreaRatios(frame.LARc, LARpp);
  ShortTermAnalysisFilter(s, fResidual + kHistorySamples, LARpp);

  // Sub-frames must run in order: each one searches the reconstructed residual its predecessors
  // left in the buffer. The pointer passed is the start of the history window, not of the
  // sub-frame itself.
  for (int j = 0; j < kSubFrames; j++)
    EncodeSubFrame(fResidual + j * kSubFrameSamples, frame.subFrames[j]);

  std::memmove(fResidual, fResidual + kFrameSamples, kHistorySamples * sizeof fResidual[0]);
}

void LGSMEncoder::Preprocess(const int* samples, int16_t* s) {
  for (int k = 0; k < kFrameSamples; k++) {
    // Down to 13 bits, at the level of 2^14 full scale.
    const int16_t pcm = Saturate(samples[k] >> kSystemShiftBits);
    // Clears the low three bits and halves the level: 1000 becomes 125 * 4 = 500.
    const int16_t so = int16_t((pcm >> 3) * 4);

    // Offset compensation: a DC-blocking high-pass with its state in 31 bits.
    const int16_t s1 = int16_t(so - fPrevInput);
    fPrevInput = so;
    int32_t ls2 = int32_t(s1) * 32768;
    // The state is split into a high part and a low 15-bit part so that each product with the pole
    // fits in 32 bits.
    const int16_t msp = int16_t(fOffsetState >> 15);
    const int16_t lsp = int16_t(fOffsetState - int32_t(msp) * 32768);
    ls2 += MultR(lsp, kOffsetPole);
    fOffsetState = LAdd(int32_t(msp) * kOffsetPole, ls2);
    // Only the output is rounded; fOffsetState keeps its full precision for the next sample.
    const int32_t rounded = LAdd(fOffsetState, 16384);

    // Pre-emphasis.
    const int16_t emphasis = MultR(fPrevCompensated, kPreEmphasis);
    // Must follow the emphasis line, which needs the previous sample's value.
    fPrevCompensated = int16_t(rounded >> 15);
    s[k] = Add(fPrevCompensated, emphasis);
  }
}

void LGSMEncoder::Autocorrelation(int16_t* s, int32_t* acf) {
  int16_t smax = 0;
  for (int k = 0; k < kFrameSamples; k++) {
    const int16_t a = Abs(s[k]);
    if (a > smax)
      smax = a;
  }
  // Scale the frame down so that the sums cannot overflow; the same, coarser
  // frame then goes on to the short-term filter.
  const int scale = smax == 0 ? 0 : 4 - Norm(int32_t(smax) << 16);
  // A peak of 32767 gives scale 4 and factor 2048, so samples shrink to at most 2048; 160 such
  // squares sum to 671088640, which still fits after doubling. Peaks below 2048 need no scaling.
  if (scale > 0) {
    const int16_t factor = int16_t(16384 >> (scale - 1));
    for (int k = 0; k < kFrameSamples; k++)
      s[k] = MultR(s[k], factor);
  }
  for (int lag = 0; lag < kAcfLags; lag++) {
    int32_t sum = 0;
    for (int k = lag; k < kFrameSamples; k++)
      sum += int32_t(s[k]) * s[k - lag];
    acf[lag] = sum * 2;
  }
  // Restores the level but not the rounded-off bits: at scale 2, 1001 became 250 and returns as
  // 1000.
  if (scale > 0)
    for (int k = 0; k < kFrameSamples; k++)
      s[k] = int16_t(s[k] * (1 << scale));
}

void LGSMEncoder::CalculateReflectionCoefficients(const int32_t* acf, int16_t* r) {
  if (acf[0] == 0) {
    for (int i = 0; i < kLARCount; i++)
      r[i] = 0;
    return;
  }
  // No lag exceeds acf[0] in magnitude, so the shift that normalises it suits them all. The
  // unsigned cast lets negative values be shifted too.
  const int shift = Norm(acf[0]);
  int16_t P[kAcfLags];
  int16_t K[kAcfLags];
  for (int k = 0; k < kAcfLags; k++)
    P[k] = K[k] = int16_t(int32_t(uint32_t(acf[k]) << shift) >> 16);

  // Schur recursion.
  for (int i = 0; i < kLARCount; i++) {
    const int16_t a = Abs(P[1]);
    // A ratio above one would not be a valid reflection coefficient, so this and the remaining
    // ones become 0.
    if (P[0] < a) {
      for (int rest = i; rest < kLARCount; rest++)
        r[rest] = 0;
      return;
    }
    r[i] = Div(a, P[0]);
    if (P[1] > 0)
      r[i] = int16_t(-r[i]);
    if (i == kLARCount - 1)
      return;
    P[0] = Add(P[0], MultR(P[1], r[i]));
    for (int m = 1; m <= kLARCount - 1 - i; m++) {
      // P[m] takes the old K[m], and K[m] then takes the old P[m + 1], which ascending m has not
      // yet overwritten. Swapping the lines or reversing the loop would mix recursion stages.
      P[m] = Add(P[m + 1], MultR(K[m], r[i]));
      K[m] = Add(K[m], MultR(P[m + 1], r[i]));
    }
  }
}

void LGSMEncoder::QuantizeLogAreaRatios(const int16_t* r, int16_t* LARc) {
  for (int i = 0; i < kLARCount; i++) {
    // Reflection coefficient to log-area ratio, piecewise linear.
    int16_t a = Abs(r[i]);
    // Slopes of 1/2, 1 and 4 that join at the breaks: at 22118 both neighbouring formulas give
    // 11059.
    if (a < 22118)
      a = int16_t(a >> 1);
    else if (a < 31130)
      a = int16_t(a - 11059);
    else
      a = int16_t((a - 26112) * 4);
    const int16_t LAR = r[i] < 0 ? int16_t(-a) : a;

    int16_t t = Mult(A[i], LAR);
    t = Add(t, B[i]);
    t = Add(t, 256); // rounding
    int16_t c = int16_t(t >> 9);
    if (c > MAC[i])
      c = MAC[i];
    else if (c < MIC[i])
      c = MIC[i];
    // Subtracting the minimum makes the code unsigned, from 0 to MAC[i] - MIC[i].
    LARc[i] = int16_t(c - MIC[i]);
  }
}

void LGSMEncoder::ShortTermAnalysisFilter(const int16_t* s, int16_t* d, const int16_t* LARpp) {
  int16_t u[kLARCount];
  std::memcpy(u, fLattice, sizeof u);
  for (int segment = 0; segment < kSegments; segment++) {
    int16_t rp[kLARCount];
    InterpolatedReflection(segment, fPrevLARpp, LARpp, rp);
    for (int k = kSegmentsOfFrame[segment].first; k < kSegmentsOfFrame[segment].end; k++) {
      int16_t di = s[k];
      int16_t sav = di;
      for (int i = 0; i < kLARCount; i++) {
        // One lattice stage: ui is the stage's delayed value, sav the backward and di the forward
        // residual. sav must be updated before di, since both use the values that entered the
        // stage.
        const int16_t ui = u[i];
        u[i] = sav;
        sav = Add(ui, MultR(rp[i], di));
        di = Add(di, MultR(rp[i], ui));
      }
      d[k] = di;
    }
  }
  std::memcpy(fLattice, u, sizeof u);
  // Stored only now, because every segment interpolates from the previous frame's ratios.
  std::memcpy(fPrevLARpp, LARpp, sizeof fPrevLARpp);
}

void LGSMEncoder::EncodeSubFrame(int16_t* buffer, LGSMSubFrame& sub) {
  int16_t* d = buffer + kHistorySamples; // this sub-frame's residual; dp before it

  CalculateLTPParameters(buffer, sub.bc, sub.Nc);

  // Long-term analysis filtering: the prediction dpp replaces d in the buffer.
  int16_t e[kSubFrameSamples + kWeightingTaps - 1] = {};
  const int16_t gain = QLB[sub.bc];
  // Nc is at least kMinLag, so predictions read only samples before this sub-frame, and
  // overwriting d[k] cannot disturb later ones: with a lag of 40, k = 39 reads d[-1].
  for (int k = 0; k < kSubFrameSamples; k++) {
    const int16_t dpp = MultR(gain, d[k - sub.Nc]);
    e[kWeightingDelay + k] = Sub(d[k], dpp);
    d[k] = dpp;
  }

  // Weighting filter.
  int16_t x[kSubFrameSamples];
  // e has five zeros on each side, so the 11 taps centred on sample k stay inside the array at
  // both ends.
  for (int k = 0; k < kSubFrameSamples; k++) {
    int32_t sum = 4096; // rounding
    for (int i = 0; i < kWeightingTaps; i++)
      sum += int32_t(e[k + i]) * H[i];
    x[k] = Saturate(sum >> 13);
  }

  RPEGridSelectionAndQuantization(x, sub.xMc, sub.Mc, sub.xmaxc);

  // Reconstruct dp = dpp + decoded excitation, as the decoder will.
  int16_t ep[kSubFrameSamples];
  DecodeRPE(sub.xmaxc, sub.Mc, sub.xMc, ep);
  for (int k = 0; k < kSubFrameSamples; k++)
    d[k] = Add(ep[k], d[k]);
}

void LGSMEncoder::CalculateLTPParameters(const int16_t* buffer, int16_t& bc, int16_t& Nc) {
  const int16_t* d = buffer + kHistorySamples;

  // Scale d so that the cross-correlations fit in 32 bits.
  int16_t dmax = 0;
  for (int k = 0; k < kSubFrameSamples; k++) {
    const int16_t a = Abs(d[k]);
    if (a > dmax)
      dmax = a;
  }
  const int normShift = dmax == 0 ? 0 : Norm(int32_t(dmax) << 16);
  // Keeps wt within about 9 bits plus sign: a peak of 32767 gives scal 6 and 511, a peak of 511
  // gives scal 0.
  const int scal = normShift > 6 ? 0 : 6 - normShift;
  int16_t wt[kSubFrameSamples];
  for (int k = 0; k < kSubFrameSamples; k++)
    wt[k] = int16_t(d[k] >> scal);

  // The lag of greatest cross-correlation with the past reconstructed residual.
  int32_t best = 0;
  int16_t lag = kMinLag;
  for (int lambda = kMinLag; lambda <= kMaxLag; lambda++) {
    const int16_t* past = d - lambda;
    int32_t cross = 0;
    for (int k = 0; k < kSubFrameSamples; k++)
      cross += int32_t(wt[k]) * past[k];
    // The strict comparison keeps the shortest lag on a tie, and kMinLag when no correlation is
    // positive.
    if (cross > best) {
      best = cross;
      lag = int16_t(lambda);
    }
  }
  Nc = lag;
  // Puts the correlation on the scale of power: both end up as twice the sum of products divided
  // by 64, whatever scal was.
  const int32_t maxCross = (best * 2) >> (6 - scal);

  int32_t power = 0;
  for (int k = 0; k < kSubFrameSamples; k++) {
    const int32_t v = d[k - lag] >> 3;
    power += v * v;
  }
  power *= 2;

  // Gain: the first decision level the normalised correlation does not pass.
  if (maxCross <= 0) {
    bc = 0;
    return;
  }
  if (maxCross >= power) {
    bc = 3;
    return;
  }
  // Here 0 < maxCross < power, so the shift that normalises power cannot overflow maxCross.
  const int shift = Norm(power);
  const int16_t R = int16_t((maxCross << shift) >> 16);
  const int16_t S = int16_t((power << shift) >> 16);
  // Compares R / S with the levels without dividing: a ratio of 0.6 passes 0.2 and 0.5 but not
  // 0.8, giving bc = 2.
  bc = 3;
  for (int16_t level = 0; level < 3; level++)
    if (R <= Mult(S, DLB[level])) {
      bc = level;
      break;
    }
}

void LGSMEncoder::RPEGridSelectionAndQuantization(const int16_t* x, int16_t* xMc, int16_t& Mc,
                                                  int16_t& xmaxc) {
  // Grid selection: the decimation phase of greatest energy.
  int32_t bestEnergy = -1;
  for (int m = 0; m < 4; m++) {
    int32_t energy = 0;
    for (int i = 0; i < kRPEPulses; i++) {
      const int32_t v = x[m + 3 * i] >> 2;
      energy += v * v;
    }
    energy *= 2;
    // Starting from -1 lets phase 0 win even for a silent block, so Mc is always set; ties keep
    // the lower phase.
    if (energy > bestEnergy) {
      bestEnergy = energy;
      Mc = int16_t(m);
    }
  }
  int16_t xM[kRPEPulses];
  for (int i = 0; i < kRPEPulses; i++)
    xM[i] = x[Mc + 3 * i];

  // Block amplitude, coded in a 3-bit exponent and 3-bit mantissa.
  int16_t xmax = 0;
  for (int i = 0; i < kRPEPulses; i++) {
    const int16_t a = Abs(xM[i]);
    if (a > xmax)
      xmax = a;
  }
  int16_t exp = 0;
  // For xmax = 1000, exp becomes 1 and the code is (1000 >> 6) + 8 = 23. The largest amplitude,
  // 32767, gives exp 6 and 15 + 48 = 63, which just fits 6 bits.
  for (int16_t t = int16_t(xmax >> 9); t > 0 && exp < 6; t = int16_t(t >> 1))
    exp++;
  xmaxc = Add(int16_t(xmax >> (exp + 5)), int16_t(exp << 3));

  // Pulses, normalised by the decoded amplitude and coded in 3 bits.
  int16_t mant = 0;
  // Derives exp afresh from the code, so that the pulses are scaled by what is transmitted rather
  // than by the exact peak.
  AmplitudeExponentMantissa(xmaxc, exp, mant);
  const int shift = 6 - exp;
  const int16_t inverse = NRFAC[mant];
  for (int i = 0; i < kRPEPulses; i++) {
    const int16_t t = Mult(int16_t(xM[i] * (1 << shift)), inverse);
    // Adding 4 turns the signed level into an unsigned code: t = -8192 gives -2 and is stored as
    // 2.
    xMc[i] = int16_t((t >> 12) + 4);
  }
}
