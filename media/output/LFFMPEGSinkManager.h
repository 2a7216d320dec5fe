#pragma once
// The general writer of one video file: FFmpeg's encoders (or, for sound, an
// encoder program on a thread of its own) and FFmpeg's muxers. The caller
// constructs it from the settings, calls InitFile, takes the video and sound
// sinks, calls Init, feeds the sinks and lets go of them; the file is
// finished (encoders drained, trailer written) when the last owner lets go,
// or at once by Finish.
//
// Frames may come in any size and pixel format the image library has a code
// for: the video sink converts and scales them to what the encoder takes.

#include "FFmpegLibrary.h"
#include "LMediaPacket.h"
#include "LRecursiveMutex.h"
#include "LVideoOutputSettings.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class LFFMPEGSinkManager;
class LSoundEncoderThreadFFMPEG;

// The codec parameters a manager derives from the settings.
struct LFFMPEGOutputParameters {
    int videoCodec = 0; // stored ids
    int soundCodec = 0;
    bool qualityMode = false;
    int quality = 0;
    unsigned averageBitrate = 0; // kbit/s
    unsigned maximumBitrate = 0;
    int soundBitrate = 0; // kbit/s (AMR: bit/s)
    int sampleRate = 0;
    int channels = 0;
    int forcedWidth = 0, forcedHeight = 0;
    bool psp = false, ipod = false;
    bool dvPAL = false, dvWide = false;
    bool webm = false;
    int soundQuality = 0;
    double crf = 0; // H.264
    bool configured = false;
};
LFFMPEGOutputParameters LFFMPEGDeriveParameters(const LVideoOutputSettings& settings);

// The sound parameters the sound stream takes for a codec and container.
struct LFFMPEGSoundParameters {
    int sampleRate = 0;
    int channels = 0;
    int64_t bitRate = 0; // bit/s
};
LFFMPEGSoundParameters LFFMPEGAdjustSoundParameters(int soundCodec, const char* formatName,
                                                    LFFMPEGSoundParameters p);

// Interleaved samples of `bytesPerSample` bytes into one plane per channel,
// in place (scratch holds a copy of the chunk). Always 1.
int LConvertToPlanar(void* buffer, void* scratch, unsigned long bytes, int samples, int channels = 2,
                     int bytesPerSample = 4);

// Internal samples (16-bit sound shifted left by 4) into the packed form of
// an FFmpeg sample format; other formats leave the destination untouched.
void WriteAudioToNativeCodecBuffersFormat(void* destination, const int* samples, int count, AVSampleFormat format);

class LFFMPEGVideoSink {
public:
    LFFMPEGVideoSink() = default; // the error sink
    LFFMPEGVideoSink(std::shared_ptr<LFFMPEGSinkManager> manager, const LEncoderVideoFormat& format)
        : m_manager(std::move(manager)), m_format(format)
    {
    }
    bool Error() const { return !m_manager; }
    int GetErrorCode() const { return m_manager ? 0 : 2; }
    // What the sink takes (any picture is converted to the encoder's form).
    const LEncoderVideoFormat& Format() const { return m_format; }
    // False tells the caller to stop: the frame did not reach the file.
    bool WriteFrame(const LEncoderPicture& frame);
    int64_t LastFrameTime() const { return m_lastFrameTime; }
    void Close() { m_manager.reset(); }

private:
    std::shared_ptr<LFFMPEGSinkManager> m_manager;
    LEncoderVideoFormat m_format;
    int64_t m_lastFrameTime = -1;
};

class LFFMPEGSoundSink {
public:
    LFFMPEGSoundSink() = default; // the error sink: 44100 Hz, one channel
    LFFMPEGSoundSink(std::shared_ptr<LFFMPEGSinkManager> manager, int sampleRate, int channels)
        : m_manager(std::move(manager)), m_sampleRate(sampleRate), m_channels(channels)
    {
    }
    bool Error() const { return !m_manager; }
    int SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }
    // False when the sound did not reach the file.
    bool Write(const int* samples, int frames);
    int64_t FramesWritten() const { return m_framesWritten; }
    void Close() { m_manager.reset(); }

private:
    std::shared_ptr<LFFMPEGSinkManager> m_manager;
    int m_sampleRate = 44100;
    int m_channels = 1;
    int64_t m_framesWritten = 0;
};

class LFFMPEGSinkManager {
public:
    // Why the last write failed.
    enum Error { kErrorNone, kErrorSetup, kErrorEncode, kErrorWrite, kErrorDiskFull };

    // programFolder: where the sound encoder programs are (empty: beside this
    // program). library: a test's FFmpeg table (nullptr: the process's).
    explicit LFFMPEGSinkManager(const LVideoOutputSettings& settings, std::string programFolder = {},
                                const platform::FFmpegLibrary* library = nullptr);
    ~LFFMPEGSinkManager();
    LFFMPEGSinkManager(const LFFMPEGSinkManager&) = delete;
    LFFMPEGSinkManager& operator=(const LFFMPEGSinkManager&) = delete;

    bool IsConfigured() const { return m_params.configured; }
    const LFFMPEGOutputParameters& Parameters() const { return m_params; }

