// The GSM 06.10 codec against libgsm: parameters, bytes and samples must
// agree bit for bit, for speech and for signals that overload the codec.
#include "GSMSpeechSignal.h"
#include "LGSMDecoder.h"
#include "LGSMEncoder.h"
#include "LGSMFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <gsm.h>
}

namespace {

// Samples in one GSM 06.10 frame, 20 ms at 8 kHz. Two frames share one 65-byte WAVE block.
constexpr int kFrame = 160;

// Owns one libgsm state. That state carries filter and predictor memory from frame to frame, so
// the tests make a new object for each signal and keep coding and decoding in separate objects.
// Copying is deleted because two copies would destroy the same handle.
class Libgsm {
public:
  explicit Libgsm(bool wav49 = false) : fHandle(gsm_create()) {
    int on = 1;
    // The option has to be set before the first frame. It drops the signature and makes libgsm
    // pack frames in pairs, tracking in its state which half comes next.
    if (wav49)
      gsm_option(fHandle, GSM_OPT_WAV49, &on);
  }
  ~Libgsm() { gsm_destroy(fHandle); }
  Libgsm(const Libgsm&) = delete;
  Libgsm& operator=(const Libgsm&) = delete;
  gsm Handle() const { return fHandle; }

private:
  gsm fHandle;
};

// Scales 16-bit samples to the range the codec classes take, 16 times larger: -32768 becomes
// -524288 and 32767 becomes 524272.
std::vector<int> ToSystem(const int16_t* pcm, int count) {
  std::vector<int> out(count);
  for (int i = 0; i < count; i++)
    out[i] = pcm[i] * 16;
  return out;
}

// Flattens a frame in the order gsm_explode uses, so that two vectors compare directly.
std::vector<int16_t> Params(const LGSMFrame& frame) {
  std::vector<int16_t> p(LGSMFrame::kParameterCount);
  frame.ToParameters(p.data());
  return p;
}

struct SignalCase {
  const char* name;
  std::vector<int16_t> samples;
};

// Every length is a multiple of 160, since the callers cut the samples into whole frames and would
// drop a remainder: 200 * 160 = 32000 samples, and a quarter of that is 50 frames.
std::vector<SignalCase> Signals() {
  constexpr int kLength = 200 * kFrame;
  std::vector<SignalCase> cases;
  cases.push_back({"speech", gsmtest::SpeechLike(kLength)});
  cases.push_back({"quiet speech", gsmtest::SpeechLike(kLength, 0.02, 2)});
  cases.push_back({"clipping speech", gsmtest::SpeechLike(kLength, 12.0, 3)});
  cases.push_back({"full-scale square", gsmtest::Square(kLength / 4, 80, 32767)});
  cases.push_back({"fast full-scale square", gsmtest::Square(kLength / 4, 2, 32767)});
  cases.push_back({"full-scale noise", gsmtest::Noise(kLength / 4, 40000, 4)});
  cases.push_back({"loud sweep with offset", gsmtest::LoudSweep(kLength / 2)});
  cases.push_back({"silence", std::vector<int16_t>(kFrame * 4, 0)});
  cases.push_back({"negative full scale", std::vector<int16_t>(kFrame * 8, -32768)});
  return cases;
}

TEST(LGSMCodec, EncoderGivesTheReferenceFramesForEverySignal) {
  for (const auto& signal : Signals()) {
    SCOPED_TRACE(signal.name);
    Libgsm reference;
    LGSMEncoder encoder;
    const int frames = int(signal.samples.size()) / kFrame;
    for (int f = 0; f < frames; f++) {
      std::vector<int16_t> pcm(signal.samples.begin() + f * kFrame, signal.samples.begin() + (f + 1) * kFrame);
      gsm_byte expectedBytes[33];
      gsm_encode(reference.Handle(), pcm.data(), expectedBytes);
      std::vector<int16_t> expected(LGSMFrame::kParameterCount);
      gsm_explode(reference.Handle(), expectedBytes, expected.data());

      LGSMFrame frame;
      const auto input = ToSystem(pcm.data(), kFrame);
      encoder.EncodeFrame(input.data(), frame);
      // Parameters are checked before bytes, so a failure here points at the coding and one below
      // at the packing. The check is fatal because a wrong encoder state would spoil the following
      // frames as well.
      ASSERT_EQ(Params(frame), expected) << "frame " << f;
      unsigned char bytes[33];
      frame.EncodeNormal(bytes);
      ASSERT_EQ(0, std::memcmp(bytes, expectedBytes, 33)) << "frame " << f;
    }
  }
}

TEST(LGSMCodec, DecoderGivesTheReferenceSamplesForEncodedSignals) {
  for (const auto& signal : Signals()) {
    SCOPED_TRACE(signal.name);
    Libgsm referenceEncoder;
    Libgsm referenceDecoder;
    LGSMDecoder decoder;
    const int frames = int(signal.samples.size()) / kFrame;
    for (int f = 0; f < frames; f++) {
      std::vector<int16_t> pcm(signal.samples.begin() + f * kFrame, signal.samples.begin() + (f + 1) * kFrame);
      gsm_byte bytes[33];
      gsm_encode(referenceEncoder.Handle(), pcm.data(), bytes);
      int16_t expected[kFrame];
      ASSERT_EQ(0, gsm_decode(referenceDecoder.Handle(), bytes, expected));

      LGSMFrame frame;
      frame.DecodeNormal(bytes);
      int out[kFrame];
      decoder.DecodeFrame(frame, out);
      ASSERT_EQ(std::vector<int>(out, out + kFrame), ToSystem(expected, kFrame)) << "frame " << f;
    }
  }
}

// Random bits reach every parameter value, invalid lags and the overloads
// that only saturation keeps from wrapping round.
TEST(LGSMCodec, DecoderGivesTheReferenceSamplesForRandomFrames) {
  // The seed is fixed, so a failing frame can be reproduced. Neither decoder is reset during the
  // 3000 frames, which lets extreme filter states build up and meet further random input.
  gsmtest::Random random(77);
  Libgsm reference;
  LGSMDecoder decoder;
  for (int f = 0; f < 3000; f++) {
    gsm_byte bytes[33];
    for (auto& b : bytes)
      b = uint8_t(random.Next() >> 24);
    bytes[0] = uint8_t(0xD0 | (bytes[0] & 0x0F)); // libgsm refuses other signatures
    int16_t expected[kFrame];
    ASSERT_EQ(0, gsm_decode(reference.Handle(), bytes, expected));
    std::vector<int16_t> expectedParams(LGSMFrame::kParameterCount);
    gsm_explode(reference.Handle(), bytes, expectedParams.data());

    LGSMFrame frame;
    frame.DecodeNormal(bytes);
    ASSERT_EQ(Params(frame), expectedParams) << "frame " << f;
    int out[kFrame];
    decoder.DecodeFrame(frame, out);
    ASSERT_EQ(std::vector<int>(out, out + kFrame), ToSystem(expected, kFrame)) << "frame " << f;
  }
}

TEST(LGSMCodec, WaveBlocksMatchTheReferencePacking) {
  const auto speech = gsmtest::SpeechLike(100 * 2 * kFrame, 3.0, 9);
  Libgsm reference(true);
  LGSMEncoder encoder;
  for (int b = 0; b < 100; b++) {
    const int16_t* pcm = speech.data() + b * 2 * kFrame;
    std::vector<int16_t> first(pcm, pcm + kFrame), second(pcm + kFrame, pcm + 2 * kFrame);
    gsm_byte expected[65];
    gsm_encode(reference.Handle(), first.data(), expected);
    // A frame has 260 bits, or 32 and a half bytes. libgsm's encoder writes 32 bytes for the first
    // frame, keeps the last four bits in its state and puts them in the low nibble of the next 33
    // bytes. The second call therefore starts at byte 32.
    gsm_encode(reference.Handle(), second.data(), expected + 32);

    unsigned char block[65];
    std::memset(block, 0xAA, sizeof block);
    LGSMFrame frame;
    const auto input = ToSystem(pcm, 2 * kFrame);
    encoder.EncodeFrame(input.data(), frame);
    frame.EncodeWave1(block);
    encoder.EncodeFrame(input.data() + kFrame, frame);
    // Byte 32 is shared, and EncodeWave1 clears its high nibble, so this call has to come second
    // or its first four bits would be lost.
    frame.EncodeWave2(block + 32);
    ASSERT_EQ(0, std::memcmp(block, expected, 65)) << "block " << b;
  }
}

TEST(LGSMCodec, WaveBlockDecodingMatchesTheReference) {
  gsmtest::Random random(5);
  Libgsm reference(true);
  LGSMDecoder decoder;
  for (int b = 0; b < 1000; b++) {
    gsm_byte block[65];
    for (auto& byte : block)
      byte = uint8_t(random.Next() >> 24);
    int16_t expected[2 * kFrame];
    ASSERT_EQ(0, gsm_decode(reference.Handle(), block, expected));
    // libgsm's decoder takes 33 bytes first and remembers the high nibble of the last one, so its
    // second call starts at byte 33. DecodeWave2 is handed the shared byte itself, hence block +
    // 32 below.
    ASSERT_EQ(0, gsm_decode(reference.Handle(), block + 33, expected + kFrame));

    LGSMFrame frame;
    int out[2 * kFrame];
    frame.DecodeWave1(block);
    decoder.DecodeFrame(frame, out);
    frame.DecodeWave2(block + 32);
    decoder.DecodeFrame(frame, out + kFrame);
    ASSERT_EQ(std::vector<int>(out, out + 2 * kFrame), ToSystem(expected, 2 * kFrame)) << "block " << b;
  }
}

TEST(LGSMCodec, WaveBlockPackingRoundTripsEveryParameter) {
  gsmtest::Random random(11);
  // Bits of the eight LARc codes, 36 in all. With 7 + 2 + 2 + 6 + 13 * 3 = 56 bits for each
  // sub-frame, a frame has 36 + 4 * 56 = 260, and two frames fill 520 bits, exactly 65 bytes.
  constexpr int kWidths[] = {6, 6, 5, 5, 4, 4, 3, 3};
  for (int round = 0; round < 200; round++) {
    LGSMFrame first, second;
    for (LGSMFrame* frame : {&first, &second}) {
      for (int i = 0; i < 8; i++)
        frame->LARc[i] = int16_t(random.Next() % (1u << kWidths[i]));
      for (auto& sub : frame->subFrames) {
        sub.Nc = int16_t(random.Next() % 128);
        sub.bc = int16_t(random.Next() % 4);
        sub.Mc = int16_t(random.Next() % 4);
        sub.xmaxc = int16_t(random.Next() % 64);
        for (auto& p : sub.xMc)
          p = int16_t(random.Next() % 8);
      }
    }
    unsigned char block[65];
    std::memset(block, 0xFF, sizeof block);
    first.EncodeWave1(block);
    // The first frame ends at bit 259, which is bit 3 of byte 32. The fill was 0xFF, so zeros
    // above it prove that EncodeWave1 clears the nibble for the second frame.
    EXPECT_EQ(block[32] & 0xF0, 0);
    second.EncodeWave2(block + 32);
    LGSMFrame decodedFirst, decodedSecond;
    decodedFirst.DecodeWave1(block);
    decodedSecond.DecodeWave2(block + 32);
    ASSERT_EQ(decodedFirst, first);
    ASSERT_EQ(decodedSecond, second);

    unsigned char normal[33];
    first.EncodeNormal(normal);
    EXPECT_EQ(normal[0] >> 4, LGSMFrame::kSignature);
    LGSMFrame decodedNormal;
    decodedNormal.DecodeNormal(normal);
    ASSERT_EQ(decodedNormal, first);
  }
}

// Pins absolute bit positions, which a round trip cannot do because packing and unpacking could
// share the same mistake. Fields fill each byte from its least significant bit.
TEST(LGSMCodec, WaveFieldsStartAtTheirBitPositions) {
  LGSMFrame frame;
  frame.LARc[0] = 0x2A;          // bits 0..5
  frame.LARc[1] = 0x15;          // bits 6..11
  frame.subFrames[0].Nc = 0x55;  // bits 36..42
  unsigned char block[65] = {};
  frame.EncodeWave1(block);
  EXPECT_EQ(block[0], 0x6A);               // 0x2A | low two bits of 0x15 << 6
  EXPECT_EQ(block[1] & 0x0F, 0x15 >> 2);
  EXPECT_EQ(block[4] >> 4, 0x55 & 0x0F);   // Nc starts at bit 4 of byte 4
  EXPECT_EQ(block[5] & 0x07, 0x55 >> 4);
}

// With B = 0 and MIC = -32 the rule below gives (256 >> 9) + 32 = 32, the first expected code. The
// encoder must have no history, so the frame has to be its first.
TEST(LGSMCodec, SilenceFromTheStartStateCodesZeroReflection) {
  LGSMEncoder encoder;
  const std::vector<int> zeros(kFrame, 0);
  LGSMFrame frame;
  encoder.EncodeFrame(zeros.data(), frame);
  // r = 0 codes as the quantiser's offset: LARc = ((B + 256) >> 9) - MIC.
  const int16_t expectedLARc[8] = {32, 32, 20, 11, 8, 5, 3, 2};
  EXPECT_TRUE(std::equal(frame.LARc, frame.LARc + 8, expectedLARc));
}

TEST(LGSMCodec, SignatureNibbleIsIgnored) {
  const auto speech = gsmtest::SpeechLike(kFrame * 3, 1.0, 4);
  LGSMEncoder encoder;
  LGSMDecoder withSignature, withoutSignature;
  for (int f = 0; f < 3; f++) {
    const auto input = ToSystem(speech.data() + f * kFrame, kFrame);
    LGSMFrame frame;
    encoder.EncodeFrame(input.data(), frame);
    unsigned char bytes[33];
    frame.EncodeNormal(bytes);
    LGSMFrame a, b;
    a.DecodeNormal(bytes);
    bytes[0] &= 0x0F;
    b.DecodeNormal(bytes);
    int outA[kFrame], outB[kFrame];
    withSignature.DecodeFrame(a, outA);
    withoutSignature.DecodeFrame(b, outB);
    ASSERT_TRUE(std::equal(outA, outA + kFrame, outB));
  }
}

// A frame that excites the long-term predictor strongly in every sub-frame.
LGSMFrame PitchyFrame(int16_t lag) {
  LGSMFrame frame;
  const int16_t LARc[8] = {40, 20, 18, 12, 9, 7, 4, 3};
  std::copy(LARc, LARc + 8, frame.LARc);
  for (auto& sub : frame.subFrames) {
    sub.Nc = lag;
    // The largest gain code, so each sub-frame leans heavily on past output and a wrong lag
    // changes the samples.
    sub.bc = 3;
    sub.Mc = 1;
    sub.xmaxc = 40;
    for (int i = 0; i < 13; i++)
      sub.xMc[i] = int16_t((i * 5) % 8);
  }
  return frame;
}

// Lags from 40 to 120 are valid. One decoder gets a lag outside that range and the other gets the
// lag it should fall back to; equal output shows the fallback.
TEST(LGSMCodec, InvalidLagRepeatsTheLastValidLag) {
  struct Case {
    const char* name;
    int16_t previousLag; // 0: decode from the start state
    int16_t invalidLag;
    int16_t expectedLag;
  };
  const Case cases[] = {
      {"below range after reset", 0, 20, 40},
      {"above range after 77", 77, 121, 77},
      {"zero after 120", 120, 0, 120},
      {"127 after 40", 40, 127, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LGSMDecoder invalid, valid;
    int a[kFrame], b[kFrame];
    if (c.previousLag != 0) {
      invalid.DecodeFrame(PitchyFrame(c.previousLag), a);
      valid.DecodeFrame(PitchyFrame(c.previousLag), b);
    }
    // The second frame shows that the invalid lag was not stored as the last valid one.
    for (int f = 0; f < 2; f++) {
      invalid.DecodeFrame(PitchyFrame(c.invalidLag), a);
      valid.DecodeFrame(PitchyFrame(c.expectedLag), b);
      ASSERT_TRUE(std::equal(a, a + kFrame, b));
    }
  }
}

TEST(LGSMCodec, OverloadClipsInsteadOfWrapping) {
  // A full-scale square wave keeps its polarity through the round trip; a
  // 16-bit wrap-around would flip the sign of the loudest stretches.
  const auto square = gsmtest::Square(kFrame * 20, 160, 32767);
  LGSMEncoder encoder;
  LGSMDecoder decoder;
  for (int f = 0; f < 20; f++) {
    const auto input = ToSystem(square.data() + f * kFrame, kFrame);
    LGSMFrame frame;
    int out[kFrame];
    encoder.EncodeFrame(input.data(), frame);
    decoder.DecodeFrame(frame, out);
    if (f < 2)
      continue; // the filters settle
    // A sum of products is positive when input and output mostly agree in sign. It is a double
    // because a single product can reach about 2.7e11, beyond an int.
    double correlation = 0;
    for (int k = 0; k < kFrame; k++) {
      correlation += double(input[k]) * out[k];
      ASSERT_LE(std::abs(out[k]), 32768 * 16);
    }
    EXPECT_GT(correlation, 0) << "frame " << f;
  }
}

TEST(LGSMCodec, ResetReturnsToTheStartState) {
  const auto speech = gsmtest::SpeechLike(kFrame * 6, 1.0, 8);
  LGSMEncoder fresh, used;
  std::vector<int> input = ToSystem(speech.data(), kFrame * 6);
  LGSMFrame frame;
  for (int f = 0; f < 3; f++)
    used.EncodeFrame(input.data() + f * kFrame, frame);
  // The used encoder has coded frames 0 to 2, while the fresh one starts with frame 3 below. They
  // agree there if the reset leaves nothing of the earlier frames behind.
  used.Reset();
  LGSMDecoder freshDecoder, usedDecoder;
  int out[kFrame], outFresh[kFrame];
  usedDecoder.DecodeFrame(frame, out);
  usedDecoder.Reset();
  for (int f = 3; f < 6; f++) {
    LGSMFrame a, b;
    used.EncodeFrame(input.data() + f * kFrame, a);
    fresh.EncodeFrame(input.data() + f * kFrame, b);
    ASSERT_EQ(a, b);
    usedDecoder.DecodeFrame(a, out);
    freshDecoder.DecodeFrame(b, outFresh);
    ASSERT_TRUE(std::equal(out, out + kFrame, outFresh));
  }
}

} // namespace
