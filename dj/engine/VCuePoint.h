#pragma once

// One of a deck's eight cue points. The fraction (of the track's length in output
// samples) lets the point follow rate changes; 0 means none.
struct VCuePoint {
    static constexpr int kNotSet = -1;

    double fraction = 0.0;
    int position = kNotSet;  // output samples
    bool flag = false;

    void Clear()
    {
        fraction = 0.0;
        position = kNotSet;
    }
};
