#include "LMultiplexerTS.h"

#include "LRational.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kPidPAT = 0x0000, kPidSIT = 0x001F, kPidPMT = 0x0100, kPidPCR = 0x1001;
constexpr uint16_t kPidVideo = 0x1011, kPidSound = 0x1100, kPidGraphics = 0x1400, kPidNull = 0x1FFF;
constexpr int64_t kPcrStep = 8100;         // 90 ms in 90 kHz ticks
constexpr int64_t kTablesInterval = 45000; // half a second
constexpr int64_t kArrivalStep = 846;      // one packet at 48 Mbit/s in 27 MHz ticks
constexpr uint32_t kAlignedUnit = 32;      // packets of 6144 bytes

void PutTimeStamp(unsigned char* at, unsigned prefix, int64_t t)
{
    const uint64_t v = uint64_t(t);
    at[0] = static_cast<unsigned char>(prefix << 4 | ((v >> 30) & 7) << 1 | 1);
    LPutBE(at + 1, ((v >> 15) & 0x7FFF) << 1 | 1, 2);
    LPutBE(at + 3, (v & 0x7FFF) << 1 | 1, 2);
}

} // namespace

uint32_t LCRC32MPEG(const unsigned char* data, size_t bytes)
{
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < bytes; ++i)
        crc = crc << 8 ^ table[(crc >> 24 ^ data[i]) & 0xFF];
    return crc;
}

// ---- transport packets

void LTSPacket::TableSection(const std::vector<unsigned char>& section, uint16_t pid)
{
    m_pid = pid;
    m_unitStart = true;
    m_payload[0] = 0; // pointer field
    memcpy(m_payload + 1, section.data(), section.size());
    const uint32_t crc = LCRC32MPEG(section.data(), section.size());
    LPutBE(m_payload + 1 + section.size(), crc, 4);
    memset(m_payload + 5 + section.size(), 0xFF, 184 - 5 - section.size());
    m_payloadLength = 184;
}

void LTSPacket::InitPATPacket()
{
    const std::vector<unsigned char> section = {0x00, 0xB0, 17,   0x00, 0x01, 0xC1, 0x00, 0x00,
                                                0x00, 0x00, 0xE0, 0x1F, 0x00, 0x01, 0xE1, 0x00};
    TableSection(section, kPidPAT);
}

void LTSPacket::AddStream(uint8_t type, uint16_t pid, const std::vector<unsigned char>& descriptors)
{
    // Kept in the payload area until InitPMTPacket lays out the section.
    std::vector<unsigned char> entry = {type, static_cast<unsigned char>(0xE0 | pid >> 8),
                                        static_cast<unsigned char>(pid), static_cast<unsigned char>(0xF0),
                                        static_cast<unsigned char>(descriptors.size())};
    entry.insert(entry.end(), descriptors.begin(), descriptors.end());
    if (m_payloadLength + entry.size() > sizeof m_payload)
        return;
    memcpy(m_payload + m_payloadLength, entry.data(), entry.size());
    m_payloadLength += entry.size();
}

void LTSPacket::InitPMTPacket(const std::vector<unsigned char>& programInfo)
{
    const std::vector<unsigned char> streams(m_payload, m_payload + m_payloadLength);
    std::vector<unsigned char> section = {0x02, 0xB0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00,
                                          static_cast<unsigned char>(0xE0 | kPidPCR >> 8),
                                          static_cast<unsigned char>(kPidPCR & 0xFF),
                                          static_cast<unsigned char>(0xF0 | programInfo.size() >> 8),
                                          static_cast<unsigned char>(programInfo.size())};
    section.insert(section.end(), programInfo.begin(), programInfo.end());
    // Whole stream entries only, so that the section and its CRC fit.
    size_t at = 0;
    while (at + 5 <= streams.size()) {
        const size_t entry = 5 + streams[at + 4];
        if (section.size() + entry + 5 > 184)
            break;
        section.insert(section.end(), streams.begin() + long(at), streams.begin() + long(at + entry));
        at += entry;
    }
    section[2] = static_cast<unsigned char>(section.size() - 3 + 4);
    TableSection(section, kPidPMT);
}

