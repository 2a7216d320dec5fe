#pragma once
// The speaker-layout mix folds layouts with its own gains. The media layer,
// which loads FFmpeg's resampling library at run time, may install that
// library in its place once at start-up; a stage uses it when it opens a
// context for the layouts and falls back to its own gains otherwise.

#include <cstdint>

struct LSurroundResampler {
    // A context converting interleaved floats from inMask to outMask at rate;
    // null when it cannot.
    void* (*open)(std::uint64_t inMask, std::uint64_t outMask, int rate) = nullptr;
    // frames frames in, the same number out; false when the conversion failed.
    bool (*convert)(void* context, const float* in, float* out, int frames) = nullptr;
    void (*close)(void* context) = nullptr;
};

// Called once at start-up (and by tests) before any stage is built.
void LSetSurroundResampler(const LSurroundResampler& resampler);
const LSurroundResampler& LGetSurroundResampler();
