#pragma once
// LSoundEncoder over an encoder program: LSoundEncoderAAC ("aacenc4") and
// LSoundEncoderMP3 ("mp3el2"). Each packet the program writes is one coded
// frame, so a packet's stamp is the number of frames before it times the
// frame's samples (time base 1/rate) - exact also when frames vary in size.

#include "LMediaPacket.h"
#include "LSoundEncoderPipe.h"

#include <memory>
#include <vector>

class LSoundEncoderProgram : public LSoundEncoder {
public:
    // True when the program did not start; every operation then fails.
    bool failed = true;

    bool Encode(const int* samples, int frames) override;
    bool Flush() override;
    bool GetNextPacket(LMediaPacket& packet) override;

    LVariablePacketLengthEncoder& Pipe() { return *m_pipe; }

protected:
    LSoundEncoderProgram(int sampleRate, unsigned char channels) : m_sampleRate(sampleRate), m_channels(channels) {}

    int m_sampleRate;
    unsigned char m_channels;
    std::unique_ptr<LVariablePacketLengthEncoder> m_pipe;

private:
    bool m_draining = false;
    uint64_t m_framesSoFar = 0;
    std::vector<int16_t> m_pcm;
};

class LSoundEncoderAAC : public LSoundEncoderProgram {
public:
    LSoundEncoderAAC(int sampleRate, unsigned char channels, int kbitPerSecond, bool globalHeader,
                     const char* program = nullptr);
    // The AudioSpecificConfig for a container that keeps it out of band.
    const std::vector<unsigned char>& ExtraInfo() const { return m_extraInfo; }
    int ExtraInfoSize() const { return m_extraInfoSize; }

private:
    std::vector<unsigned char> m_extraInfo;
    int m_extraInfoSize = 0;
};

class LSoundEncoderMP3 : public LSoundEncoderProgram {
public:
    LSoundEncoderMP3(int sampleRate, unsigned char channels, int kbitPerSecond, bool& failed,
                     const char* program = nullptr);
};
