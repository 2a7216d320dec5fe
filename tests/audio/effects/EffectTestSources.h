/*
 * Feeds known sample values into a stage and collects what comes out. LValuesSource keeps one
 * frame position, which Read advances by the frames asked for, even past the data, and Seek sets
 * without clamping. ReadAll pulls through an LSoundSource in blocks, starting wherever that source
 * stands, so a second call continues where the first stopped.
 */
#pragma once

#include "LSoundSource.h"

#include <vector>

// A source over fixed interleaved values, zeros outside them. endless: reports no
// end (the compressor measures only blocks before the end).
class LValuesSource : public LSoundSourceBase {
public:
    LValuesSource(std::vector<int> values, unsigned char channelCount, int ceiling = 0x200000, int rate = 44100,
                  bool endless = false)
        : LSoundSourceBase(rate, channelCount, ceiling), data(std::move(values)), noEnd(endless)
    {
    }

    void Read(int* buffer, int frames) override
    {
        // A trailing partial frame is dropped: five values in stereo make two frames.
        const long frameCount = static_cast<long>(data.size()) / channels;
        for (int f = 0; f < frames; ++f) {
            const long at = static_cast<long>(position) + f;
            for (int c = 0; c < channels; ++c)
                buffer[f * channels + c] = (at >= 0 && at < frameCount) ? data[at * channels + c] : 0;
        }
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override
    {
        // The flag changes just the reported end; Read still gives zeros past the data.
        return noEnd ? kEndlessFrame : static_cast<int>(data.size() / channels);
    }
    void Seek(int frame) override { position = frame; }
    bool IsStreaming() const override { return streaming; }

    bool streaming = false;

private:
    std::vector<int> data;
    int position = 0;
    bool noEnd;
};

// Reads frames from a source in blocks of at most blockFrames.
inline std::vector<int> ReadAll(LSoundSource& source, int frames, int blockFrames = 4096)
{
    std::vector<int> out(static_cast<std::size_t>(frames) * source.GetChannels());
    for (int done = 0; done < frames;) {
        // 10000 frames at the default size go as 4096, 4096 and 1808.
        const int n = frames - done < blockFrames ? frames - done : blockFrames;
        source.Read(out.data() + static_cast<long>(done) * source.GetChannels(), n);
        done += n;
    }
    return out;
}
