// The video side of LFFMPEGSourceManager: opening the video decoder,
// decoding pictures with their times in milliseconds, landing on a seek
// target, and handing pictures out in a system pixel format, without a copy
// when the decoder's format is one of them.
#include "LFFMPEGSourceManager.h"

#include "LFFMPEGManager.h"
#include "LFFMPEGVideoSourceBase.h"
#include "LImageBufferStoreFFMPEG.h"
#include "LProcessFacts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kMicroseconds = 1000000;
constexpr AVRational kMicrosecondBase {1, 1000000};
// A first picture stamped further from 0 than this is moved to 0; times
// that jump further than this are a discontinuity.
constexpr int64_t kMaxVideoTimeJumpUs = 10 * kMicroseconds;
// Matroska stamps go back by up to this much without being a discontinuity.
constexpr int64_t kMatroskaBackwardToleranceUs = 10 * kMicroseconds;
constexpr int kMaxEmptyPackets = 99;
// While the sound reader has less room than this, video does not read ahead.
constexpr int kSoundRingGuardBytes = 1152000;
// Decoder threads only where FFmpeg's frame threads are known to pay, and
// only with this much heap to spare.
constexpr uint64_t kThreadsMinimumFreeHeapBytes = 734003200;
// FFmpeg's vector code may read this far past a plane.
constexpr int kPicturePaddingBytes = 64;

uint32_t Tag(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

int64_t MicrosecondsToMilliseconds(int64_t us)
{
    return us >= 0 ? (us + 500) / 1000 : -((-us + 500) / 1000);
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The layout of a converted picture: the system format's own strides.
LImageFormat ConversionLayout(pixelformat_t code, int width, int height)
{
    return LImageFormat::WithDefaultAlignment(code, width, height);
}

void FreePicture(const platform::FFmpegLibrary& ffmpeg, AVFrame*& picture)
{
    if (picture)
        ffmpeg.av_frame_free(&picture);
}

bool HasData(const AVFrame* picture)
{
    return picture && picture->data[0];
}

} // namespace

pixelformat_t LFFMPEGSourceManager::MapPixelFormat(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P: return kPixelFormatYUV420P;
    case AV_PIX_FMT_YUYV422: return kPixelFormatYUYV422;
    case AV_PIX_FMT_BGR24: return kPixelFormatB8G8R8;
    case AV_PIX_FMT_YUVJ420P: return kPixelFormatYUVJ420P;
    case AV_PIX_FMT_RGBA: return kPixelFormatR8G8B8A8;
    case AV_PIX_FMT_BGRA: return kPixelFormatB8G8R8A8;
    case AV_PIX_FMT_RGB565LE: return kPixelFormatB5G6R5;
    case AV_PIX_FMT_RGB555LE: return kPixelFormatB5G5R5X1;
    default: return kPixelFormatNone;
    }
}

AVPixelFormat LFFMPEGSourceManager::ToFFmpegPixelFormat(pixelformat_t code)
{
    switch (code) {
    case kPixelFormatB8G8R8A8: return AV_PIX_FMT_BGRA;
    case kPixelFormatB8G8R8: return AV_PIX_FMT_BGR24;
    case kPixelFormatB5G6R5: return AV_PIX_FMT_RGB565LE;
    case kPixelFormatB5G5R5A1:
    case kPixelFormatB5G5R5X1: return AV_PIX_FMT_RGB555LE;
    case kPixelFormatR8G8B8A8: return AV_PIX_FMT_RGBA;
    case kPixelFormatYUYV422: return AV_PIX_FMT_YUYV422;
    case kPixelFormatYUV420P: return AV_PIX_FMT_YUV420P;
    case kPixelFormatYUVJ420P: return AV_PIX_FMT_YUVJ420P;
    default: return AV_PIX_FMT_NONE;
    }
}

uint32_t LFFMPEGSourceManager::GetConversionBufferSize(pixelformat_t code, int width, int height)
{
    return ConversionLayout(code, width, height).CalculateBufferSize();
}

