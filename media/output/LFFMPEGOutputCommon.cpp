#include "LFFMPEGOutputCommon.h"

#include "LRational.h"

#include <cmath>
#include <cstring>

const platform::FFmpegLibrary& LFFMPEGOutputLibrary()
{
    return platform::FFmpegLibrary::Get();
}

AVRational LFFMPEGFrameTimeBase(double framesPerSecond)
{
    constexpr int kMaxTerm = 1001000;
    constexpr int kLargestDenominator = 65535;
    double rate = std::isfinite(framesPerSecond) && framesPerSecond > 0 ? framesPerSecond : 30.0;
    LRational tb = LDoubleToRational(1.0 / rate, kMaxTerm);
    if (tb.den > kLargestDenominator) {
        rate = std::floor(rate * 100.0) * 0.01;
        if (!(rate > 0))
            rate = 0.01;
        tb = LDoubleToRational(1.0 / rate, kMaxTerm);
    }
    if (tb.num <= 0 || tb.den <= 0)
        return AVRational{1, 30};
    return AVRational{tb.num, tb.den};
}

int64_t LFFMPEGRescale(const platform::FFmpegLibrary& av, int64_t stamp, AVRational from, AVRational to)
{
    if (stamp == LMediaPacket::kNoTime || stamp == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    if (from.num <= 0 || from.den <= 0 || to.num <= 0 || to.den <= 0)
        return AV_NOPTS_VALUE;
    if (av.av_rescale_q)
        return av.av_rescale_q(stamp, from, to);
    return LRescaleRational(stamp, LRational{from.num, from.den}, LRational{to.num, to.den}, kRoundNearest);
}

namespace {

uint8_t* CopyPadded(const platform::FFmpegLibrary& av, const unsigned char* data, size_t bytes)
{
    if (!av.av_malloc || bytes > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(av.av_malloc(bytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!copy)
        return nullptr;
    memcpy(copy, data, bytes);
    memset(copy + bytes, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return copy;
}

template <class Holder>
bool SetExtradata(const platform::FFmpegLibrary& av, Holder& holder, const unsigned char* data, size_t bytes)
{
    uint8_t* copy = CopyPadded(av, data, bytes);
    if (!copy)
        return false;
    if (holder.extradata && av.av_freep)
        av.av_freep(&holder.extradata);
    holder.extradata = copy;
    holder.extradata_size = int(bytes);
    return true;
}

} // namespace

bool LFFMPEGSetExtradata(const platform::FFmpegLibrary& av, AVCodecParameters& par, const unsigned char* data,
                         size_t bytes)
{
    return SetExtradata(av, par, data, bytes);
}

bool LFFMPEGSetExtradata(const platform::FFmpegLibrary& av, AVCodecContext& context, const unsigned char* data,
                         size_t bytes)
{
    return SetExtradata(av, context, data, bytes);
}

void LFFMPEGFreeIOContext(const platform::FFmpegLibrary& av, AVIOContext*& io)
{
    if (!io)
        return;
    io->opaque = nullptr;
    if (av.av_freep)
        av.av_freep(&io->buffer);
    if (av.avio_context_free)
        av.avio_context_free(&io);
    io = nullptr;
}

bool LFFMPEGPacket::Fill(const unsigned char* data, int size)
{
    if (!m_packet || !m_av.av_new_packet || size < 0 || m_av.av_new_packet(m_packet, size) < 0)
        return false;
    if (size > 0)
        memcpy(m_packet->data, data, size_t(size));
    return true;
}
