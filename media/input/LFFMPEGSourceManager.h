#pragma once
// One file demultiplexed and decoded through FFmpeg, shared by the sources
// it hands out (held through std::shared_ptr: the count is atomic, readers on
// several threads may hold it). Nothing runs in the background: every
// decoding step runs inside the reader's call.
//
// Calling order: construct; Open; then the sound side (GetSoundStreamComponent,
// install the named decoder program if any, GetSoundSource) or the video side
// (GetVideoSource); when the source is not an error,
// SetSamplesToDrop(GetCodecDelay()); Init. The video file facade then asks
// GetVideoRotationAngle.

#include "FFmpegLibrary.h"
#include "LProcessInterface.h"
#include "LSoundDecoder.h"
#include "LSoundSource.h"
#include "LVideoSource.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class LFFMPEGSourceManager : public std::enable_shared_from_this<LFFMPEGSourceManager> {
public:
    // Over the media-input table (LFFMPEGManager::Get()).
    LFFMPEGSourceManager();
    explicit LFFMPEGSourceManager(const platform::FFmpegLibrary& ffmpeg);
    ~LFFMPEGSourceManager();
    LFFMPEGSourceManager(const LFFMPEGSourceManager&) = delete;
    LFFMPEGSourceManager& operator=(const LFFMPEGSourceManager&) = delete;

    // False when a file is already open, IsFileSupported refuses it or
    // FFmpeg cannot open it. While the open runs, a stop of `stopper` makes
    // FFmpeg give up.
    bool Open(const char* path, LProcessInterface* stopper = nullptr);
    // By name: ".wpp", ".jp2", ".tif" never; an AVI whose video handler is
    // "TSCC" never; ".ram" only when its first bytes are "." and "r"/"R".
    static bool IsFileSupported(const char* path);

    // The sound stream to use: number -1 is FFmpeg's best; otherwise the
    // number-th sound stream, with usableOnly the first usable one (bit
    // rate, channels and rate all known) when that one is not. Negative: none.
    int GetSoundStreamIndex(int number, bool usableOnly) const;
    // Opens the stream's FFmpeg decoder, or names the decoder component
    // whose program decodes it ("amrdec2", "aacdec3", "a52dec3"; name empty
    // when FFmpeg decodes it). False for any other codec FFmpeg cannot
    // decode, without a stream, or when a decoder is open already.
    bool GetSoundStreamComponent(int number, char* name, bool usableOnly);
    // Never empty: an error source (status 2, or 5 for a codec that nothing
    // here decodes) on failure.
    LSoundSource GetSoundSource(int number, bool usableOnly);
    // Never empty: an error source with code 1 (no usable video stream or
    // decoder) or 10 (an encrypted stream) on failure. The source's format
    // is filled by Init.
    LVideoSource GetVideoSource();
    // Clears the end flags; true once a file is open. With a video source,
    // decodes the first picture and gives the source its format (false when
    // none comes or its layout is unusable).
    bool Init();

    // FFmpeg's best video stream, or -1.
    static int GetMainVideoStream(const platform::FFmpegLibrary& ffmpeg, AVFormatContext* format);
    // The display aspect ratio of the stream's pictures at width x height
    // (0:0 for square pixels or none known).
    static LAspectRatio GetAspectRatio(const AVFormatContext* format, int stream, int width, int height);
    static double GetFramesPerSecond(const AVFormatContext* format, int stream);
    // The clockwise turn the stream's display matrix asks for: 0, 90, 180 or
    // 270 (anything else counts as 0).
    static int GetVideoStreamRotationAngle(const platform::FFmpegLibrary& ffmpeg, const AVFormatContext* format,
                                           int stream);
    int GetVideoRotationAngle() const;

    // The system pixel format of a decoder format, or -1; and back.
    static pixelformat_t MapPixelFormat(AVPixelFormat format);
    static AVPixelFormat ToFFmpegPixelFormat(pixelformat_t code);
    // Bytes of one converted picture: rows rounded up to 4 bytes, the 4:2:0
    // codes with two half-size chroma planes.
    static uint32_t GetConversionBufferSize(pixelformat_t code, int width, int height);

    // The video side (LFFMPEGVideoSourceBase).
    bool ReadVideoFrame(LVideoFrame& frame, unsigned timeoutMs);
    // Lands on the last picture at or before `ms` (delivered first), then
    // goes on from there.
    bool SeekVideo(int ms);
    bool IsVideoEnd();
    // Makes the next picture ready (timeout -1: no time limit, but at most
    // 100 empty packets); with `transcode` hands the next video packet over
    // instead of decoding it.
    bool PrepareFrame(int timeoutMs, bool keyFramesOnly, AVPacket* transcode);
    bool ReadVideoPacket(AVPacket* packet) { return PrepareFrame(-1, false, packet); }
    void ForgetWaitingSource(const LVideoSourceBase* source);
    // Deinterlacing was switched on by the first picture.
    bool IsDeinterlacing() const { return m_deinterlace; }
    int64_t GetVideoTimeOffsetUs() const { return m_videoOffsetUs; }

    // Samples (all channels) the decoder's start adds before the sound: an
    // MP3 decoder's 1105 frames when the file does not tell FFmpeg to trim
    // them itself; otherwise 0.
    int GetCodecDelay() const;
    void SetSamplesToDrop(int64_t samples);

    // The sound side (LFFMPEGSoundSourceBase): fills the ring up to half a
    // second (or frames when smaller) ahead and answers the samples ready.
    int GetSamplesAvailable(int frames);
    // Exactly frames x channels samples; zeros where the sound has ended.
    void Read(int* samples, int frames);
    // True until the sound has ended.
    bool IsStreaming() const;
    // Once the sound has ended, the frame where it ended (what Read gives
    // from there on is zeros); -1 before.
    int64_t GetEndFrame() const;
    // Frames given by Read since opening (or the last rewind).
    int64_t GetSoundPosition() const;
    // Back to the start of the sound (the reader then skips forward).
    bool RewindSound();

    // The shift applied to the sound's times (minus the file's start, less
    // every discontinuity absorbed), in microseconds.
    int64_t GetSoundTimeOffsetUs() const;

    int GetSampleRate() const { return m_rate; }
    int GetChannels() const { return m_channels; }
    const AVFormatContext* GetFormatContext() const { return m_format; }

    // The ring of decoded 32-bit samples.
    static constexpr int kRingSamples = 4297729 / 4;
    // Filling stops while fewer samples than this are free.
    static constexpr int kRingReserveSamples = 192000 / 4;
    // Test hook: FFmpeg's own decoders are refused, so that the decoder
    // programs take every stream they can.
    static void RefuseFFmpegDecodersForTest(bool refuse);

