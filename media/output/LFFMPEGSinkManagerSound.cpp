// The sound half of the FFmpeg sink manager: the sound stream, the choice of
// an FFmpeg encoder or an encoder program, chunking and sample conversion.
#include "LFFMPEGSinkManager.h"

#include "LConvertSamples.h"
#include "LFFMPEGOutputCommon.h"
#include "LFFMPEGSoundThread.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxChannels = AV_NUM_DATA_POINTERS;

AVSampleFormat PackedFormat(AVSampleFormat format)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8P:
        return AV_SAMPLE_FMT_U8;
    case AV_SAMPLE_FMT_S16P:
        return AV_SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32P:
        return AV_SAMPLE_FMT_S32;
    case AV_SAMPLE_FMT_FLTP:
        return AV_SAMPLE_FMT_FLT;
    case AV_SAMPLE_FMT_DBLP:
        return AV_SAMPLE_FMT_DBL;
    default:
        return format;
    }
}

bool IsPCM16(int storedCodec)
{
    return storedCodec >= kStoredCodecPCMS16LE && storedCodec <= kStoredCodecPCMS16LE + 3;
}

} // namespace

LFFMPEGSoundParameters LFFMPEGAdjustSoundParameters(int soundCodec, const char* formatName, LFFMPEGSoundParameters p)
{
    switch (soundCodec) {
    case kStoredCodecMP3:
        p.channels = std::min(p.channels, 2);
        if (formatName && strncmp(formatName, "swf", 3) == 0) {
            if (p.sampleRate > 22050) {
                p.sampleRate = 44100;
                p.bitRate = std::max<int64_t>(p.bitRate, p.channels == 1 ? 64000 : 112000);
            } else {
                p.sampleRate = 22050;
                p.bitRate = std::max<int64_t>(p.bitRate, p.channels == 1 ? 32000 : 48000);
            }
        }
        break;
    case kStoredCodecAAC:
        p.bitRate = std::min<int64_t>(p.bitRate, static_cast<int64_t>(p.channels * double(p.sampleRate) * 4.5));
        break;
    case kStoredCodecVorbis:
        p.channels = 2;
        break;
    case kStoredCodecAMRNB:
        p.sampleRate = 8000;
        p.channels = 1;
        break;
    case kStoredCodecMP2:
        if (p.channels == 1)
            p.bitRate = std::min<int64_t>(p.bitRate, 192000);
        break;
    default:
        break;
    }
    return p;
}

int LConvertToPlanar(void* buffer, void* scratch, unsigned long bytes, int samples, int channels, int bytesPerSample)
{
    memcpy(scratch, buffer, bytes);
    if (channels < 1 || bytesPerSample < 1)
        return 1;
    const int frames = samples / channels;
    auto* out = static_cast<unsigned char*>(buffer);
    const auto* in = static_cast<const unsigned char*>(scratch);
    const size_t step = size_t(bytesPerSample);
    for (int c = 0; c < channels; ++c) {
        unsigned char* plane = out + size_t(c) * size_t(frames) * step;
        for (int f = 0; f < frames; ++f)
            memcpy(plane + size_t(f) * step, in + (size_t(f) * size_t(channels) + size_t(c)) * step, step);
    }
    return 1;
}

void WriteAudioToNativeCodecBuffersFormat(void* destination, const int* samples, int count, AVSampleFormat format)
{
    switch (PackedFormat(format)) {
    case AV_SAMPLE_FMT_U8:
        ConvertSamplesOut(static_cast<LSFU8*>(destination), samples, count);
        break;
    case AV_SAMPLE_FMT_S16:
        ConvertSamplesOut(static_cast<LSF16*>(destination), samples, count);
        break;
    case AV_SAMPLE_FMT_S32:
        ConvertSamplesOut(static_cast<LSF32*>(destination), samples, count);
        break;
    case AV_SAMPLE_FMT_FLT:
        ConvertSamplesOut(static_cast<LSFF32*>(destination), samples, count);
        break;
    case AV_SAMPLE_FMT_DBL: {
        auto* out = static_cast<double*>(destination);
        for (int i = 0; i < count; ++i)
            out[i] = samples[i] / 524288.0; // full scale 2^19
        break;
    }
    default:
        break;
    }
}

