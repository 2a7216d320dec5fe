#pragma once

// Running settings over test sources, and loading settings from cut-short bytes.
#include "EffectSDF.h"
#include "EffectTestSources.h"

#include <string>
#include <vector>

// One sample of value at frame `at` on `channel`, zeros elsewhere.
inline std::vector<int> Impulse(int frames, int channelCount, int at = 0, int channel = 0, int value = 1 << 19)
{
    std::vector<int> samples(static_cast<std::size_t>(frames) * channelCount, 0);
    samples[static_cast<std::size_t>(at) * channelCount + channel] = value;
    return samples;
}

// The effect's stage over the given samples, the handle kept in `stage`.
inline LSoundSource OpenOver(LSoundProcess& effect, std::vector<int> samples, int channelCount, int rate = 44100)
{
    LSoundSource upstream(new LValuesSource(std::move(samples), static_cast<unsigned char>(channelCount), 0x200000,
                                            rate));
    return effect.OpenSource(upstream);
}

// Loads the effect from a file whose bytes stop `cut` bytes before the end of the
// root's chunks. Returns whether the reader was still sound afterwards.
inline bool LoadCutShort(LSoundProcess& effect, const std::string& chunks, std::size_t cut)
{
    std::string bytes = FileWith(chunks);
    bytes.resize(bytes.size() - 4 - cut);  // without the closing tag, then `cut` more
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return false;
    LSoundProcessChunks it(reader);
    effect.LoadFromSDF(reader, it);
    return reader.IsValid();
}

// Reads the older form (values from consecutive chunks, ids ignored).
inline void LoadOlderForm(LSoundProcess& effect, const std::string& chunks)
{
    LSDFMemoryStream stream(FileWith(chunks));
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return;
    LSoundProcessChunks it(reader);
    effect.LoadFromSDF(it);
}

inline int IntValue(const LSoundProcessParameter& p) { return *static_cast<const int*>(p.value); }
inline double DoubleValue(const LSoundProcessParameter& p) { return *static_cast<const double*>(p.value); }
