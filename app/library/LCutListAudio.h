#pragma once
// A piece of audio described as segments of cached audio files (or of
// silence), each with a gain. A cut list holds one tank reference for each
// of its segments. Written through a sink that records one new file pair,
// read through a source that plays the segments one after the other.

#include "LAudioCutTank.h"
#include "LSoundSink.h"
#include "LSoundSource.h"

#include <cstdint>
#include <vector>

constexpr int32_t kCutGainUnity = 1 << 24;

struct LCutListSegment {
    LAudioCutRef ref = LAudioCutTank::kSilence;
    int32_t length = 0;
    int32_t gain = kCutGainUnity;
    int32_t start = 0;
};

class LCutListAudio {
public:
    LCutListAudio() = default;
    LCutListAudio(const LCutListAudio& other);
    LCutListAudio& operator=(const LCutListAudio& other);
    virtual ~LCutListAudio();

    // A sink writing a new cached audio; when its last handle goes, this
    // cut list becomes that one segment. The cut list must outlive the sink.
    LSoundSink OpenSink(int rate, unsigned char channels, const char* name);
    // A source over a private copy of the segments; an error source when
    // there are none.
    LSoundSource OpenSource() const;
    void SetSingleCutListSegment(const LCutListSegment& segment, int rate, unsigned char channels);
    void AddSegment(const LCutListSegment& segment);
    void Clear();

    int32_t GetLength() const;
    const std::vector<LCutListSegment>& GetSegments() const { return segments; }

    int32_t sampleRate = 44100;
    unsigned char channels = 1;
    unsigned char trackNumber = 0;

private:
    std::vector<LCutListSegment> segments;
};

// The peak bytes of one channel's block in a ".grf" record.
unsigned char LCutPeakByte(int peak);
