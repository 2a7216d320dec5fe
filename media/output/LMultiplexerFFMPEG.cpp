#include "LMultiplexerFFMPEG.h"

#include "LAspectRatio.h"
#include "LFFMPEGOutputCommon.h"

#include <cmath>
#include <cstring>

namespace {

bool IsNumber(double x)
{
    return std::isfinite(x) && x > 0;
}

} // namespace

const char* LMultiplexerFFMPEG::OutputFormatName(const LVideoOutputSettings& s)
{
    switch (s.OutputFormat) {
    case kVideoOutputAVI:
        return s.AVI_Type == 0 && s.AVI_FFMPEG_Type == 2 ? "avi" : nullptr;
    case kVideoOutputMP4:
        if (s.MP4.PSPMuxer)
            return "psp";
        if (s.MP4.iPodMuxer)
            return "ipod";
        return s.MP4.VideoCodec == kStoredCodecH264 ? "mp4" : nullptr;
    case kVideoOutputMOV:
        return "mov";
    case kVideoOutputFLV:
        return s.FLV_VideoCodec == kStoredCodecH264 ? "flv" : nullptr;
    case kVideoOutputMKV:
        return s.MKV_VideoCodec == kStoredCodecH264 ? "matroska" : nullptr;
    case kVideoOutputOGG:
        return s.OGG_VideoCodec == kStoredCodecTheora ? "ogg" : nullptr;
    case kVideoOutputWEBM:
        return s.WEBM_VideoCodec == kStoredCodecVP8 ? "webm" : nullptr;
    case kVideoOutputM4V:
        return "ipod";
    default:
        return nullptr;
    }
}

LMultiplexerFFMPEG::LMultiplexerFFMPEG(const LVideoOutputSettings& settings, LOutputStreamFileNotify& stream,
                                       const char* path, const platform::FFmpegLibrary* library)
    : m_av(library ? *library : LFFMPEGOutputLibrary()), m_stream(stream)
{
    m_hasCodecData = settings.GetFFMPEGCodecData(m_codecData);
    if (!m_hasCodecData || !m_av.av_guess_format || !m_av.avformat_alloc_context)
        return;
    const char* name = OutputFormatName(settings);
    m_outputFormat = name ? m_av.av_guess_format(name, nullptr, nullptr) : nullptr;
    if (!m_outputFormat)
        return;
    m_formatContext = m_av.avformat_alloc_context();
    if (!m_formatContext)
        return;
    m_formatContext->oformat = m_outputFormat;
    // The name lets a muxer that moves its index to the front read the file
    // back (MP4 "faststart").
    if (path && m_av.av_strdup)
        m_formatContext->url = m_av.av_strdup(path);
}

LMultiplexerFFMPEG::~LMultiplexerFFMPEG()
{
    Finish();
}

AVStream* LMultiplexerFFMPEG::Stream(int index) const
{
    if (!m_formatContext || index < 0 || unsigned(index) >= m_formatContext->nb_streams)
        return nullptr;
    return m_formatContext->streams[index];
}

AVRational LMultiplexerFFMPEG::StreamTimeBase(int stream) const
{
    const AVStream* s = Stream(stream);
    return s ? s->time_base : AVRational{0, 1};
}

int LMultiplexerFFMPEG::AddVideoStream(const LMediaStreamInfo& info)
{
    if (m_videoStreamIndex >= 0 || !m_formatContext || !m_outputFormat || !m_outputFormat->name ||
        !m_av.avformat_new_stream || m_headerWritten)
        return -1;
    LEncoderVideoFormat format = info.format;
    if (!IsNumber(format.framerate))
        format.framerate = 30;
    AVStream* stream = m_av.avformat_new_stream(m_formatContext, nullptr);
    if (!stream)
        return -1;
    format.width += format.width & 1;
    format.height += format.height & 1;
    const LRational sar = LAspectRatioToFFMPEGSampleAspectRatio(format.aspect, format.width, format.height);
    stream->sample_aspect_ratio = AVRational{sar.num, sar.den};

    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = format.width;
    par->height = format.height;
    par->format = AV_PIX_FMT_YUV420P;
    par->sample_aspect_ratio = stream->sample_aspect_ratio;
    stream->time_base = LFFMPEGFrameTimeBase(format.framerate);
    stream->avg_frame_rate = AVRational{stream->time_base.den, stream->time_base.num};
    if (strcmp(m_outputFormat->name, "avi") == 0)
        par->codec_tag = MKTAG('H', '2', '6', '4');
    if (info.codec.globalHeader && !info.extradata.empty() &&
        !LFFMPEGSetExtradata(m_av, *par, info.extradata.data(), info.extradata.size()))
        return -1;
    m_videoStreamIndex = stream->index;
    return m_videoStreamIndex;
}

