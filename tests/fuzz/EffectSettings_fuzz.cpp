// Effect settings read from arbitrary chunk bytes: loading must not crash, wrap or
// read past a body, whatever the lengths claim; what was loaded must save and load
// back to the same parameters, and the stage it opens must read without faults.
#include "EffectFuzzChunks.h"
#include "LSPDRCSimple.h"
#include "LSPDistortion.h"
#include "LSPGain.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class SilentSource : public LSoundSourceBase {
public:
    SilentSource() : LSoundSourceBase(44100, 2, 0x200000) {}
    void Read(int* buffer, int frames) override
    {
        for (int i = 0; i < frames * 2; ++i)
            buffer[i] = (i * 7919) % 1048576 - 524288;
    }
    int GetPositionSample() const override { return 0; }
    int GetEndSample() const override { return kEndlessFrame; }
};

std::unique_ptr<LSoundProcess> Make(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<LSPGain>();
    case 1:
        return std::make_unique<LSPDistortion>();
    default:
        return std::make_unique<LSPDRCSimple>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind < 3; ++kind) {
        std::unique_ptr<LSoundProcess> effect = Make(kind);
        if (!LoadEffectChunks(*effect, bytes))
            return 0;
        // Saved and loaded again, the settings come back the same.
        const std::string saved = SaveEffectChunks(*effect);
        std::unique_ptr<LSoundProcess> again = Make(kind);
        if (!LoadEffectChunks(*again, saved) || SaveEffectChunks(*again) != saved)
            __builtin_trap();
        LSoundSource upstream(new SilentSource);
        LSoundSource stage = effect->OpenSource(upstream);
        std::vector<int> buffer(2 * 512);
        stage.Read(buffer.data(), 512);
    }
    return 0;
}