int LFFMPEGSourceManager::GetMainVideoStream(const platform::FFmpegLibrary& ffmpeg, AVFormatContext* format)
{
    if (!format || !ffmpeg.av_find_best_stream)
        return -1;
    const int stream = ffmpeg.av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return stream < -1 ? -1 : stream;
}

LAspectRatio LFFMPEGSourceManager::GetAspectRatio(const AVFormatContext* format, int stream, int width, int height)
{
    if (!format || stream < 0 || unsigned(stream) >= format->nb_streams)
        return {};
    const AVStream* st = format->streams[stream];
    AVRational sample = st->sample_aspect_ratio;
    if (sample.num == 0 || sample.den == 0)
        sample = st->codecpar->sample_aspect_ratio;
    if (sample.num == 0 || sample.den == 0 || sample.num == sample.den)
        return {};
    LAspectRatio display;
    const double num = double(width) * sample.num;
    const double den = double(height) * sample.den;
    if (num < 1 || den < 1 || num > INT32_MAX || den > INT32_MAX)
        return {};
    display.num = int(num);
    display.den = int(den);
    display.Simplify();
    return LAspectRatioIsSet(display) ? display : LAspectRatio {};
}

double LFFMPEGSourceManager::GetFramesPerSecond(const AVFormatContext* format, int stream)
{
    if (!format || stream < 0 || unsigned(stream) >= format->nb_streams)
        return LVideoFormat::kDefaultFrameRate;
    const AVStream* st = format->streams[stream];
    if (format->iformat && std::strcmp(format->iformat->name, "avi") == 0 && st->time_base.num && st->time_base.den)
        return double(st->time_base.den) / st->time_base.num;
    if (st->avg_frame_rate.num && st->avg_frame_rate.den)
        return av_q2d(st->avg_frame_rate);
    if (st->r_frame_rate.num && st->r_frame_rate.den)
        return av_q2d(st->r_frame_rate);
    return LVideoFormat::kDefaultFrameRate;
}

int LFFMPEGSourceManager::GetVideoStreamRotationAngle(const platform::FFmpegLibrary& ffmpeg,
                                                      const AVFormatContext* format, int stream)
{
    if (!format || stream < 0 || unsigned(stream) >= format->nb_streams || !ffmpeg.av_stream_get_side_data ||
        !ffmpeg.av_display_rotation_get)
        return 0;
    size_t size = 0;
    const uint8_t* matrix =
        ffmpeg.av_stream_get_side_data(format->streams[stream], AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // The matrix turns counter-clockwise; the angle asked for is clockwise.
    const double counterClockwise = ffmpeg.av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    double clockwise = std::fmod(-counterClockwise, 360.0);
    if (clockwise < 0)
        clockwise += 360.0;
    // Only whole quarter turns: a matrix that also shears or scales, or turns
    // by any other angle, is shown as stored.
    for (int angle : {0, 90, 180, 270, 360})
        if (std::fabs(clockwise - angle) < 1e-6)
            return angle % 360;
    return 0;
}

int LFFMPEGSourceManager::GetVideoRotationAngle() const
{
    return GetVideoStreamRotationAngle(m_ffmpeg, m_format, m_videoStream);
}

bool LFFMPEGSourceManager::OpenVideoDecoder(int stream)
{
    const AVStream* st = m_format->streams[stream];
    const AVCodec* decoder = m_ffmpeg.avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder)
        return false;
    m_videoCodec = m_ffmpeg.avcodec_alloc_context3(decoder);
    if (!m_videoCodec || m_ffmpeg.avcodec_parameters_to_context(m_videoCodec, st->codecpar) < 0)
        return false;
    m_videoCodec->pkt_timebase = st->time_base;
    const AVCodecID id = st->codecpar->codec_id;
    const bool threadsPay = id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO ||
        id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H263P;
    m_videoCodec->thread_count =
        threadsPay && LMemoryGetFreeHeapSize() >= kThreadsMinimumFreeHeapBytes ? LFFMPEGManager::iThreadsCount.load() : 1;
    if (m_ffmpeg.avcodec_open2(m_videoCodec, decoder, nullptr) < 0)
        return false;
    return m_videoCodec->pix_fmt != AV_PIX_FMT_NONE;
}

