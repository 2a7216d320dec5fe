// A deck effect chain file read from arbitrary bytes: loading must not crash or
// read past a body whatever the lengths claim; what was loaded must save and load
// back to the same bytes, and the decks' chains must read without faults.
#include "EffectSettingsFuzz.h"
#include "VSoundProcessChain.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// One input in this many plays a deck's chain (PlaysStage): opening a whole
// chain costs as much as thousands of file round trips.
constexpr unsigned kPlayEvery = 256;

class QuietJob : public LProcessInterface {
public:
    bool IsToStop() override { return false; }
    int ProcessWait(unsigned) override { return kWaitTimedOut; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return kWaitTimedOut; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return kWaitTimedOut; }
};

bool Load(VSoundProcessChain& chain, const std::string& bytes)
{
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return false;
    LSoundProcessChunks chunks(reader);
    QuietJob job;
    chain.LoadFromSDF(job, reader, chunks, reader.GetDataVersion());
    return true;
}

std::string Save(const VSoundProcessChain& chain)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, none);
    chain.SaveToSDF(writer);
    if (!writer.Close())
        __builtin_trap();
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VSoundProcessChain chain;
    if (!Load(chain, bytes))
        return 0;
    const std::string saved = Save(chain);
    VSoundProcessChain again;
    if (!Load(again, saved) || Save(again) != saved)
        __builtin_trap();
    if (!PlaysStage(bytes, kPlayEvery))
        return 0;
    // One deck's chain per input (by its size), over a short read: running
    // every effect of both chains over 512 frames made each input cost a
    // hundred others, while a few frames reach the same code.
    const DJDeckPosition deck = size % 2 ? kDeckB : kDeckA;
    for (VSoundProcess* entry = *chain.GetProcessList(deck); entry; entry = entry->next)
        entry->applied = true;
    LSoundSource upstream(new effect_fuzz::NoiseSource);
    LSoundSource stage = chain.OpenSource(deck, upstream);
    std::vector<int> buffer(2 * 96);
    stage.Read(buffer.data(), 96);
    return 0;
}
