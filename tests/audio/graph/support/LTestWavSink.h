#pragma once

#include "LSoundSinkBase.h"

#include <cstdio>
#include <string>
#include <vector>

// A test-only sink writing a 16-bit PCM WAV file (graph samples shifted right by 4,
// held within 16 bits); the header is completed when the sink is destroyed.
class LTestWavSink : public LSoundSinkBase {
public:
    LTestWavSink(const std::string& path, int rate, unsigned char channels);
    ~LTestWavSink() override;
    int Write(const int* buffer, int frames) override;

    // Reads such a file back: rate, channels and the 16-bit samples; false when the
    // file is not one.
    static bool ReadBack(const std::string& path, int& rate, int& channels, std::vector<short>& samples);

private:
    std::FILE* file;
};
