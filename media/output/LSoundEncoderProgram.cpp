/*
 * Sends sound blocks to an encoder program through `m_pipe` and hands back its coded packets with
 * time stamps. Encode writes samples, GetNextPacket reads, and Flush ends the input and switches
 * later reads from ReadSoundPacket to ReadSound. The constructors build the pipe, which reports a
 * failed start through `failed`; the three operations test that flag before they touch the pipe.
 */
#include "LSoundEncoderProgram.h"

bool LSoundEncoderProgram::Encode(const int* samples, int frames)
{
    if (failed || frames < 0)
        return false;
    const size_t count = static_cast<size_t>(frames) * m_channels;
    m_pcm.resize(count);
    // Divides by 16 with rounding: 23 gives 1 and 24 gives 2. The largest input that still fits 16
    // bits is 524279, which gives 32767.
    for (size_t i = 0; i < count; ++i)
        m_pcm[i] = static_cast<int16_t>((samples[i] + 8) >> 4);
    // One write for the whole block; a program that is gone fails it.
    return m_pipe->WriteSound(m_pcm.data(), count * sizeof(int16_t)) == static_cast<long>(count * sizeof(int16_t));
}

bool LSoundEncoderProgram::Flush()
{
    if (failed)
        return false;
    m_pipe->EndOfStream();
    m_draining = true;
    return true;
}

bool LSoundEncoderProgram::GetNextPacket(LMediaPacket& packet)
{
    if (failed)
        return false;
    // Filled by the encoder up to `size`: not zeroed first (64 KiB a packet).
    packet.data = std::make_unique_for_overwrite<unsigned char[]>(LSoundEncoderPipe::kMaxPacketBytes);
    packet.size = m_draining ? m_pipe->ReadSound(packet.data.get()) : m_pipe->ReadSoundPacket(packet.data.get());
    packet.timeBaseNum = 1;
    packet.timeBaseDen = m_sampleRate;
    packet.flags = LMediaPacket::kFlagKey;
    // With 1152 samples a frame, the third packet gets 2 * 1152 = 2304. The count rises only after
    // a successful read, so an empty one shifts no stamp.
    packet.pts = static_cast<int64_t>(m_framesSoFar * static_cast<uint64_t>(m_pipe->GetInputSamplesNumber()));
    if (packet.size <= 0)
        return false;
    ++m_framesSoFar;
    return true;
}

LSoundEncoderAAC::LSoundEncoderAAC(int sampleRate, unsigned char channels, int kbitPerSecond, bool globalHeader,
                                   const char* program)
    : LSoundEncoderProgram(sampleRate, channels)
{
    m_pipe = std::make_unique<LAACEncoder>(sampleRate, channels, static_cast<unsigned short>(kbitPerSecond),
                                           globalHeader, failed, program);
    if (!failed)
        m_extraInfoSize = m_pipe->GetExtraInfo(m_extraInfo);
}

LSoundEncoderMP3::LSoundEncoderMP3(int sampleRate, unsigned char channels, int kbitPerSecond, bool& failedOut,
                                   const char* program)
    : LSoundEncoderProgram(sampleRate, channels)
{
    m_pipe = std::make_unique<LMP3Encoder>(sampleRate, channels, static_cast<unsigned short>(kbitPerSecond), failed,
                                           program);
    failedOut = failed;
}