bool LFFMPEGSourceManager::SetUpPictureOutput()
{
    m_openingFormat = m_videoCodec->pix_fmt;
    m_outputCode = MapPixelFormat(m_openingFormat);
    m_rawVideo = m_videoCodec->codec_id == AV_CODEC_ID_RAWVIDEO;
    if (m_outputCode == kPixelFormatNone) {
        if (m_outputWidth == 0 || m_outputHeight == 0)
            return false;
        m_outputCode = kPixelFormatB8G8R8A8;
        m_convert = true;
    }
    if (m_rawVideo)
        m_convert = true;
    return !m_convert ||
        (m_ffmpeg.sws_getContext && m_ffmpeg.sws_scale && m_ffmpeg.av_buffer_alloc && m_ffmpeg.av_frame_is_writable &&
         GetConversionBufferSize(m_outputCode, m_outputWidth, m_outputHeight) != 0);
}

LVideoSource LFFMPEGSourceManager::GetVideoSource()
{
    const int stream = GetMainVideoStream(m_ffmpeg, m_format);
    if (stream < 0 || m_videoCodec)
        return LVideoSource();
    const AVCodecParameters* parameters = m_format->streams[stream]->codecpar;
    const uint32_t tag = parameters->codec_tag;
    // The tag as stored in the file, most significant byte first.
    if (tag == Tag('i', 'm', 'r', 'd') || tag == Tag('s', 'm', 'r', 'd'))
        return LVideoSource(new LVideoSourceError(kVideoErrorEncrypted));
    if (!OpenVideoDecoder(stream)) {
        CloseVideo();
        return LVideoSource();
    }
    m_outputWidth = m_videoCodec->width;
    m_outputHeight = m_videoCodec->height;
    m_framesPerSecond = GetFramesPerSecond(m_format, stream);
    m_aspect = GetAspectRatio(m_format, stream, m_outputWidth, m_outputHeight);
    m_decodePicture = m_ffmpeg.av_frame_alloc();
    m_ready = m_ffmpeg.av_frame_alloc();
    m_candidate = m_ffmpeg.av_frame_alloc();
    m_after = m_ffmpeg.av_frame_alloc();
    if (!m_decodePicture || !m_ready || !m_candidate || !m_after || !SetUpPictureOutput()) {
        CloseVideo();
        return LVideoSource();
    }
    m_videoOffsetUs = m_format->start_time != AV_NOPTS_VALUE ? -m_format->start_time : 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_demuxLock);
        m_videoStream = stream;
    }

    const AVStream* st = m_format->streams[stream];
    double lengthMs = 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration != 0) {
        lengthMs = st->time_base.num && st->time_base.den ? double(st->duration) * 1000 * av_q2d(st->time_base)
                                                          : double(st->duration) / 1000;
    } else if (m_format->duration != AV_NOPTS_VALUE) {
        lengthMs = double(m_format->duration) / 1000;
    }
    lengthMs = std::min<double>(std::max<double>(lengthMs, 0), INT32_MAX);
    auto* source = new LFFMPEGVideoSourceBase(shared_from_this(), int(lengthMs));
    m_waitingSource = source;
    return LVideoSource(source);
}

void LFFMPEGSourceManager::ForgetWaitingSource(const LVideoSourceBase* source)
{
    if (m_waitingSource == source)
        m_waitingSource = nullptr;
}

bool LFFMPEGSourceManager::InitVideo()
{
    if (!m_waitingSource || !PrepareFrame(-1, false, nullptr))
        return false;
    if (m_videoCodec->width > 0 && m_videoCodec->width < m_outputWidth)
        m_outputWidth = m_videoCodec->width;
    if (m_videoCodec->height > 0 && m_videoCodec->height < m_outputHeight)
        m_outputHeight = m_videoCodec->height;
    m_aspect = GetAspectRatio(m_format, m_videoStream, m_outputWidth, m_outputHeight);

    // The layout of what the first delivery will be.
    LVideoFrame probe;
    AVFrame* picture = OutputVideoFrame();
    if (!picture || !SetFrame(probe, picture, m_readyMs))
        return false;
    const LImageFormat& image = probe.image.GetFormat();
    if (!LPixelFormatIsPlanar(image.code) && image.code <= kPixelFormatR8G8B8A8 &&
        uint64_t(image.stride) < LPixelFormatRowBytes(image.code, image.width))
        return false;

    LVideoFormat format;
    format.image = image;
    format.planeLayout = probe.image.GetStoreMode();
    format.frameRate = m_framesPerSecond;
    format.aspect = m_aspect;
    static_cast<LFFMPEGVideoSourceBase*>(m_waitingSource)->SetFormat(format);
    m_waitingSource = nullptr;
    return true;
}

