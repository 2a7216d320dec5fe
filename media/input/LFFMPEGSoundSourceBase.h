#pragma once
// The sound of one file decoded through an LFFMPEGSourceManager, read from
// the start by whoever pulls it (a decoding job; decoding runs inside Read).
// Its end moves as decoding goes on: GetEndSample is the position plus what
// is decoded ahead, and IsStreaming is true until the sound has ended.

#include "LSoundSourceBase.h"

#include <memory>

class LFFMPEGSourceManager;

class LFFMPEGSoundSourceBase final : public LSoundSourceBase {
public:
    static constexpr int kPeakCeiling = 1 << 21;

    LFFMPEGSoundSourceBase(std::shared_ptr<LFFMPEGSourceManager> manager, int rate, int channels);

    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return m_position; }
    int GetEndSample() const override;
    // Forward by decoding and dropping; backward from the start of the
    // sound. Frames before 0 are zeros.
    void Seek(int frame) override;
    bool IsStreaming() const override;
    // Nothing to wait for: the next read decodes.
    void WaitForStreamingData(int) override { }

private:
    std::shared_ptr<LFFMPEGSourceManager> m_manager;
    int m_position = 0;
    int m_leadingZeros = 0; // frames of zeros before frame 0 after a seek below it
};
