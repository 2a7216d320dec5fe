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
#include "LVOBPackWriter.h"
#include "LVideoOutputSettings.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class LFFMPEGSinkManager;
class LSoundEncoderThreadFFMPEG;
class LSubtitleContainer;

// How DVD program streams are written: MPEG-2 video (PAL 720x576 at 25
// frames, else 720x480 at 30000/1001) and AC-3 sound at 48 kHz in 2048-byte
// packs, split into VOB files in the output path's folder named by the
// pattern ("%d"-style title and part fields only).
struct LFFMPEGDVDOptions {
    bool pal = true;
    bool wide = false;
    uint8_t title = 1;
    std::string pattern = "VTS_%02d_%d.VOB";
    bool titleOnly = false;               // one file named by the title alone
    uint64_t splitBytes = kVOBSplitBytes; // smaller in tests
};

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

// In an encoded DVD sub-picture: the first colour and contrast commands
// (03 03 7F 04 F0 00) get the contrast that shows the picture (F8 80).
// False when the packet has none (it stays unchanged).
bool LDVDSubtitleShowContrast(uint8_t* data, int size);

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

    // ---- DVD and subtitles
    // After InitFile, before the sinks: the output becomes DVD program
    // streams in VOB files (the output path itself is not written). False at
    // any other moment or for a file-name pattern that is refused.
    bool SetDVDMode(const LFFMPEGDVDOptions& options);
    bool IsDVDMode() const { return m_dvd; }
    // One record per video object unit (may be null); set before Init.
    void SetNavPacks(std::vector<NAVPackData>* records) { m_navPacks = records; }
    // One subtitle stream per track (not owned; may be null); set before
    // Init. Items due by a written frame follow it and are marked written.
    void SetSubtitles(LSubtitleContainer* subtitles) { m_subtitles = subtitles; }
    // Why the VOB files could not be written (empty when they could).
    std::string DVDErrorText() const;
    // Writes the first item of a subtitle stream that is due by `timeMs` and
    // not written yet, and marks it written (a bitmap item without a picture
    // is marked and passed over); false when the encoder or the file refused it.
    bool WriteSubtitle(int stream, int64_t timeMs);
    int SubtitleStreamCount() const { return int(m_subtitleStreams.size()); }
    // ---- end of DVD and subtitles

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
    void SetUpDVDVideo(AVCodecContext* c);
    bool OpenDVDOutput();
    bool FinishDVD();
    void ReleaseDVDOutput();
    void NoteReferenceFrameEnd(const AVPacket* packet, uint64_t packsBefore);
    static int DVDWritePacket(void* opaque, uint8_t* data, int length);
    bool InitSubtitles();
    void CloseSubtitles();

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

    // DVD program streams.
    bool m_dvd = false;
    LFFMPEGDVDOptions m_dvdOptions;
    std::unique_ptr<LVOBPackWriter> m_vob;
    AVIOContext* m_dvdIO = nullptr;
    std::vector<NAVPackData>* m_navPacks = nullptr;
    int64_t m_lastFrameMs = 0;

    // Subtitle streams.
    struct SubtitleStream {
        int track;
        AVCodecContext* context;
        AVStream* stream;
    };
    LSubtitleContainer* m_subtitles = nullptr;
    std::vector<SubtitleStream> m_subtitleStreams;
    std::vector<uint8_t> m_subtitleBuffer;
};
