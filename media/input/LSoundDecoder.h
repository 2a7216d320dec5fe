#pragma once
// Decoder programs over pipes, for sound streams FFmpeg cannot decode: AMR
// narrow-band ("amrdec2"), AAC ("aacdec3") and AC-3 ("a52dec3"), small
// programs of this project installed beside it. They get an argument vector
// (no shell), are reaped when closed, and a program that dies ends the sound
// instead of the process (SIGPIPE is ignored; a failed write ends the packet).
//
// Framing (AAC and AC-3): to the program, per packet, a 32-bit big-endian
// length and the packet; from it, per packet, a 32-bit big-endian length L
// and L bytes of interleaved 16-bit PCM. AMR: the storage format's "#!AMR\n"
// after each start, then the packets unchanged; 320 bytes back per frame.

#include "LPipeInOut.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LSoundDecoder {
public:
    // The most a program may announce for one block; a larger length is refused.
    static constexpr uint32_t kMaxBlockBytes = 4u << 20;

    virtual ~LSoundDecoder();
    LSoundDecoder(const LSoundDecoder&) = delete;
    LSoundDecoder& operator=(const LSoundDecoder&) = delete;

    // Starts the program again (the previous one is closed and reaped).
    virtual bool Restart();
    // False when the program is gone or the write fails (the pipes close).
    virtual bool WriteSoundPacket(const uint8_t* data, size_t length);
    // One block of decoded 16-bit samples into out (resized to hold it);
    // answers its bytes, 0 when the program gave nothing or is gone.
    virtual size_t ReadSound(std::vector<uint8_t>& out);
    virtual int GetSampleRate() const = 0;
    virtual int GetChannels() const = 0;

    bool IsOpen() const { return m_pipe.m_read >= 0 && m_pipe.m_write >= 0; }
    pid_t GetProcessId() const { return m_pipe.m_pid; }

    // Where the programs are looked for: the folder of the running program,
    // then "../bin" beside it. Test hook: another folder ("" restores).
    static void SetProgramFolderForTest(const char* folder);
    // The program's full path; false when it is not there.
    static bool FindProgram(const char* name, std::string& path);

protected:
    explicit LSoundDecoder(std::vector<std::string> arguments);
    // Closes both pipes and reaps the program.
    void Close();
    bool WriteAll(const void* data, size_t length);
    // Reads up to length bytes; fewer only when the program ended.
    size_t ReadAll(void* data, size_t length);
    int BytesPerFrame() const { return 2 * GetChannels(); }

    std::vector<std::string> m_arguments; // [0] is the program's path
    LPipeInOut m_pipe;
};

class LAMRDecoder final : public LSoundDecoder {
public:
    static constexpr const char* kProgram = "amrdec2";
    explicit LAMRDecoder(bool& failed);
    bool Restart() override;
    bool WriteSoundPacket(const uint8_t* data, size_t length) override;
    size_t ReadSound(std::vector<uint8_t>& out) override;
    int GetSampleRate() const override { return 8000; }
    int GetChannels() const override { return 1; }
    // AMR storage-format frames in a packet, by their frame-type bytes.
    static int CountFrames(const uint8_t* data, size_t length);

private:
    LAMRDecoder(const std::string& program, bool& failed);
    bool m_headerSent = false;
    int m_framesInPacket = 0;
    std::vector<uint8_t> m_packet;
};

class LAACDecoder final : public LSoundDecoder {
public:
    static constexpr const char* kProgram = "aacdec3";
    LAACDecoder(int sampleRate, bool& failed);
    // Rates up to 24 kHz may carry SBR: the program then gives twice the rate.
    int GetSampleRate() const override { return m_rate <= 24000 ? 2 * m_rate : m_rate; }
    int GetChannels() const override { return 2; }

private:
    LAACDecoder(const std::string& program, int sampleRate, bool& failed);
    int m_rate;
};

class LAC3Decoder final : public LSoundDecoder {
public:
    static constexpr const char* kProgram = "a52dec3";
    LAC3Decoder(int sampleRate, bool& failed);
    int GetSampleRate() const override { return m_rate; }
    int GetChannels() const override { return 2; }

private:
    LAC3Decoder(const std::string& program, int sampleRate, bool& failed);
    int m_rate;
};

// The decoder component for a codec FFmpeg cannot decode, or nullptr.
const char* LSoundDecoderComponentFor(AVCodecID codec);
// A started decoder program for the codec, or nullptr (other codec, program
// not installed or not startable). AAC takes its rate from the
// AudioSpecificConfig in extra when there is one.
std::unique_ptr<LSoundDecoder> LMakeSoundDecoder(AVCodecID codec, int sampleRate, const uint8_t* extra,
                                                 int extraSize);
