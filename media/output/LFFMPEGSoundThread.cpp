#include "LFFMPEGSoundThread.h"

#include "LFFMPEGSinkManager.h"

#include <vector>

LSoundEncoderThreadFFMPEG::LSoundEncoderThreadFFMPEG(LFFMPEGSinkManager& manager,
                                                     std::unique_ptr<LSoundEncoderPipe> program)
    : LThread("sound encoder"), m_manager(manager), m_program(std::move(program))
{
}

LSoundEncoderThreadFFMPEG::~LSoundEncoderThreadFFMPEG()
{
    // The program ends once its input is closed; so does the thread's read.
    m_program->CloseInput();
    StopThreadAndWait();
}

void LSoundEncoderThreadFFMPEG::EndOfStream()
{
    m_program->CloseInput();
    // The thread ends after the program's last packet (no time limit: every
    // packet must be in the file before its trailer).
    StopThreadAndWait();
    // The output is read to its end: only the program's exit is left.
    m_program->EndOfStream();
}

void LSoundEncoderThreadFFMPEG::ThreadFunction()
{
    std::vector<unsigned char> buffer(LSoundEncoderPipe::kMaxPacketBytes);
    const int64_t framesPerPacket = m_program->GetInputSamplesNumber();
    for (;;) {
        const int bytes = m_program->ReadSound(buffer.data());
        if (bytes <= 0)
            break;
        const int64_t pts = m_packets.load() * framesPerPacket;
        if (!m_manager.WriteSoundPacket(buffer.data(), bytes, pts))
            m_failed.store(true);
        m_packets.fetch_add(1);
    }
}
