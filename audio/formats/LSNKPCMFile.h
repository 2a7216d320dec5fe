#pragma once
// The PCM and float WAV sink for one stored sample type T.

#include "LConvertSamples.h"
#include "LSNKPCMFileBase.h"
#include "LSampleFormats.h"

#include <algorithm>
#include <memory>
#include <type_traits>

template <class T>
class LSNKPCMFile final : public LSNKPCMFileBase {
public:
    LSNKPCMFile(const char* path, int rate, unsigned char channelCount, int startFrames)
        : LSNKPCMFileBase(path, rate, channelCount, sizeof(T), startFrames,
                          std::is_same_v<T, LSFF32> ? kFloatTag : kPCMTag),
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
    static constexpr unsigned short kPCMTag = 1;
    static constexpr unsigned short kFloatTag = 3;

    std::unique_ptr<T[]> buffer;
};