void LFFMPEGSourceManager::ClearPictures()
{
    for (AVFrame* picture : {m_ready, m_candidate, m_after})
        if (picture)
            m_ffmpeg.av_frame_unref(picture);
    m_readyOutput = nullptr;
}

void LFFMPEGSourceManager::CloseVideo()
{
    {
        std::lock_guard<std::recursive_mutex> queue(m_videoQueueLock);
        for (AVPacket* packet : m_videoQueue)
            m_ffmpeg.av_packet_free(&packet);
        m_videoQueue.clear();
    }
    FreePicture(m_ffmpeg, m_decodePicture);
    FreePicture(m_ffmpeg, m_ready);
    FreePicture(m_ffmpeg, m_candidate);
    FreePicture(m_ffmpeg, m_after);
    for (AVFrame*& picture : m_outputPictures)
        FreePicture(m_ffmpeg, picture);
    m_readyOutput = nullptr;
    if (m_scaler)
        m_ffmpeg.sws_freeContext(m_scaler);
    m_scaler = nullptr;
    if (m_videoCodec)
        m_ffmpeg.avcodec_free_context(&m_videoCodec);
    m_videoStream = -1;
}

bool LFFMPEGSourceManager::HasReady() const
{
    return HasData(m_ready);
}

bool LFFMPEGSourceManager::SoundRingNearlyFull()
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    return m_soundStream >= 0 && !m_ring.empty() && int64_t(RingFree()) * int64_t(sizeof(int)) < kSoundRingGuardBytes;
}

AVPacket* LFFMPEGSourceManager::PopVideoPacket()
{
    std::lock_guard<std::recursive_mutex> queue(m_videoQueueLock);
    if (m_videoQueue.empty())
        return nullptr;
    AVPacket* packet = m_videoQueue.front();
    m_videoQueue.pop_front();
    return packet;
}

bool LFFMPEGSourceManager::DemuxerAtEnd()
{
    std::lock_guard<std::recursive_mutex> demux(m_demuxLock);
    return m_endOfFile;
}

bool LFFMPEGSourceManager::ReadPacketForVideo()
{
    // The sound queue is the sound reader's, guarded by the ring lock: take
    // it first, as the sound reader does.
    std::lock_guard<std::recursive_mutex> ring(m_ringLock);
    return ReadPacket();
}

void LFFMPEGSourceManager::MakeReady(AVFrame* picture, int32_t ms)
{
    m_ffmpeg.av_frame_unref(m_ready);
    m_ffmpeg.av_frame_move_ref(m_ready, picture);
    m_readyMs = ms;
    m_readyOutput = nullptr;
}

