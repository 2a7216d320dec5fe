// DVD program streams of the FFmpeg sink manager: FFmpeg's "dvd" muxer
// writes 2048-byte packs into a byte output of our own, which hands them to
// the VOB pack writer (split files, one navigation record per video object
// unit).
#include "LFFMPEGSinkManager.h"

#include "LFFMPEGOutputCommon.h"

#include <cstring>
#include <libgen.h>

bool LFFMPEGSinkManager::SetDVDMode(const LFFMPEGDVDOptions& options)
{
    if (!IsConfigured() || !m_formatContext || m_videoStream || m_soundStream || m_headerWritten || m_finished ||
        !m_av.av_guess_format || !LVOBPatternIsValid(options.pattern, options.titleOnly))
        return false;
    const AVOutputFormat* dvd = m_av.av_guess_format("dvd", nullptr, nullptr);
    if (!dvd)
        return false;
    m_outputFormat = dvd;
    m_formatContext->oformat = dvd;
    m_dvd = true;
    m_dvdOptions = options;
    if (m_dvdOptions.title == 0)
        m_dvdOptions.title = 1;
    // What a DVD player takes: MPEG-2 and AC-3 at 48 kHz.
    m_params.videoCodec = kStoredCodecMPEG2Video;
    m_params.soundCodec = kStoredCodecAC3;
    m_params.sampleRate = 48000;
    m_params.channels = 2;
    m_params.forcedWidth = 720;
    m_params.forcedHeight = options.pal ? 576 : 480;
    m_params.dvPAL = options.pal;
    m_params.dvWide = options.wide;
    m_params.qualityMode = false;
    if (m_params.soundBitrate <= 0)
        m_params.soundBitrate = 192;
    return true;
}

std::string LFFMPEGSinkManager::DVDErrorText() const
{
    return m_vob ? m_vob->ErrorText() : std::string();
}

void LFFMPEGSinkManager::SetUpDVDVideo(AVCodecContext* c)
{
    c->width = 720;
    c->height = m_dvdOptions.pal ? 576 : 480;
    c->time_base = m_dvdOptions.pal ? AVRational{1, 25} : AVRational{1001, 30000};
    c->framerate = AVRational{c->time_base.den, c->time_base.num};
    const LRational sar = LDivideRational(m_dvdOptions.wide ? LRational{16, 9} : LRational{4, 3},
                                          LRational{c->width, c->height});
    c->sample_aspect_ratio = AVRational{sar.num, sar.den};
    m_videoStream->sample_aspect_ratio = c->sample_aspect_ratio;
    c->gop_size = m_dvdOptions.pal ? 15 : 18;
    c->max_b_frames = 2;
    c->strict_std_compliance = FF_COMPLIANCE_STRICT;
    // The DVD limits: 9.8 Mbit/s of video in a 224 KiB buffer.
    constexpr int64_t kMaximumRate = 9800000;
    if (c->bit_rate <= 0 || c->bit_rate > kMaximumRate)
        c->bit_rate = 6000000;
    c->rc_max_rate = kMaximumRate;
    c->rc_min_rate = 0;
    c->rc_buffer_size = 224 * 1024 * 8;
    c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    c->bit_rate_tolerance = int(c->rc_max_rate);
    m_formatContext->bit_rate = 10080000;
    m_formatContext->packet_size = int(kVOBPackBytes);
    m_videoFormat.framerate = double(c->time_base.den) / c->time_base.num;
}

int LFFMPEGSinkManager::DVDWritePacket(void* opaque, uint8_t* data, int length)
{
    auto* self = static_cast<LFFMPEGSinkManager*>(opaque);
    if (!self || !self->m_vob || length < 0)
        return AVERROR(EINVAL);
    const int taken = self->m_vob->AppendPacketData(data, length);
    // A pack cut short would move every later one: the output is lost.
    if (taken != length)
        return AVERROR(EIO);
    return length;
}

bool LFFMPEGSinkManager::OpenDVDOutput()
{
    if (!m_av.avio_alloc_context || !m_av.av_malloc || !m_av.av_free)
        return false;
    std::string folder = m_path;
    folder = dirname(folder.data());
    m_vob = std::make_unique<LVOBPackWriter>(folder, m_dvdOptions.pattern, m_dvdOptions.titleOnly, m_dvdOptions.title,
                                             m_navPacks, m_dvdOptions.splitBytes);
    if (m_vob->Failed())
        return false;
    auto* buffer = static_cast<unsigned char*>(m_av.av_malloc(kVOBPackBytes));
    if (!buffer)
        return false;
    m_dvdIO = m_av.avio_alloc_context(buffer, int(kVOBPackBytes), 1, this, nullptr, &DVDWritePacket, nullptr);
    if (!m_dvdIO) {
        m_av.av_free(buffer);
        return false;
    }
    m_dvdIO->max_packet_size = int(kVOBPackBytes);
    m_dvdIO->seekable = 0;
    m_formatContext->pb = m_dvdIO;
    return true;
}

void LFFMPEGSinkManager::NoteReferenceFrameEnd(const AVPacket* packet, uint64_t packsBefore)
{
    // Where the first three non-key pictures of a unit end, in packs from
    // its navigation pack.
    if (!m_dvd || !m_vob || !m_navPacks || !m_videoStream || packet->stream_index != m_videoStream->index ||
        (packet->flags & AV_PKT_FLAG_KEY) || m_vob->GetPackCount() == packsBefore)
        return;
    const size_t index = m_vob->GetRecordIndex();
    if (index >= m_navPacks->size())
        return;
    NAVPackData& record = (*m_navPacks)[index];
    if (packsBefore < record.navSector)
        return;
    for (int i = 0; i < 3; ++i) // the record is packed: no references into it
        if (record.referenceFrameEnds[i] == 0) {
            record.referenceFrameEnds[i] = uint32_t(packsBefore - record.navSector);
            break;
        }
}

bool LFFMPEGSinkManager::FinishDVD()
{
    if (!m_vob)
        return true;
    if (m_dvdIO && m_av.avio_flush)
        m_av.avio_flush(m_dvdIO);
    const bool ok = m_vob->Finish() && !(m_dvdIO && m_dvdIO->error < 0);
    if (m_navPacks && m_vob->GetRecordIndex() < m_navPacks->size()) {
        // The last picture's time on the stream's own clock, which starts
        // at the first picture's stamp (the muxer starts it above 0), so
        // every stamp of a record compares with the others.
        const uint64_t first = m_navPacks->front().firstVideoPTS;
        const uint64_t start = first == ~uint64_t(0) ? 0 : first;
        (*m_navPacks)[m_vob->GetRecordIndex()].lastVideoPTS = start + uint64_t(m_lastFrameMs) * 90;
    }
    return ok;
}

void LFFMPEGSinkManager::ReleaseDVDOutput()
{
    LFFMPEGFreeIOContext(m_av, m_dvdIO);
    if (m_formatContext)
        m_formatContext->pb = nullptr;
}
