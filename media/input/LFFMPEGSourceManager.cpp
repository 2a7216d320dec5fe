/*
 * Demultiplexes one file and decodes its sound on demand into a ring of interleaved int samples.
 * After Open, GetSoundSource picks the stream and a decoder, either FFmpeg's (m_soundCodec) or a
 * separate one (m_pipe), and sizes the ring. Read then pulls: GetSamplesAvailable takes packets
 * from the queue or the file, ProcessSoundPacket times and decodes them, and PutSamples stores the
 * result. Sample counts cover all channels together, while positions and ends are in frames. Where
 * locks nest, m_ringLock comes before m_demuxLock and that before m_videoQueueLock.
 */
#include "LFFMPEGSourceManager.h"

#include "LAviFormat.h"
#include "LConvertSamples.h"
#include "LFFMPEGManager.h"
#include "LFFMPEGOpenInput.h"
#include "LFFMPEGSoundSourceBase.h"
#include "LFile.h"
#include "LSwfHeader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {

// While set, OpenFFmpegDecoder fails, which sends sound through the component and m_pipe route.
std::atomic<bool> gRefuseFFmpegDecoders {false};

constexpr int64_t kMicroseconds = 1000000;
constexpr AVRational kMicrosecondBase {1, 1000000};
// A first packet this late is preceded by at most this much silence.
constexpr int64_t kMaxLeadingSilenceSeconds = 60;
// Decoding times that jump further than this are taken as a discontinuity.
constexpr int64_t kMaxTimeJumpUs = 10 * kMicroseconds;
constexpr int kMaxEmptyPackets = 99;
constexpr int kMaxChannels = 255;
constexpr int kMP3DecoderDelayFrames = 1105;
constexpr int kWMAv2DecoderDelay = 8200;

bool HasExtension(const char* extension, const char* wanted)
{
    return strcasecmp(extension, wanted) == 0;
}

// True for a file of at least four bytes that begins with ".r" or ".R", as RealMedia's ".RMF"
// does; a text list that begins with a URL fails. A file that cannot be opened counts as false.
bool RamFileIsReference(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char start[4] = {};
    const ssize_t got = read(fd, start, sizeof start);
    close(fd);
    return got == sizeof start && start[0] == '.' && (start[1] == 'r' || start[1] == 'R');
}

} // namespace

void LFFMPEGSourceManager::RefuseFFmpegDecodersForTest(bool refuse)
{
    gRefuseFFmpegDecoders = refuse;
}

// The table is chosen at construction: a test library installed later does not reach this manager.
LFFMPEGSourceManager::LFFMPEGSourceManager() : LFFMPEGSourceManager(LFFMPEGManager::Get()) { }

LFFMPEGSourceManager::LFFMPEGSourceManager(const platform::FFmpegLibrary& ffmpeg) : m_ffmpeg(ffmpeg) { }

// Each pointer is tested because Open may have stopped at any point. It also means a free function
// is called just for objects that were made, so a table without swr_free is fine as long as no
// converter was needed.
LFFMPEGSourceManager::~LFFMPEGSourceManager()
{
    CloseVideo();
    FlushPackets();
    m_pipe.reset();
    CloseSoundDecoder();
    if (m_converter)
        m_ffmpeg.swr_free(&m_converter);
    if (m_frame)
        m_ffmpeg.av_frame_free(&m_frame);
    if (m_packet)
        m_ffmpeg.av_packet_free(&m_packet);
    if (m_format)
        m_ffmpeg.avformat_close_input(&m_format);
}

// avcodec_free_context also clears the pointer, so a second call does nothing and later tests of
// m_soundCodec see that no decoder is open.
void LFFMPEGSourceManager::CloseSoundDecoder()
{
    if (m_soundCodec)
        m_ffmpeg.avcodec_free_context(&m_soundCodec);
}

// Decides by extension, in any letter case, and looks inside the file for .avi and .ram alone.
bool LFFMPEGSourceManager::IsFileSupported(const char* path)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path);
    if (HasExtension(extension, ".wpp") || HasExtension(extension, ".jp2") || HasExtension(extension, ".tif"))
        return false;
    if (HasExtension(extension, ".avi")) {
        LAviFormat format;
        LGetAviFormat(format, path);
        // The bytes are placed as LGetAviFormatFromBytes places them, first character lowest, and
        // it upper-cases them, so "tscc" matches as well. An AVI that cannot be read keeps the
        // default handler and is not refused here.
        return format.handler != (uint32_t('T') | uint32_t('S') << 8 | uint32_t('C') << 16 | uint32_t('C') << 24);
    }
    if (HasExtension(extension, ".ram"))
        return RamFileIsReference(path);
    return true;
}

