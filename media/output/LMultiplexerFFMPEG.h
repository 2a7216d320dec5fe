#pragma once
// The sink manager's multiplexer for containers it has no writer of its own
// for (MP4, MOV, FLV, Matroska, ...): FFmpeg's muxers write through an I/O
// context whose callbacks go into the manager's counting file stream, while
// the encoding stays in the encoder programs (H.264, AAC).

#include "FFmpegLibrary.h"
#include "LSinkManager.h"

#include <string>

class LMultiplexerFFMPEG : public LMultiplexer {
public:
    static constexpr int kIOBufferBytes = 32768;

    // The FFmpeg table may be given by tests; nullptr takes the process's.
    LMultiplexerFFMPEG(const LVideoOutputSettings& settings, LOutputStreamFileNotify& stream, const char* path,
                       const platform::FFmpegLibrary* library = nullptr);
    ~LMultiplexerFFMPEG() override;

    // The FFmpeg muxer name the settings select, or nullptr when none.
    static const char* OutputFormatName(const LVideoOutputSettings& settings);

    int AddVideoStream(const LMediaStreamInfo& info) override;
    int AddSoundStream(const LMediaStreamInfo& info) override;
    bool Init() override;
    bool WritePacket(const LMediaPacket& packet, int stream) override;
    bool Finish() override;

    // The time base FFmpeg keeps for a stream (after Init the muxer's own).
    AVRational StreamTimeBase(int stream) const;
    bool HasOutputFormat() const { return m_outputFormat != nullptr; }

    // FFmpeg's callbacks, opaque being the multiplexer.
    static int WriteCallback(void* opaque, uint8_t* data, int size);
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence);

private:
    AVStream* Stream(int index) const;
    void Release();

    const platform::FFmpegLibrary& m_av;
    LOutputStreamFileNotify& m_stream;
    LVideoOutputSettings::tagCodecData m_codecData{};
    bool m_hasCodecData = false;
    const AVOutputFormat* m_outputFormat = nullptr;
    AVFormatContext* m_formatContext = nullptr;
    AVIOContext* m_io = nullptr;
    int m_videoStreamIndex = -1;
    int m_soundStreamIndex = -1;
    bool m_headerWritten = false;
    bool m_finished = false;
    bool m_finishResult = false;
    bool m_writeFailed = false;
};