void LTSPacket::InitSITPacket()
{
    const std::vector<unsigned char> section = {0x7F, 0xF0, 0x19, 0xFF, 0xFF, 0xC1, 0x00, 0x00,
                                                0xF0, 0x0A, 0x63, 0x08, 0xC1, 0x5A, 0xAE, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00};
    TableSection(section, kPidSIT);
}

void LTSPacket::InitNullPacket()
{
    m_pid = kPidNull;
    memset(m_payload, 0xFF, sizeof m_payload);
    m_payloadLength = 184;
}

size_t LTSPacket::InitPayloadPacket(const unsigned char* data, size_t length, uint16_t pid, uint8_t counter)
{
    m_pid = pid;
    m_counter = counter & 0x0F;
    if (length >= 184) {
        length = 184;
    } else {
        const size_t d = 184 - length;
        m_hasAdaptation = true;
        m_adaptationLength = static_cast<uint8_t>(d - 1);
        m_adaptation.assign(d > 1 ? d - 1 : 0, 0xFF);
        if (d > 1)
            m_adaptation[0] = 0; // no flags
    }
    memcpy(m_payload, data, length);
    m_payloadLength = length;
    return length;
}

void LTSPacket::AddPCR(uint64_t value)
{
    const uint64_t base = value / 300, extension = value % 300;
    m_hasAdaptation = true;
    m_adaptationLength = static_cast<uint8_t>(m_adaptationLength + 6);
    m_adaptation[0] |= 0x10;
    const unsigned char pcr[6] = {static_cast<unsigned char>(base >> 25), static_cast<unsigned char>(base >> 17),
                                  static_cast<unsigned char>(base >> 9), static_cast<unsigned char>(base >> 1),
                                  static_cast<unsigned char>((base & 1) << 7 | 0x7E | extension >> 8),
                                  static_cast<unsigned char>(extension)};
    m_adaptation.insert(m_adaptation.end(), pcr, pcr + 6);
}

void LTSPacket::AddFillerData(uint8_t count)
{
    const size_t n = std::min<size_t>(count, 183 - m_adaptationLength);
    m_adaptation.insert(m_adaptation.end(), n, 0xFF);
    m_adaptationLength = static_cast<uint8_t>(m_adaptationLength + n);
    if (m_adaptationLength >= 183)
        m_hasPayload = false;
}

size_t LTSPacket::WritePacket(unsigned char* out) const
{
    unsigned char* p = out;
    if (m_bdav) {
        LPutBE(p, m_arrivalTime, 4);
        p += 4;
    }
    p[0] = 0x47;
    p[1] = static_cast<unsigned char>((m_unitStart ? 0x40 : 0) | (m_pid >> 8 & 0x1F));
    p[2] = static_cast<unsigned char>(m_pid);
    const bool payload = m_hasPayload && !(m_hasAdaptation && m_adaptationLength >= 183);
    p[3] = static_cast<unsigned char>((m_hasAdaptation ? 0x20 : 0) | (payload ? 0x10 : 0) | m_counter);
    size_t at = 4;
    if (m_hasAdaptation) {
        p[at++] = m_adaptationLength;
        memcpy(p + at, m_adaptation.data(), m_adaptationLength);
        at += m_adaptationLength;
    }
    const size_t room = kSize - at;
    memcpy(p + at, m_payload, std::min(room, m_payloadLength));
    if (m_payloadLength < room)
        memset(p + at + m_payloadLength, 0xFF, room - m_payloadLength);
    return m_bdav ? 192 : 188;
}