// Works once per object, since a set m_format refuses another open. When an allocation fails after
// the input was opened, the destructor releases what exists.
bool LFFMPEGSourceManager::Open(const char* path, LProcessInterface* stopper)
{
    if (m_format || !IsFileSupported(path) || !m_ffmpeg.CanDecodeSound())
        return false;
    // FFmpeg keeps asking the slot (its I/O copied the callback); after the
    // open it is empty and reads are never interrupted.
    m_stopper = stopper;
    m_format = LFFMPEGOpenInput(m_ffmpeg, path, &m_stopper);
    m_stopper = nullptr;
    if (!m_format)
        return false;
    m_packet = m_ffmpeg.av_packet_alloc();
    m_frame = m_ffmpeg.av_frame_alloc();
    if (!m_packet || !m_frame)
        return false;
    if (m_format->iformat && std::strcmp(m_format->iformat->name, "swf") == 0) {
        // The demultiplexer reports no duration for Flash files: the header has it.
        LSwfHeader header;
        // Durations are in microseconds: 250 frames at 12.5 per second give 20000000. A rate of 0
        // is ruled out before the division.
        if (LReadSwfHeader(header, path) && header.hasTiming && header.framesPerSecond > 0)
            m_format->duration = int64_t(header.frameCount * double(kMicroseconds) / header.framesPerSecond);
    }
    return true;
}

// Turns a sound number into a stream index, or a negative value when there is no sound. Numbers
// count sound streams alone, from 0: in a file with video, sound, sound, number 1 is index 2. A
// number that does not exist falls back to the first usable sound, or to the first sound of any
// kind. Number -1 leaves the choice to FFmpeg and ignores usableOnly.
int LFFMPEGSourceManager::GetSoundStreamIndex(int number, bool usableOnly) const
{
    if (!m_format)
        return -1;
    if (number == -1)
        return m_ffmpeg.av_find_best_stream ? m_ffmpeg.av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1,
                                                                             nullptr, 0)
                                            : -1;
    int position = 0;
    int firstSound = -1;
    int firstUsable = -1;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVCodecParameters* parameters = m_format->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const bool usable =
            parameters->bit_rate != 0 && parameters->ch_layout.nb_channels != 0 && parameters->sample_rate != 0;
        if (position == number && (usable || !usableOnly))
            return int(i);
        if (firstSound < 0)
            firstSound = int(i);
        if (usable && firstUsable < 0)
            firstUsable = int(i);
        // Unusable streams are counted too, so a stream keeps its number whatever usableOnly says.
        ++position;
    }
    if (usableOnly && firstUsable >= 0)
        return firstUsable;
    return firstSound;
}

// Leaves m_soundCodec set just when the decoder is open; each failure frees the context again, so
// callers can take a non-null pointer as a working decoder.
bool LFFMPEGSourceManager::OpenFFmpegDecoder(int stream)
{
    if (gRefuseFFmpegDecoders)
        return false;
    const AVStream* st = m_format->streams[stream];
    const AVCodec* decoder = m_ffmpeg.avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder)
        return false;
    m_soundCodec = m_ffmpeg.avcodec_alloc_context3(decoder);
    if (!m_soundCodec || m_ffmpeg.avcodec_parameters_to_context(m_soundCodec, st->codecpar) < 0) {
        CloseSoundDecoder();
        return false;
    }
    // Packets carry times in the stream's time base, and the decoder has to know it to interpret
    // or adjust them. It must be set before the decoder opens.
    m_soundCodec->pkt_timebase = st->time_base;
    if (m_ffmpeg.avcodec_open2(m_soundCodec, decoder, nullptr) < 0) {
        CloseSoundDecoder();
        return false;
    }
    return true;
}

// Answers what decoding the stream takes. True with an empty name means FFmpeg's decoder is now
// open and waits for GetSoundSource; true with a name means that component is needed; false means
// no way was found or a decoder exists already. The name buffer must hold kMaxPathBytes.
bool LFFMPEGSourceManager::GetSoundStreamComponent(int number, char* name, bool usableOnly)
{
    name[0] = 0;
    if (m_soundCodec || m_pipe)
        return false;
    const int stream = GetSoundStreamIndex(number, usableOnly);
    if (stream < 0)
        return false;
    if (OpenFFmpegDecoder(stream))
        return true;
    const char* component = LSoundDecoderComponentFor(m_format->streams[stream]->codecpar->codec_id);
    if (!component)
        return false;
    std::snprintf(name, kMaxPathBytes, "%s", component);
    return true;
}

