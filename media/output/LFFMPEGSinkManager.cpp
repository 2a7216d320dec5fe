#include "LFFMPEGSinkManager.h"

#include "LFFMPEGOutputCommon.h"
#include "LFFMPEGSoundThread.h"

#include <cerrno>
#include <cstring>
#include <libgen.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Bit rates of a DivX or Xvid profile row (a stored row outside 0..3 has
// been replaced by the default when the settings were loaded).
void ProfileBitrates(const LVideoProfileSpec* row, LFFMPEGOutputParameters& p)
{
    if (!row)
        return;
    p.averageBitrate = unsigned(row->averageBitrate);
    p.maximumBitrate = unsigned(row->maximumBitrate);
}

void Bitrates(LFFMPEGOutputParameters& p, int average, int maximum)
{
    p.averageBitrate = unsigned(average > 0 ? average : 0);
    p.maximumBitrate = unsigned(maximum > 0 ? maximum : 0);
}

void Quality(LFFMPEGOutputParameters& p, int quality)
{
    p.qualityMode = true;
    p.quality = quality;
}

void BitratesFromSize(LFFMPEGOutputParameters& p, int codec, const LVideoOutputSettings& s)
{
    LCalculateCodecBitrate(LStoredCodecToAVCodecID(codec), s.EditOutput.Width, s.EditOutput.Height,
                           p.averageBitrate, p.maximumBitrate);
}

} // namespace