size_t LTSPacket::SerializePayload(unsigned char* p, const unsigned char* data, size_t length, uint16_t pid,
                                   uint8_t counter, bool unitStart)
{
    const size_t take = std::min<size_t>(length, 184);
    p[0] = 0x47;
    p[1] = static_cast<unsigned char>((unitStart ? 0x40 : 0) | (pid >> 8 & 0x1F));
    p[2] = static_cast<unsigned char>(pid);
    size_t at = 4;
    if (take == 184) {
        p[3] = static_cast<unsigned char>(0x10 | (counter & 0x0F));
    } else {
        // Stuffing: an adaptation field of length 0, or flags 0 and 0xFF bytes.
        const size_t d = 184 - take;
        p[3] = static_cast<unsigned char>(0x30 | (counter & 0x0F));
        p[4] = static_cast<unsigned char>(d - 1);
        if (d > 1) {
            p[5] = 0;
            memset(p + 6, 0xFF, d - 2);
        }
        at = 4 + d;
    }
    memcpy(p + at, data, take);
    return take;
}

// ---- PES

LPESPacket::LPESPacket(const LMediaPacket& packet, uint8_t id, int64_t p, int64_t d, bool keep)
    : payloadSize(size_t(std::max(packet.size, 0))), pts(p), dts(d), streamId(id)
{
    const bool withDts = d != kNone;
    headerSize = withDts ? 19 : 14;
    unsigned char* b = header;
    b[0] = 0;
    b[1] = 0;
    b[2] = 1;
    b[3] = id;
    const size_t length = Size() - 6;
    LPutBE(b + 4, length > 65535 ? 0 : length, 2);
    b[6] = 0x84;
    b[7] = withDts ? 0xC0 : 0x80;
    b[8] = withDts ? 10 : 5;
    PutTimeStamp(b + 9, withDts ? 3 : 2, p);
    if (withDts)
        PutTimeStamp(b + 14, 1, d);
    if (keep && payloadSize > 0)
        owned.assign(packet.data.get(), packet.data.get() + payloadSize);
    else
        external = packet.data.get();
}

// ---- the multiplexer

LMultiplexerTS::LMultiplexerTS(const LVideoOutputSettings& settings, LOutputStreamFileNotify& stream,
                               std::string clipInfoPath)
    : m_stream(stream), m_out(stream), m_clipInfoPath(std::move(clipInfoPath)), m_bdav(settings.M2TS_BDAV),
      m_wideScreen(settings.M2TS_WideScreen), m_framerate(settings.EditOutput.Framerate), m_pat(m_bdav),
      m_pmt(m_bdav), m_sit(m_bdav)
{
}

LMultiplexerTS::~LMultiplexerTS()
{
    Finish();
}

std::string LMultiplexerTS::ClipInfoPath(const std::string& streamPath)
{
    const size_t slash = streamPath.rfind('/');
    const size_t dot = streamPath.rfind('.');
    const size_t stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot
                                                                                                   : streamPath.size();
    return streamPath.substr(0, stem) + ".clpi";
}

int LMultiplexerTS::AddVideoStream(const LMediaStreamInfo& info)
{
    if (info.format.framerate > 0)
        m_framerate = info.format.framerate;
    return 1;
}

int LMultiplexerTS::AddSoundStream(const LMediaStreamInfo&)
{
    return 2;
}

bool LMultiplexerTS::Init()
{
    if (m_initialized)
        return m_stream.IsOpen() && !m_finished;
    m_pat.InitPATPacket();
    m_sit.InitSITPacket();
    if (m_graphicsWritten) {
        m_pmt.AddStream(0x91, kPidGraphics, {});
        m_pmt.InitPMTPacket({0x05, 0x04, 'H', 'D', 'M', 'V', 0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC});
    } else {
        // Both forms carry H.264 and HDMV LPCM, so both declare them so.
        m_pmt.AddStream(0x1B, kPidVideo, {0x28, 0x04, 0x64, 0x00, 0x29, 0xBF});
        m_pmt.AddStream(0x80, kPidSound, {0x05, 0x08, 'H', 'D', 'M', 'V', 0x00, 0x80, 0x34, 0xC0});
        m_pmt.InitPMTPacket({0x05, 0x04, 'H', 'D', 'M', 'V', 0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC});
    }
    m_initialized = true;
    return m_stream.IsOpen();
}