// Builds the source for one stream, or returns one that carries a status: no stream, no decoder,
// or an unusable rate or channel count. The manager must be owned by a shared_ptr, because the
// source takes a share of it and so keeps it alive.
LSoundSource LFFMPEGSourceManager::GetSoundSource(int number, bool usableOnly)
{
    const int stream = GetSoundStreamIndex(number, usableOnly);
    if (stream < 0)
        return LSoundSource(kSoundStatusUpstreamError);
    const AVStream* st = m_format->streams[stream];
    // A decoder left open by GetSoundStreamComponent is reused without comparing streams, so both
    // calls must be given the same number and flag.
    if (!m_soundCodec && !m_pipe)
        OpenFFmpegDecoder(stream);
    int rate = 0;
    int channels = 0;
    if (m_soundCodec) {
        rate = m_soundCodec->sample_rate;
        channels = m_soundCodec->ch_layout.nb_channels;
    } else {
        if (!m_pipe)
            m_pipe = LMakeSoundDecoder(st->codecpar->codec_id, st->codecpar->sample_rate, st->codecpar->extradata,
                                       st->codecpar->extradata_size);
        if (!m_pipe)
            return LSoundSource(kSoundStatusNeedsCodec);
        rate = m_pipe->GetSampleRate();
        channels = m_pipe->GetChannels();
    }
    // The source's constructor narrows the channel count to an unsigned char, so 255 is the
    // largest that survives.
    if (rate <= 0 || channels <= 0 || channels > kMaxChannels) {
        m_pipe.reset();
        return LSoundSource(kSoundStatusBadFormat);
    }
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    m_rate = rate;
    m_channels = channels;
    m_ring.assign(size_t(kRingSamples), 0);
    m_readIndex = m_writeIndex = 0;
    // Moves the file's start to time 0: a start_time of 1400000 gives an offset of -1400000, which
    // SetAudioTimePosition adds to each packet time.
    m_soundOffsetUs = m_format->start_time != AV_NOPTS_VALUE ? -m_format->start_time : 0;
    // From here on ReadPacket queues this stream's packets; until then it discards them.
    m_soundStream = stream;
    return LSoundSource(new LFFMPEGSoundSourceBase(shared_from_this(), rate, channels));
}

// Clears the end markers before reading begins. The inner block releases the ring lock before the
// video is set up.
bool LFFMPEGSourceManager::Init()
{
    if (!m_format)
        return false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_ringLock);
        m_soundEnded = false;
        m_endOfFile = false;
        m_endFrame = -1;
        m_videoEnded = false;
    }
    if (!m_videoCodec)
        return true;
    return InitVideo();
}

// The decoder's start-up delay as a count over all channels: stereo MP3 gives 1105 * 2 = 2210,
// while the WMA v2 figure is used as it stands. Sound decoded through m_pipe reports 0.
int LFFMPEGSourceManager::GetCodecDelay() const
{
    if (!m_soundCodec)
        return 0;
    if (m_soundCodec->codec_id == AV_CODEC_ID_MP3)
        return kMP3DecoderDelayFrames * m_soundCodec->ch_layout.nb_channels;
    if (m_soundCodec->codec_id == AV_CODEC_ID_WMAV2)
        return kWMAv2DecoderDelay;
    return 0;
}

void LFFMPEGSourceManager::SetSamplesToDrop(int64_t samples)
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    // Three copies with different lives: m_samplesToDrop counts down in PutSamples, m_codecDelay
    // is the part ProcessSoundPacket may cancel, and m_dropAtStart is what RewindSound restores.
    m_samplesToDrop = m_codecDelay = m_dropAtStart = std::max<int64_t>(0, samples);
}

int64_t LFFMPEGSourceManager::GetSoundTimeOffsetUs() const
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    return m_soundOffsetUs;
}

// Equal indexes mean an empty ring. Once the writer has wrapped the difference is negative:
// reading at kRingSamples - 20 and writing at 10 gives 30 after the correction.
int LFFMPEGSourceManager::RingCount() const
{
    const int count = m_writeIndex - m_readIndex;
    return count >= 0 ? count : count + kRingSamples;
}

int LFFMPEGSourceManager::RingFree() const
{
    // One slot stays unused; filling it would make the indexes equal and a full ring would look
    // empty.
    return kRingSamples - 1 - RingCount();
}

