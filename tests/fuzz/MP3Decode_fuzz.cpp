// The whole MP3 decoder over arbitrary bytes: open, read, seek and read again.
// Each input opens one way (with or without the length scan, by the input's
// size) and decodes no more frames than its bytes could carry, and at most
// kMostFrames: opening already decodes the first frames through the seek
// path (up to two dozen, with the reservoir carried across them), so reading
// two more reaches every line of the read path, and every input costs little
// and the fuzzer tries many.
#include "LMP3Source.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kFrameSamples = 1152;
constexpr int kSmallestFrameBytes = 24;  // a free-format frame may be this short
constexpr int kMostFrames = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static std::vector<int> buffer(kFrameSamples * 2);
    const bool scan = (size & 1) != 0;
    LMP3Source source(data, static_cast<int>(size), scan, true);
    if (source.GetStatus() != LMP3Source::kOk)
        return 0;
    const int most = kFrameSamples * std::min(2 + static_cast<int>(size) / kSmallestFrameBytes, kMostFrames);
    for (int done = 0; done < most && source.GetPositionSample() < source.GetEndSample(); done += kFrameSamples)
        source.Read(buffer.data(), kFrameSamples);
    // One seek (a seek decodes from the start): before the start, inside or
    // past what was decoded, as the last bytes say.
    const int seekTo = size > 8 ? (data[size - 1] << 8 | data[size - 2]) % (most + 4000) - 2000 : 0;
    source.Seek(seekTo);
    source.Read(buffer.data(), kFrameSamples);
    (void)source.GetEndSample();
    return 0;
}
