#pragma once
// A source over the first sound stream of any file that FFmpeg's
// demultiplexers and decoders read (MPEG-4 and QuickTime movies, Matroska,
// Windows Media, ...), decoded block by block to interleaved 16-bit samples
// at the stream's own rate and channel count. Status 2 when the file cannot
// be opened or has no decodable sound stream (or FFmpeg is not installed), 3
// when the stream has no usable rate or channel count. Seeking is exact: the
// decoder is flushed, restarted a little before the target and the frames
// before it are decoded and dropped.

#include "FFmpegLibrary.h"
#include "LFile.h"
#include "LProcessInterface.h"
#include "LSoundSourceBase.h"

#include <climits>
#include <cstdint>
#include <vector>

class LFFmpegDecodeSoundSourceBase final : public LSoundSourceBase {
public:
    // Opens the path; while the open runs, a stop of `stopper` (when given)
    // makes FFmpeg give up its reads, and the source ends with status 2.
    LFFmpegDecodeSoundSourceBase(const char* path, LProcessInterface* stopper);
    ~LFFmpegDecodeSoundSourceBase() override;

    // Decodes on the reading thread (a file source: file reads and the
    // decoder's own buffers, no locks).
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return m_position; }
    // The stream's duration until the end has been decoded, then the frames
    // that were decoded; reads past it give zeros.
    int GetEndSample() const override { return m_end; }
    void Seek(int frame) override;

    // Releases every FFmpeg object; reads then give zeros.
    void CloseSource();

private:
    static constexpr int kOutputSamples = 65536; // 131072 bytes of 16-bit samples

    bool OpenSource();
    // The demultiplexer, the first sound stream and its decoder.
    bool OpenDemuxer();
    bool OpenDecoder();
    // Hands the decoder the next packet of the stream, or its end.
    void FeedDecoder();
    // Decodes the next block into the output buffer; false at the end.
    bool ReadFrame();
    // Converts one decoded frame; the frames before m_skipFrames are dropped.
    void ConvertFrame(const AVFrame& frame);
    // Seeks the demultiplexer to a frame at or before start and empties the
    // decoder and converter.
    bool RestartDecoder(int start);
    // Decodes up to the first frame after a restart (left in m_frame) and
    // gives its frame index (kNoTime when it has none); false when nothing
    // was decoded.
    static constexpr int64_t kNoTime = INT64_MIN;
    bool DecodeFirstFrame(int64_t& first);
    bool SeekDecoder(int frame);
    // At the end: whether the stream goes on past it (the end then moves).
    bool StreamGoesOnAtEnd(int64_t frame);

    const platform::FFmpegLibrary& m_ffmpeg;
    char m_path[kMaxPathBytes] = {};
    LProcessInterface* m_stopper;

    std::vector<int16_t> m_output;
    int m_used = 0;      // samples of m_output delivered
    int m_available = 0; // samples of m_output decoded
    int m_position = 0;
    int m_end = 0;
    bool m_endFlag = false;
    int m_silenceFrames = 0;    // frames of zeros before frame 0 after a seek below it
    int64_t m_decodedFrames = 0; // frame index of the next decoded frame
    int64_t m_skipFrames = 0;    // decoded frames to drop before the seek target
    bool m_draining = false;

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
};