int LMultiplexerFFMPEG::AddSoundStream(const LMediaStreamInfo& info)
{
    if (m_soundStreamIndex >= 0 || !m_formatContext || !m_outputFormat || !m_outputFormat->name ||
        !m_av.avformat_new_stream || !m_av.av_channel_layout_default || m_headerWritten)
        return -1;
    LVideoOutputSettings::tagCodecData codec = m_codecData;
    if (codec.sampleRate <= 0)
        codec.sampleRate = info.codec.sampleRate;
    if (codec.channels == 0)
        codec.channels = info.codec.channels;
    // The bit rate the encoder was really given (capped for AAC).
    if (info.codec.audioBitrate > 0)
        codec.audioBitrate = info.codec.audioBitrate;
    if (codec.sampleRate <= 0 || codec.channels == 0)
        return -1;
    AVStream* stream = m_av.avformat_new_stream(m_formatContext, nullptr);
    if (!stream)
        return -1;
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = LStoredCodecToAVCodecID(codec.audioCodec);
    par->bit_rate = int64_t(codec.audioBitrate) * 1000;
    par->sample_rate = codec.sampleRate;
    m_av.av_channel_layout_default(&par->ch_layout, codec.channels);
    par->frame_size = codec.GetSoundFrameSize();
    stream->time_base = AVRational{1, codec.sampleRate};
    if (info.codec.globalHeader && !info.extradata.empty() &&
        !LFFMPEGSetExtradata(m_av, *par, info.extradata.data(), info.extradata.size()))
        return -1;
    m_soundStreamIndex = stream->index;
    return m_soundStreamIndex;
}

int LMultiplexerFFMPEG::WriteCallback(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<LMultiplexerFFMPEG*>(opaque);
    if (!self || size < 0)
        return AVERROR(EINVAL);
    if (!self->m_stream.Write(data, size_t(size))) {
        // Later bytes would land at wrong offsets: the file is lost.
        self->m_writeFailed = true;
        self->m_stream.Close();
        return AVERROR(EIO);
    }
    return size;
}

int64_t LMultiplexerFFMPEG::SeekCallback(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<LMultiplexerFFMPEG*>(opaque);
    if (!self || whence != SEEK_SET)
        return -1;
    return self->m_stream.Seek(offset);
}

bool LMultiplexerFFMPEG::Init()
{
    if (!m_outputFormat || !m_formatContext || m_headerWritten || !m_stream.IsOpen() || !m_av.avio_alloc_context ||
        !m_av.av_malloc || !m_av.avformat_write_header)
        return false;
    auto* buffer = static_cast<unsigned char*>(m_av.av_malloc(kIOBufferBytes));
    if (!buffer)
        return false;
    m_io = m_av.avio_alloc_context(buffer, kIOBufferBytes, 1, this, nullptr, &WriteCallback, &SeekCallback);
    if (!m_io) {
        m_av.av_free(buffer);
        return false;
    }
    m_formatContext->pb = m_io;
    m_formatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    if (strncmp(m_outputFormat->name, "mp4", 3) == 0 && m_av.av_dict_set)
        m_av.av_dict_set(&options, "movflags", "faststart", 0);
    const int result = m_av.avformat_write_header(m_formatContext, &options);
    if (m_av.av_dict_free)
        m_av.av_dict_free(&options);
    m_headerWritten = result >= 0 && !m_writeFailed;
    return m_headerWritten;
}

bool LMultiplexerFFMPEG::WritePacket(const LMediaPacket& packet, int stream)
{
    if (stream < 0 || (stream != m_videoStreamIndex && stream != m_soundStreamIndex))
        return false;
    AVStream* avStream = Stream(stream);
    if (!avStream || !m_headerWritten || m_finished || !m_stream.IsOpen())
        return false;
    if (!packet.data || packet.size <= 0)
        return true;
    const AVRational from{packet.timeBaseNum, packet.timeBaseDen};
    LFFMPEGPacket p(m_av);
    if (!p.Fill(packet.data.get(), packet.size))
        return false;
    p->pts = LFFMPEGRescale(m_av, packet.pts, from, avStream->time_base);
    p->dts = LFFMPEGRescale(m_av, packet.dts, from, avStream->time_base);
    // Sound has no reordering: its decoding time is its presentation time.
    if (stream == m_soundStreamIndex && p->dts == AV_NOPTS_VALUE)
        p->dts = p->pts;
    if (packet.flags & LMediaPacket::kFlagKey)
        p->flags |= AV_PKT_FLAG_KEY;
    p->pos = -1;
    p->stream_index = stream;
    const bool interleave = strcmp(m_outputFormat->name, "flv") == 0;
    const auto write = interleave ? m_av.av_interleaved_write_frame : m_av.av_write_frame;
    if (!write)
        return false;
    const int result = write(m_formatContext, p.get());
    return result >= 0 && !m_writeFailed;
}

bool LMultiplexerFFMPEG::Finish()
{
    if (m_finished)
        return m_finishResult;
    m_finished = true;
    bool ok = m_headerWritten && !m_writeFailed;
    if (m_headerWritten) {
        ok = m_av.av_write_trailer && m_av.av_write_trailer(m_formatContext) >= 0 && ok;
        if (m_io && m_av.avio_flush)
            m_av.avio_flush(m_io);
        ok = ok && !m_writeFailed;
    }
    Release();
    m_finishResult = ok;
    return ok;
}

void LMultiplexerFFMPEG::Release()
{
    // Nothing FFmpeg does on closing may write into the stream any more.
    LFFMPEGFreeIOContext(m_av, m_io);
    if (m_formatContext) {
        m_formatContext->pb = nullptr;
        if (m_av.avformat_free_context)
            m_av.avformat_free_context(m_formatContext);
        m_formatContext = nullptr;
    }
}
