#pragma once
// The raw-data source for one stored sample type T.

#include "LConvertSamples.h"
#include "LFormatFileIO.h"
#include "LRawFileDataSoundSourceBase.h"

#include <algorithm>
#include <memory>

template <class T>
class LRawFileDataSoundSource final : public LRawFileDataSoundSourceBase {
public:
    LRawFileDataSoundSource(LReadFile& file, int rate, unsigned char channelCount, int ceiling,
                            unsigned long dataBytes)
        : LRawFileDataSoundSourceBase(file, rate, channelCount, ceiling, sizeof(T), dataBytes),
          buffer(new T[size_t(kMaxReadFrames) * channels])
    {
    }

    // Feeder thread: one read call per 8192 frames, no allocation. The position
    // always moves by the whole request; whatever the file does not supply (before
    // frame 0, past the end, a file cut short, a partial last frame) is silence.
    void Read(int* out, int frames) override
    {
        while (frames > 0) {
            const int part = std::min(frames, kMaxReadFrames);
            ReadPart(out, part);
            out += size_t(part) * channels;
            frames -= part;
        }
    }

private:
    void ReadPart(int* out, int frames)
    {
        const int old = position;
        position = old > 0x7FFFFFFF - frames ? 0x7FFFFFFF : old + frames;
        const size_t total = size_t(frames) * channels;
        if (position <= 0) {
            std::fill_n(out, total, 0);
            return;
        }
        const int lead = old < 0 ? -old : 0;
        const int from = old < 0 ? 0 : old;
        int wanted = frames - lead;
        if (end >= 0)
            wanted = std::max(0, std::min(wanted, end - from));
        const size_t bytes = LFormatReadFully(fd, buffer.get(), size_t(wanted) * frameBytes);
        const size_t samples = std::min(bytes / sizeof(T), size_t(wanted) * channels);
        std::fill_n(out, size_t(lead) * channels, 0);
        ConvertSamplesIn(out + size_t(lead) * channels, buffer.get(), static_cast<int>(samples));
        const size_t filled = size_t(lead) * channels + samples;
        std::fill_n(out + filled, total - filled, 0);
    }

    std::unique_ptr<T[]> buffer;
};
