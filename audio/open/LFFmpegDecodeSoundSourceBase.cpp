#include "LFFmpegDecodeSoundSourceBase.h"

#include "LConvertSamples.h"
#include "LFFMPEGOpenInput.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kMaxChannels = 255;
// Decoding starts this far before a seek target, so that the decoder's
// overlap and bit reservoir hold what continuous decoding would.
constexpr int kSeekPrerollMs = 500;
constexpr int kMillisecondsPerSecond = 1000;

} // namespace

LFFmpegDecodeSoundSourceBase::LFFmpegDecodeSoundSourceBase(const char* path, LProcessInterface* stopper)
    : LSoundSourceBase(kDefaultSampleRateHz, 1, kPeakCeiling16Bit), m_ffmpeg(platform::FFmpegLibrary::Get()),
      m_stopper(stopper), m_output(kOutputSamples)
{
    status = kSoundStatusUpstreamError;
    if (std::strlen(path) < sizeof m_path)
        std::strcpy(m_path, path);
    if (m_path[0] && m_ffmpeg.CanDecodeSound() && OpenSource() && status == kSoundStatusUpstreamError)
        status = kSoundStatusOk;
    m_stopper = nullptr;
    if (status != kSoundStatusOk)
        CloseSource();
}

LFFmpegDecodeSoundSourceBase::~LFFmpegDecodeSoundSourceBase()
{
    CloseSource();
}

void LFFmpegDecodeSoundSourceBase::CloseSource()
{
    if (m_frame)
        m_ffmpeg.av_frame_free(&m_frame);
    if (m_packet)
        m_ffmpeg.av_packet_free(&m_packet);
    if (m_resampler)
        m_ffmpeg.swr_free(&m_resampler);
    if (m_codec)
        m_ffmpeg.avcodec_free_context(&m_codec);
    if (m_format)
        m_ffmpeg.avformat_close_input(&m_format);
    m_endFlag = true;
    m_used = m_available = 0;
}

bool LFFmpegDecodeSoundSourceBase::OpenSource()
{
    if (!OpenDemuxer())
        return false;
    if (!m_resampler) // an unusable channel count: the source stays silent with status 3
        return true;
    const AVStream* stream = m_format->streams[m_stream];
    const AVRational perFrame {1, GetSampleRate()};
    int64_t end = -1;
    if (stream->duration != AV_NOPTS_VALUE)
        end = m_ffmpeg.av_rescale_q(stream->duration, stream->time_base, perFrame);
    else if (m_format->duration != AV_NOPTS_VALUE)
        end = m_ffmpeg.av_rescale_q(m_format->duration, AVRational {1, AV_TIME_BASE}, perFrame);
    if (end > 0 && end < kEndlessFrame) {
        m_end = int(end);
        return true;
    }
    // No usable duration in the container: the length is counted by decoding
    // the stream once (here, on the opening thread), then the file is opened
    // afresh (some demultiplexers cannot seek back to their start).
    m_end = kEndlessFrame;
    while (ReadFrame()) {
    }
    const int counted = m_end;
    CloseSource();
    if ((m_stopper && m_stopper->IsToStop()) || !OpenDemuxer())
        return false;
    m_end = counted;
    return true;
}

bool LFFmpegDecodeSoundSourceBase::OpenDemuxer()
{
    m_endFlag = m_draining = false;
    m_decodedFrames = m_skipFrames = 0;
    m_stream = -1;
    m_format = LFFMPEGOpenInput(m_ffmpeg, m_path, &m_stopper);
    if (!m_format)
        return false;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_stream = int(i);
            break;
        }
    return m_stream >= 0 && OpenDecoder();
}

