// Equaliser and filter settings read from arbitrary chunk bytes: loading must not
// crash or read past a body; what was loaded must save and load back to the same
// bytes, and the stage it opens must read without faults (no unusable band, no
// non-finite curve reaching the filters).
#include "../audio/effects/EffectSDF.h"
#include "../audio/effects/EffectTestSources.h"
#include "EffectFuzzChunks.h"
#include "LSPEqPointLine.h"
#include "LSPGraphicEqBand.h"
#include "LSPHighPass.h"
#include "LSPLowPass.h"
#include "LSPParametricEqBand.h"
#include "VSPEqSimple.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kKinds = 6;
// One input in this many plays its stage (PlaysStage).
constexpr unsigned kPlayEvery = 32;

std::unique_ptr<LSoundProcess> Make(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<VSPEqSimple>();
    case 1:
        return std::make_unique<LSPEqSimple>();
    case 2:
        return std::make_unique<LSPParametricEqBand>();
    case 3:
        return std::make_unique<LSPGraphicEqBand>();
    case 4:
        return std::make_unique<LSPEqPointLine>();
    default:
        return std::make_unique<LSPHighPass>(50, 100);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string chunks(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind < kKinds; ++kind) {
        std::unique_ptr<LSoundProcess> effect = Make(kind);
        if (!LoadChunks(*effect, chunks))
            return 0;
        const std::string saved = SavedChunks(*effect);
        std::unique_ptr<LSoundProcess> again = Make(kind);
        if (!LoadChunks(*again, saved) || SavedChunks(*again) != saved)
            __builtin_trap();
        // One kind's stage per input (by its size): opening one designs its
        // filters, which costs far more than the settings round trip.
        if (kind != static_cast<int>(size % kKinds) || !PlaysStage(chunks, kPlayEvery))
            continue;
        std::vector<int> samples;
        for (int i = 0; i < 2 * 300; ++i)
            samples.push_back((i * 7919) % 1048576 - 524288);
        LSoundSource upstream(new LValuesSource(samples, 2));
        LSoundSource stage = effect->OpenSource(upstream);
        std::vector<int> buffer(2 * 300);
        stage.Read(buffer.data(), 300);
        stage.Seek(100);
        stage.Read(buffer.data(), 300);
    }
    return 0;
}
