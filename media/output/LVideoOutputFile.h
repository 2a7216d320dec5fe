#pragma once
// Opening a video file for writing: the in-house sink manager where it has a
// multiplexer for the settings (native AVI, transport stream, H.264 through
// FFmpeg's muxers), the FFmpeg sink manager otherwise or when the in-house
// one cannot start the file. The caller then feeds the two sinks and closes
// them; the file is finished when both are closed (or by Finish).

#include "LFFMPEGSinkManager.h"
#include "LSinkManager.h"

#include <memory>
#include <string>
#include <vector>

// What a caller may attach to an output: navigation records filled by DVD
// program streams, and subtitle tracks written beside the video. Only the
// FFmpeg writer carries them, so an output with any goes to it.
struct LVideoOutputAttachments {
    std::vector<NAVPackData>* navPacks = nullptr;
    LSubtitleContainer* subtitles = nullptr;
    bool Any() const { return navPacks || subtitles; }
};

class LVideoOutputFile {
public:
    enum Writer { kWriterNone, kWriterInHouse, kWriterFFmpeg };

    // programFolder: where the encoder programs are (empty: beside this one).
    // sampleRate 0: no sound track.
    bool Open(const LVideoOutputSettings& settings, const char* path, const LEncoderVideoFormat& format,
              int sampleRate, unsigned char channels, const std::string& programFolder = {},
              const LVideoOutputAttachments& attachments = {});

    Writer GetWriter() const { return m_writer; }
    // What the video sink takes, and the sound it takes.
    const LEncoderVideoFormat& VideoFormat() const;
    int SampleRate() const;
    int Channels() const;

    bool WriteFrame(const LEncoderPicture& frame);
    bool WriteSound(const int* samples, int frames);
    // Drains the encoders and completes the file: false when it is unusable.
    bool Finish();

private:
    bool OpenInHouse(const LVideoOutputSettings& settings, const char* path, const LEncoderVideoFormat& format,
                     int sampleRate, unsigned char channels, const std::string& programFolder);
    bool OpenFFmpeg(const LVideoOutputSettings& settings, const char* path, const LEncoderVideoFormat& format,
                    int sampleRate, unsigned char channels, const std::string& programFolder,
                    const LVideoOutputAttachments& attachments);
    void Close();

    Writer m_writer = kWriterNone;
    std::unique_ptr<LSinkManagerFactory> m_parts;
    std::shared_ptr<LSinkManager> m_inHouse;
    LSinkManagerVideoSink m_inHouseVideo;
    LSinkManagerSoundSink m_inHouseSound;
    std::shared_ptr<LFFMPEGSinkManager> m_ffmpeg;
    LFFMPEGVideoSink m_ffmpegVideo;
    LFFMPEGSoundSink m_ffmpegSound;
    bool m_hasSound = false;
};
