// The video half of the FFmpeg sink manager: the video stream and its
// encoder, and the encoding of each frame written to the video sink.
#include "LFFMPEGSinkManager.h"

#include "LFFMPEGOutputCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The image library's pixel codes as FFmpeg pixel formats.
AVPixelFormat LibraryToFFmpeg(int code)
{
    switch (code) {
    case 0:
        return AV_PIX_FMT_BGRA;
    case 1:
        return AV_PIX_FMT_BGR24;
    case 2:
        return AV_PIX_FMT_RGB565LE;
    case 3:
    case 4:
        return AV_PIX_FMT_RGB555LE;
    case 5:
        return AV_PIX_FMT_RGBA;
    case 6:
        return AV_PIX_FMT_YUYV422;
    case 7:
        return AV_PIX_FMT_YUV420P;
    case 8:
        return AV_PIX_FMT_YUVJ420P;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// Several encoder threads only where the process may use the memory.
bool EnoughMemoryForThreads()
{
    constexpr unsigned long long kNeeded = 0x2BC00000ull; // 700 MiB
    rlimit limit{};
    if (getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return static_cast<unsigned long long>(limit.rlim_cur) >= kNeeded;
}

double RateOf(AVRational timeBase)
{
    return timeBase.num > 0 ? double(timeBase.den) / timeBase.num : 30.0;
}

// The frame rate the encoder takes: the list's entry equal to the rate, or
// the nearest one (the first of equals), looking no further than an entry
// slower than the one before it.
AVRational PickFrameRate(const AVRational* list, AVRational rate)
{
    const double wanted = double(rate.num) / rate.den;
    AVRational best = list[0];
    double bestDiff = -1;
    for (int i = 0; list[i].num != 0 || list[i].den != 0; ++i) {
        if (list[i].den <= 0)
            break;
        if (i > 0 && double(list[i].num) / list[i].den < double(list[i - 1].num) / list[i - 1].den)
            break;
        if (int64_t(list[i].num) * rate.den == int64_t(rate.num) * list[i].den)
            return list[i];
        const double diff = std::fabs(double(list[i].num) / list[i].den - wanted);
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = list[i];
        }
    }
    return best;
}

const AVRational kMPEGFrameRates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1},
                                      {50, 1},       {60000, 1001}, {60, 1}, {0, 0}};

} // namespace

LFFMPEGVideoSink LFFMPEGSinkManager::GetVideoSink(const std::shared_ptr<LFFMPEGSinkManager>& self,
                                                 const LEncoderVideoFormat& format)
{
    if (!self || !self->SetUpVideo(format) || !self->OpenVideo())
        return {};
    return LFFMPEGVideoSink(self, self->m_videoFormat);
}

