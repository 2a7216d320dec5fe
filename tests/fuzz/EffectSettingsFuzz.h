#pragma once

// The round every effect-settings fuzz target makes: load arbitrary chunk bytes
// into an effect, save it, load and save again (the bytes must not change), and
// read the stage it opens over a noisy source.
#include "EffectFuzzChunks.h"
#include "LSoundProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace effect_fuzz {

inline bool Load(LSoundProcess& effect, const std::string& bytes) { return LoadEffectChunks(effect, bytes); }

inline std::string Save(const LSoundProcess& effect) { return SaveEffectChunks(effect); }

// Stereo noise at 44.1 kHz, two seconds long.
class NoiseSource : public LSoundSourceBase {
public:
    NoiseSource() : LSoundSourceBase(44100, 2, 0x200000) {}
    void Read(int* buffer, int frames) override
    {
        for (int i = 0; i < frames * 2; ++i, ++sample)
            buffer[i] = static_cast<int>((sample * 7919) % 1048576) - 524288;
    }
    int GetPositionSample() const override { return static_cast<int>(sample / 2); }
    int GetEndSample() const override { return 88200; }
    void Seek(int frame) override { sample = 2L * frame; }

private:
    long sample = 0;
};

// The one kind whose stage an input plays (by its size): opening a stage
// costs far more than loading and saving, so each input loads and saves every
// kind but plays one, and the fuzzer tries many more inputs.
inline int PlayedKind(const std::string& bytes, int kinds) { return static_cast<int>(bytes.size() % unsigned(kinds)); }

// One input in this many plays a stage at all (PlaysStage).
constexpr unsigned kPlayEvery = 32;

// make(kind) gives a new effect of each kind below kinds. Traps when a second save
// differs from the first.
template <class Make>
void RoundTrip(const std::string& bytes, int kinds, Make make)
{
    for (int kind = 0; kind < kinds; ++kind) {
        std::unique_ptr<LSoundProcess> effect = make(kind);
        if (!Load(*effect, bytes))
            return;
        const std::string saved = Save(*effect);
        std::unique_ptr<LSoundProcess> again = make(kind);
        if (!Load(*again, saved) || Save(*again) != saved)
            __builtin_trap();
        if (kind != PlayedKind(bytes, kinds) || !PlaysStage(bytes, kPlayEvery))
            continue;
        LSoundSource upstream(new NoiseSource);
        LSoundSource stage = effect->OpenSource(upstream);
        std::vector<int> buffer(2 * 700);
        stage.Read(buffer.data(), 700);
        stage.Seek(300);
        stage.Read(buffer.data(), 700);
    }
}

} // namespace effect_fuzz
