#pragma once

#include "LSoundProcess.h"

// What the one-pole filters' settings share: the cutoff frequency as their only
// parameter, saved as a 32-bit chunk beside the base container.
class LSPCutoffFilter : public LSoundProcess {
public:
    static constexpr int kMinCutoffHz = 1;
    static constexpr int kMaxCutoffHz = 20000;
    static constexpr std::uint16_t kCutoffChunkId = 8192;  // at the outer level, kind 2

    explicit LSPCutoffFilter(int cutoffHz) : cutoff(cutoffHz) {}

    int GetNumParameters() const override { return 1; }
    // Stores the cutoff as given (no clamping); other indices do nothing.
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    // The cutoff from the current chunk; 0 when its body is too short.
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    int GetCutoff() const { return cutoff; }

protected:
    int cutoff;
};