bool LFFmpegDecodeSoundSourceBase::OpenDecoder()
{
    const AVCodecParameters* parameters = m_format->streams[m_stream]->codecpar;
    const AVCodec* decoder = m_ffmpeg.avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return false;
    m_codec = m_ffmpeg.avcodec_alloc_context3(decoder);
    if (!m_codec || m_ffmpeg.avcodec_parameters_to_context(m_codec, parameters) < 0 ||
        m_ffmpeg.avcodec_open2(m_codec, decoder, nullptr) < 0)
        return false;
    m_packet = m_ffmpeg.av_packet_alloc();
    m_frame = m_ffmpeg.av_frame_alloc();
    if (!m_packet || !m_frame)
        return false;

    // Step 7 of the open: an unusable rate or channel count marks the source.
    if (m_codec->sample_rate < 1) {
        sampleRate = kDefaultSampleRateHz;
        status = kSoundStatusBadFormat;
    } else {
        sampleRate = m_codec->sample_rate;
    }
    const int channelCount = m_codec->ch_layout.nb_channels;
    if (channelCount < 1 || channelCount > kMaxChannels) {
        channels = 1;
        status = kSoundStatusBadFormat;
        return true;
    }
    channels = static_cast<unsigned char>(channelCount);

    return LFFMPEGMakeSampleConverter(m_ffmpeg, *m_codec, AV_SAMPLE_FMT_S16, &m_resampler);
}

void LFFmpegDecodeSoundSourceBase::ConvertFrame(const AVFrame& frame)
{
    const int frameSamples = frame.nb_samples * channels;
    if (frameSamples > int(m_output.size()))
        m_output.resize(size_t(frameSamples)); // a few codecs have very long frames
    uint8_t* out = reinterpret_cast<uint8_t*>(m_output.data());
    const int capacity = int(m_output.size()) / channels;
    const int converted =
        m_ffmpeg.swr_convert(m_resampler, &out, capacity, const_cast<const uint8_t**>(frame.extended_data),
                             frame.nb_samples);
    if (converted <= 0)
        return;
    const int dropped = int(std::min<int64_t>(m_skipFrames, converted));
    m_skipFrames -= dropped;
    m_decodedFrames += converted;
    m_used = dropped * channels;
    m_available = converted * channels;
}

bool LFFmpegDecodeSoundSourceBase::ReadFrame()
{
    m_used = m_available = 0;
    while (!m_endFlag) {
        const int received = m_ffmpeg.avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            ConvertFrame(*m_frame);
            m_ffmpeg.av_frame_unref(m_frame);
            if (m_used < m_available)
                return true;
            continue;
        }
        if (received == AVERROR(EAGAIN) && !m_draining) {
            FeedDecoder();
            continue;
        }
        // The decoder has given everything (or failed): from here on zeros.
        m_endFlag = true;
        if (m_decodedFrames < kEndlessFrame)
            m_end = int(m_decodedFrames);
    }
    return false;
}

bool LFFmpegDecodeSoundSourceBase::StreamGoesOnAtEnd(int64_t frame)
{
    // The container's duration is an estimate. One that ends exactly where a
    // decoded block ends may be short (durations summed from packet times):
    // a look ahead tells whether the stream goes on, and the end then moves.
    // One that ends inside a block marks trimmed encoder padding: it holds.
    if (m_endFlag || m_used < m_available || !ReadFrame())
        return false;
    m_end = int(std::min<int64_t>(std::max<int64_t>(m_end, frame + (m_available - m_used) / channels),
                                  kEndlessFrame - 1));
    return true;
}

void LFFmpegDecodeSoundSourceBase::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    int64_t frame = m_position; // the frame delivered next
    m_position += frames;
    int wanted = frames * channels;
    const int silence = std::min(frames, m_silenceFrames) * channels;
    if (silence > 0) {
        std::fill(buffer, buffer + silence, 0);
        m_silenceFrames -= silence / channels;
        frame += silence / channels;
        buffer += silence;
        wanted -= silence;
    }
    while (wanted > 0) {
        const bool atEnd = frame >= m_end && !StreamGoesOnAtEnd(frame);
        if (atEnd || (m_used >= m_available && (m_endFlag || !ReadFrame()))) {
            std::fill(buffer, buffer + wanted, 0);
            return;
        }
        const int64_t beforeEnd = (int64_t(m_end) - frame) * channels;
        const int count = int(std::min<int64_t>({wanted, m_available - m_used, beforeEnd}));
        ConvertSamplesIn(buffer, reinterpret_cast<const LSF16*>(m_output.data() + m_used), count);
        m_used += count;
        frame += count / channels;
        buffer += count;
        wanted -= count;
    }
    if (frame >= m_end)
        StreamGoesOnAtEnd(frame); // readers that stop at the end learn whether it moved
}