LFFMPEGSoundSink LFFMPEGSinkManager::GetSoundSink(const std::shared_ptr<LFFMPEGSinkManager>& self, int sampleRate,
                                                 unsigned char channels)
{
    if (!self || !self->SetUpSound(sampleRate, channels))
        return {};
    return LFFMPEGSoundSink(self, self->m_soundContext->sample_rate, self->m_channels);
}

bool LFFMPEGSinkManager::SetUpSound(int sampleRate, int channels)
{
    if (!IsConfigured() || !m_formatContext || !m_outputFormat || m_soundContext || m_headerWritten ||
        !m_av.avformat_new_stream || !m_av.avcodec_alloc_context3 || !m_av.avcodec_find_encoder ||
        !m_av.av_channel_layout_default || !m_av.avcodec_parameters_from_context || !m_av.av_frame_alloc) {
        m_error = kErrorSetup;
        return false;
    }
    const bool globalHeader = (m_outputFormat->flags & AVFMT_GLOBALHEADER) != 0;
    LFFMPEGSoundParameters sp;
    sp.sampleRate = m_params.sampleRate >= 1 ? m_params.sampleRate : sampleRate;
    sp.channels = m_params.channels != 0 ? m_params.channels : channels;
    // AMR's stored rate is in bit/s already ("10200" is 10.2 kbit/s).
    sp.bitRate = m_params.soundCodec == kStoredCodecAMRNB ? int64_t(m_params.soundBitrate)
                                                          : int64_t(m_params.soundBitrate) * 1000;
    sp = LFFMPEGAdjustSoundParameters(m_params.soundCodec, FormatName(), sp);
    const AVCodecID id = LStoredCodecToAVCodecID(m_params.soundCodec);
    if (id == AV_CODEC_ID_NONE || sp.sampleRate < 1 || sp.channels < 1 || sp.channels > kMaxChannels) {
        m_error = kErrorSetup;
        return false;
    }

    // The AAC program first; FFmpeg's encoder otherwise, the programs for
    // the codecs FFmpeg cannot encode (Debian's build has no AMR-NB encoder).
    const AVCodec* encoder = id == AV_CODEC_ID_AAC ? nullptr : m_av.avcodec_find_encoder(id);
    std::unique_ptr<LSoundEncoderPipe> program;
    if (!encoder) {
        auto path = [this](const char* name) {
            return m_programFolder.empty() ? std::string() : m_programFolder + "/" + name;
        };
        const auto kbit = static_cast<unsigned short>(std::min<int64_t>(sp.bitRate / 1000, 65535));
        const auto ch = static_cast<unsigned char>(sp.channels);
        bool failed = true;
        std::string programPath;
        if (id == AV_CODEC_ID_MP3) {
            programPath = path("mp3el2");
            program = std::make_unique<LMP3Encoder>(sp.sampleRate, ch, kbit, failed,
                                                    programPath.empty() ? nullptr : programPath.c_str());
        } else if (id == AV_CODEC_ID_AAC) {
            programPath = path("aacenc4");
            program = std::make_unique<LAACEncoder>(sp.sampleRate, ch, kbit, globalHeader, failed,
                                                    programPath.empty() ? nullptr : programPath.c_str());
            if (failed) {
                program.reset();
                encoder = m_av.avcodec_find_encoder(id);
                failed = encoder == nullptr;
            }
        } else if (id == AV_CODEC_ID_AMR_NB) {
            programPath = path("amrenc2");
            program = std::make_unique<LAMREncoder>(int(sp.bitRate), failed,
                                                    programPath.empty() ? nullptr : programPath.c_str());
        }
        if (failed || (!program && !encoder)) {
            m_error = kErrorSetup;
            return false;
        }
    }

    m_soundStream = m_av.avformat_new_stream(m_formatContext, nullptr);
    m_soundContext = m_soundStream ? m_av.avcodec_alloc_context3(encoder) : nullptr;
    m_soundFrame = m_av.av_frame_alloc();
    if (!m_soundContext || !m_soundFrame) {
        m_error = kErrorSetup;
        return false;
    }
    AVCodecContext* c = m_soundContext;
    c->codec_type = AVMEDIA_TYPE_AUDIO;
    c->codec_id = id;
    c->bit_rate = c->rc_min_rate = c->rc_max_rate = sp.bitRate;
    c->bit_rate_tolerance = 0;
    c->sample_rate = sp.sampleRate;
    m_av.av_channel_layout_default(&c->ch_layout, sp.channels);
    c->time_base = AVRational{1, sp.sampleRate};
    if (id == AV_CODEC_ID_VORBIS) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = m_params.soundQuality * FF_QP2LAMBDA;
        c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    }
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    int framesPerChunk = 0;
    if (program) {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        std::vector<unsigned char> info;
        if (globalHeader && program->GetExtraInfo(info) > 0 && !LFFMPEGSetExtradata(m_av, *c, info.data(), info.size())) {
            m_error = kErrorSetup;
            return false;
        }
        framesPerChunk = program->GetInputSamplesNumber();
        c->frame_size = framesPerChunk;
    } else {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        if (encoder->sample_fmts && encoder->sample_fmts[0] != AV_SAMPLE_FMT_NONE) {
            c->sample_fmt = encoder->sample_fmts[0];
            for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16)
                    c->sample_fmt = AV_SAMPLE_FMT_S16;
        }
        if (!m_av.avcodec_open2 || m_av.avcodec_open2(c, encoder, nullptr) < 0) {
            m_error = kErrorSetup;
            return false;
        }
        m_soundOpened = true;
        framesPerChunk = c->frame_size;
    }
    m_channels = sp.channels;
    if (framesPerChunk < 2) // encoders that take any length
        framesPerChunk = 65536 / m_channels / (IsPCM16(m_params.soundCodec) ? 2 : 1);
    if (program)
        c->frame_size = framesPerChunk;
    if (m_av.avcodec_parameters_from_context(m_soundStream->codecpar, c) < 0) {
        m_error = kErrorSetup;
        return false;
    }
    m_soundStream->time_base = c->time_base;
    m_bytesPerSample = m_av.av_get_bytes_per_sample ? m_av.av_get_bytes_per_sample(c->sample_fmt) : 0;
    if (m_bytesPerSample <= 0)
        m_bytesPerSample = 2;
    m_chunk = m_channels * framesPerChunk;
    m_chunkBuffer.assign(size_t(m_chunk) * size_t(m_bytesPerSample), 0);
    m_planar = m_av.av_sample_fmt_is_planar && m_av.av_sample_fmt_is_planar(c->sample_fmt) != 0;
    if (m_planar)
        m_scratch.assign(m_chunkBuffer.size(), 0);
    m_staging.assign(size_t(m_chunk), 0);
    m_pending = 0;
    if (program)
        m_soundThread = std::make_unique<LSoundEncoderThreadFFMPEG>(*this, std::move(program));
    return true;
}

