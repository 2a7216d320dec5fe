#pragma once
// The in-house writer of one video file: it opens the file, picks a
// multiplexer by the settings (native AVI, transport stream or the FFmpeg
// muxer), owns one video and one sound encoder and hands out a video sink and
// a sound sink; what goes into a sink is encoded and multiplexed at once. The
// sinks share ownership of the manager: the file is finished (encoders
// drained, multiplexer closed) when the last of them and the creator let go.
//
// Multiplexers and encoders come from a factory, so the manager runs with
// fakes in tests and with the real ones in the program.

#include "LMediaPacket.h"
#include "LVideoOutputSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LQueuedNotifyDataHandler;

// The output file, counting what is written. A failed write is reported.
// With a handler, every further MiB written posts it notification
// kNotifyBytesWritten carrying the byte count (8 bytes, native order).
class LOutputStreamFileNotify {
public:
    LOutputStreamFileNotify() = default;
    ~LOutputStreamFileNotify();
    LOutputStreamFileNotify(const LOutputStreamFileNotify&) = delete;
    LOutputStreamFileNotify& operator=(const LOutputStreamFileNotify&) = delete;

    // Creates or empties the file (shared lock, not waiting for one).
    bool Open(const char* path);
    // All bytes or false.
    bool Write(const void* data, size_t bytes);
    // Overwrites bytes already written (headers filled in at the end); the
    // append position stays. False also when the output cannot seek.
    bool WriteAt(uint64_t offset, const void* data, size_t bytes);
    // Moves the position of later writes to offset from the start: the new
    // position, or -1 when the output cannot seek there.
    int64_t Seek(int64_t offset);
    // False when the last buffered data could not be stored.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    uint64_t BytesWritten() const { return m_bytesWritten; }

    static constexpr uint32_t kNotifyBytesWritten = 500;
    static constexpr uint64_t kNotifyEveryBytes = 1048576;
    // Any thread that writes; the handler outlives the stream unless
    // detachHandler is set, in which case the stream forgets it first
    // thing in its destructor.
    void SetNotifyHandler(LQueuedNotifyDataHandler* handler, bool detachHandler = false)
    {
        m_handler = handler;
        m_detachHandler = detachHandler;
    }

private:
    void CountWritten(uint64_t bytes);

    int m_fd = -1;
    LQueuedNotifyDataHandler* m_handler = nullptr;
    uint64_t m_bytesWritten = 0;
    uint64_t m_bytesNotified = 0;
    bool m_detachHandler = false;
};

// A new stream: what the multiplexer needs to declare it.
struct LMediaStreamInfo {
    std::vector<unsigned char> header;   // AVI: BITMAPINFOHEADER or the MP3 WAVEFORMATEX
    std::vector<unsigned char> extradata; // codec set-up bytes kept out of band
    LEncoderVideoFormat format;                  // video streams
    LVideoOutputSettings::tagCodecData codec{};
};

class LMultiplexer {
public:
    virtual ~LMultiplexer() = default; // finishes the file
    virtual bool Init() = 0;
    virtual bool WritePacket(const LMediaPacket& packet, int stream) = 0;
    // Completes and closes the file (the destructor does it too, without a
    // word); false when the file could not be completed and is unusable.
    virtual bool Finish() { return true; }
    // The stream number, or -1 when the stream is refused.
    virtual int AddVideoStream(const LMediaStreamInfo& info) = 0;
    virtual int AddSoundStream(const LMediaStreamInfo& info) = 0;
};

enum LMultiplexerKind : int { kMuxNone = -1, kMuxAVI = 0, kMuxFFmpeg = 1, kMuxTS = 3 };

class LSinkManagerFactory {
public:
    virtual ~LSinkManagerFactory() = default;
    virtual std::unique_ptr<LMultiplexer> CreateMultiplexer(LMultiplexerKind kind,
                                                            const LVideoOutputSettings& settings,
                                                            LOutputStreamFileNotify& stream, const char* path) = 0;
    // nullptr when the encoder cannot start.
    virtual std::unique_ptr<LVideoEncoder> CreateH264(const LEncoderVideoFormat& format, double crf, int threads,
                                                      bool globalHeader, bool transport1, int profile, int level,
                                                      bool transport2) = 0;
    virtual std::unique_ptr<LSoundEncoder> CreateMP3(int sampleRate, int channels, int kbit) = 0;
    virtual std::unique_ptr<LSoundEncoder> CreateAAC(int sampleRate, int channels, int kbit, bool globalHeader,
                                                     std::vector<unsigned char>& extradata) = 0;
};

class LSinkManager;