// Moves one packet from the file to the queue of its stream. True means that a packet was read,
// even if it belonged to another stream and was discarded. Any read error counts as the end of the
// file.
bool LFFMPEGSourceManager::ReadPacket()
{
    std::lock_guard<std::recursive_mutex> hold(m_demuxLock);
    if (m_endOfFile)
        return false;
    if (m_ffmpeg.av_read_frame(m_format, m_packet) < 0) {
        m_endOfFile = true;
        return false;
    }
    if (m_packet->stream_index == m_soundStream) {
        // Set once and kept across rewinds, because RewindSound needs the earliest time as the
        // file gives it, before any shift.
        if (m_firstSoundTime == kNoTime)
            m_firstSoundTime = m_packet->dts != AV_NOPTS_VALUE ? m_packet->dts : m_packet->pts;
        AVPacket* queued = m_ffmpeg.av_packet_alloc();
        if (queued) {
            // Moving the reference hands over the data without a copy and leaves m_packet blank,
            // so the unref below releases just the packets that were not queued.
            m_ffmpeg.av_packet_move_ref(queued, m_packet);
            m_soundQueue.push_back(queued);
        }
    } else if (m_packet->stream_index == m_videoStream && m_videoStream >= 0) {
        AVPacket* queued = m_ffmpeg.av_packet_alloc();
        if (queued) {
            m_ffmpeg.av_packet_move_ref(queued, m_packet);
            std::lock_guard<std::recursive_mutex> queue(m_videoQueueLock);
            m_videoQueue.push_back(queued);
        }
    }
    m_ffmpeg.av_packet_unref(m_packet);
    return true;
}

void LFFMPEGSourceManager::FlushPackets()
{
    for (AVPacket* packet : m_soundQueue)
        m_ffmpeg.av_packet_free(&packet);
    // The loop frees through a copy of each pointer, so the queue still holds dead ones until it
    // is cleared.
    m_soundQueue.clear();
}

// Decodes until enough sound is ready and returns the samples on hand, silence included. The goal
// is half a second, or less when fewer frames are asked for: 48000 Hz stereo gives 48000 samples,
// and a request for 1000 frames lowers it to 2000. The lock stays held while packets are read and
// decoded.
int LFFMPEGSourceManager::GetSamplesAvailable(int frames)
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    if (!m_format || m_soundStream < 0 || (!m_soundCodec && !m_pipe) || m_ring.empty())
        return 0;
    int64_t target = int64_t(m_channels) * m_rate / 2;
    if (frames >= 1)
        target = std::min(target, int64_t(frames) * m_channels);
    int emptyPackets = 0;
    for (;;) {
        // Samples left over from an earlier block go into the ring first, which keeps the order.
        // If some still do not fit, the ring is full and decoding more would just lengthen the
        // wait.
        const bool pendingLeft = !DrainPending();
        const int64_t available = RingCount() + m_silenceToInsert;
        if (m_soundEnded || available >= target || pendingLeft || RingFree() < kRingReserveSamples ||
            emptyPackets > kMaxEmptyPackets)
            return int(std::max<int64_t>(0, std::min<int64_t>(available, INT32_MAX)));
        if (!m_soundQueue.empty()) {
            AVPacket* packet = m_soundQueue.front();
            m_soundQueue.pop_front();
            if (packet->size > 0)
                ProcessSoundPacket(packet);
            else
                ++emptyPackets;
            m_ffmpeg.av_packet_free(&packet);
        } else if (m_endOfFile) {
            // True means the decoder still gave sound, so the loop goes round again; the end is
            // declared once nothing more comes out.
            if (!FlushSound()) {
                m_soundEnded = true;
                // Position plus what is still unread: at frame 1000 with 600 stereo samples in the
                // ring the end is 1300. Nothing can be pending here, as the loop would have
                // returned above. The silence count can be below zero after a short Read, hence
                // the max.
                m_endFrame = m_soundPosition + (RingCount() + std::max<int64_t>(0, m_silenceToInsert)) / m_channels;
                return int(std::max<int64_t>(0, std::min<int64_t>(available, INT32_MAX)));
            }
        } else {
            ReadPacket();
        }
    }
}

