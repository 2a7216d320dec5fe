#pragma once
// The PCM WAV source for one stored sample type T.

#include "LConvertSamples.h"
#include "LFormatFileIO.h"
#include "LSRCPCMFileBase.h"

#include <algorithm>
#include <memory>
#include <unistd.h>

template <class T>
class LSRCPCMFile final : public LSRCPCMFileBase {
public:
    LSRCPCMFile(LReadFile& file, int rate, unsigned char channelCount, int ceiling, unsigned long dataBytes)
        : LSRCPCMFileBase(file, rate, channelCount, ceiling, sizeof(T), dataBytes),
          buffer(new T[size_t(kMaxReadFrames) * channels])
    {
    }

    // Feeder thread: one read call per 8192 frames, no allocation. Whatever the file
    // does not supply is silence. With a known length, missing data (a file cut
    // short) still moves the position on, so the end is reached; while the file is
    // being written, the position stops where the data ended, so the caller sees
    // from it how much arrived.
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
    void Silence(int* out, int frames) { std::fill_n(out, size_t(frames) * channels, 0); }

    void ReadPart(int* out, int frames)
    {
        if (position < 0) {
            const int lead = std::min(frames, -position);
            Silence(out, lead);
            position += lead;
            out += size_t(lead) * channels;
            frames -= lead;
            if (frames == 0)
                return;
        }
        if (end >= 0 && position >= end) {
            Silence(out, frames);
            position += frames;
            return;
        }
        const int wanted = end >= 0 ? std::min(frames, end - position) : frames;
        const size_t bytes = LFormatReadFully(fd, buffer.get(), size_t(wanted) * frameBytes);
        const int framesRead = static_cast<int>(bytes / frameBytes);
        // A frame only partly written yet: step back so the next read starts on it.
        if (bytes % frameBytes != 0)
            lseek(fd, -off_t(bytes % frameBytes), SEEK_CUR);
        ConvertSamplesIn(out, buffer.get(), framesRead * channels);
        position += framesRead;
        const int missing = frames - framesRead;
        if (missing > 0) {
            Silence(out + size_t(framesRead) * channels, missing);
            if (end >= 0)
                position += missing;
        }
    }

    std::unique_ptr<T[]> buffer;
};