void LMultiplexerTS::WriteTSPacket(LTSPacket& packet, bool advanceClock)
{
    if (m_bdav) {
        packet.SetArrivalTime(m_arrivalClock < 0 ? 0 : uint32_t(m_arrivalClock & 0x3FFFFFFF));
        if (advanceClock && m_arrivalClock >= 0)
            m_arrivalClock += kArrivalStep;
    }
    unsigned char bytes[192];
    m_out.Put(bytes, packet.WritePacket(bytes));
    ++m_packetCount;
}

void LMultiplexerTS::InsertPATPMTSITPackets()
{
    m_pat.SetCounter(m_tablesCounter);
    m_pmt.SetCounter(m_tablesCounter);
    WriteTSPacket(m_pat, false);
    WriteTSPacket(m_pmt, false);
    ++m_tablesCounter;
    m_sit.SetCounter(m_tablesCounter);
    WriteTSPacket(m_sit, false);
}

void LMultiplexerTS::InsertPCRPacket()
{
    if (m_bdav)
        m_arrivalClock = m_pcrValue;
    LTSPacket pcr(m_bdav);
    pcr.SetPid(kPidPCR);
    pcr.AddPCR(uint64_t(m_pcrValue));
    pcr.AddFillerData(176);
    WriteTSPacket(pcr, true);
    m_nextPcrTime += kPcrStep;
    m_pcrValue += kPcrStep * 300;
}

unsigned char* LMultiplexerTS::NextPacket()
{
    unsigned char* out = m_out.Space(m_bdav ? 192 : 188);
    if (!m_bdav)
        return out;
    LPutBE(out, m_arrivalClock < 0 ? 0 : uint64_t(m_arrivalClock & 0x3FFFFFFF), 4);
    if (m_arrivalClock >= 0)
        m_arrivalClock += kArrivalStep;
    return out + 4;
}

void LMultiplexerTS::CommitPacket()
{
    m_out.Commit(m_bdav ? 192 : 188);
    ++m_packetCount;
}

void LMultiplexerTS::WritePESPacketToStream(const LPESPacket& pes, int stream)
{
    uint16_t pid = kPidVideo;
    uint8_t* counter = &m_videoCounter;
    if (stream == 2) {
        pid = kPidSound;
        counter = &m_soundCounter;
    } else if (stream == 3) {
        pid = kPidGraphics;
        counter = &m_graphicsCounter;
        m_graphicsWritten = true;
    }
    // The first packet carries the header and the start of the payload.
    unsigned char first[184];
    const size_t head = std::min(pes.payloadSize, 184 - pes.headerSize);
    memcpy(first, pes.header, pes.headerSize);
    if (head > 0)
        memcpy(first + pes.headerSize, pes.Payload(), head);
    LTSPacket::SerializePayload(NextPacket(), first, pes.headerSize + head, pid, (*counter)++, true);
    CommitPacket();
    const unsigned char* data = pes.Payload() + head;
    size_t left = pes.payloadSize - head;
    while (left > 0) {
        const size_t taken = LTSPacket::SerializePayload(NextPacket(), data, left, pid, (*counter)++, false);
        CommitPacket();
        data += taken;
        left -= taken;
    }
    if (stream != 3)
        m_lastTime = pes.dts != LPESPacket::kNone ? pes.dts : pes.pts;
}

