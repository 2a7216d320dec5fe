/*
 * Takes pictures and sound from the two sinks through an encoder each into one multiplexer, which
 * writes to the output file. The constructor opens the file and picks the multiplexer from the
 * settings; GetVideoSink and GetSoundSink then create the encoders and register the streams, and
 * must come before frames or samples are written. Each write encodes its input and passes on the
 * packets that are ready at once. Finish drains both encoders, completes the file and keeps its
 * result for later calls.
 */
#include "LSinkManager.h"

#include "LQueuedNotifyDataHandler.h"
#include "LSoundEncoderPCM.h"
#include "LSoundEncoderProgram.h"
#include "LVideoEncoderH264.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LOutputStreamFileNotify::~LOutputStreamFileNotify()
{
    if (m_detachHandler)
        m_handler = nullptr;
    if (m_fd >= 0)
        close(m_fd);
}

bool LOutputStreamFileNotify::Open(const char* path)
{
    m_fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The shared lock is asked for without waiting: if another process holds an exclusive one, the
    // descriptor is closed and Open returns false.
    if (m_fd >= 0 && flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        close(m_fd);
        m_fd = -1;
    }
    return m_fd >= 0;
}

bool LOutputStreamFileNotify::Write(const void* data, size_t bytes)
{
    if (m_fd < 0)
        return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest. An interrupted
        // call is repeated, and a return of 0 counts as failure, so the loop cannot spin without
        // progress.
        const ssize_t n = write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        CountWritten(static_cast<uint64_t>(n));
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

void LOutputStreamFileNotify::CountWritten(uint64_t bytes)
{
    m_bytesWritten += bytes;
    // Notices are spaced by bytes, not by calls. With a step of 100, one write of 250 bytes posts
    // a single notice of 250, and the next follows at 350 or later. Bytes after the last notice
    // are not reported by Close.
    if (m_handler == nullptr || m_bytesWritten < m_bytesNotified + kNotifyEveryBytes)
        return;
    m_bytesNotified = m_bytesWritten;
    const uint64_t written = m_bytesWritten;
    m_handler->PostNotifyFromSender(kNotifyBytesWritten, &written, sizeof written);
}

bool LOutputStreamFileNotify::WriteAt(uint64_t offset, const void* data, size_t bytes)
{
    if (m_fd < 0)
        return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        // pwrite leaves the file position alone, so an earlier part can be patched between two
        // calls of Write and appending goes on where it was. These bytes are not added to
        // m_bytesWritten.
        const ssize_t n = pwrite(m_fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

int64_t LOutputStreamFileNotify::Seek(int64_t offset)
{
    if (m_fd < 0 || offset < 0)
        return -1;
    return lseek(m_fd, static_cast<off_t>(offset), SEEK_SET);
}

bool LOutputStreamFileNotify::Close()
{
    if (m_fd < 0)
        return true;
    const int result = close(m_fd);
    // Cleared even when close reports an error, so the destructor does not close the same number
    // again, which might by then belong to another file. A second Close returns true.
    m_fd = -1;
    return result == 0;
}

namespace {

void PutLE(std::vector<unsigned char>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// Even sides, YUV 4:2:0: what the H.264 encoder takes.
void MakeEncodable(LEncoderVideoFormat& format)
{
    // 4:2:0 stores one colour sample for each 2 by 2 pixels, so an odd side goes up by one: 641
    // becomes 642. The change is made in the caller's format, from which the encoder and the sink
    // then take their size.
    format.width += format.width & 1;
    format.height += format.height & 1;
    format.pixelFormat = LEncoderVideoFormat::kYUV420;
}

} // namespace

// Fills a 40-byte BITMAPINFOHEADER, little-endian whatever the processor. The image size assumes
// 12 bits per pixel, as 4:2:0 has: 640 by 480 gives 460800 bytes.
std::vector<unsigned char> LMakeH264BitmapInfoHeader(int width, int height)
{
    std::vector<unsigned char> header(40, 0);
    PutLE(header, 0, 40, 4);
    PutLE(header, 4, uint32_t(width), 4);
    PutLE(header, 8, uint32_t(height), 4);
    PutLE(header, 12, 1, 2);
    PutLE(header, 14, 12, 2);
    memcpy(header.data() + 16, "H264", 4);
    PutLE(header, 20, uint32_t(width) * uint32_t(height) * 3 / 2, 4);
    return header;
}

// Fills the 30 bytes of an MPEGLAYER3WAVEFORMAT: an 18-byte general part, whose last field
// announces the 12 extra bytes that follow.
std::vector<unsigned char> LMakeMP3WaveFormat(int sampleRate, int channels, int kbit)
{
    std::vector<unsigned char> format(30, 0);
    PutLE(format, 0, 0x55, 2);
    PutLE(format, 2, uint32_t(channels), 2);
    PutLE(format, 4, uint32_t(sampleRate), 4);
    // Average bytes per second: 128 kbit gives 16000.
    PutLE(format, 8, uint32_t(kbit) * 1000 / 8, 4);
    PutLE(format, 12, 1, 2);
    PutLE(format, 16, 12, 2);
    PutLE(format, 18, 1, 2);
    PutLE(format, 20, 4, 4);
    // Bytes in one MP3 frame, rounded down: 128 kbit at 44100 Hz gives 18432000 / 44100 = 417. A
    // sample rate of 0 gives 0 rather than a division by zero.
    PutLE(format, 24, sampleRate > 0 ? uint32_t(kbit) * 144000 / uint32_t(sampleRate) : 0, 2);
    PutLE(format, 26, 1, 2);
    return format;
}

LSinkManager::LSinkManager(const LVideoOutputSettings& settings, bool multiThreaded, const char* path,
                           LSinkManagerFactory& factory)
    : m_settings(settings), m_multiThreaded(multiThreaded), m_factory(factory)
{
    m_stream.Open(path);
    m_kind = ChooseKind(m_settings);
    if (m_kind != kMuxNone)
        m_multiplexer = m_factory.CreateMultiplexer(m_kind, m_settings, m_stream, path);
    // Without a multiplexer the sinks come back empty and Finish returns false, so callers learn
    // of an unsupported setting there.
    if (!m_multiplexer)
        m_kind = kMuxNone;
}

// The order of the tests matters. Blu-ray settings also name H.264 as their video codec, so the
// transport stream must be tested before the general H.264 case or FFmpeg would take them. M2TS
// settings whose codec pair does not match still reach that last case when their video is H.264.
// AVI is decided without the stored codec data.
LMultiplexerKind LSinkManager::ChooseKind(const LVideoOutputSettings& settings)
{
    LVideoOutputSettings::tagCodecData codec;
    const bool hasCodec = settings.GetFFMPEGCodecData(codec);
    if (settings.OutputFormat == kVideoOutputAVI && settings.AVI_Type == 0 && settings.AVI_FFMPEG_Type == 2)
        return kMuxAVI;
    if (settings.OutputFormat == kVideoOutputM2TS && hasCodec &&
        (settings.M2TS_BDAV ? codec.videoCodec == kStoredCodecH264 && codec.audioCodec == kStoredCodecPCMBluray
                            : codec.videoCodec == kStoredCodecMPEG2Video && codec.audioCodec == kStoredCodecAC3))
        return kMuxTS;
    if (hasCodec && codec.videoCodec == kStoredCodecH264)
        return kMuxFFmpeg;
    return kMuxNone;
}

LSinkManager::~LSinkManager()
{
    // Completes the file when the owner did not call Finish; after an earlier call this does
    // nothing.
    Finish();
}

bool LSinkManager::Finish()
{
    if (m_finished)
        return m_finishResult;
    m_finished = true;
    // Drain what the encoders still hold, video first, then finish the file.
    bool ok = m_multiplexer != nullptr;
    if (m_videoEncoder && m_multiplexer && m_videoEncoder->Flush())
        for (LMediaPacket packet; m_videoEncoder->GetNextPacket(packet);)
            if (!m_multiplexer->WritePacket(packet, m_videoStream)) {
                // The first failed write ends the draining of this encoder, but the sound and the
                // multiplexer's own Finish still get their turn.
                ok = false;
                break;
            }
    m_videoEncoder.reset();
    if (m_soundEncoder && m_multiplexer && m_soundEncoder->Flush())
        for (LMediaPacket packet; m_soundEncoder->GetNextPacket(packet);)
            if (!m_multiplexer->WritePacket(packet, m_soundStream)) {
                ok = false;
                break;
            }
    m_soundEncoder.reset();
    // Finish stands before ok in the expression so that it is called even after an earlier
    // failure; the other way round, && would skip it and leave the file uncompleted.
    if (m_multiplexer)
        ok = m_multiplexer->Finish() && ok;
    // With the multiplexer gone, later calls of WriteFrame and Write return false.
    m_multiplexer.reset();
    m_finishResult = ok;
    return ok;
}

int LSinkManager::Threads() const
{
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when it cannot tell the number, and one thread is used then.
    return m_multiThreaded && processors > 0 ? static_cast<int>(processors) : 1;
}

LSinkManagerVideoSink LSinkManager::GetVideoSink(const std::shared_ptr<LSinkManager>& self,
                                                 const LEncoderVideoFormat& format)
{
    if (!self->m_multiplexer)
        return {};
    // AddVideoStream may round the sides and change the pixel format. The sink gets this adjusted
    // copy, so it describes the pictures the encoder expects, while the caller's format stays as
    // it was.
    LEncoderVideoFormat copy = format;
    self->m_videoStream = self->AddVideoStream(copy);
    if (self->m_videoStream < 0)
        return {};
    return LSinkManagerVideoSink(self, copy);
}

// Creates the encoder for the chosen multiplexer, adjusts format to what it takes and registers
// the stream. Returns the stream number, or a negative value when the settings or the encoder do
// not allow one.
int LSinkManager::AddVideoStream(LEncoderVideoFormat& format)
{
    LVideoOutputSettings::tagCodecData codec;
    const bool hasCodec = m_settings.GetFFMPEGCodecData(codec);
    std::unique_ptr<LVideoEncoder> encoder;
    LMediaStreamInfo info;
    switch (m_kind) {
    case kMuxAVI:
        MakeEncodable(format);
        encoder = m_factory.CreateH264(format, m_settings.AVI_FFMPEG_CRF, Threads(), false, false, kH264High,
                                       LH264LevelFor(format.width, format.height, format.framerate), false);
        info.header = LMakeH264BitmapInfoHeader(format.width, format.height);
        break;
    case kMuxTS:
        // Written as a negation so that a NaN is refused along with zero and negative values.
        if (!hasCodec || !(codec.crf > 0))
            return -1;
        m_settings.EditOutput.Framerate = format.framerate;
        MakeEncodable(format);
        encoder = m_factory.CreateH264(format, codec.crf, Threads(), codec.globalHeader, true, kH264High, 0, true);
        break;
    case kMuxFFmpeg: {
        if (!hasCodec || !(codec.crf > 0))
            return -1;
        MakeEncodable(format);
        // Players behind the iPod and PSP muxers take the simpler profiles.
        H264Profile profile = kH264High;
        // The iPod choice wins when both flags are set, giving Baseline. Formats other than MP4
        // keep High.
        if (m_settings.OutputFormat == kVideoOutputMP4)
            profile = m_settings.MP4.iPodMuxer ? kH264Baseline : m_settings.MP4.PSPMuxer ? kH264Main : kH264High;
        encoder = m_factory.CreateH264(format, codec.crf, Threads(), codec.globalHeader, false, profile,
                                       LH264LevelFor(format.width, format.height, format.framerate), false);
        break;
    }
    default:
        return -1;
    }
    if (!encoder)
        return -1;
    info.format = format;
    info.codec = codec;
    // The factory may return another kind of encoder, and extradata then stays empty. The header
    // has to be fetched before the stream is registered, because the multiplexer receives it in
    // info.
    if (auto* h264 = dynamic_cast<LVideoEncoderH264*>(encoder.get()))
        info.extradata = h264->StreamHeader();
    m_videoEncoder = std::move(encoder);
    return m_multiplexer->AddVideoStream(info);
}

LSinkManagerSoundSink LSinkManager::GetSoundSink(const std::shared_ptr<LSinkManager>& self, int sampleRate,
                                                 unsigned char channels)
{
    LVideoOutputSettings::tagCodecData codec;
    if (!self->m_multiplexer || !self->m_settings.GetFFMPEGCodecData(codec))
        return {};
    // A value stored in the settings wins, and a missing one is filled from the caller. With 48000
    // stored and 44100 asked for, encoder and sink both work at 48000, so the caller must supply
    // sound in the form the sink was made with.
    if (codec.channels)
        channels = codec.channels;
    else
        codec.channels = channels;
    if (codec.sampleRate > 0)
        sampleRate = codec.sampleRate;
    else
        codec.sampleRate = sampleRate;
    // The cap depends on rate and channels, so it can be applied only once both are settled.
    if (codec.audioCodec == kStoredCodecAAC)
        codec.audioBitrate = LAACEncoder::CapBitrate(sampleRate, channels, codec.audioBitrate);
    self->m_soundStream = self->AddSoundStream(codec);
    if (self->m_soundStream < 0)
        return {};
    return LSinkManagerSoundSink(self, sampleRate, channels);
}

int LSinkManager::AddSoundStream(LVideoOutputSettings::tagCodecData& codec)
{
    LMediaStreamInfo info;
    info.codec = codec;
    switch (m_kind) {
    case kMuxTS: {
        auto pcm = std::make_unique<LSoundEncoderPCM>(codec.sampleRate, codec.channels);
        if (!pcm->IsConfigured())
            return -1; // Blu-ray LPCM has no form for this sound
        m_soundEncoder = std::move(pcm);
        // The transport stream has a fixed number for its sound, so the multiplexer's
        // AddSoundStream is not called here.
        return 2;
    }
    case kMuxAVI: {
        auto mp3 = m_factory.CreateMP3(codec.sampleRate, codec.channels, codec.audioBitrate);
        if (!mp3)
            return -1;
        m_soundEncoder = std::move(mp3);
        info.header = LMakeMP3WaveFormat(codec.sampleRate, codec.channels, codec.audioBitrate);
        return m_multiplexer->AddSoundStream(info);
    }
    case kMuxFFmpeg: {
        std::unique_ptr<LSoundEncoder> encoder;
        // CreateAAC also fills info.extradata, so it must run before info goes to the multiplexer.
        // A codec other than AAC or MP3 leaves the encoder null and is refused below.
        if (codec.audioCodec == kStoredCodecAAC)
            encoder = m_factory.CreateAAC(codec.sampleRate, codec.channels, codec.audioBitrate, codec.globalHeader,
                                          info.extradata);
        else if (codec.audioCodec == kStoredCodecMP3)
            encoder = m_factory.CreateMP3(codec.sampleRate, codec.channels, codec.audioBitrate);
        if (!encoder)
            return -1;
        m_soundEncoder = std::move(encoder);
        return m_multiplexer->AddSoundStream(info);
    }
    default:
        return -1;
    }
}

bool LSinkManager::WriteFrame(const LEncoderPicture& frame)
{
    if (!m_firstFrameDone && m_kind == kMuxFFmpeg) {
        // The FFmpeg muxer's file starts at time 0: a later first frame is
        // also written as the picture at 0.
        if (frame.timeMs > 0) {
            LEncoderPicture first = frame;
            first.timeMs = 0;
            if (!WriteFrameOnce(first))
                return false;
        }
        // Set only once the extra picture has gone through; after a failure the next frame tries
        // again. A first frame at 40 ms is thus encoded twice, at 0 and at 40.
        m_firstFrameDone = true;
    }
    return WriteFrameOnce(frame);
}

bool LSinkManager::WriteFrameOnce(const LEncoderPicture& frame)
{
    if (!m_videoEncoder || !m_multiplexer || !m_videoEncoder->Encode(frame))
        return false;
    // One picture may yield no packet or several, as an encoder can hold pictures back; what it
    // still holds at the end comes out in Finish.
    for (LMediaPacket packet; m_videoEncoder->GetNextPacket(packet);)
        if (!m_multiplexer->WritePacket(packet, m_videoStream))
            return false;
    return true;
}

bool LSinkManager::Write(const int* samples, int frames)
{
    if (!m_soundEncoder || !m_multiplexer || !m_soundEncoder->Encode(samples, frames))
        return false;
    bool ok = true;
    for (LMediaPacket packet; m_soundEncoder->GetNextPacket(packet);)
        ok = m_multiplexer->WritePacket(packet, m_soundStream) && ok;
    return ok;
}

bool LSinkManagerVideoSink::WriteFrame(const LEncoderPicture& frame)
{
    if (!m_manager || !m_manager->WriteFrame(frame))
        return false;
    // Moves only on success, so it stays at the last picture that was accepted.
    m_lastFrameTime = frame.timeMs;
    return true;
}

bool LSinkManagerSoundSink::Write(const int* samples, int frames)
{
    if (!m_manager)
        return false;
    const bool ok = m_manager->Write(samples, frames);
    // Advances even when the write failed, so the position follows the sound handed in, not the
    // sound stored.
    m_position += frames;
    return ok;
}

std::unique_ptr<LVideoEncoder> LSinkManagerProgramEncoders::CreateH264(const LEncoderVideoFormat& format, double crf,
                                                                       int threads, bool globalHeader, bool transport1,
                                                                       int profile, int level, bool transport2)
{
    const std::string program = Program("x264enc8");
    auto encoder = std::make_unique<LVideoEncoderH264>(format, crf, threads, globalHeader, transport1,
                                                       H264Profile(profile), level, transport2, -1, -1, -1, false,
                                                       m_programFolder.empty() ? nullptr : program.c_str());
    // The constructor reports failure through this flag; it becomes a null pointer here, which
    // AddVideoStream turns into -1.
    if (encoder->failed)
        return nullptr;
    return encoder;
}

std::unique_ptr<LSoundEncoder> LSinkManagerProgramEncoders::CreateMP3(int sampleRate, int channels, int kbit)
{
    // Starts as true, so the encoder counts as usable only if its constructor clears the flag.
    bool failed = true;
    const std::string program = Program("mp3el2");
    auto encoder = std::make_unique<LSoundEncoderMP3>(sampleRate, static_cast<unsigned char>(channels), kbit, failed,
                                                      m_programFolder.empty() ? nullptr : program.c_str());
    if (failed)
        return nullptr;
    return encoder;
}

std::unique_ptr<LSoundEncoder> LSinkManagerProgramEncoders::CreateAAC(int sampleRate, int channels, int kbit,
                                                                      bool globalHeader,
                                                                      std::vector<unsigned char>& extradata)
{
    const std::string program = Program("aacenc4");
    auto encoder = std::make_unique<LSoundEncoderAAC>(sampleRate, static_cast<unsigned char>(channels), kbit,
                                                      globalHeader, m_programFolder.empty() ? nullptr : program.c_str());
    if (encoder->failed)
        return nullptr;
    // Copies just the first ExtraInfoSize() bytes, as the array may be longer. On failure
    // extradata is left untouched.
    extradata.assign(encoder->ExtraInfo().begin(), encoder->ExtraInfo().begin() + encoder->ExtraInfoSize());
    return encoder;
}
