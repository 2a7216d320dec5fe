#pragma once
// The video of one file decoded through an LFFMPEGSourceManager: the thin
// source the video pipeline pulls. Its format is filled by the manager's
// Init; frames come without a copy when the decoder's format is one of the
// system's.

#include "LVideoSourceBase.h"

#include <memory>

class LFFMPEGSourceManager;

class LFFMPEGVideoSourceBase final : public LVideoSourceBase {
public:
    LFFMPEGVideoSourceBase(std::shared_ptr<LFFMPEGSourceManager> manager, int lengthMs);
    ~LFFMPEGVideoSourceBase() override;

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;
    bool Seek(int milliseconds) override;
    bool IsEnd() override;

    // The manager's Init gives the source its format.
    void SetFormat(const LVideoFormat& format) { mFormat = format; }

private:
    std::shared_ptr<LFFMPEGSourceManager> m_manager;
};
