// Subtitle streams of the FFmpeg sink manager: one stream per track of the
// attached container (DVD bitmaps, plain text, ASS), each item written once
// after the first video frame at or past its start.
#include "LFFMPEGSinkManager.h"

#include "LFFMPEGOutputCommon.h"
#include "LSubtitleContainer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t kSubtitleBufferBytes = 900000;
constexpr int kSubtitleBitmap = 1, kSubtitleText = 2, kSubtitleASS = 3;

// Today's ids of the track kinds' codecs (the text and ASS encoders take
// ASS events and write their own form); MP4 and QuickTime files carry text
// only as timed text.
AVCodecID SubtitleCodec(int kind, const char* formatName)
{
    const bool timedText = strstr(formatName, "mp4") || strstr(formatName, "mov") || strstr(formatName, "3gp") ||
                           strcmp(formatName, "psp") == 0 || strcmp(formatName, "ipod") == 0;
    switch (kind) {
    case kSubtitleText:
        return timedText ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_TEXT;
    case kSubtitleASS:
        return timedText ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_ASS;
    default:
        return AV_CODEC_ID_DVD_SUBTITLE;
    }
}

// The script header the text and ASS encoders need: one default style.
std::string ASSHeader(int width, int height)
{
    return "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: " + std::to_string(width) +
           "\r\nPlayResY: " + std::to_string(height) +
           "\r\n\r\n[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
           "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\nStyle: Default,Sans,16,&Hffffff,&Hffffff,&H0,"
           "&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, "
           "MarginL, MarginR, MarginV, Effect, Text\r\n";
}

// One ASS event (read order, layer, style, name, margins, effect, text);
// line breaks of plain text become ASS breaks.
std::string ASSEvent(int readOrder, const LSubtitleClip& item, bool plainText)
{
    std::string text = item.text ? item.text : "";
    if (plainText) {
        std::string escaped;
        for (char ch : text)
            if (ch == '\n')
                escaped += "\\N";
            else if (ch != '\r')
                escaped += ch;
        text = escaped;
    }
    return std::to_string(readOrder) + ",0,Default,," + std::to_string(std::max(0, item.marginLeft)) + "," +
           std::to_string(std::max(0, item.marginRight)) + "," + std::to_string(std::max(0, item.marginBottom)) +
           ",," + text;
}

} // namespace

bool LDVDSubtitleShowContrast(uint8_t* data, int size)
{
    static const uint8_t kSequence[] = {0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00};
    if (!data || size <= 0)
        return false;
    uint8_t* end = data + size;
    uint8_t* at = std::search(data, end, std::begin(kSequence), std::end(kSequence));
    if (at == end)
        return false;
    at[4] = 0xF8;
    at[5] = 0x80;
    return true;
}

bool LFFMPEGSinkManager::InitSubtitles()
{
    if (!m_subtitles || m_subtitles->GetCount() <= 0 || !m_subtitleStreams.empty())
        return true;
    if (!m_av.avformat_new_stream || !m_av.avcodec_find_encoder || !m_av.avcodec_alloc_context3 ||
        !m_av.avcodec_open2 || !m_av.avcodec_parameters_from_context || !m_av.av_malloc)
        return false;
    m_subtitleBuffer.assign(kSubtitleBufferBytes, 0);
    const int width = m_videoContext ? m_videoContext->width : m_videoFormat.width;
    const int height = m_videoContext ? m_videoContext->height : m_videoFormat.height;
    bool ok = true;
    for (int i = 0; i < m_subtitles->GetCount(); ++i) {
        const int kind = m_subtitles->GetStream(i)->kind;
        const AVCodecID id = SubtitleCodec(kind, FormatName());
        // A track the container cannot carry is left out; the video is
        // still written.
        const bool programStream = strcmp(FormatName(), "dvd") == 0 || strstr(FormatName(), "mpeg") ||
                                   strstr(FormatName(), "vcd") || strcmp(FormatName(), "vob") == 0;
        if ((programStream && id != AV_CODEC_ID_DVD_SUBTITLE) ||
            (m_av.avformat_query_codec && m_av.avformat_query_codec(m_outputFormat, id, FF_COMPLIANCE_NORMAL) == 0)) {
            ok = false;
            continue;
        }
        const AVCodec* encoder = m_av.avcodec_find_encoder(id);
        AVStream* stream = encoder ? m_av.avformat_new_stream(m_formatContext, nullptr) : nullptr;
        AVCodecContext* c = stream ? m_av.avcodec_alloc_context3(encoder) : nullptr;
        if (!c) {
            ok = false;
            continue;
        }
        c->codec_type = AVMEDIA_TYPE_SUBTITLE;
        c->codec_id = encoder->id;
        c->thread_count = 1;
        c->time_base = AVRational{1, 1000};
        c->width = width;
        c->height = height;
        if (id != AV_CODEC_ID_DVD_SUBTITLE) {
            const std::string header = ASSHeader(width, height);
            c->subtitle_header = static_cast<uint8_t*>(m_av.av_malloc(header.size() + 1));
            if (c->subtitle_header) {
                memcpy(c->subtitle_header, header.c_str(), header.size() + 1);
                c->subtitle_header_size = int(header.size());
            }
        }
        // Today's FFmpeg encodes subtitles only through an opened codec.
        if (m_av.avcodec_open2(c, encoder, nullptr) < 0 ||
            m_av.avcodec_parameters_from_context(stream->codecpar, c) < 0) {
            m_av.avcodec_free_context(&c);
            ok = false;
            continue;
        }
        stream->time_base = c->time_base;
        m_subtitleStreams.push_back({i, c, stream});
    }
    return ok;
}