// Shifts a packet's times so that the file starts at 0, lets the first packet decide on leading
// silence or trimming, and then irons out jumps in the decoding time. It must run before the
// packet is decoded, because storing the samples advances m_expectedSoundUs from the time set
// here.
void LFFMPEGSourceManager::SetAudioTimePosition(AVPacket* packet)
{
    const AVRational base = m_format->streams[m_soundStream]->time_base;
    if (m_soundOffsetUs != 0) {
        const int64_t shift = m_ffmpeg.av_rescale_q(m_soundOffsetUs, kMicrosecondBase, base);
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
    }
    if (!m_firstPacketHandled) {
        if (packet->pts != AV_NOPTS_VALUE && m_rate > 0) {
            // Sound that starts after the file's start is preceded by silence
            // (at most a minute); sound before it is dropped, except what the
            // decoder trims itself (encoder priming the file marks).
            const int64_t start = m_ffmpeg.av_rescale_q(packet->pts, base, AVRational {1, m_rate});
            if (start > 0)
                m_silenceToInsert = start / m_rate <= kMaxLeadingSilenceSeconds
                                        ? start * m_channels
                                        : int64_t(m_rate) * kMaxLeadingSilenceSeconds * m_channels;
            else if (start < 0)
                m_samplesToDrop += std::max<int64_t>(0, -start - SkippedByDecoder(packet)) * m_channels;
        }
        m_firstPacketHandled = true;
    }
    if (packet->dts == AV_NOPTS_VALUE)
        return;
    int64_t time = m_ffmpeg.av_rescale_q(packet->dts, base, kMicrosecondBase);
    // m_lastSoundUs is where the previous timed packet began and m_expectedSoundUs where its
    // decoded sound ended. A step back before the former counts as a jump too, with one
    // microsecond allowed for rounding.
    if (m_expectedSoundUs != kNoTime &&
        (std::llabs(time - m_expectedSoundUs) > kMaxTimeJumpUs || time + 1 < m_lastSoundUs)) {
        // A discontinuity: the packet continues exactly where the last one ended.
        const int64_t jump = time - m_expectedSoundUs;
        // Changing the offset carries the correction over to the packets that follow. If 5 s was
        // expected and 65 s arrives, the offset falls by 60 s and this packet is placed at 5 s.
        m_soundOffsetUs -= jump;
        const int64_t back = m_ffmpeg.av_rescale_q(jump, kMicrosecondBase, base);
        packet->dts -= back;
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= back;
        time = m_expectedSoundUs;
    }
    m_lastSoundUs = m_expectedSoundUs = time;
}

// Frames that FFmpeg's decoder will cut from the start of this packet, taken from the packet's
// side data as a little-endian number: bytes 40 04 00 00 (hex) mean 1088. The count is per
// channel, so callers multiply where they need samples.
int64_t LFFMPEGSourceManager::SkippedByDecoder(const AVPacket* packet) const
{
    if (!m_soundCodec || !m_ffmpeg.av_packet_get_side_data)
        return 0; // decoder programs see the bare packets
    size_t size = 0;
    const uint8_t* skip = m_ffmpeg.av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 4)
        return 0;
    return int64_t(uint32_t(skip[0]) | uint32_t(skip[1]) << 8 | uint32_t(skip[2]) << 16 | uint32_t(skip[3]) << 24);
}

// Times one packet, decodes it and stores what comes out. A packet may yield no sound yet, since
// decoders can hold data back.
void LFFMPEGSourceManager::ProcessSoundPacket(AVPacket* packet)
{
    SetAudioTimePosition(packet);
    if (packet->size <= 0)
        return;
    if (m_codecDelay > 0 && !m_packetDecoded) {
        // The file says how much of the start to trim and the decoder trims it:
        // the decoder delay is not dropped a second time.
        if (SkippedByDecoder(packet) > 0) {
            // Taken from the restart value as well, so a rewind does not bring the cancelled delay
            // back. Zeroing m_codecDelay makes this happen once.
            const int64_t cancelled = std::min(m_codecDelay, m_samplesToDrop);
            m_samplesToDrop -= cancelled;
            m_dropAtStart -= cancelled;
            m_codecDelay = 0;
        }
    }
    if (m_pipe) {
        if (!m_pipe->WriteSoundPacket(packet->data, size_t(packet->size)))
            return;
        const size_t bytes = m_pipe->ReadSound(m_decoded);
        if (bytes == 0)
            return;
        m_packetDecoded = true;
        StorePipeBlock(m_decoded, bytes);
        return;
    }
    int sent = m_ffmpeg.avcodec_send_packet(m_soundCodec, packet);
    // EAGAIN means the decoder's output has to be collected before it takes more input, so the
    // frames are fetched and the same packet is offered again.
    if (sent == AVERROR(EAGAIN)) {
        ReceiveSoundFrames();
        sent = m_ffmpeg.avcodec_send_packet(m_soundCodec, packet);
    }
    if (sent < 0) {
        // A packet that cannot be decoded is skipped; before the first good
        // one, the next packet gives the sound its start time instead.
        if (!m_packetDecoded)
            m_firstPacketHandled = false;
        return;
    }
    m_packetDecoded = true;
    ReceiveSoundFrames();
}