bool LMultiplexerTS::WritePacket(const LMediaPacket& packet, int stream)
{
    ++m_callCount;
    if (stream != 1 && stream != 2 && !(stream == 3 && m_bdav))
        return true;
    if (!m_initialized || m_finished || !m_stream.IsOpen() || m_out.Failed())
        return false;
    if (packet.size <= 0 || !packet.data || packet.timeBaseNum <= 0 || packet.timeBaseDen <= 0)
        return false;
    // Sound and graphics PES packets have a 16-bit length.
    if (stream != 1 && packet.size + 14 - 6 > 65535)
        return false;
    const LRational base{packet.timeBaseNum, packet.timeBaseDen}, clock{1, 90000};
    const int64_t stamp = packet.pts != LMediaPacket::kNoTime ? packet.pts : packet.dts;
    const int64_t p = stamp != LMediaPacket::kNoTime
                          ? LRescaleRational(stamp, base, clock, kRoundNearest) + kTimeOffset
                          : m_lastTime;
    const int64_t d = packet.dts != LMediaPacket::kNoTime
                          ? LRescaleRational(packet.dts, base, clock, kRoundNearest) + kTimeOffset
                          : p;
    m_maxPts = std::max(m_maxPts, p);
    if (!m_started) {
        // The clock starts half a second before the first frame.
        m_started = true;
        m_pcrValue = p * 300 - 13500000;
        m_arrivalClock = m_pcrValue;
        m_nextPcrTime = p;
    }
    if (m_bdav && stream == 2 && p >= m_lastTime) {
        m_pendingSound.emplace_back(packet, 0xBD, p, LPESPacket::kNone, true);
        return true;
    }
    if (m_lastTablesTime < 0 || (d - m_lastTablesTime > kTablesInterval && !m_graphicsWritten)) {
        InsertPATPMTSITPackets();
        m_lastTablesTime = d;
    }
    if (m_lastTime >= m_nextPcrTime)
        InsertPCRPacket();
    if (m_bdav && stream == 1) {
        while (!m_pendingSound.empty() && m_pendingSound.front().pts < d) {
            if (m_pendingSound.front().pts >= m_nextPcrTime)
                InsertPCRPacket();
            WritePESPacketToStream(m_pendingSound.front(), 2);
            m_pendingSound.pop_front();
        }
        if (packet.flags & LMediaPacket::kFlagKey)
            m_keyFrames.push_back({p, m_packetCount});
    }
    const bool withDts = (stream == 1 && d != p) ||
                         (stream == 3 && packet.data[0] != 0x14 && packet.data[0] != 0x80);
    const LPESPacket pes(packet, stream == 1 ? 0xE0 : 0xBD, p, withDts ? d : LPESPacket::kNone, false);
    WritePESPacketToStream(pes, stream);
    // The first packet goes out at once: a file that takes nothing is known
    // from the start. Later errors show when the buffer is written.
    if (!m_flushedOnce) {
        m_flushedOnce = true;
        m_out.Flush();
    }
    return !m_out.Failed();
}

bool LMultiplexerTS::Finish()
{
    if (m_finished)
        return m_finishResult;
    m_finished = true;
    if (!m_initialized || !m_stream.IsOpen()) {
        m_pendingSound.clear();
        return m_finishResult = false;
    }
    // The end of the sound track: what waited for video that never came.
    while (!m_pendingSound.empty()) {
        if (m_pendingSound.front().pts >= m_nextPcrTime)
            InsertPCRPacket();
        WritePESPacketToStream(m_pendingSound.front(), 2);
        m_pendingSound.pop_front();
    }
    bool ok = true;
    if (m_bdav) {
        while (m_packetCount % kAlignedUnit != 0) {
            LTSPacket null(m_bdav);
            null.InitNullPacket();
            WriteTSPacket(null, true);
        }
        ok = m_out.Flush();
        ok = BuildClipInfoFile() && ok;
    }
    ok = m_out.Flush() && ok;
    return m_finishResult = m_stream.Close() && ok;
}

