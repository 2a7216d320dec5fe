#pragma once
// The thread that collects what a sound encoder program writes and hands
// each packet to the FFmpeg sink manager while the caller keeps feeding the
// program. Packets are stamped from the count of sample frames the program
// takes per packet, so the stamps always increase.

#include "LSoundEncoderPipe.h"
#include "LThread.h"

#include <atomic>
#include <memory>

class LFFMPEGSinkManager;

class LSoundEncoderThreadFFMPEG : public LThread {
public:
    LSoundEncoderThreadFFMPEG(LFFMPEGSinkManager& manager, std::unique_ptr<LSoundEncoderPipe> program);
    ~LSoundEncoderThreadFFMPEG() override;

    int GetInputSamplesNumber() const { return m_program->GetInputSamplesNumber(); }
    int GetExtraInfo(std::vector<unsigned char>& info) const { return m_program->GetExtraInfo(info); }
    long WriteSound(const void* data, unsigned long bytes) { return m_program->WriteSound(data, bytes); }
    // No more sound: the thread ends once the program's last packet is
    // written. Waits for it when the thread was started.
    void EndOfStream();
    bool IsFinished() { return m_program->IsFinished(); }
    // A packet the file refused.
    bool Failed() const { return m_failed.load(); }
    int64_t PacketsWritten() const { return m_packets.load(); }

protected:
    void ThreadFunction() override;

private:
    LFFMPEGSinkManager& m_manager;
    std::unique_ptr<LSoundEncoderPipe> m_program;
    std::atomic<bool> m_failed{false};
    std::atomic<int64_t> m_packets{0};
};