void LFFMPEGSourceManager::HandlePicture(AVFrame* picture)
{
    const AVStream* st = m_format->streams[m_videoStream];
    const int64_t stamp = picture->best_effort_timestamp;
    const bool known = stamp != AV_NOPTS_VALUE;
    int64_t us = known ? m_ffmpeg.av_rescale_q(stamp, st->time_base, kMicrosecondBase) + m_videoOffsetUs : 0;

    if (known && m_expectedVideoUs != kNoTime && m_format->iformat &&
        (m_format->iformat->flags & AVFMT_TS_DISCONT)) {
        const bool matroska = std::strstr(m_format->iformat->name, "matroska") != nullptr;
        const int64_t threshold = matroska ? kMatroskaBackwardToleranceUs : 1;
        const int64_t diff = us - m_expectedVideoUs;
        if (std::llabs(diff) > kMaxVideoTimeJumpUs || us + threshold < m_lastVideoUs) {
            m_videoOffsetUs -= diff;
            us -= diff;
        }
    }
    if (known && !m_firstVideoFrameSeen && std::llabs(us) > kMaxVideoTimeJumpUs) {
        m_videoOffsetUs -= us;
        us = 0;
    }
    if (known)
        m_firstVideoFrameSeen = true;
    if (known)
        m_lastVideoUs = m_expectedVideoUs = us;

    AVRational rate = st->r_frame_rate;
    if (!rate.num || !rate.den)
        rate = st->avg_frame_rate;
    if (rate.num && rate.den && m_expectedVideoUs != kNoTime)
        m_expectedVideoUs += kMicroseconds * rate.den / rate.num;

    int64_t ms = m_currentVideoMs;
    if (known)
        ms = MicrosecondsToMilliseconds(us);
    else if (m_lastVideoUs != kNoTime)
        ms = MicrosecondsToMilliseconds(m_lastVideoUs);
    ms = std::min<int64_t>(std::max<int64_t>(ms, INT32_MIN), INT32_MAX);

    if (ms < m_currentVideoMs) {
        if (m_seekPending) {
            // The last picture before the target so far.
            m_ffmpeg.av_frame_unref(m_candidate);
            m_ffmpeg.av_frame_move_ref(m_candidate, picture);
            m_candidateMs = int32_t(ms);
        } else {
            m_ffmpeg.av_frame_unref(picture);
        }
        return;
    }
    if (m_seekPending) {
        m_seekPending = false;
        if (ms > m_seekTargetMs && HasData(m_candidate)) {
            // Delivered first: the picture showing at the target.
            m_ffmpeg.av_frame_unref(m_after);
            m_ffmpeg.av_frame_move_ref(m_after, picture);
            m_afterMs = int32_t(ms);
            MakeReady(m_candidate, m_candidateMs);
            m_currentVideoMs = m_candidateMs;
            return;
        }
        m_ffmpeg.av_frame_unref(m_candidate);
    }
    MakeReady(picture, int32_t(ms));
    m_currentVideoMs = int32_t(ms);
}

bool LFFMPEGSourceManager::ReceivePictures()
{
    while (!m_videoDecoderDrained) {
        const int result = m_ffmpeg.avcodec_receive_frame(m_videoCodec, m_decodePicture);
        if (result == AVERROR_EOF) {
            m_videoDecoderDrained = true;
            return false;
        }
        if (result < 0)
            return false;
        HandlePicture(m_decodePicture);
        m_ffmpeg.av_frame_unref(m_decodePicture);
        if (HasReady())
            return true;
    }
    return false;
}

bool LFFMPEGSourceManager::PrepareFrame(int timeoutMs, bool keyFramesOnly, AVPacket* transcode)
{
    if (!m_format || !m_videoCodec || m_videoStream < 0)
        return false;
    if (HasReady() && !transcode)
        return true;
    const int64_t start = timeoutMs >= 0 ? NowMs() : 0;
    int emptyPackets = 0;
    for (;;) {
        if (HasReady() && !transcode)
            return true;
        if (m_videoEnded)
            return false;
        if (timeoutMs < 0 ? emptyPackets > kMaxEmptyPackets : NowMs() - start > timeoutMs)
            return false;
        if (SoundRingNearlyFull())
            return false;
        if (!transcode && ReceivePictures())
            return true;
        if (AVPacket* packet = PopVideoPacket()) {
            if (packet->size <= 0) {
                ++emptyPackets;
            } else if (!keyFramesOnly || (packet->flags & AV_PKT_FLAG_KEY)) {
                if (transcode) {
                    m_ffmpeg.av_packet_unref(transcode);
                    m_ffmpeg.av_packet_move_ref(transcode, packet);
                    m_ffmpeg.av_packet_free(&packet);
                    return true;
                }
                const int sent = m_ffmpeg.avcodec_send_packet(m_videoCodec, packet);
                if (sent == AVERROR(EAGAIN)) {
                    // The decoder has pictures to give first; the packet waits.
                    std::lock_guard<std::recursive_mutex> queue(m_videoQueueLock);
                    m_videoQueue.push_front(packet);
                    continue;
                }
                // A packet that does not decode is skipped.
            }
            m_ffmpeg.av_packet_free(&packet);
            continue;
        }
        if (DemuxerAtEnd()) {
            if (keyFramesOnly || transcode) {
                m_videoEnded = true;
                return false;
            }
            if (!m_videoDrainSent) {
                m_ffmpeg.avcodec_send_packet(m_videoCodec, nullptr);
                m_videoDrainSent = true;
                continue;
            }
            if (!m_videoDecoderDrained) {
                ++emptyPackets; // a decoder that neither gives nor ends is given up on
                continue;
            }
            m_videoEnded = true;
            if (m_seekPending && HasData(m_candidate)) {
                // The target lies after the last picture: show the last one.
                m_seekPending = false;
                m_currentVideoMs = m_candidateMs;
                MakeReady(m_candidate, m_candidateMs);
                return true;
            }
            return false;
        }
        ReadPacketForVideo();
    }
}

