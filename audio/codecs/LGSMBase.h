// Shared pieces of the GSM 06.10 full-rate codec (RPE-LTP): the fixed-point
// operations of the standard, its constant tables and the steps that the
// encoder and the decoder both run, so that the two stay in lock-step.
//
// Every operation saturates the way the standard's basic operations do: an
// overloaded signal clips instead of wrapping round into a click, and the
// results match every conforming decoder bit for bit.
#pragma once

#include <cstdint>

class LGSMBase {
public:
  static constexpr int kFrameSamples = 160;
  static constexpr int kSubFrameSamples = 40;
  static constexpr int kSubFrames = 4;
  static constexpr int kLARCount = 8;
  static constexpr int kRPEPulses = 13;
  static constexpr int kMinLag = 40;
  static constexpr int kMaxLag = 120;
  // The residual history: the 120 past samples the longest lag reaches back
  // to, followed by the current frame.
  static constexpr int kHistorySamples = 120;
  static constexpr int kResidualSamples = kHistorySamples + kFrameSamples;
  // System samples carry 16-bit audio shifted left by this many bits.
  static constexpr int kSystemShiftBits = 4;

  static const int16_t A[kLARCount];    // LAR quantiser factors
  static const int16_t B[kLARCount];    // LAR quantiser offsets
  static const int16_t MIC[kLARCount];  // smallest coded LAR values
  static const int16_t MAC[kLARCount];  // largest coded LAR values
  static const int16_t INVA[kLARCount]; // 1 / A, for decoding the LARs
  static const int16_t QLB[4];          // LTP gain levels
  static const int16_t FAC[8];          // RPE mantissa factors

  // --- the standard's basic operations -----------------------------------

  static constexpr int16_t Saturate(int32_t value) {
    return value > 32767 ? int16_t(32767) : value < -32768 ? int16_t(-32768) : int16_t(value);
  }
  static constexpr int16_t Add(int16_t a, int16_t b) { return Saturate(int32_t(a) + b); }
  static constexpr int16_t Sub(int16_t a, int16_t b) { return Saturate(int32_t(a) - b); }
  // a·b / 2^15, truncated; the one overflowing pair clips.
  static constexpr int16_t Mult(int16_t a, int16_t b) {
    return (a == -32768 && b == -32768) ? int16_t(32767) : int16_t((int32_t(a) * b) >> 15);
  }
  // a·b / 2^15, rounded; the one overflowing pair clips.
  static constexpr int16_t MultR(int16_t a, int16_t b) {
    return (a == -32768 && b == -32768) ? int16_t(32767)
                                        : int16_t((int32_t(a) * b + 16384) >> 15);
  }
  static constexpr int16_t Abs(int16_t a) {
    return a >= 0 ? a : a == -32768 ? int16_t(32767) : int16_t(-a);
  }
  static constexpr int32_t LAdd(int32_t a, int32_t b) {
    int32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
      return a < 0 ? INT32_MIN : INT32_MAX;
    return sum;
  }
  // Left shifts that bring a positive 32-bit value into 2^30..2^31-1.
  static constexpr int Norm(int32_t positive) { return __builtin_clz(uint32_t(positive)) - 1; }
  // num / denum as a 15-bit fraction, for 0 <= num <= denum.
  static int16_t Div(int16_t num, int16_t denum);

  // --- steps shared by encoder and decoder --------------------------------

  // Coded LARs (0-based, as stored in a frame) to decoded LARpp.
  static void DecodeLogAreaRatios(const int16_t* LARc, int16_t* LARpp);

  // The four stretches of a frame over which the LARs are interpolated.
  struct Segment {
    int first;
    int end;
  };
  static constexpr int kSegments = 4;
  static const Segment kSegmentsOfFrame[kSegments];
  // Reflection coefficients rp of one segment, interpolated between the
  // previous frame's LARpp and this frame's.
  static void InterpolatedReflection(int segment, const int16_t* oldLARpp, const int16_t* newLARpp,
                                     int16_t* rp);

  // The 13 decoded RPE pulses of one sub-frame from its block amplitude and
  // pulse codes, placed on the grid Mc of a 40-sample excitation.
  static void DecodeRPE(int16_t xmaxc, int16_t Mc, const int16_t* xMc, int16_t* ep);
  // Exponent and mantissa of a block amplitude code.
  static void AmplitudeExponentMantissa(int16_t xmaxc, int16_t& exp, int16_t& mant);
};
