// Delay and modulation effect settings read from arbitrary chunk bytes: loading
// must not crash, wrap or read past a body; what was loaded must save and load back
// to the same bytes, and the stage it opens must read without faults, however odd
// the values (huge delays, zero or endless frequencies, gains past unity).
#include "LSPChorus.h"
#include "LSPDoppler.h"
#include "LSPEcho.h"
#include "LSPFlanger.h"
#include "LSPReverb3.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSPWahwah.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kKinds = 8;

class NoiseSource : public LSoundSourceBase {
public:
    NoiseSource() : LSoundSourceBase(44100, 2, 0x200000) {}
    void Read(int* buffer, int frames) override
    {
        for (int i = 0; i < frames * 2; ++i, ++position)
            buffer[i] = static_cast<int>((position * 7919) % 1048576) - 524288;
    }
    int GetPositionSample() const override { return static_cast<int>(position / 2); }
    int GetEndSample() const override { return 88200; }
    void Seek(int frame) override { position = 2L * frame; }

private:
    long position = 0;
};

std::unique_ptr<LSoundProcess> Make(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<LSPEcho>();
    case 1:
        return std::make_unique<LSPReverb3>();
    case 2:
        return std::make_unique<LSPFlanger>();
    case 3:
        return std::make_unique<LSPChorus>();
    case 4:
        return std::make_unique<LSPTremolo>();
    case 5:
        return std::make_unique<LSPVibrato>();
    case 6:
        return std::make_unique<LSPWahwah>();
    default:
        return std::make_unique<LSPDoppler>();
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
    for (int kind = 0; kind < kKinds; ++kind) {
        std::unique_ptr<LSoundProcess> effect = Make(kind);
        if (!Load(*effect, bytes))
            return 0;
        const std::string saved = Save(*effect);
        std::unique_ptr<LSoundProcess> again = Make(kind);
        if (!Load(*again, saved) || Save(*again) != saved)
            __builtin_trap();
        LSoundSource upstream(new NoiseSource);
        LSoundSource stage = effect->OpenSource(upstream);
        std::vector<int> buffer(2 * 700);
        stage.Read(buffer.data(), 700);
        stage.Seek(300);
        stage.Read(buffer.data(), 700);
    }
    return 0;
}
