#pragma once
// Sources and a null-device fixture shared by the output player tests.

#include "AudioDevice.h"
#include "LSoundSourceBase.h"
#include "NullAudioDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Frame f of channel c holds (f mod 32000 + 1) * 16 + c: frames are told apart, so
// dropped or repeated frames show in the output.
class LRampSource : public LSoundSourceBase {
public:
    LRampSource(int frames, unsigned char channelCount, int rate = 44100, int ceiling = kPeakCeiling16Bit)
        : LSoundSourceBase(rate, channelCount, ceiling), end(frames)
    {
    }
    static int ValueAt(int frame, int channel) { return (frame % kCycleFrames + 1) * 16 + channel; }
    static constexpr int kCycleFrames = 32000; // keeps values within 19 bits
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position)
            for (int c = 0; c < channels; ++c)
                buffer[f * channels + c] = (position >= 0 && position < end) ? ValueAt(position, c) : 0;
        reads.push_back(frames);
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    void Seek(int frame) override { position = frame; }

    std::vector<int> reads; // the frames asked by each Read

private:
    int end;
    int position = 0;
};

// A sine of the given amplitude (graph scale) and period in frames on every channel.
class LSineSource : public LSoundSourceBase {
public:
    LSineSource(int frames, unsigned char channelCount, int amplitude, int periodFrames, int rate = 44100)
        : LSoundSourceBase(rate, channelCount, kPeakCeiling16Bit), end(frames), amplitude(amplitude), period(periodFrames)
    {
    }
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position) {
            const double v = (position < end) ? amplitude * std::sin(2 * M_PI * position / period) : 0;
            for (int c = 0; c < channels; ++c)
                buffer[f * channels + c] = static_cast<int>(std::lround(v));
        }
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    void Seek(int frame) override { position = frame; }

private:
    int end;
    int amplitude;
    int period;
    int position = 0;
};

class NullDeviceFixture : public ::testing::Test {
protected:
    static constexpr int kPeriodFrames = 128;

    NullDeviceFixture() { platform::AudioDevices::SetHardwareEnabled(false); }

    void SetUp() override
    {
        platform::NullAudioDevice::Reset();
        platform::NullAudioDevice::SetRecording(true);
        platform::AudioDevices::SetHardwareEnabled(false);
        platform::NullAudioDevice::SetClock(platform::NullAudioDevice::Clock::Stepped);
        platform::NullAudioDevice::SetPeriodFrames(kPeriodFrames);
    }
    void TearDown() override { platform::NullAudioDevice::Reset(); }
};
