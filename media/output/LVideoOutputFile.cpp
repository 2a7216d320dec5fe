#include "LVideoOutputFile.h"

#include "LSinkManagerNative.h"

bool LVideoOutputFile::Open(const LVideoOutputSettings& settings, const char* path, const LEncoderVideoFormat& format,
                            int sampleRate, unsigned char channels, const std::string& programFolder,
                            const LVideoOutputAttachments& attachments)
{
    Close();
    if (!path || !*path)
        return false;
    m_hasSound = sampleRate > 0 && channels > 0;
    if (!attachments.Any() && OpenInHouse(settings, path, format, sampleRate, channels, programFolder)) {
        m_writer = kWriterInHouse;
        return true;
    }
    Close();
    m_hasSound = sampleRate > 0 && channels > 0;
    if (OpenFFmpeg(settings, path, format, sampleRate, channels, programFolder, attachments)) {
        m_writer = kWriterFFmpeg;
        return true;
    }
    Close();
    return false;
}

bool LVideoOutputFile::OpenInHouse(const LVideoOutputSettings& settings, const char* path,
                                   const LEncoderVideoFormat& format, int sampleRate, unsigned char channels,
                                   const std::string& programFolder)
{
    // Nothing is created on disk for settings it has no multiplexer for.
    if (LSinkManager::ChooseKind(settings) == kMuxNone)
        return false;
    m_parts = std::make_unique<LSinkManagerNative>(programFolder);
    m_inHouse = std::make_shared<LSinkManager>(settings, true, path, *m_parts);
    if (m_inHouse->Kind() == kMuxNone)
        return false;
    m_inHouseVideo = LSinkManager::GetVideoSink(m_inHouse, format);
    if (m_inHouseVideo.Error())
        return false;
    if (m_hasSound) {
        m_inHouseSound = LSinkManager::GetSoundSink(m_inHouse, sampleRate, channels);
        if (m_inHouseSound.Error())
            return false;
    }
    return m_inHouse->Multiplexer() && m_inHouse->Multiplexer()->Init();
}

bool LVideoOutputFile::OpenFFmpeg(const LVideoOutputSettings& settings, const char* path,
                                  const LEncoderVideoFormat& format, int sampleRate, unsigned char channels,
                                  const std::string& programFolder, const LVideoOutputAttachments& attachments)
{
    m_ffmpeg = std::make_shared<LFFMPEGSinkManager>(settings, programFolder);
    if (!m_ffmpeg->InitFile(path))
        return false;
    m_ffmpeg->SetNavPacks(attachments.navPacks);
    m_ffmpeg->SetSubtitles(attachments.subtitles);
    m_ffmpegVideo = LFFMPEGSinkManager::GetVideoSink(m_ffmpeg, format);
    if (m_ffmpegVideo.Error())
        return false;
    if (m_hasSound) {
        m_ffmpegSound = LFFMPEGSinkManager::GetSoundSink(m_ffmpeg, sampleRate, channels);
        if (m_ffmpegSound.Error())
            return false;
    }
    return m_ffmpeg->Init();
}

void LVideoOutputFile::Close()
{
    m_inHouseVideo.Close();
    m_inHouseSound.Close();
    m_inHouse.reset();
    m_ffmpegVideo.Close();
    m_ffmpegSound.Close();
    m_ffmpeg.reset();
    m_parts.reset();
    m_writer = kWriterNone;
    m_hasSound = false;
}

const LEncoderVideoFormat& LVideoOutputFile::VideoFormat() const
{
    return m_writer == kWriterFFmpeg ? m_ffmpegVideo.Format() : m_inHouseVideo.Format();
}

int LVideoOutputFile::SampleRate() const
{
    return m_writer == kWriterFFmpeg ? m_ffmpegSound.SampleRate() : m_inHouseSound.SampleRate();
}

int LVideoOutputFile::Channels() const
{
    return m_writer == kWriterFFmpeg ? m_ffmpegSound.Channels() : m_inHouseSound.Channels();
}

bool LVideoOutputFile::WriteFrame(const LEncoderPicture& frame)
{
    switch (m_writer) {
    case kWriterInHouse:
        return m_inHouseVideo.WriteFrame(frame);
    case kWriterFFmpeg:
        return m_ffmpegVideo.WriteFrame(frame);
    default:
        return false;
    }
}

bool LVideoOutputFile::WriteSound(const int* samples, int frames)
{
    if (!m_hasSound)
        return false;
    switch (m_writer) {
    case kWriterInHouse:
        return m_inHouseSound.Write(samples, frames);
    case kWriterFFmpeg:
        return m_ffmpegSound.Write(samples, frames);
    default:
        return false;
    }
}

bool LVideoOutputFile::Finish()
{
    bool ok = false;
    if (m_writer == kWriterInHouse && m_inHouse)
        ok = m_inHouse->Finish();
    else if (m_writer == kWriterFFmpeg && m_ffmpeg)
        ok = m_ffmpeg->Finish();
    Close();
    return ok;
}