AVFrame* LFFMPEGSourceManager::FreeOutputPicture()
{
    // A picture still held by a delivered frame is never written again.
    for (AVFrame*& picture : m_outputPictures) {
        if (!picture)
            picture = m_ffmpeg.av_frame_alloc();
        if (!picture)
            return nullptr;
        if (!picture->buf[0] || m_ffmpeg.av_frame_is_writable(picture))
            return picture;
    }
    // Every one is held: the oldest is let go to the frames that hold it.
    AVFrame* oldest = m_outputPictures[0];
    for (int i = 0; i + 1 < kOutputPictures; ++i)
        m_outputPictures[i] = m_outputPictures[i + 1];
    m_outputPictures[kOutputPictures - 1] = oldest;
    m_ffmpeg.av_frame_unref(oldest);
    return oldest;
}

namespace {

// Gives `picture` its own buffer of `bytes` (reused when it has one of that
// size and nothing else holds it).
bool GiveBuffer(const platform::FFmpegLibrary& ffmpeg, AVFrame* picture, size_t bytes)
{
    if (picture->buf[0] && picture->buf[0]->size >= bytes + kPicturePaddingBytes &&
        picture->buf[0]->size <= 2 * (bytes + kPicturePaddingBytes))
        return true;
    ffmpeg.av_frame_unref(picture);
    picture->buf[0] = ffmpeg.av_buffer_alloc(bytes + kPicturePaddingBytes);
    return picture->buf[0] != nullptr;
}

} // namespace

AVFrame* LFFMPEGSourceManager::Deinterlace(AVFrame* source)
{
    // A line blend of each 8-bit plane: every row becomes a quarter of each
    // neighbour and half of itself, which removes the comb of two fields.
    const AVPixFmtDescriptor* desc =
        m_ffmpeg.av_pix_fmt_desc_get ? m_ffmpeg.av_pix_fmt_desc_get(AVPixelFormat(source->format)) : nullptr;
    if (!desc || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) ||
        desc->comp[0].depth != 8 || source->height < 3)
        return nullptr;
    int planes = 0;
    for (int i = 0; i < desc->nb_components; ++i)
        planes = std::max(planes, desc->comp[i].plane + 1);
    int widths[4] = {};
    int heights[4] = {};
    size_t offsets[4] = {};
    size_t total = 0;
    for (int p = 0; p < planes; ++p) {
        const bool chroma = p == 1 || p == 2;
        widths[p] = chroma ? -((-source->width) >> desc->log2_chroma_w) : source->width;
        heights[p] = chroma ? -((-source->height) >> desc->log2_chroma_h) : source->height;
        offsets[p] = total;
        total += size_t(widths[p]) * size_t(heights[p]);
        if (source->linesize[p] < widths[p])
            return nullptr;
    }
    AVFrame* out = FreeOutputPicture();
    if (!out || !GiveBuffer(m_ffmpeg, out, total))
        return nullptr;
    out->format = source->format;
    out->width = source->width;
    out->height = source->height;
    for (int p = 0; p < planes; ++p) {
        out->data[p] = out->buf[0]->data + offsets[p];
        out->linesize[p] = widths[p];
        const uint8_t* in = source->data[p];
        const int stride = source->linesize[p];
        for (int y = 0; y < heights[p]; ++y) {
            const uint8_t* above = in + ptrdiff_t(y > 0 ? y - 1 : y + 1) * stride;
            const uint8_t* row = in + ptrdiff_t(y) * stride;
            const uint8_t* below = in + ptrdiff_t(y + 1 < heights[p] ? y + 1 : y - 1) * stride;
            uint8_t* target = out->data[p] + ptrdiff_t(y) * widths[p];
            for (int x = 0; x < widths[p]; ++x)
                target[x] = uint8_t((above[x] + 2 * row[x] + below[x] + 2) >> 2);
        }
    }
    return out;
}

