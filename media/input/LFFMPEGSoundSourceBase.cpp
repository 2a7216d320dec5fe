/*
 * Presents a manager's decoded sound as a sound source with a position that can be moved.
 * Positions here are frames, while the manager counts what it has available in single samples. The
 * manager reads in one direction, so Seek decodes and discards to go forward and rewinds first to
 * go back.
 */
#include "LFFMPEGSoundSourceBase.h"

#include "LFFMPEGSourceManager.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kSkipBlockFrames = 8192;

} // namespace

LFFMPEGSoundSourceBase::LFFMPEGSoundSourceBase(std::shared_ptr<LFFMPEGSourceManager> manager, int rate,
                                               int channels)
    : LSoundSourceBase(rate, static_cast<unsigned char>(channels), kPeakCeiling), m_manager(std::move(manager))
{
}

void LFFMPEGSoundSourceBase::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    const int zeros = std::min(frames, m_leadingZeros);
    if (zeros > 0) {
        std::fill(buffer, buffer + zeros * channels, 0);
        m_leadingZeros -= zeros;
    }
    if (frames > zeros)
        m_manager->Read(buffer + zeros * channels, frames - zeros);
    // Zeros count as frames read, so a position below 0 climbs to 0 just as the leading zeros run
    // out.
    m_position += frames;
}

int LFFMPEGSoundSourceBase::GetEndSample() const
{
    // This call may decode and discover the end, so it has to come before GetEndFrame.
    const int64_t ahead = m_manager->GetSamplesAvailable(0) / channels;
    // Once the sound has ended its end stays put, also for readers that read
    // on past it (a look-ahead stage must not drag the end along).
    const int64_t ended = m_manager->GetEndFrame();
    // The difference corrects for a rewind that failed: with the end at 1000, the manager at 600
    // and this position set to 100, the 400 frames left end at 500.
    const int64_t end = ended >= 0 ? ended + (int64_t(m_position) - m_manager->GetSoundPosition())
                                   : int64_t(m_position) + m_leadingZeros + ahead;
    return int(std::min<int64_t>(end, kEndlessFrame - 1));
}

void LFFMPEGSoundSourceBase::Seek(int frame)
{
    if (frame == m_position)
        return;
    const int target = std::max(frame, 0);
    int decoded = std::max(m_position, 0); // frames taken from the manager
    if (target < decoded) {
        if (!m_manager->RewindSound()) {
            m_position = frame; // cannot go back: the reader gets what follows
            m_leadingZeros = 0;
            return;
        }
        decoded = 0;
    }
    // Skipping works in blocks to bound the memory: from 0 to 20000 it reads 8192, 8192 and 3616
    // frames.
    std::vector<int> scratch(size_t(kSkipBlockFrames) * channels);
    while (decoded < target) {
        const int run = std::min(kSkipBlockFrames, target - decoded);
        m_manager->Read(scratch.data(), run);
        decoded += run;
    }
    m_position = frame;
    m_leadingZeros = frame < 0 ? -frame : 0;
}

bool LFFMPEGSoundSourceBase::IsStreaming() const
{
    return m_manager && m_manager->IsStreaming();
}
