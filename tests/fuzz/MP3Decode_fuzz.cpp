// The whole MP3 decoder over arbitrary bytes: open, read, seek and read again.
#include "LMP3Source.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    for (const bool scan : {false, true}) {
        LMP3Source source(data, static_cast<int>(size), scan, true);
        if (source.GetStatus() != LMP3Source::kOk)
            continue;
        std::vector<int> buffer(4096 * 2);
        int budget = 40;  // reads of 4096 frames, enough for the small inputs the fuzzer makes
        while (budget-- > 0 && source.GetPositionSample() < source.GetEndSample())
            source.Read(buffer.data(), 4096);
        const int seekTo = size > 8 ? (data[size - 1] << 8 | data[size - 2]) * 7 - 2000 : 0;
        source.Seek(seekTo);
        source.Read(buffer.data(), 3000);
        source.Seek(source.GetEndSample() / 2);
        source.Read(buffer.data(), 100);
        (void)source.GetEndSample();
    }
    return 0;
}
