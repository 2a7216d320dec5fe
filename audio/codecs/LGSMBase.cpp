/*
 * Holds the fixed-point steps that turn coded GSM frame fields into reflection coefficients and
 * excitation pulses. DecodeLogAreaRatios decodes a frame's ratios, and InterpolatedReflection
 * blends them with the previous frame's for one segment before converting them. DecodeRPE scales
 * the pulses by the exponent and mantissa from AmplitudeExponentMantissa. The functions keep no
 * state, so the caller holds the previous ratios.
 */
#include "LGSMBase.h"

const int16_t LGSMBase::A[kLARCount] = {20480, 20480, 20480, 20480, 13964, 15360, 8534, 9036};
const int16_t LGSMBase::B[kLARCount] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
const int16_t LGSMBase::MIC[kLARCount] = {-32, -32, -16, -16, -8, -8, -4, -4};
const int16_t LGSMBase::MAC[kLARCount] = {31, 31, 15, 15, 7, 7, 3, 3};
const int16_t LGSMBase::INVA[kLARCount] = {13107, 13107, 13107, 13107, 19223, 17476, 31454, 29708};
const int16_t LGSMBase::QLB[4] = {3277, 11469, 21299, 32767};
const int16_t LGSMBase::FAC[8] = {18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};

const LGSMBase::Segment LGSMBase::kSegmentsOfFrame[kSegments] = {
    {0, 13}, {13, 27}, {27, 40}, {40, kFrameSamples}};

int16_t LGSMBase::Div(int16_t num, int16_t denum) {
  if (num <= 0 || denum <= 0)
    return 0;
  // Each turn yields one quotient bit, highest first: 1 / 2 gives 16384, and equal operands set
  // all 15 bits, 32767.
  int32_t remainder = num;
  int16_t quotient = 0;
  for (int bit = 0; bit < 15; bit++) {
    quotient = int16_t(quotient << 1);
    remainder <<= 1;
    if (remainder >= denum) {
      remainder -= denum;
      quotient = int16_t(quotient + 1);
    }
  }
  return quotient;
}

void LGSMBase::DecodeLogAreaRatios(const int16_t* LARc, int16_t* LARpp) {
  for (int i = 0; i < kLARCount; i++) {
    // A code within its bit width leaves a sum of -32 to 31, so the product fits 16 bits. Code 40
    // at index 0 gives 8 * 1024 = 8192, then 3277 and, doubled, 6554.
    int16_t t = int16_t(Add(LARc[i], MIC[i]) * 1024);
    t = Sub(t, int16_t(B[i] * 2));
    t = MultR(INVA[i], t);
    LARpp[i] = Add(t, t);
  }
}

namespace {

// A log-area ratio back to a reflection coefficient (the inverse of the
// encoder's piecewise-linear LAR approximation).
int16_t ReflectionFromLAR(int16_t LARp) {
  // The three lines meet at their limits (11059 gives 22118 on both sides). The last one needs the
  // saturating Add, since 32767 / 4 + 26112 exceeds 16 bits.
  int16_t a = LGSMBase::Abs(LARp);
  if (a < 11059)
    a = int16_t(a << 1);
  else if (a < 20070)
    a = int16_t(a + 11059);
  else
    a = LGSMBase::Add(int16_t(a >> 2), 26112);
  return LARp < 0 ? int16_t(-a) : a;
}

} // namespace

void LGSMBase::InterpolatedReflection(int segment, const int16_t* oldLARpp, const int16_t* newLARpp,
                                      int16_t* rp) {
  for (int i = 0; i < kLARCount; i++) {
    const int16_t o = oldLARpp[i];
    const int16_t n = newLARpp[i];
    int16_t LARp;
    switch (segment) {
    case 0: // 3/4 old + 1/4 new
      LARp = Add(Add(int16_t(o >> 2), int16_t(n >> 2)), int16_t(o >> 1));
      break;
    case 1: // halfway
      LARp = Add(int16_t(o >> 1), int16_t(n >> 1));
      break;
    case 2: // 1/4 old + 3/4 new
      LARp = Add(Add(int16_t(o >> 2), int16_t(n >> 2)), int16_t(n >> 1));
      break;
    default:
      LARp = n;
      break;
    }
    rp[i] = ReflectionFromLAR(LARp);
  }
}

void LGSMBase::AmplitudeExponentMantissa(int16_t xmaxc, int16_t& exp, int16_t& mant) {
  // From 16 on, the mantissa lands in 8..15 at once: 63 gives exponent 6 and mantissa 15 - 8 = 7.
  // Smaller codes are shifted up below: 5 becomes 11, so exponent -1 and mantissa 3.
  exp = xmaxc > 15 ? int16_t((xmaxc >> 3) - 1) : int16_t(0);
  mant = int16_t(xmaxc - (exp << 3));
  if (mant == 0) {
    exp = -4;
    mant = 7;
    return;
  }
  while (mant <= 7) {
    mant = int16_t(mant << 1 | 1);
    exp--;
  }
  mant -= 8;
}

void LGSMBase::DecodeRPE(int16_t xmaxc, int16_t Mc, const int16_t* xMc, int16_t* ep) {
  int16_t exp = 0;
  int16_t mant = 0;
  AmplitudeExponentMantissa(xmaxc, exp, mant);
  const int16_t factor = FAC[mant];
  const int shift = 6 - exp; // 0..10
  const int16_t rounding = shift > 0 ? int16_t(1 << (shift - 1)) : int16_t(0);
  for (int k = 0; k < kSubFrameSamples; k++)
    ep[k] = 0;
  // With Mc at most 3 the last pulse lands at 3 + 36 = 39, the end of the block.
  for (int i = 0; i < kRPEPulses; i++) {
    const int16_t level = int16_t(((xMc[i] << 1) - 7) << 12); // restore the sign
    const int16_t pulse = Add(MultR(factor, level), rounding);
    ep[Mc + 3 * i] = int16_t(pulse >> shift);
  }
}
