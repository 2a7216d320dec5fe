// Pitch and varispeed settings read from arbitrary chunk bytes: loading must not crash
// or read past a body; what was loaded must save and load back the same; and the
// tempo stage opened at whatever ratio was read (NaN, zero, huge, negative) must read
// without faults.
#include "EffectFuzzChunks.h"
#include "LSPPitch.h"
#include "LSPPitchSpeed.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kReadFrames = 512;
// One input in this many plays its stage (PlaysStage).
constexpr unsigned kPlayEvery = 32;

class ToneSource : public LSoundSourceBase {
public:
    ToneSource() : LSoundSourceBase(44100, 2, 0x7FFF0) {}
    void Read(int* buffer, int frames) override
    {
        for (int i = 0; i < frames * 2; ++i)
            buffer[i] = static_cast<int>((static_cast<unsigned>(position) * 2u + unsigned(i)) * 7919u % 1048576u) - 524288;
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return 441000; }
    void Seek(int frame) override { position = frame; }

private:
    int position = 0;
};

std::unique_ptr<LSPPitchSpeed> Make(int kind)
{
    if (kind == 0)
        return std::make_unique<LSPPitchSpeed>();
    return std::make_unique<LSPPitch>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<LSPPitchSpeed> effect = Make(kind);
        if (!LoadEffectChunks(*effect, bytes))
            return 0;
        const std::string saved = SaveEffectChunks(*effect);
        std::unique_ptr<LSPPitchSpeed> again = Make(kind);
        if (!LoadEffectChunks(*again, saved) || SaveEffectChunks(*again) != saved)
            __builtin_trap();
        // One kind's stage per input (by its size): opening one costs far
        // more than the settings round trip.
        if (kind != static_cast<int>(size % 2) || !PlaysStage(bytes, kPlayEvery))
            continue;
        LSoundSource upstream(new ToneSource);
        LSoundSource stage = effect->OpenSource(upstream);
        std::vector<int> buffer(static_cast<std::size_t>(kReadFrames) * stage.GetChannels());
        stage.Read(buffer.data(), kReadFrames);
        stage.Seek(1000);
        stage.Read(buffer.data(), kReadFrames);
    }
    return 0;
}
