/*
 * Gives tests a source that plays a fixed table and a sink that stores what it is sent, so that
 * samples can be compared exactly from end to end. Both can add a name to a log when destroyed,
 * and sharing one log between them shows when and in what order they were released. The log
 * belongs to the caller and must outlive them.
 */
#pragma once

#include "LSoundSinkBase.h"
#include "LSoundSourceBase.h"

#include <string>
#include <vector>

// A source over fixed interleaved frames: zeros outside them; it notes its
// destruction in an optional log.
class LTableSource : public LSoundSourceBase {
public:
    LTableSource(std::vector<int> values, unsigned char channelCount, int rate = 44100,
                 std::vector<std::string>* destroyedLog = nullptr, std::string logName = {})
        : LSoundSourceBase(rate, channelCount, kPeakCeiling16Bit), data(std::move(values)), log(destroyedLog),
          name(std::move(logName))
    {
    }
    ~LTableSource() override
    {
        if (log)
            log->push_back(name);
    }

    void Read(int* buffer, int frames) override
    {
        // Counts whole frames only: five values in two channels make two frames, and the fifth
        // value is never played.
        const long frameCount = static_cast<long>(data.size()) / channels;
        for (int f = 0; f < frames; ++f) {
            // A position before the start is allowed: from -1, a read of two frames gives one of
            // zeros, then frame 0.
            const long at = static_cast<long>(position) + f;
            for (int c = 0; c < channels; ++c)
                buffer[f * channels + c] = (at >= 0 && at < frameCount) ? data[at * channels + c] : 0;
        }
        // Moves on by the full request even past the end, so the position can exceed GetEndSample.
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return static_cast<int>(data.size() / channels); }
    void Seek(int frame) override { position = frame; }

private:
    std::vector<int> data;
    int position = 0;
    std::vector<std::string>* log;
    std::string name;
};

// A sink that keeps what it is given and notes its destruction.
class LCollectSink : public LSoundSinkBase {
public:
    LCollectSink(int rate, unsigned char channelCount, std::vector<std::string>* destroyedLog = nullptr)
        : LSoundSinkBase(rate, channelCount), log(destroyedLog)
    {
    }
    ~LCollectSink() override
    {
        if (log)
            log->push_back("sink");
    }
    int Write(const int* buffer, int frames) override
    {
        // Appends, so values holds all writes in order as one interleaved run, however the caller
        // split them into blocks.
        values.insert(values.end(), buffer, buffer + static_cast<long>(frames) * channels);
        framesWritten += frames;
        return frames;
    }

    std::vector<int> values;

private:
    std::vector<std::string>* log;
};