    // Chooses the container; creates nothing on disk. False when not
    // configured, called twice, or FFmpeg has no muxer for the path.
    bool InitFile(const char* path);
    static LFFMPEGVideoSink GetVideoSink(const std::shared_ptr<LFFMPEGSinkManager>& self,
                                         const LEncoderVideoFormat& format);
    // A stream for video that is already coded (a stream copy): source gives
    // the codec and its set-up data; the packets go in by WriteVideoPacket.
    // Frames written to the sink are refused.
    static LFFMPEGVideoSink GetVideoSinkCopy(const std::shared_ptr<LFFMPEGSinkManager>& self,
                                             const AVCodecParameters& source, const LEncoderVideoFormat& format);
    static LFFMPEGSoundSink GetSoundSink(const std::shared_ptr<LFFMPEGSinkManager>& self, int sampleRate,
                                         unsigned char channels);
    // Opens the file (a temporary name beside the path until Finish renames
    // it; devices and pipes in place), writes the header, starts the sound
    // encoder thread.
    bool Init();

    bool WriteFrame(const LEncoderPicture& frame, int64_t timeMs);
    bool Write(const int* samples, int frames);
    // One coded packet of a copy stream, stamped in its own time base.
    bool WriteVideoPacket(const LMediaPacket& packet);
    // Writes one packet under the lock: FFmpeg's result (0 written).
    int WritePacket(AVPacket* packet);
    // From the sound encoder thread: one packet of the program.
    bool WriteSoundPacket(const unsigned char* data, int length, int64_t pts);
    // Drains the encoders and finishes the file now; false when something
    // could not be written. The last reference going does it otherwise.
    bool Finish();

    Error LastError() const { return m_error; }
    const AVFormatContext* FormatContext() const { return m_formatContext; }
    const AVCodecContext* VideoCodecContext() const { return m_videoContext; }
    const AVCodecContext* SoundCodecContext() const { return m_soundContext; }
    const AVStream* VideoStream() const { return m_videoStream; }
    // Interleaved samples per sound chunk and the samples waiting for one.
    int ChunkSamples() const { return m_chunk; }
    int PendingSamples() const { return m_pending; }
    int64_t SamplesEncoded() const { return m_samplesEncoded; }
    bool HasSoundThread() const { return m_soundThread != nullptr; }

private:
    bool SetUpVideo(const LEncoderVideoFormat& format);
    bool OpenVideo();
    bool SetUpCopy(const AVCodecParameters& source, const LEncoderVideoFormat& format);
    bool SetUpSound(int sampleRate, int channels);
    bool Encode(AVCodecContext* context, AVStream* stream, AVFrame* frame);
    bool WriteFrameOnce(const LEncoderPicture& frame, int64_t timeMs);
    bool EncodeSoundChunk(const int* samples);
    bool FinishSound();
    bool FinishVideo();
    bool WriteEncoded(AVPacket* packet, const AVCodecContext* context, AVStream* stream);
    void FailedWrite();
    void RemoveTemporaryFile();
    bool UsesInterleavedWriter() const;
    const char* FormatName() const;

    const platform::FFmpegLibrary& m_av;
    LVideoOutputSettings m_settings;
    LFFMPEGOutputParameters m_params;
    std::string m_programFolder;
    std::string m_path;
    std::string m_tempPath; // written until complete, then renamed to m_path
    Error m_error = kErrorNone;

    const AVOutputFormat* m_outputFormat = nullptr;
    AVFormatContext* m_formatContext = nullptr;
    bool m_headerWritten = false;
    bool m_interleaved = false; // av_interleaved_write_frame for every packet
    bool m_finished = false, m_finishResult = false;
    LRecursiveMutex m_writeLock;

    // Video.
    AVStream* m_videoStream = nullptr;
    AVCodecContext* m_videoContext = nullptr;
    const AVCodec* m_videoCodec = nullptr;
    bool m_videoOpened = false;
    bool m_videoCopy = false;
    LEncoderVideoFormat m_videoFormat;   // what the sink takes
    AVPixelFormat m_inputPixelFormat = AV_PIX_FMT_NONE;
    AVFrame* m_picture = nullptr;        // handed to the encoder
    SwsContext* m_scaler = nullptr;      // input to encoder form, when they differ
    int m_scalerWidth = 0, m_scalerHeight = 0;
    AVPixelFormat m_scalerFormat = AV_PIX_FMT_NONE;
    bool m_firstFrameWritten = false;
    int64_t m_lastVideoPts = INT64_MIN;

    // Sound.
    AVStream* m_soundStream = nullptr;
    AVCodecContext* m_soundContext = nullptr;
    const AVCodec* m_soundCodec = nullptr;
    bool m_soundOpened = false;
    std::unique_ptr<LSoundEncoderThreadFFMPEG> m_soundThread;
    int m_channels = 0;
    int m_chunk = 0;           // interleaved samples
    int m_bytesPerSample = 2;  // of the encoder's sample format
    bool m_planar = false;
    std::vector<unsigned char> m_chunkBuffer, m_scratch;
    std::vector<int> m_staging;
    int m_pending = 0;
    int64_t m_samplesEncoded = 0;
    AVFrame* m_soundFrame = nullptr;
    std::atomic<bool> m_soundWriteFailed{false};
};
