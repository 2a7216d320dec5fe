#pragma once
// Sound encoder programs: 16-bit PCM in the machine's byte order goes to the
// program's standard input, packets come back on its standard output. The
// programs are started from an argument vector (no shell).
//
//  - LVariablePacketLengthEncoder reads packets framed as a 4-byte length in
//    the machine's byte order plus that many bytes (aacenc4, mp3el2);
//  - LAMREncoder reads the 6-byte AMR storage header, then frames of the
//    mode's fixed size (amrenc2).

#include "LMediaPacket.h"
#include "LFile.h"
#include "LPipeInOut.h"

#include <cstddef>
#include <vector>

// The encoder programs built with the system ("x264enc8", "mp3el2",
// "aacenc4", "amrenc2") live beside the running program; the component
// table's rows for similar names belong to Debian's lame and ffmpeg, which
// speak other protocols. True and the path when the program is there.
bool LEncoderProgramPath(const char* name, char (&path)[kMaxPathBytes]);
// Whether the name is one of those programs.
bool LIsEncoderProgram(const char* name);

class LSoundEncoderPipe {
public:
    // The largest packet a reader accepts; buffers given to readers hold this.
    static constexpr int kMaxPacketBytes = 65536;

    LSoundEncoderPipe();
    virtual ~LSoundEncoderPipe();
    LSoundEncoderPipe(const LSoundEncoderPipe&) = delete;
    LSoundEncoderPipe& operator=(const LSoundEncoderPipe&) = delete;

    // Starts the program; false when it cannot be started.
    bool Start(const char* const* argv);

    // Sample frames per input frame of the codec; feed whole frames.
    virtual int GetInputSamplesNumber() const = 0;
    // Sends all bytes: bytes when written, -1 when the program is gone or the
    // input was already closed (nothing is sent then).
    virtual long WriteSound(const void* data, unsigned long bytes);
    // One packet without waiting; 0 when none is complete yet.
    virtual int ReadSoundPacket(unsigned char* buffer) = 0;
    // Codec set-up bytes into info; their count (0: none).
    virtual int GetExtraInfo(std::vector<unsigned char>& info) const;
    // One packet, waiting for it; 0 at the end of the stream.
    virtual int ReadSound(unsigned char* buffer) = 0;

    // Closes the program's input and waits for it to exit, keeping what it
    // still writes (so a program with a full output pipe cannot block it).
    void EndOfStream();
    // Closes the program's input only: a reader on another thread then
    // collects the rest of the output until the program ends it.
    void CloseInput() { m_pipe.CloseWrite(); }
    // No more bytes to read now: an end closed, or nothing waiting.
    bool IsFinished();
    // The program's exit code after EndOfStream, -1 before or when it died.
    int ExitCode() const { return m_exitCode; }

    // Waiting for the rest of a packet after its output ended: how often and
    // how long to look again (100 x 100 ms normally).
    void SetReadRetries(int attempts, int delayMs);

protected:
    // Bytes that can be read without waiting.
    size_t Available();
    // Up to bytes without waiting past what is there: the count read, 0 at
    // the end of the output, -1 on a read error.
    long ReadSome(unsigned char* buffer, size_t bytes);
    // Waits until bytes arrived or the output ended; the count read.
    long ReadFull(unsigned char* buffer, size_t bytes);
    // Closes both ends and stops the program when it still runs.
    void ClosePipe();
    bool ReadOpen() const { return m_pipe.m_read >= 0 || m_keptRead < m_kept.size(); }
    bool BothClosed() const { return !ReadOpen() && m_pipe.m_write < 0; }
    void WaitBeforeRetry() const;

    LPipeInOut m_pipe;
    int m_retries = 100;
    int m_retryDelayMs = 100;

private:
    std::vector<unsigned char> m_kept; // output collected while ending
    size_t m_keptRead = 0;
    int m_exitCode = -1;
};

class LVariablePacketLengthEncoder : public LSoundEncoderPipe {
public:
    int ReadSoundPacket(unsigned char* buffer) override;
    int ReadSound(unsigned char* buffer) override;
    // A read went wrong or a length was refused: both readers return 0.
    bool IsFailed() const { return m_finished; }

private:
    bool AcceptLength(int length);

    int m_length = 0; // of the packet being read; 0: none read yet
    bool m_finished = false;
};

// "aacenc4": AAC LC, 1024 sample frames per packet.
class LAACEncoder : public LVariablePacketLengthEncoder {
public:
    // program is the encoder's path; nullptr asks the component store.
    LAACEncoder(int sampleRate, unsigned char channels, unsigned short kbitPerSecond, bool globalHeader,
                bool& failed, const char* program = nullptr);
    int GetInputSamplesNumber() const override { return 1024; }
    int GetExtraInfo(std::vector<unsigned char>& info) const override;
    // The bit rate the program is asked for: at most 4.5 bit per sample.
    static int CapBitrate(int sampleRate, unsigned char channels, int kbitPerSecond);

private:
    int m_sampleRate;
    unsigned char m_channels;
};

// The AudioSpecificConfig of AAC LC for a rate and channel count.
void LMakeAACAudioSpecificConfig(int sampleRate, int channels, unsigned char (&bytes)[2]);

// "mp3el2": one whole MP3 frame per packet, no bit reservoir.
class LMP3Encoder : public LVariablePacketLengthEncoder {
public:
    LMP3Encoder(int sampleRate, unsigned char channels, unsigned short kbitPerSecond, bool& failed,
                const char* program = nullptr);
    int GetInputSamplesNumber() const override { return m_sampleRate < 32000 ? 576 : 1152; }

private:
    int m_sampleRate;
};

struct LAMRMode {
    const char* name;
    int bitsPerSecond;
    int frameBytes; // the frame's header byte included
};
extern const LAMRMode kAMRModes[8];
// The mode of a bit rate; MR74 (index 4) for a rate without one.
int LAMRModeIndex(int bitsPerSecond);

// "amrenc2": AMR narrow band, 8000 Hz mono, 160 sample frames per frame.
class LAMREncoder : public LSoundEncoderPipe {
public:
    static constexpr int kHeaderBytes = 6; // "#!AMR\n"

    LAMREncoder(int bitsPerSecond, bool& failed, const char* program = nullptr);
    int GetInputSamplesNumber() const override { return 160; }
    int ReadSoundPacket(unsigned char* buffer) override;
    int ReadSound(unsigned char* buffer) override;
    int FrameBytes() const { return m_frameBytes; }

private:
    bool ReadHeader(bool wait);

    bool m_headerRead = false;
    int m_mode;
    int m_frameBytes;
};