LFFMPEGOutputParameters LFFMPEGDeriveParameters(const LVideoOutputSettings& s)
{
    LFFMPEGOutputParameters p;
    switch (s.OutputFormat) {
    case kVideoOutputAVI:
        if (s.AVI_Type != 0)
            return p; // not written through FFmpeg: stays not configured
        p.videoCodec = s.AVI_FFMPEG_Type == 1   ? kStoredCodecHuffYUV
                       : s.AVI_FFMPEG_Type == 2 ? kStoredCodecH264
                                                : kStoredCodecMPEG4;
        p.soundCodec = kStoredCodecMP3;
        p.sampleRate = s.AVI_FFMPEG_Samplerate;
        p.channels = s.AVI_FFMPEG_Channels;
        p.soundBitrate = s.AVI_FFMPEG_AudioBitrate;
        p.crf = s.AVI_FFMPEG_CRF;
        if (p.videoCodec == kStoredCodecMPEG4 && !s.AVI_FFMPEG_CustomBitrate)
            Quality(p, s.AVI_FFMPEG_Quality);
        else
            Bitrates(p, s.AVI_FFMPEG_AverageBitrate, s.AVI_FFMPEG_MaximumBitrate);
        break;
    case kVideoOutputWindowsMedia:
        p.videoCodec = kStoredCodecWMV2;
        p.soundCodec = kStoredCodecWMAV2;
        p.sampleRate = 48000;
        p.channels = 2;
        p.soundBitrate = s.WindowsMedia_AudioBitrate;
        Bitrates(p, s.WindowsMedia_AverageBitrate, s.WindowsMedia_MaximumBitrate);
        break;
    case kVideoOutputMPG:
        p.videoCodec = s.MPG_VideoCodec;
        p.soundCodec = kStoredCodecMP2;
        p.sampleRate = s.MPG_Samplerate;
        p.channels = 2;
        p.soundBitrate = s.MPG_AudioBitrate;
        Bitrates(p, s.MPG_AverageBitrate, s.MPG_MaximumBitrate);
        break;
    case kVideoOutput3GP:
        p.videoCodec = s._3GP_VideoCodec;
        p.soundCodec = s._3GP_SoundCodec;
        p.soundBitrate = s._3GP_AudioBitrate;
        if (p.videoCodec == kStoredCodecH263) {
            p.forcedWidth = s._3GP_Width;
            p.forcedHeight = s._3GP_Height;
        }
        if (s._3GP_CustomBitrate)
            Bitrates(p, s._3GP_AverageBitrate, s._3GP_MaximumBitrate);
        else if (p.videoCodec == kStoredCodecH263)
            LCalculateCodecBitrate(AV_CODEC_ID_MPEG4, p.forcedWidth, p.forcedHeight, p.averageBitrate,
                                   p.maximumBitrate);
        else if (p.videoCodec == kStoredCodecMPEG4)
            Quality(p, s._3GP_MPEG4Quality);
        break;
    case kVideoOutputMP4:
    case kVideoOutputM4V: {
        const LVideoOutputSettings::tagMP4& g = s.OutputFormat == kVideoOutputMP4 ? s.MP4 : s.M4V;
        p.videoCodec = g.VideoCodec;
        p.soundCodec = kStoredCodecAAC;
        p.soundBitrate = g.AudioBitrate;
        p.crf = g.CRF_H264;
        if (g.PSPMuxer && g.VideoCodec != kStoredCodecH264) {
            p.psp = true;
            p.sampleRate = 24000;
            p.forcedWidth = 320;
            p.forcedHeight = 240;
        }
        if (g.iPodMuxer) {
            p.ipod = true;
            p.forcedWidth = 320;
            p.forcedHeight = 240;
        }
        if (g.CustomBitrate)
            Bitrates(p, g.AverageBitrate, g.MaximumBitrate);
        else
            Quality(p, g.MPEG4Quality);
        break;
    }
    case kVideoOutputMOV:
        p.videoCodec = kStoredCodecMPEG4;
        p.soundCodec = kStoredCodecAAC;
        p.soundBitrate = s.MOV_AudioBitrate;
        if (s.MOV_CustomBitrate)
            Bitrates(p, s.MOV_AverageBitrate, s.MOV_MaximumBitrate);
        else
            Quality(p, s.MOV_MPEG4Quality);
        break;
    case kVideoOutputFLV:
        p.videoCodec = s.FLV_VideoCodec;
        if (p.videoCodec == kStoredCodecFLV1) {
            p.soundCodec = kStoredCodecMP3;
            p.sampleRate = 22050;
            p.channels = 1;
        } else {
            p.soundCodec = kStoredCodecAAC;
            p.sampleRate = 48000;
            p.channels = 2;
        }
        p.soundBitrate = s.FLV_AudioBitrate;
        p.crf = s.FLV_CRF;
        if (s.FLV_CustomBitrate)
            Bitrates(p, s.FLV_AverageBitrate, s.FLV_MaximumBitrate);
        else
            BitratesFromSize(p, p.videoCodec, s);
        break;
    case kVideoOutputSWF:
        p.videoCodec = kStoredCodecFLV1;
        p.soundCodec = kStoredCodecMP3;
        p.soundBitrate = s.SWF_AudioBitrate;
        if (s.SWF_CustomBitrate)
            Bitrates(p, s.SWF_AverageBitrate, s.SWF_MaximumBitrate);
        else
            BitratesFromSize(p, kStoredCodecFLV1, s);
        break;
    case kVideoOutputRM:
        p.videoCodec = kStoredCodecRV20;
        p.soundCodec = kStoredCodecRA144;
        p.sampleRate = 8000;
        p.channels = 1;
        p.soundBitrate = s.RM_AudioBitrate;
        if (s.RM_CustomBitrate)
            Bitrates(p, s.RM_AverageBitrate, s.RM_MaximumBitrate);
        else
            BitratesFromSize(p, kStoredCodecRV20, s);
        break;
    case kVideoOutputDV:
        p.videoCodec = kStoredCodecDVVideo;
        p.soundCodec = kStoredCodecPCMS16LE;
        p.sampleRate = 48000;
        p.channels = 2;
        p.dvPAL = s.DV_PAL;
        p.dvWide = s.DV_WideScreen;
        p.forcedWidth = 720;
        p.forcedHeight = s.DV_PAL ? 576 : 480;
        break;
    case kVideoOutputM2TS:
        p.videoCodec = s.M2TS_VideoCodec;
        p.soundCodec = s.M2TS_AudioCodec;
        p.sampleRate = 48000;
        p.channels = 2;
        p.crf = s.M2TS_CRF;
        break;
    case kVideoOutputMKV:
        p.videoCodec = s.MKV_VideoCodec;
        p.soundCodec = s.MKV_AudioCodec;
        p.soundBitrate = s.MKV_AudioBitrate;
        p.crf = s.MKV_CRF;
        if (s.MKV_CustomBitrate)
            Bitrates(p, s.MKV_AverageBitrate, s.MKV_MaximumBitrate);
        else
            Quality(p, s.MKV_MPEG4Quality);
        break;
    case kVideoOutputOGG:
        p.videoCodec = s.OGG_VideoCodec;
        p.soundCodec = s.OGG_AudioCodec;
        p.soundQuality = s.OGG_AudioQuality;
        Quality(p, s.OGG_VideoQuality);
        break;
    case kVideoOutputWEBM:
        p.videoCodec = s.WEBM_VideoCodec;
        p.soundCodec = s.WEBM_AudioCodec;
        p.soundQuality = s.WEBM_AudioQuality;
        Quality(p, s.WEBM_VideoQuality);
        p.webm = true;
        break;
    case kVideoOutputDIVX:
        p.videoCodec = kStoredCodecMPEG4;
        p.soundCodec = kStoredCodecAC3;
        p.soundBitrate = s.DIVX_AudioBitrate;
        ProfileBitrates(LGetDivxProfileSpec(LVideoDivxProfile(s.DIVX_Profile)), p);
        break;
    case kVideoOutputXVID:
        p.videoCodec = kStoredCodecMPEG4;
        p.soundCodec = kStoredCodecAC3;
        p.soundBitrate = s.XVID_AudioBitrate;
        ProfileBitrates(LGetXvidProfileSpec(LVideoXvidProfile(s.XVID_Profile)), p);
        break;
    default:
        break; // no codecs: the encoder lookups fail later
    }
    p.configured = true;
    return p;
}