bool LFFMPEGSinkManager::Write(const int* samples, int frames)
{
    if (!IsConfigured() || !m_soundContext || m_chunk <= 0 || !m_headerWritten || m_finished || frames < 0 ||
        (frames > 0 && !samples))
        return false;
    if (m_soundWriteFailed.load())
        return false;
    int64_t left = int64_t(frames) * m_channels;
    const int* p = samples;
    while (left > 0) {
        if (m_pending == 0 && left >= m_chunk) {
            if (!EncodeSoundChunk(p))
                return false;
            p += m_chunk;
            left -= m_chunk;
            continue;
        }
        const int n = int(std::min<int64_t>(m_chunk - m_pending, left));
        std::copy(p, p + n, m_staging.begin() + m_pending);
        m_pending += n;
        p += n;
        left -= n;
        if (m_pending == m_chunk) {
            m_pending = 0;
            if (!EncodeSoundChunk(m_staging.data()))
                return false;
        }
    }
    return !m_soundWriteFailed.load();
}

bool LFFMPEGSinkManager::EncodeSoundChunk(const int* samples)
{
    if (m_soundThread) {
        auto* pcm = reinterpret_cast<LSF16*>(m_chunkBuffer.data());
        ConvertSamplesOut(pcm, samples, m_chunk);
        const unsigned long bytes = unsigned(m_chunk) * 2u;
        if (m_soundThread->WriteSound(pcm, bytes) != long(bytes)) {
            m_error = kErrorEncode;
            return false;
        }
        m_samplesEncoded += m_chunk;
        return !m_soundThread->Failed();
    }
    AVCodecContext* c = m_soundContext;
    WriteAudioToNativeCodecBuffersFormat(m_chunkBuffer.data(), samples, m_chunk, c->sample_fmt);
    if (m_planar)
        LConvertToPlanar(m_chunkBuffer.data(), m_scratch.data(), m_chunkBuffer.size(), m_chunk, m_channels,
                         m_bytesPerSample);
    AVFrame* f = m_soundFrame;
    m_av.av_frame_unref(f);
    const int frames = m_chunk / m_channels;
    f->nb_samples = frames;
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    if (m_av.av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0) {
        m_error = kErrorEncode;
        return false;
    }
    f->pts = m_samplesEncoded / m_channels;
    const size_t plane = size_t(frames) * size_t(m_bytesPerSample);
    for (int ch = 0; ch < (m_planar ? m_channels : 1); ++ch)
        f->data[ch] = m_chunkBuffer.data() + size_t(ch) * plane;
    f->linesize[0] = int(m_planar ? plane : m_chunkBuffer.size());
    f->extended_data = f->data;
    m_samplesEncoded += m_chunk;
    const bool ok = Encode(m_soundContext, m_soundStream, f);
    m_av.av_frame_unref(f);
    return ok;
}

