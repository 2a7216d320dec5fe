#pragma once
// Blu-ray LPCM for the transport stream: 24-bit big-endian samples in blocks
// of 2880 bytes, each behind the 4-byte LPCM header. Only 48, 96 and 192 kHz
// with one or two channels have a header; anything else is refused.

#include "LMediaPacket.h"

#include <vector>

class LSoundEncoderPCM : public LSoundEncoder {
public:
    static constexpr int kCapacity = 384001; // samples
    static constexpr int kBlockBytes = 2880;
    static constexpr int kHeaderBytes = 4;

    LSoundEncoderPCM(int sampleRate, int channels);
    // False for a rate or channel count Blu-ray LPCM cannot carry.
    bool IsConfigured() const { return m_bitsPerSample != 0; }

    bool Encode(const int* samples, int frames) override;
    bool Flush() override;
    bool GetNextPacket(LMediaPacket& packet) override;

private:
    int Stored() const { return (m_write - m_read + kCapacity) % kCapacity; }

    std::vector<int> m_ring;
    int m_read = 0, m_write = 0;
    bool m_flushing = false;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    int m_bytesPerSecond = 0;
    int m_channels = 0;
    uint64_t m_bytesOut = 0;
    unsigned char m_rateCode = 0;
};
