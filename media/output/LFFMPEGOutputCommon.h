#pragma once
// What the FFmpeg writers share: the function table, time bases, set-up
// data and packets that free themselves.

#include "FFmpegLibrary.h"
#include "LMediaPacket.h"

#include <cstddef>
#include <cstdint>

// The fixed H.264 settings of FFmpeg's libx264 encoder: CABAC, three
// references, hexagon search, no B-frames, a key frame at least every 250.
constexpr const char* kX264Parameters =
    "cabac=1:ref=3:me=hex:subme=7:merange=16:trellis=1:chroma-qp-offset=-2:bframes=0:keyint=250:"
    "min-keyint=25:scenecut=40:qcomp=0.6:qpmin=0:qpmax=69:qpstep=4:ipratio=1.4:chroma-me=1";

// The process's FFmpeg table (Debian's libraries, loaded on first use).
const platform::FFmpegLibrary& LFFMPEGOutputLibrary();

// The time base of a frame rate: the nearest fraction of 1/rate with terms
// up to 1,001,000; a rate whose fraction needs a denominator from 65,536 up
// is cut to hundredths first. A rate of 0 (or not a number) counts as 30.
AVRational LFFMPEGFrameTimeBase(double framesPerSecond);

// A stamp from one time base to another; the no-time mark stays one.
int64_t LFFMPEGRescale(const platform::FFmpegLibrary& av, int64_t stamp, AVRational from, AVRational to);

// Copies codec set-up bytes into the parameters (FFmpeg's padding zeroed).
bool LFFMPEGSetExtradata(const platform::FFmpegLibrary& av, AVCodecParameters& par, const unsigned char* data,
                         size_t bytes);
bool LFFMPEGSetExtradata(const platform::FFmpegLibrary& av, AVCodecContext& context, const unsigned char* data,
                         size_t bytes);

// Frees a byte output made by avio_alloc_context with its buffer; FFmpeg's
// later calls on it (while its format context closes) write nowhere.
void LFFMPEGFreeIOContext(const platform::FFmpegLibrary& av, AVIOContext*& io);

// An AVPacket owned for one write.
class LFFMPEGPacket {
public:
    explicit LFFMPEGPacket(const platform::FFmpegLibrary& av)
        : m_av(av), m_packet(av.av_packet_alloc ? av.av_packet_alloc() : nullptr)
    {
    }
    ~LFFMPEGPacket()
    {
        if (m_packet)
            m_av.av_packet_free(&m_packet);
    }
    LFFMPEGPacket(const LFFMPEGPacket&) = delete;
    LFFMPEGPacket& operator=(const LFFMPEGPacket&) = delete;

    // A copy of the bytes with FFmpeg's zeroed padding behind them.
    bool Fill(const unsigned char* data, int size);
    AVPacket* get() const { return m_packet; }
    AVPacket* operator->() const { return m_packet; }
    explicit operator bool() const { return m_packet != nullptr; }

private:
    const platform::FFmpegLibrary& m_av;
    AVPacket* m_packet;
};