bool LFFMPEGSourceManager::ReceiveSoundFrames()
{
    bool stored = false;
    while (m_ffmpeg.avcodec_receive_frame(m_soundCodec, m_frame) == 0) {
        // The store call stands first on purpose: after "stored ||" it would be skipped as soon as
        // one frame had succeeded.
        stored = StoreDecodedFrame(*m_frame) || stored;
        m_ffmpeg.av_frame_unref(m_frame);
    }
    return stored;
}

bool LFFMPEGSourceManager::StorePipeBlock(const std::vector<uint8_t>& block, size_t bytes)
{
    // The block holds interleaved 16-bit samples: 4096 bytes are 2048 samples, which last 21333
    // microseconds in 48000 Hz stereo.
    const int samples = int(bytes / sizeof(int16_t));
    m_expectedSoundUs += int64_t(samples) * kMicroseconds / (int64_t(m_rate) * m_channels);
    m_converted.resize(size_t(samples));
    ConvertSamplesIn(m_converted.data(), reinterpret_cast<const LSF16*>(block.data()), samples);
    PutSamples(m_converted.data(), samples);
    return samples > 0;
}

bool LFFMPEGSourceManager::StoreDecodedFrame(const AVFrame& frame)
{
    // A stream that changes its rate or channel count midway cannot go on
    // in this source's format: those frames are left out.
    if (frame.nb_samples <= 0 || frame.sample_rate != m_rate || frame.ch_layout.nb_channels != m_channels)
        return false;
    const int64_t samples = int64_t(frame.nb_samples) * m_channels;
    // Moves the expected time on by the frame's length, for SetAudioTimePosition to compare with
    // the next packet. It stays unset until a packet with a decoding time has come.
    if (m_expectedSoundUs != kNoTime)
        m_expectedSoundUs += samples * kMicroseconds / (int64_t(m_rate) * m_channels);
    // The size must be set before "out" is taken, as growing the vector can move it.
    // ConvertThroughDouble writes into the same buffer and relies on this size.
    m_converted.resize(size_t(samples));
    const AVSampleFormat format = AVSampleFormat(frame.format);
    const int count = int(samples);
    int* out = m_converted.data();
    // Planar sound is converted plane by plane and interleaved here: the
    // same samples a converter to the packed format would give, without one.
    const auto planar = [&](auto sampleType) {
        using Sample = decltype(sampleType);
        m_plane.resize(size_t(frame.nb_samples));
        for (int channel = 0; channel < m_channels; ++channel) {
            // extended_data reaches every plane, whereas frame.data has room for eight. In stereo,
            // channel 1 fills out[1], out[3], out[5] and so on.
            ConvertSamplesIn(m_plane.data(), reinterpret_cast<const Sample*>(frame.extended_data[channel]),
                             frame.nb_samples);
            const int* from = m_plane.data();
            int* to = out + channel;
            for (int i = 0; i < frame.nb_samples; ++i, to += m_channels)
                *to = from[i];
        }
        return true;
    };
    bool converted = true;
    switch (format) {
    case AV_SAMPLE_FMT_U8: ConvertSamplesIn(out, reinterpret_cast<const LSFU8*>(frame.data[0]), count); break;
    case AV_SAMPLE_FMT_S16: ConvertSamplesIn(out, reinterpret_cast<const LSF16*>(frame.data[0]), count); break;
    case AV_SAMPLE_FMT_S32: ConvertSamplesIn(out, reinterpret_cast<const LSF32*>(frame.data[0]), count); break;
    case AV_SAMPLE_FMT_FLT: ConvertSamplesIn(out, reinterpret_cast<const LSFF32*>(frame.data[0]), count); break;
    case AV_SAMPLE_FMT_DBL: ConvertSamplesIn(out, reinterpret_cast<const LSFF64*>(frame.data[0]), count); break;
    case AV_SAMPLE_FMT_U8P: converted = planar(LSFU8 {}); break;
    case AV_SAMPLE_FMT_S16P: converted = planar(LSF16 {}); break;
    case AV_SAMPLE_FMT_S32P: converted = planar(LSF32 {}); break;
    case AV_SAMPLE_FMT_FLTP: converted = planar(LSFF32 {}); break;
    case AV_SAMPLE_FMT_DBLP: converted = planar(LSFF64 {}); break;
    default: converted = ConvertThroughDouble(frame); break; // 64-bit integers
    }
    if (!converted)
        return false;
    PutSamples(out, samples);
    return true;
}

