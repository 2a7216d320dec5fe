#pragma once
// The raw-data sink for one stored sample type T.

#include "LConvertSamples.h"
#include "LRawFileDataSoundSinkBase.h"

#include <algorithm>
#include <memory>

template <class T>
class LRawFileDataSoundSink final : public LRawFileDataSoundSinkBase {
public:
    LRawFileDataSoundSink(const char* path, int rate, unsigned char channelCount, int startFrames,
                          LRawFileHeaderCallback callback)
        : LRawFileDataSoundSinkBase(path, rate, channelCount, startFrames, sizeof(T), callback),
          buffer(new T[size_t(kMaxReadFrames) * channels])
    {
    }

    // Returns the frames that reached the file. After a failed write (a full disk,
    // a file grown past what its header can describe) the sink is in error and
    // takes nothing more, so the file stays consistent up to the failure.
    int Write(const int* in, int frames) override
    {
        int done = 0;
        while (frames > 0 && !Error()) {
            const int part = std::min(frames, kMaxReadFrames);
            if (!RoomFor(part))
                break;
            ConvertSamplesOut(buffer.get(), in, part * channels);
            if (!WriteBlock(buffer.get(), part))
                break;
            in += size_t(part) * channels;
            frames -= part;
            done += part;
        }
        return done;
    }

private:
    std::unique_ptr<T[]> buffer;
};