std::vector<unsigned char> LMultiplexerTS::ClipInfo() const
{
    // EP map of the key frames after the first.
    std::vector<unsigned char> coarse, fine;
    if (!m_graphicsWritten && m_keyFrames.size() > 1) {
        uint32_t prevCoarse = 0, prevFineTime = 0, prevFinePacket = 0;
        for (size_t i = 1; i < m_keyFrames.size(); ++i) {
            const uint64_t t = uint64_t(m_keyFrames[i].time);
            const uint32_t s = m_keyFrames[i].packet;
            const uint32_t coarseTime = uint32_t(t >> 19 & 0x3FFF), fineTime = uint32_t(t >> 9 & 0x7FF),
                           finePacket = s & 0x1FFFF;
            if (fine.empty() || coarseTime < prevCoarse || fineTime < prevFineTime || finePacket < prevFinePacket) {
                unsigned char e[8];
                LPutBE(e, uint64_t(fine.size() / 4) << 14 | coarseTime, 4);
                LPutBE(e + 4, s, 4);
                coarse.insert(coarse.end(), e, e + 8);
            }
            unsigned char e[4];
            LPutBE(e, uint64_t(fineTime) << 17 | finePacket, 4);
            fine.insert(fine.end(), e, e + 4);
            prevCoarse = coarseTime;
            prevFineTime = fineTime;
            prevFinePacket = finePacket;
        }
    }
    const uint32_t nCoarse = uint32_t(coarse.size() / 8), nFine = uint32_t(fine.size() / 4);
    const uint32_t b = uint32_t(coarse.size() + fine.size());
    std::vector<unsigned char> out(size_t(336) + b, 0);
    unsigned char* c = out.data();
    memcpy(c, "HDMV0100", 8);
    LPutBE(c + 8, 220, 4);
    LPutBE(c + 12, 246, 4);
    LPutBE(c + 16, 308, 4);
    LPutBE(c + 20, 332 + b, 4);
    LPutBE(c + 40, 176, 4);
    c[46] = 1;
    c[47] = m_graphicsWritten ? 5 : 1;
    const int64_t seconds = std::llround(double(m_lastTime - kTimeOffset) / 90000.0);
    LPutBE(c + 52, seconds > 0 ? uint64_t(m_packetCount) * 192 / uint64_t(seconds) : 0, 4);
    LPutBE(c + 56, m_packetCount, 4);
    LPutBE(c + 188, 30, 2);
    c[190] = 0x80;
    memcpy(c + 191, "HDMV", 4);
    // Sequence information.
    LPutBE(c + 220, 22, 4);
    c[225] = 1;
    c[230] = 1;
    LPutBE(c + 232, kPidPCR, 2);
    LPutBE(c + 238, 27000000, 4);
    LPutBE(c + 242, uint64_t(m_maxPts / 2 + 22500), 4);
    // Program information.
    LPutBE(c + 246, 58, 4);
    c[251] = 1;
    LPutBE(c + 256, kPidPMT, 2);
    unsigned char* s = c + 258;
    if (m_graphicsWritten) {
        s[0] = 1;
        LPutBE(s + 2, kPidGraphics, 2);
        s[4] = 45;
        s[5] = 0x91;
        memcpy(s + 6, "eng", 3);
    } else {
        // The video format by frame rate alone: below 25 frames 6, else 4.
        auto is = [&](double rate) { return std::fabs(m_framerate - rate) <= 2.22e-16; };
        const int format = m_framerate < 25 ? 6 : 4;
        const int rate = is(24000.0 / 1001) ? 1 : is(25) ? 3 : is(30000.0 / 1001) ? 4 : 0;
        s[0] = 2;
        LPutBE(s + 2, kPidVideo, 2);
        s[4] = 21;
        s[5] = 0x1B;
        s[6] = static_cast<unsigned char>(format << 4 | rate);
        s[7] = m_wideScreen ? 0x30 : 0x20;
        LPutBE(s + 26, kPidSound, 2);
        s[28] = 21;
        s[29] = 0x80;
        s[30] = 0x34;
        memcpy(s + 31, "eng", 3);
    }
    // CPI: the EP map of the video.
    LPutBE(c + 308, b + 20, 4);
    c[313] = 1;
    if (!m_graphicsWritten) {
        c[315] = 1;
        LPutBE(c + 316, kPidVideo, 2);
        LPutBE(c + 318, uint64_t(1) << 34 | uint64_t(nCoarse) << 18 | nFine, 6);
        LPutBE(c + 324, 14, 4);
        LPutBE(c + 328, 8 * nCoarse + 4, 4);
        std::copy(coarse.begin(), coarse.end(), out.begin() + 332);
        std::copy(fine.begin(), fine.end(), out.begin() + 332 + long(coarse.size()));
    }
    return out;
}

bool LMultiplexerTS::BuildClipInfoFile()
{
    if (m_clipInfoPath.empty())
        return false;
    // Written under a temporary name and renamed: a reader never sees half a file.
    const std::vector<unsigned char> bytes = ClipInfo();
    std::string temp = m_clipInfoPath + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0;
    for (size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        at += ok ? size_t(n) : 0;
    }
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), m_clipInfoPath.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}
