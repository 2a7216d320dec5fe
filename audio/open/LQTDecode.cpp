/*
 * Opens a decoder source directly, or on a thread that passes itself as the stopper.
 */
#include "LQTDecode.h"

#include "LQTDecodeSoundSourceBase.h"

LSoundSource LQTDecode::OpenSource(const char* path, LProcessInterface* stopper)
{
    return LSoundSource(new LQTDecodeSoundSourceBase(path, stopper));
}

LQTDecode::OpenSourceThread::OpenSourceThread(const char* path) : LThread("Decode open"), m_path(path) { }

LQTDecode::OpenSourceThread::~OpenSourceThread()
{
    // Joins before the members that ThreadFunction uses are destroyed.
    StopThreadAndWait();
}

void LQTDecode::OpenSourceThread::ThreadFunction()
{
    // Stored before the signal, so a waiter finds the result ready.
    m_result = OpenSource(m_path.c_str(), this);
    m_done.Set();
}