LFFMPEGSinkManager::LFFMPEGSinkManager(const LVideoOutputSettings& settings, std::string programFolder,
                                       const platform::FFmpegLibrary* library)
    : m_av(library ? *library : LFFMPEGOutputLibrary()), m_settings(settings),
      m_params(LFFMPEGDeriveParameters(settings)), m_programFolder(std::move(programFolder))
{
}

LFFMPEGSinkManager::~LFFMPEGSinkManager()
{
    Finish();
}

const char* LFFMPEGSinkManager::FormatName() const
{
    return m_outputFormat && m_outputFormat->name ? m_outputFormat->name : "";
}

bool LFFMPEGSinkManager::InitFile(const char* path)
{
    if (!IsConfigured() || m_outputFormat || m_formatContext || !path || !m_av.av_guess_format ||
        !m_av.avformat_alloc_context)
        return false;
    m_path = path;
    if (m_params.psp)
        m_outputFormat = m_av.av_guess_format("psp", nullptr, nullptr);
    else if (m_params.ipod)
        m_outputFormat = m_av.av_guess_format("ipod", nullptr, nullptr);
    else if (m_params.videoCodec == kStoredCodecMPEG1Video)
        m_outputFormat = m_av.av_guess_format("mpeg", nullptr, nullptr);
    else if (m_params.videoCodec == kStoredCodecMPEG2Video)
        m_outputFormat = m_av.av_guess_format("dvd", nullptr, nullptr);
    else if (m_settings.OutputFormat == kVideoOutputDIVX || m_settings.OutputFormat == kVideoOutputXVID)
        m_outputFormat = m_av.av_guess_format(nullptr, ".avi", nullptr); // whatever the extension
    else
        m_outputFormat = m_av.av_guess_format(nullptr, path, nullptr);
    if (!m_outputFormat)
        return false;
    m_formatContext = m_av.avformat_alloc_context();
    if (!m_formatContext) {
        m_outputFormat = nullptr;
        return false;
    }
    m_formatContext->oformat = m_outputFormat;
    return true;
}

bool LFFMPEGSinkManager::Init()
{
    if (!IsConfigured() || !m_outputFormat || !m_formatContext || m_headerWritten || m_finished ||
        !m_av.avformat_write_header || !m_av.avio_open || !m_av.av_strdup)
        return false;
    if (m_dvd) {
        // Packs go to the VOB files, not to the output path.
        if (!OpenDVDOutput()) {
            ReleaseDVDOutput();
            m_error = kErrorWrite;
            return false;
        }
    } else if (!(m_outputFormat->flags & AVFMT_NOFILE)) {
        // A file is written under a temporary name beside it and renamed when
        // complete, so a failed output leaves what was there. Devices and
        // pipes are written in place.
        struct stat st {};
        const bool inPlace = stat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        std::string target = m_path;
        if (!inPlace) {
            target = m_path + ".XXXXXX";
            const int fd = mkostemp(target.data(), O_CLOEXEC);
            if (fd < 0) {
                m_error = kErrorWrite;
                return false;
            }
            close(fd);
            m_tempPath = target;
        }
        if (!m_formatContext->url)
            m_formatContext->url = m_av.av_strdup(target.c_str());
        if (m_av.avio_open(&m_formatContext->pb, target.c_str(), AVIO_FLAG_WRITE) < 0) {
            m_error = kErrorWrite;
            RemoveTemporaryFile();
            return false;
        }
    }
    // Outside AVI the muxer chooses the codec tag.
    if (m_videoStream && !m_videoCopy && strncmp(FormatName(), "avi", 3) != 0)
        m_videoStream->codecpar->codec_tag = 0;
    InitSubtitles();
    AVDictionary* options = nullptr;
    if (m_dvd && m_av.av_dict_set)
        m_av.av_dict_set(&options, "muxrate", "10080000", 0);
    // The index in front, so the file plays while it downloads (every video
    // codec, not only MPEG-4).
    if (strncmp(FormatName(), "mp4", 3) == 0 && m_av.av_dict_set)
        m_av.av_dict_set(&options, "movflags", "faststart", 0);
    const int result = m_av.avformat_write_header(m_formatContext, &options);
    if (m_av.av_dict_free)
        m_av.av_dict_free(&options);
    if (result < 0) {
        if (m_dvd)
            ReleaseDVDOutput();
        else if (m_av.avio_closep)
            m_av.avio_closep(&m_formatContext->pb);
        RemoveTemporaryFile();
        m_error = kErrorWrite;
        return false;
    }
    m_interleaved = UsesInterleavedWriter();
    m_headerWritten = true;
    if (m_soundThread && !m_soundThread->Start(LThread::kPriorityJob)) {
        m_error = kErrorSetup;
        m_soundThread.reset();
        return false;
    }
    return true;
}