// Handles formats without a direct conversion by having swresample turn them into doubles first.
// The converter is kept between frames and rebuilt when the format, rate or channel count differs.
bool LFFMPEGSourceManager::ConvertThroughDouble(const AVFrame& frame)
{
    const AVSampleFormat format = AVSampleFormat(frame.format);
    if (!m_converter || m_converterFrom != format || m_converterRate != m_rate || m_converterChannels != m_channels) {
        if (m_converter)
            m_ffmpeg.swr_free(&m_converter);
        // Cleared before the attempt, so the stored format matches a frame again just after a
        // converter was made.
        m_converterFrom = AV_SAMPLE_FMT_NONE;
        if (!LFFMPEGMakeSampleConverter(m_ffmpeg, *m_soundCodec, AV_SAMPLE_FMT_DBL, &m_converter)) {
            if (m_converter)
                m_ffmpeg.swr_free(&m_converter);
            return false;
        }
        m_converterFrom = format;
        m_converterRate = m_rate;
        m_converterChannels = m_channels;
    }
    m_decoded.resize(size_t(frame.nb_samples) * size_t(m_channels) * sizeof(double));
    uint8_t* out = m_decoded.data();
    // Input and output frames must match one to one; any other count leaves this frame out.
    if (m_ffmpeg.swr_convert(m_converter, &out, frame.nb_samples, const_cast<const uint8_t**>(frame.extended_data),
                             frame.nb_samples) != frame.nb_samples)
        return false;
    ConvertSamplesIn(m_converted.data(), reinterpret_cast<const LSFF64*>(m_decoded.data()),
                     frame.nb_samples * m_channels);
    return true;
}

// Gets the last frames out of the decoder at the end of the file. The null packet that starts
// draining is sent once; later calls just collect. False tells GetSamplesAvailable that the sound
// is over, which is immediate for m_pipe.
bool LFFMPEGSourceManager::FlushSound()
{
    if (!m_soundCodec)
        return false;
    if (!m_drainSent) {
        m_drainSent = true;
        if (m_ffmpeg.avcodec_send_packet(m_soundCodec, nullptr) < 0)
            return false;
    }
    return ReceiveSoundFrames();
}

// Last step for every decoded block: drop what is to be trimmed, then fill the ring, then keep the
// rest in m_pending. With 2210 samples to drop, a block of 2304 leaves 94, and a block of 2000
// vanishes and leaves 210 to drop from the next.
void LFFMPEGSourceManager::PutSamples(const int* samples, int64_t count)
{
    const int64_t dropped = std::min(m_samplesToDrop, count);
    m_samplesToDrop -= dropped;
    samples += dropped;
    count -= dropped;
    if (count <= 0)
        return;
    if (m_pendingUsed < m_pending.size()) { // behind what waits already
        m_pending.insert(m_pending.end(), samples, samples + count);
        return;
    }
    m_pending.clear();
    m_pendingUsed = 0;
    const int64_t fits = std::min<int64_t>(count, RingFree());
    // Copies in at most two runs, the second starting at index 0 when the free space wraps round
    // the end of the ring.
    for (int64_t i = 0; i < fits;) {
        const int run = int(std::min<int64_t>(fits - i, kRingSamples - m_writeIndex));
        std::memcpy(m_ring.data() + m_writeIndex, samples + i, size_t(run) * sizeof(int));
        m_writeIndex = (m_writeIndex + run) % kRingSamples;
        i += run;
    }
    // A block larger than the free space (multichannel PCM stored in long
    // chunks) waits for the reader instead of becoming a hole.
    if (fits < count)
        m_pending.assign(samples + fits, samples + count);
}

// Moves waiting samples into the ring and returns true once none are left. m_pendingUsed marks the
// part already moved, which avoids shifting a long block forward each time.
bool LFFMPEGSourceManager::DrainPending()
{
    if (m_pendingUsed >= m_pending.size())
        return true;
    const size_t fits = std::min<size_t>(m_pending.size() - m_pendingUsed, size_t(RingFree()));
    for (size_t i = 0; i < fits;) {
        const size_t run = std::min(fits - i, size_t(kRingSamples - m_writeIndex));
        std::memcpy(m_ring.data() + m_writeIndex, m_pending.data() + m_pendingUsed + i, run * sizeof(int));
        m_writeIndex = int((size_t(m_writeIndex) + run) % size_t(kRingSamples));
        i += run;
    }
    m_pendingUsed += fits;
    if (m_pendingUsed < m_pending.size())
        return false;
    m_pending.clear();
    m_pendingUsed = 0;
    return true;
}

