#pragma once

#include "LdB.h"

// Levels in whole decibels, one per channel (room for 256), with the channel
// count in front. A plain value: copied freely between threads' snapshots.
template <class T>
struct LDBMultiChannel {
    static constexpr int kMaxChannels = 256;

    unsigned char count = 0;
    T values[kMaxChannels] {};

    int GetCount() const { return count; }
    void SetCount(int channels) { count = static_cast<unsigned char>(channels); }
    T& operator[](int channel) { return values[channel]; }
    const T& operator[](int channel) const { return values[channel]; }
};