bool LFFMPEGSinkManager::UsesInterleavedWriter() const
{
    // Two threads write: only the interleaving writer orders their packets.
    // (Decided once at Init: the two writers must not be mixed in a file.)
    if (m_soundThread)
        return true;
    const char* name = FormatName();
    return strncmp(name, "swf", 3) == 0 || strncmp(name, "flv", 3) == 0 || strncmp(name, "avi", 3) == 0 ||
           m_params.videoCodec == kStoredCodecDVVideo || m_params.videoCodec == kStoredCodecWMV2;
}

int LFFMPEGSinkManager::WritePacket(AVPacket* packet)
{
    LRecursiveMutexLocker lock(m_writeLock);
    if (!m_headerWritten || !m_formatContext)
        return AVERROR(EINVAL);
    const auto write = m_interleaved ? m_av.av_interleaved_write_frame : m_av.av_write_frame;
    if (!write)
        return -1;
    const uint64_t packsBefore = m_vob ? m_vob->GetPackCount() : 0;
    int result = write(m_formatContext, packet);
    if (result >= 0 && m_formatContext->pb && m_formatContext->pb->error < 0)
        result = m_formatContext->pb->error;
    if (result >= 0 && m_dvd)
        NoteReferenceFrameEnd(packet, packsBefore);
    return result;
}

void LFFMPEGSinkManager::FailedWrite()
{
    // Tell a full disk from other refusals, so the caller can say which.
    m_error = kErrorWrite;
    if (m_path.empty())
        return;
    std::string folder = m_path;
    const char* dir = dirname(folder.data());
    struct statvfs fs {};
    if (statvfs(dir, &fs) != 0 && statvfs("/", &fs) != 0)
        return;
    constexpr unsigned long long kNearlyFull = 102400;
    if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kNearlyFull)
        m_error = kErrorDiskFull;
}

bool LFFMPEGSinkManager::Finish()
{
    if (m_finished)
        return m_finishResult;
    m_finished = true;
    bool ok = m_headerWritten;
    if (m_headerWritten) {
        ok = FinishSound() && ok;
        ok = FinishVideo() && ok;
        if (!m_av.av_write_trailer || m_av.av_write_trailer(m_formatContext) < 0)
            ok = false;
        if (m_formatContext->pb && m_formatContext->pb->error < 0)
            ok = false;
        if (m_dvd && !FinishDVD())
            ok = false;
    }
    m_soundThread.reset();
    CloseSubtitles();
    if (m_dvd)
        ReleaseDVDOutput();
    if (m_formatContext) {
        if (m_formatContext->pb && !(m_outputFormat->flags & AVFMT_NOFILE) && m_av.avio_closep)
            m_av.avio_closep(&m_formatContext->pb);
        if (m_av.avformat_free_context)
            m_av.avformat_free_context(m_formatContext);
        m_formatContext = nullptr;
    }
    if (m_av.avcodec_free_context) {
        m_av.avcodec_free_context(&m_videoContext);
        m_av.avcodec_free_context(&m_soundContext);
    }
    if (m_av.av_frame_free) {
        m_av.av_frame_free(&m_picture);
        m_av.av_frame_free(&m_soundFrame);
    }
    if (m_scaler && m_av.sws_freeContext)
        m_av.sws_freeContext(m_scaler);
    m_scaler = nullptr;
    ok = ok && m_error == kErrorNone;
    if (!m_tempPath.empty()) {
        if (ok && rename(m_tempPath.c_str(), m_path.c_str()) == 0)
            m_tempPath.clear();
        else
            ok = false;
        RemoveTemporaryFile();
    }
    m_finishResult = ok;
    return m_finishResult;
}

void LFFMPEGSinkManager::RemoveTemporaryFile()
{
    if (!m_tempPath.empty())
        unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

bool LFFMPEGVideoSink::WriteFrame(const LEncoderPicture& frame)
{
    if (!m_manager || !m_manager->WriteFrame(frame, frame.timeMs))
        return false;
    m_lastFrameTime = frame.timeMs;
    return true;
}

bool LFFMPEGSoundSink::Write(const int* samples, int frames)
{
    if (!m_manager)
        return false;
    const bool ok = m_manager->Write(samples, frames);
    if (ok)
        m_framesWritten += frames;
    return ok;
}
