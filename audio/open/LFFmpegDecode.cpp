/*
 * Runs the FFmpeg open on the calling thread, or on a worker thread that serves as its own
 * stopper.
 */
#include "LFFmpegDecode.h"

#include "LFFmpegDecodeSoundSourceBase.h"

LSoundSource LFFmpegDecode::OpenSource(const char* path, LProcessInterface* stopper)
{
    return LSoundSource(new LFFmpegDecodeSoundSourceBase(path, stopper));
}

LFFmpegDecode::OpenSourceThread::OpenSourceThread(const char* path) : LThread("Decode open"), m_path(path) { }

LFFmpegDecode::OpenSourceThread::~OpenSourceThread()
{
    StopThreadAndWait();
}

void LFFmpegDecode::OpenSourceThread::ThreadFunction()
{
    m_result = OpenSource(m_path.c_str(), this);
    // Set last, so that whoever sees the signal finds the result already stored.
    m_done.Set();
}