bool LFFmpegDecodeSoundSourceBase::RestartDecoder(int start)
{
    if (start == 0) {
        // From the start the file is opened afresh: a demultiplexer's seek
        // to its first packet need not bring back the encoder-delay trimming
        // of the first open.
        const int end = m_end;
        CloseSource();
        if (!OpenDemuxer())
            return false;
        m_end = end;
        return true;
    }
    const AVStream* stream = m_format->streams[m_stream];
    const int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t timestamp =
        origin + m_ffmpeg.av_rescale_q(start, AVRational {1, GetSampleRate()}, stream->time_base);
    if (m_ffmpeg.av_seek_frame(m_format, m_stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    m_ffmpeg.avcodec_flush_buffers(m_codec);
    // Drops what the converter still holds.
    if (m_ffmpeg.swr_init(m_resampler) < 0)
        return false;
    m_draining = false;
    m_endFlag = false;
    m_used = m_available = 0;
    m_skipFrames = 0;
    return true;
}

bool LFFmpegDecodeSoundSourceBase::DecodeFirstFrame(int64_t& first)
{
    const AVStream* stream = m_format->streams[m_stream];
    const int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    first = kNoTime;
    for (;;) {
        const int received = m_ffmpeg.avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            const int64_t pts = m_frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE)
                first = m_ffmpeg.av_rescale_q(pts - origin, stream->time_base, AVRational {1, GetSampleRate()});
            return true;
        }
        if (received != AVERROR(EAGAIN) || m_draining)
            return false;
        FeedDecoder();
    }
}

void LFFmpegDecodeSoundSourceBase::FeedDecoder()
{
    // A read error ends the stream like its end: the decoder is drained.
    if (m_ffmpeg.av_read_frame(m_format, m_packet) < 0) {
        m_draining = true;
        m_ffmpeg.avcodec_send_packet(m_codec, nullptr);
        return;
    }
    if (m_packet->stream_index == m_stream)
        m_ffmpeg.avcodec_send_packet(m_codec, m_packet);
    m_ffmpeg.av_packet_unref(m_packet);
}

bool LFFmpegDecodeSoundSourceBase::SeekDecoder(int frame)
{
    // Times finer than a frame tell where decoding resumed; coarser ones
    // (milliseconds in Matroska, FLV, RealMedia) could be off by a few
    // frames, so there decoding restarts from the beginning and counts.
    const AVStream* stream = m_format->streams[m_stream];
    const bool exactTimes = stream->time_base.num > 0 &&
                            int64_t(stream->time_base.den) >= int64_t(stream->time_base.num) * GetSampleRate();
    const int preroll = int(int64_t(GetSampleRate()) * kSeekPrerollMs / kMillisecondsPerSecond);
    int start = exactTimes ? std::max(0, frame - preroll) : 0;
    for (;;) {
        if (!RestartDecoder(start))
            return false;
        int64_t first = kNoTime;
        if (!DecodeFirstFrame(first)) { // nothing left to decode
            m_endFlag = true;
            return true;
        }
        // A frame without a time, or a landing past the target: count from
        // the start of the stream instead.
        if (start != 0 && (first == kNoTime || first > frame)) {
            m_ffmpeg.av_frame_unref(m_frame);
            start = 0;
            continue;
        }
        // From the start, frames are counted from the first one (its time
        // may be negative: encoder priming that the decoder does not drop).
        m_decodedFrames = start == 0 && (!exactTimes || first == kNoTime) ? 0 : first;
        m_skipFrames = std::max<int64_t>(0, frame - m_decodedFrames);
        ConvertFrame(*m_frame);
        m_ffmpeg.av_frame_unref(m_frame);
        return true;
    }
}

void LFFmpegDecodeSoundSourceBase::Seek(int frame)
{
    m_position = frame;
    m_silenceFrames = frame < 0 ? -frame : 0;
    if (!m_format || !m_codec || !m_resampler) // closed or never opened: zeros
        return;
    if (!SeekDecoder(std::max(frame, 0)))
        m_endFlag = true;
}