void LFFMPEGSinkManager::CloseSubtitles()
{
    for (SubtitleStream& s : m_subtitleStreams)
        if (m_av.avcodec_free_context)
            m_av.avcodec_free_context(&s.context);
    m_subtitleStreams.clear();
    m_subtitleBuffer.clear();
    m_subtitleBuffer.shrink_to_fit();
}

bool LFFMPEGSinkManager::WriteSubtitle(int index, int64_t timeMs)
{
    if (index < 0 || index >= int(m_subtitleStreams.size()) || !m_subtitles || !m_headerWritten || m_finished)
        return false;
    const SubtitleStream& s = m_subtitleStreams[size_t(index)];
    LSubtitleStream* track = m_subtitles->GetStream(s.track);
    if (!track)
        return true;
    const int kind = track->kind;
    const int frameWidth = s.context->width, frameHeight = s.context->height;

    AVSubtitleRect rect{};
    std::vector<uint8_t> indices;
    uint32_t palette[16];
    std::string event;
    LSubtitleClip* item = track->clips.GetFirst();
    for (; item; item = item->next) {
        // Items already in the file are passed over, so a list that keeps
        // them still gets each later one written once.
        if (item->written || item->durationMs < 0)
            continue;
        if (item->startMs > timeMs)
            return true;
        item->written = true;
        if (kind != kSubtitleBitmap)
            break;
        if (!item->hasImage || !item->image || !item->image->IsValid() ||
            item->image->GetCode() != kPixelFormatI8)
            continue; // nothing to show: the next item
        // Large margins leave nothing rather than a negative size, and the
        // rectangle never reaches past the bitmap it is read from.
        const LImageBuffer& bitmap = *item->image;
        rect.x = std::max(0, item->marginLeft);
        rect.y = std::max(2, item->marginTop);
        rect.w = std::clamp(frameWidth - item->marginLeft - item->marginRight, 0, bitmap.GetWidth());
        rect.h = std::clamp(frameHeight - item->marginTop - item->marginBottom, 0, bitmap.GetHeight());
        break;
    }
    if (!item)
        return true;

    AVSubtitle subtitle{};
    AVSubtitleRect* rects[1] = {&rect};
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.start_display_time = 0;
    subtitle.end_display_time = uint32_t(std::min<int64_t>(item->durationMs, UINT32_MAX));
    subtitle.pts = item->startMs * 1000; // AV_TIME_BASE
    if (kind == kSubtitleBitmap) {
        if (rect.w == 0 || rect.h == 0)
            return true;
        subtitle.format = 0; // graphics
        rect.type = SUBTITLE_BITMAP;
        rect.nb_colors = 4;
        // The picture as indices into the four colours the sub-picture has.
        indices.resize(size_t(rect.w) * size_t(rect.h));
        for (int y = 0; y < rect.h; ++y) {
            const uint8_t* row = item->image->GetScreenRow(y);
            for (int x = 0; x < rect.w; ++x)
                indices[size_t(y) * size_t(rect.w) + size_t(x)] = row[x] & 3;
        }
        for (int i = 0; i < 16; ++i)
            palette[i] = 0xFF000000u + 15u * uint32_t(i);
        rect.data[0] = indices.data();
        rect.linesize[0] = rect.w;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.linesize[1] = 64;
    } else {
        subtitle.format = 1; // text
        rect.type = SUBTITLE_ASS;
        event = ASSEvent(int(item->startMs & 0x7FFFFFFF), *item, kind == kSubtitleText);
        rect.ass = event.data();
    }

    if (!m_av.avcodec_encode_subtitle)
        return false;
    const int bytes = m_av.avcodec_encode_subtitle(s.context, m_subtitleBuffer.data(), int(m_subtitleBuffer.size()),
                                                   &subtitle);
    if (bytes < 0) {
        m_error = kErrorEncode;
        return false;
    }
    if (bytes == 0)
        return true;
    if (kind == kSubtitleBitmap)
        LDVDSubtitleShowContrast(m_subtitleBuffer.data(), bytes);
    LFFMPEGPacket packet(m_av);
    if (!packet || !packet.Fill(m_subtitleBuffer.data(), bytes))
        return false;
    packet->stream_index = s.stream->index;
    packet->pts = packet->dts = LFFMPEGRescale(m_av, item->startMs, AVRational{1, 1000}, s.stream->time_base);
    packet->duration = LFFMPEGRescale(m_av, item->durationMs, AVRational{1, 1000}, s.stream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->pos = -1;
    if (WritePacket(packet.get()) < 0) {
        FailedWrite();
        return false;
    }
    return true;
}