AVFrame* LFFMPEGSourceManager::Convert(AVFrame* source)
{
    const AVPixelFormat from = AVPixelFormat(source->format);
    if (!m_scaler || from != m_scalerFrom || source->width != m_scalerWidth || source->height != m_scalerHeight) {
        if (m_scaler)
            m_ffmpeg.sws_freeContext(m_scaler);
        m_scaler = m_ffmpeg.sws_getContext(source->width, source->height, from, m_outputWidth, m_outputHeight,
                                           ToFFmpegPixelFormat(m_outputCode), SWS_FAST_BILINEAR, nullptr, nullptr,
                                           nullptr);
        m_scalerFrom = from;
        m_scalerWidth = source->width;
        m_scalerHeight = source->height;
        if (!m_scaler)
            return nullptr;
    }
    const LImageFormat layout = ConversionLayout(m_outputCode, m_outputWidth, m_outputHeight);
    const uint32_t bytes = layout.CalculateBufferSize();
    AVFrame* out = FreeOutputPicture();
    if (bytes == 0 || !out || !GiveBuffer(m_ffmpeg, out, bytes))
        return nullptr;
    out->format = ToFFmpegPixelFormat(m_outputCode);
    out->width = m_outputWidth;
    out->height = m_outputHeight;
    out->data[0] = out->buf[0]->data;
    out->linesize[0] = int(layout.stride);
    if (LPixelFormatIsPlanar(m_outputCode)) {
        out->data[1] = out->data[0] + size_t(layout.stride) * layout.height;
        out->data[2] = out->data[1] + size_t(layout.strideU) * layout.ChromaRows();
        out->linesize[1] = int(layout.strideU);
        out->linesize[2] = int(layout.strideV);
    }
    // A bottom-up raw picture is converted in memory order and delivered
    // with the bottom-up flag.
    const uint8_t* planes[4] = {source->data[0], source->data[1], source->data[2], source->data[3]};
    int strides[4] = {source->linesize[0], source->linesize[1], source->linesize[2], source->linesize[3]};
    if (m_rawVideo && strides[0] < 0) {
        planes[0] += ptrdiff_t(source->height - 1) * strides[0];
        strides[0] = -strides[0];
    }
    if (m_ffmpeg.sws_scale(m_scaler, planes, strides, 0, source->height, out->data, out->linesize) <= 0)
        return nullptr;
    return out;
}

AVFrame* LFFMPEGSourceManager::OutputVideoFrame()
{
    if (m_readyOutput)
        return m_readyOutput;
    AVFrame* source = m_ready;
    if (!HasData(source))
        return nullptr;
    if (!m_deinterlaceDecided) {
        m_deinterlaceDecided = true;
        m_deinterlace = source->interlaced_frame != 0;
    }
    if (m_deinterlace) {
        if (AVFrame* blended = Deinterlace(source))
            source = blended;
        else
            m_deinterlace = false; // not for this format: off for the rest of the file
    }
    const bool sameLayout = source->format == m_openingFormat && source->width == m_outputWidth &&
        source->height == m_outputHeight && source->linesize[0] > 0 &&
        (!LPixelFormatIsPlanar(m_outputCode) || (source->linesize[1] > 0 && source->linesize[2] > 0));
    if (m_convert || !sameLayout)
        source = Convert(source);
    m_readyOutput = source;
    return source;
}