// Fills the whole request whatever happens: leading silence first, then the ring, then zeros for
// what is lacking. The buffer must hold frames times the channel count.
void LFFMPEGSourceManager::Read(int* samples, int frames)
{
    if (frames <= 0)
        return;
    const int64_t wanted = int64_t(frames) * m_channels;
    if (!m_format || m_soundStream < 0 || (!m_soundCodec && !m_pipe) || m_ring.empty()) {
        std::fill(samples, samples + wanted, 0);
        return;
    }
    GetSamplesAvailable(frames);
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    // Advances by the full request, zeros included, so the position can run past m_endFrame.
    m_soundPosition += frames;
    int64_t done = 0;
    if (m_silenceToInsert > 0) {
        done = std::min(wanted, m_silenceToInsert);
        std::fill(samples, samples + done, 0);
        m_silenceToInsert -= done;
    }
    int64_t copy = std::min<int64_t>(wanted - done, RingCount());
    while (copy > 0) {
        const int run = int(std::min<int64_t>(copy, kRingSamples - m_readIndex));
        std::memcpy(samples + done, m_ring.data() + m_readIndex, size_t(run) * sizeof(int));
        m_readIndex = (m_readIndex + run) % kRingSamples;
        done += run;
        copy -= run;
    }
    if (done < wanted) {
        std::fill(samples + done, samples + wanted, 0);
        m_silenceToInsert -= wanted - done;
    }
    // The copy has just freed space, so samples that were waiting can move up at once.
    DrainPending();
}

// Stays -1 until GetSamplesAvailable has come to the end of the sound.
int64_t LFFMPEGSourceManager::GetEndFrame() const
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    return m_endFrame;
}

int64_t LFFMPEGSourceManager::GetSoundPosition() const
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    return m_soundPosition;
}

bool LFFMPEGSourceManager::IsStreaming() const
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    // Turns false when the last sound is decoded, which can be before it has all been read from
    // the ring.
    return !m_soundEnded;
}

// Returns the sound to its first packet and resets the state that decoding built up. False means
// that the source cannot go back. Both locks are held so that no packet is read between the seek
// and the reset.
bool LFFMPEGSourceManager::RewindSound()
{
    std::lock_guard<std::recursive_mutex> hold(m_ringLock);
    std::lock_guard<std::recursive_mutex> holdDemux(m_demuxLock);
    if (!m_format || m_soundStream < 0 || (!m_soundCodec && !m_pipe))
        return false;
    // Back to the first packet read (encoder priming may put it before the
    // stream's start time, where a seek to the start would not land).
    const AVStream* stream = m_format->streams[m_soundStream];
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // AV_NOPTS_VALUE is the lowest 64-bit number, so min() would choose it if it were not
    // excluded. Both times are in the stream's own time base, as av_seek_frame expects for a given
    // stream.
    if (m_firstSoundTime != kNoTime && m_firstSoundTime != AV_NOPTS_VALUE)
        start = std::min(start, m_firstSoundTime);
    if (m_ffmpeg.av_seek_frame(m_format, m_soundStream, start, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Packets queued before the seek belong to the old position and would otherwise be heard
    // first.
    FlushPackets();
    if (m_soundCodec)
        m_ffmpeg.avcodec_flush_buffers(m_soundCodec);
    if (m_pipe && !m_pipe->Restart())
        return false;
    m_readIndex = m_writeIndex = 0;
    m_pending.clear();
    m_pendingUsed = 0;
    m_soundPosition = 0;
    m_samplesToDrop = m_dropAtStart;
    m_silenceToInsert = 0;
    // The first packet is treated as first again, so leading silence and trimming are worked out
    // anew, on top of the restored m_samplesToDrop.
    m_firstPacketHandled = m_packetDecoded = false;
    m_lastSoundUs = m_expectedSoundUs = kNoTime;
    // Drops the corrections that jumps added on the way; they would shift the opening packets
    // wrongly.
    m_soundOffsetUs = m_format->start_time != AV_NOPTS_VALUE ? -m_format->start_time : 0;
    m_endOfFile = m_soundEnded = m_drainSent = false;
    m_endFrame = -1;
    return true;
}
