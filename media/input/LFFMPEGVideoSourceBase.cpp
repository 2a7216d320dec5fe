/*
 * Forwards reads, seeks and end checks to a shared manager, keeping only the last frame's time as
 * its position.
 */
#include "LFFMPEGVideoSourceBase.h"

#include "LFFMPEGSourceManager.h"

LFFMPEGVideoSourceBase::LFFMPEGVideoSourceBase(std::shared_ptr<LFFMPEGSourceManager> manager, int lengthMs)
    : m_manager(std::move(manager))
{
    iLength = lengthMs;
}

LFFMPEGVideoSourceBase::~LFFMPEGVideoSourceBase()
{
    // The shared manager can outlive this source, so it is told before the pointer goes stale.
    m_manager->ForgetWaitingSource(this);
}

bool LFFMPEGVideoSourceBase::ReadFrame(LProcessInterface& /*job*/, LVideoFrame& frame, unsigned timeout)
{
    if (!m_manager->ReadVideoFrame(frame, timeout))
        return false;
    // A failed read leaves the position unchanged.
    iPosition = frame.timeMs;
    return true;
}

bool LFFMPEGVideoSourceBase::Seek(int milliseconds)
{
    return m_manager->SeekVideo(milliseconds);
}

bool LFFMPEGVideoSourceBase::IsEnd()
{
    return m_manager->IsVideoEnd();
}