bool LFFMPEGSourceManager::SetFrame(LVideoFrame& frame, AVFrame* picture, int32_t ms)
{
    const bool planar = LPixelFormatIsPlanar(m_outputCode);
    auto* held = frame.image.GetStore() && frame.image.GetStore()->GetStoreID() == kImageStoreVideoFrame
        ? static_cast<const LImageBufferStoreFFMPEG*>(frame.image.GetStore())
        : nullptr;
    if (!held || !held->Holds(picture->data[0])) {
        LImageFormat format;
        format.code = m_outputCode;
        format.width = picture->width;
        format.height = picture->height;
        format.stride = uint32_t(std::abs(picture->linesize[0]));
        format.bottomUp = m_rawVideo && m_convert && m_ready->linesize[0] < 0;
        if (planar) {
            format.strideU = uint32_t(picture->linesize[1]);
            format.strideV = uint32_t(picture->linesize[2]);
            format.widthU = format.widthV = (picture->width + 1) / 2;
            format.heightU = format.heightV = (picture->height + 1) / 2;
        }
        auto store = std::make_unique<LImageBufferStoreFFMPEG>(m_ffmpeg, shared_from_this(), picture, planar);
        if (!store->GetData()) {
            frame.image.Reset();
            return false;
        }
        frame.image.AdoptStore(std::move(store), planar ? kImageStoreModePlanePointers : kImageStoreModeBlock,
                               format);
    }
    frame.timeMs = ms;
    return true;
}

bool LFFMPEGSourceManager::ReadVideoFrame(LVideoFrame& frame, unsigned timeoutMs)
{
    // The caller's frame is refilled: the picture it holds goes back to the
    // decoder's pool first, so the decoder writes into memory still in cache.
    if (frame.image.GetStore() && frame.image.GetStore()->GetStoreID() == kImageStoreVideoFrame)
        frame.image.Reset();
    if (!HasReady() && !PrepareFrame(int(std::min<unsigned>(timeoutMs, INT32_MAX)), false, nullptr))
        return false;
    AVFrame* picture = OutputVideoFrame();
    const bool delivered = picture && SetFrame(frame, picture, m_readyMs);
    m_ffmpeg.av_frame_unref(m_ready);
    m_readyOutput = nullptr;
    if (HasData(m_after)) {
        m_currentVideoMs = m_afterMs;
        MakeReady(m_after, m_afterMs);
    }
    return delivered && frame.IsValid();
}

bool LFFMPEGSourceManager::SeekVideo(int ms)
{
    if (!m_format || !m_videoCodec || m_videoStream < 0)
        return false;
    std::lock_guard<std::recursive_mutex> ring(m_ringLock);
    std::lock_guard<std::recursive_mutex> demux(m_demuxLock);
    const AVStream* st = m_format->streams[m_videoStream];
    const int64_t target =
        m_ffmpeg.av_rescale_q(int64_t(ms) * 1000 - m_videoOffsetUs, kMicrosecondBase, st->time_base);
    if (m_ffmpeg.av_seek_frame(m_format, m_videoStream, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        m_ffmpeg.av_seek_frame(m_format, m_videoStream, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    {
        std::lock_guard<std::recursive_mutex> queue(m_videoQueueLock);
        for (AVPacket* packet : m_videoQueue)
            m_ffmpeg.av_packet_free(&packet);
        m_videoQueue.clear();
    }
    m_ffmpeg.avcodec_flush_buffers(m_videoCodec);
    ClearPictures();
    m_endOfFile = false;
    m_videoEnded = m_videoDrainSent = m_videoDecoderDrained = false;
    m_seekPending = true;
    m_seekTargetMs = m_currentVideoMs = ms;
    m_lastVideoUs = m_expectedVideoUs = kNoTime;
    return true;
}

bool LFFMPEGSourceManager::IsVideoEnd()
{
    if (!m_videoCodec)
        return true;
    std::lock_guard<std::recursive_mutex> queue(m_videoQueueLock);
    return m_videoEnded && m_videoQueue.empty() && !HasReady();
}