class LSinkManagerVideoSink {
public:
    LSinkManagerVideoSink() = default; // the error sink
    LSinkManagerVideoSink(std::shared_ptr<LSinkManager> manager, const LEncoderVideoFormat& format)
        : m_manager(std::move(manager)), m_format(format)
    {
    }
    bool Error() const { return !m_manager; }
    int GetErrorCode() const { return m_manager ? 0 : 2; }
    const LEncoderVideoFormat& Format() const { return m_format; }
    bool WriteFrame(const LEncoderPicture& frame);
    int64_t LastFrameTime() const { return m_lastFrameTime; }
    void Close() { m_manager.reset(); }

private:
    std::shared_ptr<LSinkManager> m_manager;
    LEncoderVideoFormat m_format;
    int64_t m_lastFrameTime = -1;
};

class LSinkManagerSoundSink {
public:
    LSinkManagerSoundSink() = default; // the error sink: 44100 Hz, one channel
    LSinkManagerSoundSink(std::shared_ptr<LSinkManager> manager, int sampleRate, int channels)
        : m_manager(std::move(manager)), m_sampleRate(sampleRate), m_channels(channels)
    {
    }
    bool Error() const { return !m_manager; }
    int SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }
    // False when the sound did not reach the file.
    bool Write(const int* samples, int frames);
    int64_t Position() const { return m_position; }
    void Close() { m_manager.reset(); }

private:
    std::shared_ptr<LSinkManager> m_manager;
    int m_sampleRate = 44100;
    int m_channels = 1;
    int64_t m_position = 0;
};

class LSinkManager {
public:
    // Opens the file and picks the multiplexer. Create it as a shared_ptr.
    LSinkManager(const LVideoOutputSettings& settings, bool multiThreaded, const char* path,
                 LSinkManagerFactory& factory);
    ~LSinkManager();

    // The multiplexer the settings call for (kMuxNone: not this manager's).
    static LMultiplexerKind ChooseKind(const LVideoOutputSettings& settings);
    LMultiplexerKind Kind() const { return m_kind; }
    LMultiplexer* Multiplexer() const { return m_multiplexer.get(); }
    int VideoStream() const { return m_videoStream; }
    int SoundStream() const { return m_soundStream; }
    const LOutputStreamFileNotify& Stream() const { return m_stream; }

    static LSinkManagerVideoSink GetVideoSink(const std::shared_ptr<LSinkManager>& self, const LEncoderVideoFormat& format);
    static LSinkManagerSoundSink GetSoundSink(const std::shared_ptr<LSinkManager>& self, int sampleRate,
                                              unsigned char channels);

    bool WriteFrame(const LEncoderPicture& frame);
    bool Write(const int* samples, int frames);
    // Drains the encoders and finishes the file now; false when something
    // could not be written. Later frames and sound fail. The last reference
    // going does the same when nobody asked.
    bool Finish();

private:
    int AddVideoStream(LEncoderVideoFormat& format);
    int AddSoundStream(LVideoOutputSettings::tagCodecData& codec);
    bool WriteFrameOnce(const LEncoderPicture& frame);
    int Threads() const;

    LVideoOutputSettings m_settings;
    bool m_multiThreaded;
    LSinkManagerFactory& m_factory;
    LMultiplexerKind m_kind = kMuxNone;
    std::unique_ptr<LVideoEncoder> m_videoEncoder;
    std::unique_ptr<LSoundEncoder> m_soundEncoder;
    LOutputStreamFileNotify m_stream; // outlives the multiplexer (declared first)
    std::unique_ptr<LMultiplexer> m_multiplexer;
    int m_videoStream = -1;
    int m_soundStream = -1;
    bool m_firstFrameDone = false;
    bool m_finished = false, m_finishResult = false;
};

// The AVI stream headers of native AVI output.
std::vector<unsigned char> LMakeH264BitmapInfoHeader(int width, int height);
std::vector<unsigned char> LMakeMP3WaveFormat(int sampleRate, int channels, int kbit);

// The real encoders (programs beside this one, or in the folder given);
// multiplexers from elsewhere.
class LSinkManagerProgramEncoders : public LSinkManagerFactory {
public:
    explicit LSinkManagerProgramEncoders(std::string programFolder = {}) : m_programFolder(std::move(programFolder)) {}

    std::unique_ptr<LVideoEncoder> CreateH264(const LEncoderVideoFormat& format, double crf, int threads, bool globalHeader,
                                              bool transport1, int profile, int level, bool transport2) override;
    std::unique_ptr<LSoundEncoder> CreateMP3(int sampleRate, int channels, int kbit) override;
    std::unique_ptr<LSoundEncoder> CreateAAC(int sampleRate, int channels, int kbit, bool globalHeader,
                                             std::vector<unsigned char>& extradata) override;

private:
    std::string Program(const char* name) const { return m_programFolder + "/" + name; }
    std::string m_programFolder;
};
