// Encoding and decoding ten minutes of speech-like signal at 8000 Hz with our
// GSM 06.10 codec and with libgsm. Items processed are samples.
#include "BenchPairs.h"
#include "GSMSpeechSignal.h"
#include "LGSMDecoder.h"
#include "LGSMEncoder.h"
#include "LGSMFrame.h"

#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <gsm.h>
}

namespace {

// A frame is 160 samples, 20 ms at 8000 Hz. 600 seconds give 4,800,000 samples and exactly 30,000
// frames, so no loop here has to handle a partial last frame.
constexpr int kFrame = 160;
constexpr int kSeconds = 600;
constexpr int kSamples = kSeconds * 8000;
constexpr int kFrames = kSamples / kFrame;

const std::vector<int16_t>& Speech() {
  static const std::vector<int16_t> speech = gsmtest::SpeechLike(kSamples, 2.0, 21);
  return speech;
}

// The same signal as ints scaled by 16, so 32767 becomes 524272. It feeds our encoder only and is
// built once, which keeps the conversion out of the encode timing.
const std::vector<int>& SpeechSystem() {
  static const std::vector<int> system = [] {
    std::vector<int> out(kSamples);
    for (int i = 0; i < kSamples; i++)
      out[i] = Speech()[i] * 16;
    return out;
  }();
  return system;
}

// The speech as 33-byte frames, made once by libgsm.
const std::vector<gsm_byte>& Encoded() {
  // Built on the first call. Both decode benchmarks make that call before their timed loop, so
  // this encoding pass is never measured.
  static const std::vector<gsm_byte> bytes = [] {
    std::vector<gsm_byte> out(size_t(kFrames) * 33);
    std::vector<int16_t> pcm(Speech());
    gsm handle = gsm_create();
    for (int f = 0; f < kFrames; f++)
      gsm_encode(handle, pcm.data() + f * kFrame, out.data() + f * 33);
    gsm_destroy(handle);
    return out;
  }();
  return bytes;
}

void OursEncode(benchmark::State& state) {
  const auto& input = SpeechSystem();
  std::vector<unsigned char> out(size_t(kFrames) * 33);
  for (auto _ : state) {
    // GSM 06.10 predicts from earlier frames, so the codec carries state. A new encoder per
    // iteration makes each pass start alike and do the same work; the libgsm side creates its
    // handle inside the loop for the same reason.
    LGSMEncoder encoder;
    LGSMFrame frame;
    for (int f = 0; f < kFrames; f++) {
      encoder.EncodeFrame(input.data() + f * kFrame, frame);
      frame.EncodeNormal(out.data() + f * 33);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

void LibgsmEncode(benchmark::State& state) {
  std::vector<int16_t> input(Speech()); // libgsm takes a non-const buffer
  std::vector<gsm_byte> out(size_t(kFrames) * 33);
  for (auto _ : state) {
    gsm handle = gsm_create();
    for (int f = 0; f < kFrames; f++)
      gsm_encode(handle, input.data() + f * kFrame, out.data() + f * 33);
    gsm_destroy(handle);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

void OursDecode(benchmark::State& state) {
  // Both decoders read the same libgsm-made bytes, so neither result depends on our encoder.
  const auto& bytes = Encoded();
  std::vector<int> out(kSamples);
  for (auto _ : state) {
    LGSMDecoder decoder;
    LGSMFrame frame;
    for (int f = 0; f < kFrames; f++) {
      // Unpacking the 33 bytes is part of the timed work, because gsm_decode also starts from
      // packed bytes.
      frame.DecodeNormal(bytes.data() + f * 33);
      decoder.DecodeFrame(frame, out.data() + f * kFrame);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

void LibgsmDecode(benchmark::State& state) {
  // Copied because gsm_decode takes a non-const pointer and Encoded() is shared.
  std::vector<gsm_byte> bytes(Encoded());
  std::vector<int16_t> out(kSamples);
  for (auto _ : state) {
    gsm handle = gsm_create();
    for (int f = 0; f < kFrames; f++)
      gsm_decode(handle, bytes.data() + f * 33, out.data() + f * kFrame);
    gsm_destroy(handle);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

} // namespace

BENCHMARK(OursEncode)->Name("GSMEncode/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LibgsmEncode)->Name("GSMEncode/libgsm")->Unit(benchmark::kMillisecond);
BENCHMARK(OursDecode)->Name("GSMDecode/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LibgsmDecode)->Name("GSMDecode/libgsm")->Unit(benchmark::kMillisecond);

BENCH_PAIRS_MAIN()
