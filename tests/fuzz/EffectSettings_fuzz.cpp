// Effect settings read from arbitrary chunk bytes: loading must not crash, wrap or
// read past a body, whatever the lengths claim; what was loaded must save and load
// back to the same parameters, and the stage it opens must read without faults.
#include "LSPDRCSimple.h"
#include "LSPDistortion.h"
#include "LSPGain.h"
#include "LSoundProcess.h"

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

bool Load(LSoundProcess& effect, const std::string& bytes)
{
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return false;
    LSoundProcessChunks chunks(reader);
    effect.LoadFromSDF(reader, chunks);
    return true;
}

std::string Save(const LSoundProcess& effect)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, none);
    effect.SaveToSDF(writer);
    if (!writer.Close())
        __builtin_trap();
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind < 3; ++kind) {
        std::unique_ptr<LSoundProcess> effect = Make(kind);
        if (!Load(*effect, bytes))
            return 0;
        // Saved and loaded again, the settings come back the same.
        const std::string saved = Save(*effect);
        std::unique_ptr<LSoundProcess> again = Make(kind);
        if (!Load(*again, saved) || Save(*again) != saved)
            __builtin_trap();
        LSoundSource upstream(new SilentSource);
        LSoundSource stage = effect->OpenSource(upstream);
        std::vector<int> buffer(2 * 512);
        stage.Read(buffer.data(), 512);
    }
    return 0;
}