bool LFFMPEGSinkManager::WriteSoundPacket(const unsigned char* data, int length, int64_t pts)
{
    if (length <= 0)
        return true;
    LFFMPEGPacket packet(m_av);
    if (!m_soundStream || !packet.Fill(data, length)) {
        m_soundWriteFailed.store(true);
        return false;
    }
    packet->pts = packet->dts = LFFMPEGRescale(m_av, pts, AVRational{1, m_soundContext->sample_rate},
                                               m_soundStream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = m_soundStream->index;
    if (WritePacket(packet.get()) < 0) {
        m_soundWriteFailed.store(true);
        return false;
    }
    return true;
}

bool LFFMPEGSinkManager::FinishSound()
{
    if (!m_soundContext || m_chunk <= 0 || (!m_soundOpened && !m_soundThread))
        return true;
    // The last chunk is always encoded, filled up with silence.
    std::fill(m_staging.begin() + m_pending, m_staging.end(), 0);
    m_pending = 0;
    bool ok = !m_soundWriteFailed.load();
    ok = EncodeSoundChunk(m_staging.data()) && ok;
    if (m_soundThread) {
        m_soundThread->EndOfStream();
        ok = ok && !m_soundThread->Failed() && !m_soundWriteFailed.load();
        m_soundThread.reset();
    } else {
        ok = Encode(m_soundContext, m_soundStream, nullptr) && ok; // what the encoder still holds
    }
    return ok;
}