bool LFFMPEGSinkManager::SetUpVideo(const LEncoderVideoFormat& format)
{
    if (!IsConfigured() || !m_outputFormat || !m_formatContext || m_videoContext || m_headerWritten ||
        !m_av.avformat_new_stream || !m_av.avcodec_find_encoder || !m_av.avcodec_alloc_context3 || format.width <= 0 ||
        format.height <= 0) {
        m_error = kErrorSetup;
        return false;
    }
    m_videoFormat = format;
    if (!(std::isfinite(m_videoFormat.framerate) && m_videoFormat.framerate > 0))
        m_videoFormat.framerate = 30;
    const int codec = m_params.videoCodec;
    const AVCodecID id = LStoredCodecToAVCodecID(codec);
    m_videoCodec = id == AV_CODEC_ID_NONE ? nullptr : m_av.avcodec_find_encoder(id);
    m_videoStream = m_videoCodec ? m_av.avformat_new_stream(m_formatContext, nullptr) : nullptr;
    m_videoContext = m_videoStream ? m_av.avcodec_alloc_context3(m_videoCodec) : nullptr;
    if (!m_videoContext) {
        m_error = kErrorSetup;
        return false;
    }
    AVCodecContext* c = m_videoContext;
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->codec_id = id;
    const bool divx = m_settings.OutputFormat == kVideoOutputDIVX || m_settings.OutputFormat == kVideoOutputXVID;
    if (divx)
        c->profile = FF_PROFILE_MPEG4_ADVANCED_SIMPLE;

    const bool threaded = codec == kStoredCodecMPEG4 || codec == kStoredCodecMPEG1Video ||
                          codec == kStoredCodecMPEG2Video || id == AV_CODEC_ID_H263P || codec == kStoredCodecH264 ||
                          codec == kStoredCodecVP8;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    c->thread_count = threaded && EnoughMemoryForThreads() && processors > 0 ? int(std::min(processors, 16L)) : 1;

    unsigned average = m_params.averageBitrate, maximum = m_params.maximumBitrate;
    if (m_params.webm)
        LCalculateCodecBitrate(id, m_videoFormat.width, m_videoFormat.height, average, maximum);
    const LVideoProfileSpec* profile =
        m_settings.OutputFormat == kVideoOutputDIVX   ? LGetDivxProfileSpec(LVideoDivxProfile(m_settings.DIVX_Profile))
        : m_settings.OutputFormat == kVideoOutputXVID ? LGetXvidProfileSpec(LVideoXvidProfile(m_settings.XVID_Profile))
                                                      : nullptr;
    if (m_params.qualityMode) {
        if (codec == kStoredCodecVP8) {
            c->qmin = 4;
            c->qmax = 63;
            c->bit_rate = int64_t(maximum) * 1000;
        } else {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = m_params.quality * FF_QP2LAMBDA;
        }
    } else {
        c->bit_rate = int64_t(average) * 1000;
        c->rc_min_rate = 0;
        c->rc_max_rate = int64_t(maximum) * 1000;
        c->bit_rate_tolerance = int(std::min<int64_t>(int64_t(maximum) * 1000, INT32_MAX));
        c->rc_buffer_size = profile ? profile->bufferSize * 1000 : int(double(c->bit_rate) * 0.7);
        if (c->rc_initial_buffer_occupancy == 0)
            c->rc_initial_buffer_occupancy = int(int64_t(c->rc_buffer_size) * 3 / 4);
    }

    // Picture size and aspect.
    LEncoderVideoFormat& f = m_videoFormat;
    int width = f.width, height = f.height;
    LAspectRatio aspect = f.aspect;
    double rate = f.framerate;
    AVRational fixedRate{0, 0};
    if (m_params.forcedWidth > 0 && m_params.forcedHeight > 0) {
        width = m_params.forcedWidth;
        height = m_params.forcedHeight;
        aspect = {};
    }
    if (codec == kStoredCodecDVVideo) {
        width = 720;
        height = m_params.dvPAL ? 576 : 480;
        fixedRate = m_params.dvPAL ? AVRational{25, 1} : AVRational{30000, 1001};
        aspect = m_params.dvWide ? LAspectRatio{16, 9} : LAspectRatio{4, 3};
    }
    if (codec == kStoredCodecFLV1 && rate >= 256)
        rate = 255;
    const char* name = FormatName();
    if (strcmp(name, "flv") == 0 || strcmp(name, "avi") == 0 || strcmp(name, "amv") == 0) {
        // These containers know no pixel aspect: make the pixels square.
        if (aspect.num > 0 && aspect.den > 0)
            width = int(double(aspect.num) * height / aspect.den + 3.5) & ~3;
        aspect = {};
    }
    if (m_params.psp) {
        aspect = {};
        fixedRate = AVRational{30000, 1001};
        width = 320;
        height = 240;
    }
    if (strcmp(name, "rm") == 0) {
        aspect = {};
        width &= ~3;
        height &= ~3;
    }
    if (codec == kStoredCodecMPEG2Video) {
        width &= ~15;
        height += height & 1;
    } else if (codec == kStoredCodecMPEG4 || codec == kStoredCodecH264) {
        width += width & 1;
        height += height & 1;
    } else if (codec == kStoredCodecWMV2 || codec == kStoredCodecHuffYUV) {
        width += width & 1;
    }
    if (divx) {
        LEncoderVideoFormat fit = f;
        fit.width = width;
        fit.height = height;
        fit.framerate = rate;
        LSetVideoFormatDivxCompatible(fit, m_settings);
        width = fit.width;
        height = fit.height;
        rate = fit.framerate;
    }
    if (width < 2 || height < 2) {
        m_error = kErrorSetup;
        return false;
    }
    c->width = width;
    c->height = height;
    if (aspect.num > 0 && aspect.den > 0 && int64_t(aspect.num) * height != int64_t(aspect.den) * width) {
        LRational sar = LDivideRational(LRational{aspect.num, aspect.den}, LRational{width, height});
        if (sar.num > 0 && sar.num <= 255 && sar.den <= 255) {
            c->sample_aspect_ratio = AVRational{sar.num, sar.den};
            m_videoStream->sample_aspect_ratio = c->sample_aspect_ratio;
        }
    }

    // Time base, then the encoder's own list of frame rates.
    c->time_base = fixedRate.num > 0 ? AVRational{fixedRate.den, fixedRate.num} : LFFMPEGFrameTimeBase(rate);
    const AVRational* rates = codec == kStoredCodecMPEG1Video || codec == kStoredCodecMPEG2Video
                                  ? kMPEGFrameRates
                                  : m_videoCodec->supported_framerates;
    if (rates && (rates[0].num != 0 || rates[0].den != 0)) {
        const AVRational chosen = PickFrameRate(rates, AVRational{c->time_base.den, c->time_base.num});
        c->time_base = AVRational{chosen.den, chosen.num};
    }
    if (c->time_base.den == 0)
        c->time_base.den = 1;
    c->framerate = AVRational{c->time_base.den, c->time_base.num};

    if (!m_params.qualityMode) {
        if (codec == kStoredCodecHuffYUV)
            c->rc_buffer_size = width * height * 4;
        const double fps = RateOf(c->time_base);
        if (divx)
            c->bit_rate = std::min<int64_t>(c->bit_rate, int64_t(c->rc_buffer_size * fps));
        else
            c->rc_buffer_size = std::max<int>(c->rc_buffer_size, int(double(c->bit_rate) / fps));
    }

    // Pixel format: the input's when the encoder takes it, else its first.
    m_inputPixelFormat = LibraryToFFmpeg(f.pixelFormat);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    if (m_videoCodec->pix_fmts && m_videoCodec->pix_fmts[0] != AV_PIX_FMT_NONE) {
        c->pix_fmt = m_videoCodec->pix_fmts[0];
        if (codec != kStoredCodecDVVideo && codec != kStoredCodecMPEG2Video)
            for (const AVPixelFormat* p = m_videoCodec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
                if (*p == m_inputPixelFormat)
                    c->pix_fmt = *p;
    }
    if (codec == kStoredCodecDVVideo && m_params.dvPAL)
        c->pix_fmt = AV_PIX_FMT_YUV420P; // the DV25 form of PAL pictures

    // Group of pictures.
    if (int(id) < 6)
        c->gop_size = 12;
    else if (codec == kStoredCodecRV20 || id == AV_CODEC_ID_RV10)
        c->gop_size = 1;
    else if (codec == kStoredCodecMPEG4)
        c->gop_size = 300;
    else
        c->gop_size = 12;
    if (codec == kStoredCodecMPEG2Video)
        c->max_b_frames = 2;
    if (codec == kStoredCodecMPEG1Video)
        c->mb_decision = FF_MB_DECISION_RD;

    if (codec == kStoredCodecH264) {
        c->bit_rate = c->bit_rate_tolerance = 0;
        c->rc_max_rate = 0;
        c->rc_buffer_size = c->rc_initial_buffer_occupancy = 0;
        c->flags2 = 0;
        c->profile = FF_PROFILE_UNKNOWN;
        c->level = FF_LEVEL_UNKNOWN;
        c->gop_size = 250;
        c->keyint_min = 25;
        c->max_b_frames = 0;
        c->flags &= ~AV_CODEC_FLAG_QSCALE;
        if (c->priv_data && m_av.av_opt_set) {
            m_av.av_opt_set(c->priv_data, "x264-params", kX264Parameters, 0);
            if (m_params.crf > 0) {
                char crf[32];
                snprintf(crf, sizeof crf, "%.1f", m_params.crf);
                m_av.av_opt_set(c->priv_data, "crf", crf, 0);
            }
        }
    }
    if (!m_params.qualityMode && !divx) {
        const int64_t frameBits = c->bit_rate * c->time_base.num / std::max(1, c->time_base.den);
        if (frameBits > c->bit_rate_tolerance)
            c->bit_rate_tolerance = int(std::min<int64_t>(frameBits, INT32_MAX));
    }
    f.framerate = RateOf(c->time_base);
    if (m_dvd)
        SetUpDVDVideo(c);
    return true;
}

bool LFFMPEGSinkManager::OpenVideo()
{
    AVCodecContext* c = m_videoContext;
    if (m_outputFormat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (strcmp(FormatName(), "avi") == 0) {
        const int codec = m_params.videoCodec;
        c->codec_tag = codec == kStoredCodecHuffYUV ? MKTAG('H', 'F', 'Y', 'U')
                       : codec == kStoredCodecH264  ? MKTAG('H', '2', '6', '4')
                       : codec == kStoredCodecH263  ? MKTAG('H', '2', '6', '3')
                       : m_settings.OutputFormat == kVideoOutputDIVX ? MKTAG('D', 'I', 'V', 'X')
                                                                     : MKTAG('X', 'V', 'I', 'D');
    }
    AVDictionary* options = nullptr;
    if (m_params.videoCodec == kStoredCodecVP8 && m_av.av_dict_set) {
        char crf[16];
        snprintf(crf, sizeof crf, "%d", m_params.quality);
        m_av.av_dict_set(&options, "quality", "good", 0);
        m_av.av_dict_set(&options, "crf", crf, 0);
        m_av.av_dict_set(&options, "cpu-used", "1", 0);
    }
    const int opened = m_av.avcodec_open2 ? m_av.avcodec_open2(c, m_videoCodec, &options) : -1;
    if (m_av.av_dict_free)
        m_av.av_dict_free(&options);
    if (opened < 0 || !m_av.avcodec_parameters_from_context ||
        m_av.avcodec_parameters_from_context(m_videoStream->codecpar, c) < 0) {
        m_error = kErrorSetup;
        return false;
    }
    m_videoOpened = true;
    m_videoStream->time_base = c->time_base;
    m_videoStream->avg_frame_rate = c->framerate;
    if (m_inputPixelFormat == AV_PIX_FMT_NONE || !m_av.av_frame_alloc || !(m_picture = m_av.av_frame_alloc())) {
        m_error = kErrorSetup;
        return false;
    }
    return true;
}

LFFMPEGVideoSink LFFMPEGSinkManager::GetVideoSinkCopy(const std::shared_ptr<LFFMPEGSinkManager>& self,
                                                     const AVCodecParameters& source, const LEncoderVideoFormat& format)
{
    if (!self || !self->SetUpCopy(source, format))
        return {};
    return LFFMPEGVideoSink(self, self->m_videoFormat);
}

bool LFFMPEGSinkManager::SetUpCopy(const AVCodecParameters& source, const LEncoderVideoFormat& format)
{
    if (!IsConfigured() || !m_outputFormat || !m_formatContext || m_videoStream || m_headerWritten ||
        !m_av.avformat_new_stream || !m_av.avcodec_parameters_copy || source.codec_type != AVMEDIA_TYPE_VIDEO) {
        m_error = kErrorSetup;
        return false;
    }
    m_videoStream = m_av.avformat_new_stream(m_formatContext, nullptr);
    if (!m_videoStream || m_av.avcodec_parameters_copy(m_videoStream->codecpar, &source) < 0) {
        m_error = kErrorSetup;
        return false;
    }
    AVCodecParameters* par = m_videoStream->codecpar;
    if (strcmp(FormatName(), "avi") == 0) {
        // A copied stream keeps a tag it has; known codecs get theirs.
        if (par->codec_id == AV_CODEC_ID_HUFFYUV)
            par->codec_tag = MKTAG('H', 'F', 'Y', 'U');
        else if (par->codec_id == AV_CODEC_ID_H264)
            par->codec_tag = MKTAG('H', '2', '6', '4');
        else if (par->codec_id == AV_CODEC_ID_H263)
            par->codec_tag = MKTAG('H', '2', '6', '3');
        else if (par->codec_id == AV_CODEC_ID_MPEG4 && par->codec_tag == 0)
            par->codec_tag = m_settings.OutputFormat == kVideoOutputDIVX ? MKTAG('D', 'I', 'V', 'X')
                                                                          : MKTAG('X', 'V', 'I', 'D');
    } else {
        par->codec_tag = 0; // the muxer's own choice
    }
    m_videoFormat = format;
    if (!(std::isfinite(m_videoFormat.framerate) && m_videoFormat.framerate > 0))
        m_videoFormat.framerate = 30;
    m_videoStream->time_base = LFFMPEGFrameTimeBase(m_videoFormat.framerate);
    m_videoStream->avg_frame_rate = AVRational{m_videoStream->time_base.den, m_videoStream->time_base.num};
    m_videoCopy = true;
    return true;
}

bool LFFMPEGSinkManager::WriteVideoPacket(const LMediaPacket& packet)
{
    if (!m_videoCopy || !m_videoStream || !m_headerWritten || m_finished || !packet.data || packet.size <= 0)
        return false;
    LFFMPEGPacket p(m_av);
    if (!p.Fill(packet.data.get(), packet.size))
        return false;
    const AVRational from{packet.timeBaseNum, packet.timeBaseDen};
    p->pts = LFFMPEGRescale(m_av, packet.pts, from, m_videoStream->time_base);
    p->dts = LFFMPEGRescale(m_av, packet.dts, from, m_videoStream->time_base);
    if (packet.flags & LMediaPacket::kFlagKey)
        p->flags |= AV_PKT_FLAG_KEY;
    p->stream_index = m_videoStream->index;
    p->pos = -1;
    if (WritePacket(p.get()) < 0) {
        FailedWrite();
        return false;
    }
    return true;
}

bool LFFMPEGSinkManager::WriteFrame(const LEncoderPicture& frame, int64_t timeMs)
{
    if (!IsConfigured() || !m_videoContext || !m_videoOpened || !m_picture || !m_headerWritten || m_finished)
        return false;
    if (!m_firstFrameWritten) {
        // The stream starts at 0: a later first picture is also shown from 0.
        if (timeMs > 0 && !WriteFrameOnce(frame, 0))
            return false;
        m_firstFrameWritten = true;
    }
    if (!WriteFrameOnce(frame, timeMs))
        return false;
    m_lastFrameMs = std::max<int64_t>(m_lastFrameMs, timeMs);
    // The subtitles that became due follow the picture.
    for (int i = 0; i < int(m_subtitleStreams.size()); ++i)
        if (!WriteSubtitle(i, timeMs))
            return false;
    return true;
}

bool LFFMPEGSinkManager::WriteFrameOnce(const LEncoderPicture& frame, int64_t timeMs)
{
    AVCodecContext* c = m_videoContext;
    const int64_t pts = LFFMPEGRescale(m_av, timeMs, AVRational{1, 1000}, c->time_base);
    // Stamps must increase: a frame that lands on the last one's is dropped.
    if (m_lastVideoPts != INT64_MIN && pts <= m_lastVideoPts)
        return true;
    const AVPixelFormat format = LibraryToFFmpeg(frame.pixelFormat);
    if (format == AV_PIX_FMT_NONE || frame.width <= 0 || frame.height <= 0 || !frame.planes[0]) {
        m_error = kErrorEncode;
        return false;
    }
    uint8_t* data[4] = {};
    int lines[4] = {};
    const bool planar = frame.pixelFormat == 7 || frame.pixelFormat == 8;
    for (int i = 0; i < (planar ? 3 : 1); ++i) {
        data[i] = const_cast<uint8_t*>(frame.planes[i]);
        lines[i] = frame.strides[i];
    }
    if (frame.bottomUp && frame.pixelFormat <= 5) {
        data[0] += ptrdiff_t(frame.height - 1) * frame.strides[0];
        lines[0] = -frame.strides[0];
    }
    AVFrame* picture = m_picture;
    m_av.av_frame_unref(picture);
    if (format == c->pix_fmt && frame.width == c->width && frame.height == c->height) {
        // The frame's own pixels, no copy.
        for (int i = 0; i < 4; ++i) {
            picture->data[i] = data[i];
            picture->linesize[i] = lines[i];
        }
    } else {
        if (!m_scaler || m_scalerWidth != frame.width || m_scalerHeight != frame.height || m_scalerFormat != format) {
            if (m_scaler)
                m_av.sws_freeContext(m_scaler);
            m_scaler = m_av.sws_getContext ? m_av.sws_getContext(frame.width, frame.height, format, c->width,
                                                                 c->height, c->pix_fmt, SWS_BICUBIC, nullptr,
                                                                 nullptr, nullptr)
                                           : nullptr;
            m_scalerWidth = frame.width;
            m_scalerHeight = frame.height;
            m_scalerFormat = format;
        }
        picture->width = c->width;
        picture->height = c->height;
        picture->format = c->pix_fmt;
        // A new picture each time: the encoder may still hold the last one.
        if (!m_scaler || !m_av.av_frame_get_buffer || m_av.av_frame_get_buffer(picture, 0) < 0 ||
            m_av.sws_scale(m_scaler, data, lines, 0, frame.height, picture->data, picture->linesize) <= 0) {
            m_error = kErrorEncode;
            return false;
        }
    }
    picture->width = c->width;
    picture->height = c->height;
    picture->format = c->pix_fmt;
    picture->pts = pts;
    if (m_params.qualityMode && m_params.videoCodec == kStoredCodecMPEG4)
        picture->quality = m_params.quality * FF_QP2LAMBDA;
    m_lastVideoPts = pts;
    const bool ok = Encode(m_videoContext, m_videoStream, picture);
    m_av.av_frame_unref(picture);
    return ok;
}

bool LFFMPEGSinkManager::Encode(AVCodecContext* context, AVStream* stream, AVFrame* frame)
{
    // nullptr tells the encoder the end: it gives up what it still holds.
    if (m_av.avcodec_send_frame(context, frame) < 0) {
        m_error = kErrorEncode;
        return false;
    }
    LFFMPEGPacket packet(m_av);
    if (!packet)
        return false;
    for (;;) {
        const int r = m_av.avcodec_receive_packet(context, packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0) {
            m_error = kErrorEncode;
            return false;
        }
        if (!WriteEncoded(packet.get(), context, stream))
            return false;
    }
}

bool LFFMPEGSinkManager::FinishVideo()
{
    // Delayed pictures (B-frames, look-ahead, frame threads) come out only
    // when the encoder is told the end.
    if (!m_videoOpened || !m_videoContext)
        return true;
    return Encode(m_videoContext, m_videoStream, nullptr);
}

bool LFFMPEGSinkManager::WriteEncoded(AVPacket* packet, const AVCodecContext* context, AVStream* stream)
{
    packet->stream_index = stream->index;
    packet->pts = LFFMPEGRescale(m_av, packet->pts, context->time_base, stream->time_base);
    packet->dts = LFFMPEGRescale(m_av, packet->dts, context->time_base, stream->time_base);
    if (packet->duration > 0)
        packet->duration = LFFMPEGRescale(m_av, packet->duration, context->time_base, stream->time_base);
    packet->pos = -1;
    const int result = WritePacket(packet);
    m_av.av_packet_unref(packet);
    if (result < 0) {
        FailedWrite();
        return false;
    }
    return true;
}