private:
    class VideoSource;
    struct OutputPicture;

    bool ReadPacket();
    bool ReadPacketForVideo();
    bool DemuxerAtEnd();
    bool InitVideo();
    bool OpenVideoDecoder(int stream);
    bool SetUpPictureOutput();
    bool ReceivePictures();
    void HandlePicture(AVFrame* picture);
    void MakeReady(AVFrame* picture, int32_t ms);
    bool HasReady() const;
    bool SoundRingNearlyFull();
    AVPacket* PopVideoPacket();
    // The picture to deliver, deinterlaced or converted when needed; null
    // on failure.
    AVFrame* OutputVideoFrame();
    AVFrame* Deinterlace(AVFrame* source);
    AVFrame* Convert(AVFrame* source);
    AVFrame* FreeOutputPicture();
    bool SetFrame(LVideoFrame& frame, AVFrame* picture, int32_t ms);
    void ClearPictures();
    void CloseVideo();
    void ProcessSoundPacket(AVPacket* packet);
    bool ReceiveSoundFrames();
    bool StoreDecodedFrame(const AVFrame& frame);
    // Sample formats without a converter of their own (64-bit integers).
    bool ConvertThroughDouble(const AVFrame& frame);
    bool StorePipeBlock(const std::vector<uint8_t>& block, size_t bytes);
    void SetAudioTimePosition(AVPacket* packet);
    // Frames at the packet's start that the decoder drops itself (the file
    // marks them as encoder priming).
    int64_t SkippedByDecoder(const AVPacket* packet) const;
    bool FlushSound();
    void FlushPackets();
    // Converted samples into the ring, after the samples to drop; what does
    // not fit waits in m_pending for later calls.
    void PutSamples(const int* samples, int64_t count);
    bool DrainPending();
    int RingCount() const;
    int RingFree() const;
    bool OpenFFmpegDecoder(int stream);
    void CloseSoundDecoder();

    const platform::FFmpegLibrary& m_ffmpeg;
    AVFormatContext* m_format = nullptr;
    LProcessInterface* m_stopper = nullptr;
    bool m_soundEnded = false;
    bool m_endOfFile = false;

    int m_soundStream = -1;
    AVCodecContext* m_soundCodec = nullptr;
    std::unique_ptr<LSoundDecoder> m_pipe;
    SwrContext* m_converter = nullptr; // 64-bit integer sound to doubles
    AVSampleFormat m_converterFrom = AV_SAMPLE_FMT_NONE;
    int m_converterRate = 0;
    int m_converterChannels = 0;
    int m_rate = 44100;
    int m_channels = 1;
    int64_t m_soundOffsetUs = 0;

    AVPacket* m_packet = nullptr;  // the demuxer's packet
    AVFrame* m_frame = nullptr;
    std::deque<AVPacket*> m_soundQueue;
    std::vector<uint8_t> m_decoded; // packed decoded bytes of one frame or block
    std::vector<int> m_converted;
    std::vector<int> m_plane;       // one channel of a planar frame
    std::vector<int> m_pending;     // converted samples that did not fit the ring yet
    size_t m_pendingUsed = 0;
    std::vector<int> m_ring;
    int m_readIndex = 0;
    int m_writeIndex = 0;

    mutable std::recursive_mutex m_ringLock; // taken first
    std::recursive_mutex m_demuxLock;        // then this

    int64_t m_soundPosition = 0;
    int64_t m_endFrame = -1;
    int64_t m_samplesToDrop = 0;
    int64_t m_silenceToInsert = 0;
    int64_t m_codecDelay = 0;       // part of m_samplesToDrop the first packet may cancel
    int64_t m_dropAtStart = 0;      // what a rewind drops again
    bool m_drainSent = false;
    bool m_firstPacketHandled = false;
    bool m_packetDecoded = false;
    static constexpr int64_t kNoTime = INT64_MIN;

    // The video side.
    int m_videoStream = -1;
    AVCodecContext* m_videoCodec = nullptr;
    std::deque<AVPacket*> m_videoQueue;
    std::recursive_mutex m_videoQueueLock;
    AVFrame* m_decodePicture = nullptr;  // what the decoder fills
    AVFrame* m_ready = nullptr;          // the picture delivered next (when it has data)
    int32_t m_readyMs = 0;
    AVFrame* m_readyOutput = nullptr;    // its output form, once made
    AVFrame* m_candidate = nullptr;      // while seeking: the last picture before the target
    int32_t m_candidateMs = 0;
    AVFrame* m_after = nullptr;          // the first picture after the target, delivered after the candidate
    int32_t m_afterMs = 0;
    static constexpr int kOutputPictures = 3;
    AVFrame* m_outputPictures[kOutputPictures] = {}; // converted or deinterlaced pictures, owned by FFmpeg buffers
    SwsContext* m_scaler = nullptr;
    AVPixelFormat m_scalerFrom = AV_PIX_FMT_NONE;
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    AVPixelFormat m_openingFormat = AV_PIX_FMT_NONE;
    pixelformat_t m_outputCode = kPixelFormatNone;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    bool m_convert = false;
    bool m_rawVideo = false;
    bool m_deinterlace = false;
    bool m_deinterlaceDecided = false;
    bool m_videoEnded = false;
    bool m_videoDrainSent = false;
    bool m_videoDecoderDrained = false;
    bool m_seekPending = false;
    int32_t m_seekTargetMs = 0;
    int32_t m_currentVideoMs = 0;
    int64_t m_videoOffsetUs = 0;
    int64_t m_lastVideoUs = kNoTime;
    int64_t m_expectedVideoUs = kNoTime;
    bool m_firstVideoFrameSeen = false;
    double m_framesPerSecond = LVideoFormat::kDefaultFrameRate;
    LAspectRatio m_aspect {};
    LVideoSourceBase* m_waitingSource = nullptr; // the source whose format Init fills
    int64_t m_lastSoundUs = kNoTime;
    int64_t m_expectedSoundUs = kNoTime;
    int64_t m_firstSoundTime = kNoTime; // of the first sound packet read, in stream units
};
