/*
 * Queues samples in a ring and cuts them into blocks of fixed size, each behind its header. Encode
 * fills the ring, GetNextPacket takes one block per call, and Flush lets a short last block out.
 * An unsupported format leaves the object unconfigured, and all three then return false.
 */
#include "LSoundEncoderPCM.h"

#include "LConvertSamples.h"

#include <algorithm>
#include <cstring>

LSoundEncoderPCM::LSoundEncoderPCM(int sampleRate, int channels) : m_ring(kCapacity)
{
    const unsigned char code = sampleRate == 48000 ? 0x31 : sampleRate == 96000 ? 0x34 : sampleRate == 192000 ? 0x35 : 0;
    if (!code || channels < 1 || channels > 2)
        return;
    m_rateCode = code;
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_bitsPerSample = 24;
    m_bytesPerSecond = channels * sampleRate * 3;
}

bool LSoundEncoderPCM::Encode(const int* samples, int frames)
{
    if (!IsConfigured() || frames < 0)
        return false;
    const long count = long(frames) * m_channels;
    // One slot stays empty so that a full ring differs from an empty one: with both positions 0,
    // room is 384000.
    const long room = (m_read - m_write - 1 + kCapacity) % kCapacity;
    if (count > room)
        return false; // nothing stored: the caller keeps its sound
    for (long i = 0; i < count; ++i) {
        m_ring[size_t(m_write)] = samples[i];
        m_write = (m_write + 1) % kCapacity;
    }
    return true;
}

bool LSoundEncoderPCM::Flush()
{
    m_flushing = true;
    return IsConfigured();
}

bool LSoundEncoderPCM::GetNextPacket(LMediaPacket& packet)
{
    if (!IsConfigured())
        return false;
    const int bytesPerSample = m_bitsPerSample / 8;
    const int n = std::min(Stored(), kBlockBytes / bytesPerSample);
    // A block holds 2880 / 3 = 960 samples; fewer stay queued until Flush.
    if (n == 0 || (n * bytesPerSample < kBlockBytes && !m_flushing))
        return false;
    packet.data = std::make_unique<unsigned char[]>(kHeaderBytes + kBlockBytes);
    unsigned char* out = packet.data.get();
    // The zeros become silence behind a short last block.
    memset(out, 0, kHeaderBytes + kBlockBytes);
    out[0] = kBlockBytes >> 8;
    out[1] = kBlockBytes & 0xFF;
    out[2] = m_rateCode;
    out[3] = static_cast<unsigned char>(0xC0 | (m_bytesOut == 0 ? 0x20 : 0));
    int block[kBlockBytes / 3];
    for (int i = 0; i < n; ++i) {
        block[i] = m_ring[size_t(m_read)];
        m_read = (m_read + 1) % kCapacity;
    }
    ConvertSamplesOut<LSFBE24>(reinterpret_cast<LSFBE24*>(out + kHeaderBytes), block, n);
    packet.timeBaseNum = 1;
    packet.timeBaseDen = m_sampleRate;
    packet.flags = LMediaPacket::kFlagKey;
    packet.size = kHeaderBytes + kBlockBytes;
    // Counts sample frames: for 48000 Hz stereo the second block gets 2880 * 48000 / 288000 = 480.
    packet.pts = static_cast<int64_t>(m_bytesOut * uint64_t(m_sampleRate) / uint64_t(m_bytesPerSecond));
    m_bytesOut += kBlockBytes;
    return true;
}
