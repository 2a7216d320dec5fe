/*
 * Checks a transport stream writer that makes a plain form of 188-byte packets and a Blu-ray form
 * of 192, the latter with a clip information file. The first tests examine single packets without
 * a file. The others call Init, WritePacket (1 is video, 2 is sound) and Finish, then split the
 * file with Packets to compare PIDs, counters and clocks, or hand it to ffprobe, ffmpeg and other
 * readers. Finish writes held-back sound, padding and clip information, so files are read only
 * after it. Media time 0 stands at 54,000,000 ticks of 90 kHz, or 600 s.
 */
#include "LMultiplexerTS.h"
#include "LSoundEncoderPCM.h"
#include "support/MuxPeers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace muxtest;

namespace {

LVideoOutputSettings Settings(bool bdav, double fps = 25, bool wide = false)
{
    LVideoOutputSettings s{};
    s.OutputFormat = kVideoOutputM2TS;
    s.M2TS_BDAV = bdav;
    s.M2TS_WideScreen = wide;
    s.EditOutput.Framerate = fps;
    return s;
}

std::vector<unsigned char> Bytes(size_t n, unsigned char fill)
{
    return std::vector<unsigned char>(n, fill);
}

// A transport packet of the file read back.
struct TSPacket {
    uint32_t arrival = 0;
    // Points into the buffer given to Packets, which has to outlive the list and stay unchanged.
    const unsigned char* p = nullptr; // the 188 bytes
    uint16_t Pid() const { return uint16_t((p[1] & 0x1F) << 8 | p[2]); }
    bool UnitStart() const { return p[1] & 0x40; }
    int Counter() const { return p[3] & 0x0F; }
    // When set, p[4] holds the field's length without counting itself, so the payload starts at 5
    // + p[4]. A packet without payload has length 183, which gives 188, the packet's end.
    bool HasAdaptation() const { return p[3] & 0x20; }
    // The payload behind the header and adaptation field.
    size_t PayloadAt() const { return HasAdaptation() ? 5 + p[4] : 4; }
};

std::vector<TSPacket> Packets(const std::vector<unsigned char>& f, bool bdav)
{
    std::vector<TSPacket> out;
    const size_t size = bdav ? 192 : 188;
    for (size_t at = 0; at + size <= f.size(); at += size) {
        TSPacket t;
        // The Blu-ray form puts 4 bytes in front: the low 30 bits are the arrival time, and the
        // upper two are masked off.
        if (bdav)
            t.arrival = (uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3]) &
                        0x3FFFFFFF;
        t.p = &f[at + (bdav ? 4 : 0)];
        out.push_back(t);
    }
    return out;
}

int64_t TimeStamp(const unsigned char* b)
{
    // The 33 bits are spread over 5 bytes as 3, 15 and 15, each group followed by a marker bit
    // that the shifts drop.
    return int64_t(b[0] >> 1 & 7) << 30 | int64_t(b[1]) << 22 | int64_t(b[2] >> 1) << 15 | int64_t(b[3]) << 7 |
           int64_t(b[4] >> 1);
}

int64_t PCR(const unsigned char* p)
{
    // A 33-bit base at 90 kHz times 300 plus a 9-bit extension gives 27 MHz ticks. The bytes are
    // taken from fixed places, so the packet must have an adaptation field that carries a clock.
    const int64_t base = int64_t(p[6]) << 25 | int64_t(p[7]) << 17 | int64_t(p[8]) << 9 | int64_t(p[9]) << 1 |
                         p[10] >> 7;
    return base * 300 + ((p[10] & 1) << 8 | p[11]);
}

uint32_t BE(const std::vector<unsigned char>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

class TSMultiplexer : public ::testing::Test {
protected:
    std::unique_ptr<LMultiplexerTS> Open(const LVideoOutputSettings& s, const char* name = "out.m2ts")
    {
        // Each call reopens the one m_stream and replaces m_path, so an earlier multiplexer has to
        // be finished and its file read first. Init runs here as well: the caller gets a
        // multiplexer ready for packets, or null after any failure.
        m_path = m_folder.Path(name);
        if (!m_stream.Open(m_path.c_str()))
            return nullptr;
        auto mux = std::make_unique<LMultiplexerTS>(s, m_stream, LMultiplexerTS::ClipInfoPath(m_path));
        return mux->Init() ? std::move(mux) : nullptr;
    }

    TempFolder m_folder;
    LOutputStreamFileNotify m_stream;
    std::string m_path;
};

TEST(TSTables, CRCAndFixedTables)
{
    const unsigned char check[] = "123456789";
    // This is the usual check value of CRC-32/MPEG-2; the length 9 leaves out the string's
    // terminating zero.
    EXPECT_EQ(LCRC32MPEG(check, 9), 0x0376E6E7u);
    const unsigned char sit[] = {0x7F, 0xF0, 0x19, 0xFF, 0xFF, 0xC1, 0x00, 0x00, 0xF0, 0x0A, 0x63, 0x08,
                                 0xC1, 0x5A, 0xAE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00};
    EXPECT_EQ(LCRC32MPEG(sit, sizeof sit), 0x341EE74Eu);

    unsigned char out[192];
    LTSPacket pat;
    pat.InitPATPacket();
    ASSERT_EQ(pat.WritePacket(out), 188u);
    // Section length 0x11 = 17 is 5 bytes of section header, two entries of 4 and the CRC. The
    // entries send program 0 to PID 0x1F and program 1 to PID 0x100.
    const std::vector<unsigned char> patBytes = {0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x11, 0x00, 0x01, 0xC1,
                                                 0x00, 0x00, 0x00, 0x00, 0xE0, 0x1F, 0x00, 0x01, 0xE1, 0x00};
    EXPECT_EQ(std::vector<unsigned char>(out, out + patBytes.size()), patBytes);
    // The CRC covers the 16 bytes from the table id at 5 up to 20 and stands at 21 to 24; stuffing
    // of 0xFF starts right behind it.
    EXPECT_EQ(BE(std::vector<unsigned char>(out, out + 188), 21, 4), LCRC32MPEG(out + 5, 16));
    EXPECT_EQ(out[25], 0xFF);

    LTSPacket sitPacket(true);
    sitPacket.InitSITPacket();
    ASSERT_EQ(sitPacket.WritePacket(out), 192u);
    // 4 bytes of arrival time, 4 of packet header and a pointer byte put the section at 9 and its
    // CRC at 33 to 36.
    EXPECT_EQ(std::vector<unsigned char>(out + 9, out + 9 + 24), std::vector<unsigned char>(sit, sit + 24));
    EXPECT_EQ(out[33], 0x34);
    EXPECT_EQ(out[36], 0x4E);
}

TEST(TSTables, PayloadStuffingByRemainder)
{
    struct Case {
        size_t length;
        unsigned char flags; // byte 3 without the counter
        int adaptationLength; // -1: none
        size_t payloadAt;
    };
    // A packet has room for 184 bytes. Less is made up in front of the payload: 183 needs only the
    // length byte, holding 0; 182 adds a flags byte; 1 byte needs length 182, the flags and 181
    // bytes of 0xFF. Of 200 bytes the first 184 are taken.
    const std::vector<Case> cases = {
        {200, 0x10, -1, 4}, {184, 0x10, -1, 4}, {183, 0x30, 0, 5}, {182, 0x30, 1, 6}, {1, 0x30, 182, 187},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<unsigned char> data(c.length);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i * 7 + 1);
        LTSPacket t;
        EXPECT_EQ(t.InitPayloadPacket(data.data(), data.size(), 0x1100, 0x13), std::min<size_t>(c.length, 184));
        unsigned char out[188];
        ASSERT_EQ(t.WritePacket(out), 188u);
        EXPECT_EQ(out[3], c.flags | 0x03) << "counter keeps its low 4 bits";
        EXPECT_EQ((out[1] & 0x1F) << 8 | out[2], 0x1100);
        if (c.adaptationLength >= 0) {
            EXPECT_EQ(out[4], c.adaptationLength);
            if (c.adaptationLength > 0) {
                EXPECT_EQ(out[5], 0) << "no adaptation flags";
            }
            for (size_t i = 6; i < c.payloadAt; ++i)
                ASSERT_EQ(out[i], 0xFF) << i;
        }
        EXPECT_EQ(std::vector<unsigned char>(out + c.payloadAt, out + 188),
                  std::vector<unsigned char>(data.begin(), data.begin() + long(188 - c.payloadAt)));
        // The multiplexer's direct path writes the same bytes.
        unsigned char direct[188];
        EXPECT_EQ(LTSPacket::SerializePayload(direct, data.data(), data.size(), 0x1100, 0x13, false),
                  std::min<size_t>(c.length, 184));
        EXPECT_EQ(std::vector<unsigned char>(direct, direct + 188), std::vector<unsigned char>(out, out + 188));
    }
}

TEST_F(TSMultiplexer, FirstPacketsAreGolden)
{
    for (const bool bdav : {true, false}) {
        SCOPED_TRACE(bdav ? "Blu-ray" : "plain");
        auto mux = Open(Settings(bdav), bdav ? "first.m2ts" : "plain.ts");
        ASSERT_TRUE(mux);
        EXPECT_TRUE(mux->Init()) << "a second Init changes nothing (the PMT below lists each stream once)";
        ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(300, 0xAB), 0, LMediaPacket::kNoTime, 1, 25, true), 1));
        ASSERT_TRUE(mux->Finish());
        const auto f = ReadFileBytes(m_path);
        ASSERT_EQ(f.size() % (bdav ? 192 : 188), 0u);
        const auto packets = Packets(f, bdav);
        ASSERT_GE(packets.size(), 6u);
        // Tables and clock come first, then 300 bytes of video with a 14-byte header, split into
        // 184 and 130 over two packets.
        const std::vector<uint16_t> pids = {0x0000, 0x0100, 0x001F, 0x1001, 0x1011, 0x1011};
        for (size_t i = 0; i < pids.size(); ++i)
            EXPECT_EQ(packets[i].Pid(), pids[i]) << i;
        EXPECT_EQ(packets[0].Counter(), 0);
        EXPECT_EQ(packets[1].Counter(), 0);
        EXPECT_EQ(packets[2].Counter(), 1);
        EXPECT_EQ(packets[4].Counter(), 1) << "video counter starts at 1";
        EXPECT_EQ(packets[5].Counter(), 2);
        // PCR half a second before the first frame.
        EXPECT_EQ(packets[3].p[3], 0x20) << "adaptation only";
        EXPECT_EQ(packets[3].p[4], 183);
        EXPECT_EQ(packets[3].p[5], 0x10);
        // Half a second is 45,000 ticks of 90 kHz: (54,000,000 - 45,000) * 300 = 16,186,500,000.
        EXPECT_EQ(PCR(packets[3].p), 16186500000);
        // PES with PTS 54,000,000 only.
        const unsigned char* pes = packets[4].p + 4;
        EXPECT_TRUE(packets[4].UnitStart());
        // The PES length 0x0134 = 308 is the 300 bytes of data, 3 bytes of flags and header
        // length, and 5 of PTS. 0x80 announces a PTS without a DTS, matching the prefix 2 below.
        EXPECT_EQ(std::vector<unsigned char>(pes, pes + 9),
                  (std::vector<unsigned char>{0, 0, 1, 0xE0, 0x01, 0x34, 0x84, 0x80, 5}));
        EXPECT_EQ(pes[9] >> 4, 2);
        EXPECT_EQ(TimeStamp(pes + 9), 54000000);
        // The PMT declares H.264 and HDMV LPCM in both forms.
        const unsigned char* pmt = packets[1].p + 5;
        EXPECT_EQ(pmt[0], 0x02);
        // Counts from behind the length field, CRC included: the section is 3 + 51 bytes long,
        // with its CRC at 50.
        const size_t sectionLength = size_t((pmt[1] & 0x0F) << 8 | pmt[2]);
        EXPECT_EQ(sectionLength, 51u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pmt + 14), 4), "HDMV");
        EXPECT_EQ(pmt[24], 0x1B);
        EXPECT_EQ((pmt[25] & 0x1F) << 8 | pmt[26], 0x1011);
        EXPECT_EQ(pmt[35], 0x80);
        EXPECT_EQ((pmt[36] & 0x1F) << 8 | pmt[37], 0x1100);
        EXPECT_EQ(BE(f, size_t(packets[1].p - f.data()) + 5 + 3 + sectionLength - 4, 4),
                  LCRC32MPEG(pmt, 3 + sectionLength - 4));
        struct stat st{};
        if (bdav) {
            // Arrival times keep 30 bits of the 27 MHz clock: 16,186,500,000 modulo 2^30 is
            // 80,372,640, so the first four packets arrive at the very clock value the stream
            // carries. Each video packet follows 846 ticks later, the time 188 bytes take at 48
            // Mbit/s.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(packets[size_t(i)].arrival, 80372640u) << i;
            EXPECT_EQ(packets[4].arrival, 80373486u);
            EXPECT_EQ(packets[5].arrival, 80373486u + 846);
            // 32 packets of 192 bytes are the 6144 bytes of an aligned unit; null packets fill the
            // 26 places left over.
            EXPECT_EQ(packets.size(), 32u) << "padded to an aligned unit";
            EXPECT_EQ(packets.back().Pid(), 0x1FFF);
            EXPECT_EQ(stat(LMultiplexerTS::ClipInfoPath(m_path).c_str(), &st), 0);
        } else {
            EXPECT_EQ(packets.size(), 6u) << "no padding";
            EXPECT_NE(stat(LMultiplexerTS::ClipInfoPath(m_path).c_str(), &st), 0) << "no clip information";
        }
    }
}

TEST_F(TSMultiplexer, SoundPESFillsSixteenPacketsAndPaddingCompletesTheUnit)
{
    auto mux = Open(Settings(true));
    ASSERT_TRUE(mux);
    // 4 table and clock packets and 29 of video: 33 packets.
    ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(29 * 184 - 14, 1), 0, LMediaPacket::kNoTime, 1, 90000, true), 1));
    // The video is 29 * 184 bytes less the 14-byte PES header, so it fills 29 packets exactly. 33
    // is one past a unit of 32, so Finish has to pad up to 64.
    ASSERT_EQ(mux->PacketCount(), 33u);
    ASSERT_TRUE(mux->Finish());
    EXPECT_EQ(ReadFileBytes(m_path).size(), 64u * 192);

    auto second = Open(Settings(false), "sound.ts");
    ASSERT_TRUE(second);
    // 2884 + 14 = 2898 bytes make 15 full packets and leave 138 bytes for the sixteenth.
    ASSERT_TRUE(second->WritePacket(MakePacket(Bytes(2884, 2), 0, LMediaPacket::kNoTime, 1, 96000, true), 2));
    ASSERT_TRUE(second->Finish());
    const auto f = ReadFileBytes(m_path);
    size_t sound = 0;
    for (const TSPacket& t : Packets(f, false))
        if (t.Pid() == 0x1100) {
            ++sound;
            if (sound == 16) {
                EXPECT_EQ(188 - t.PayloadAt(), 2898u - 15 * 184) << "stuffed last packet";
            }
        }
    EXPECT_EQ(sound, 16u);
}

TEST_F(TSMultiplexer, TablesRepeatOnlyBeyondHalfASecond)
{
    auto mux = Open(Settings(false), "tables.ts");
    ASSERT_TRUE(mux);
    // 45000 is exactly half a second and repeats nothing; 45001 does and starts the interval anew,
    // so 90000, only 44999 later, doesn't, and 90002 does. Three sets are written, with counters 0
    // to 2.
    for (const int64_t pts : {0, 45000, 45001, 90000, 90002})
        ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(10, 1), pts, LMediaPacket::kNoTime, 1, 90000, true), 1));
    ASSERT_TRUE(mux->Finish());
    const auto f = ReadFileBytes(m_path);
    std::vector<int> patCounters;
    for (const TSPacket& t : Packets(f, false))
        if (t.Pid() == 0)
            patCounters.push_back(t.Counter());
    EXPECT_EQ(patCounters, (std::vector<int>{0, 1, 2}));
}

TEST_F(TSMultiplexer, ClipInformationOfThreeKeyFrames)
{
    struct Case {
        double fps;
        bool wide;
        // The low digit of coding1 goes with the frame rate, and 50 gets 0; coding2 is 0x30 for
        // wide screen and otherwise 0x20.
        unsigned char coding1, coding2;
    };
    const std::vector<Case> cases = {
        {30000.0 / 1001, true, 0x44, 0x30},
        {24000.0 / 1001, false, 0x61, 0x20},
        {50, false, 0x40, 0x20},
        {25, true, 0x43, 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        auto mux = Open(Settings(true, 0, c.wide), "clip.m2ts");
        ASSERT_TRUE(mux);
        LMediaStreamInfo info;
        // The settings give rate 0 here, so the coded rates expected above have to come from this
        // stream description.
        info.format.framerate = c.fps;
        EXPECT_EQ(mux->AddVideoStream(info), 1);
        // Three key frames a second apart with a plain frame between.
        const std::vector<std::pair<int64_t, bool>> frames = {{0, true}, {45000, false}, {90000, true},
                                                               {135000, false}, {180000, true}};
        for (const auto& [pts, key] : frames)
            ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(400, 3), pts, LMediaPacket::kNoTime, 1, 90000, key), 1));
        ASSERT_TRUE(mux->Finish());
        const auto f = ReadFileBytes(m_path);
        // Holds the packet number at which each of the five frames starts, plain ones too, so the
        // key frames are at 0, 2 and 4.
        std::vector<uint32_t> keyPackets;
        const auto packets = Packets(f, true);
        for (size_t i = 0; i < packets.size(); ++i)
            if (packets[i].Pid() == 0x1011 && packets[i].UnitStart())
                keyPackets.push_back(uint32_t(i));
        ASSERT_EQ(keyPackets.size(), 5u);

        const auto clip = ReadFileBytes(LMultiplexerTS::ClipInfoPath(m_path));
        // The key frame map takes one coarse entry of 8 bytes and two fine entries of 4: b = 16,
        // and the file has 352 bytes.
        const uint32_t b = 8 + 2 * 4;
        ASSERT_EQ(clip.size(), 336 + b);
        EXPECT_EQ(std::string(clip.begin(), clip.begin() + 8), "HDMV0100");
        // Offset, width, value. The section addresses at 8 to 20 agree with the section lengths:
        // 220 + 4 + 22 = 246, 246 + 4 + 58 = 308 and 308 + 4 + 36 = 348. Presentation times are in
        // 45 kHz ticks, half the PTS; the end lies 22,500 ticks, half a second, behind the last
        // frame's stamp.
        const std::vector<std::tuple<size_t, int, uint32_t>> fields = {
            {8, 4, 220},   {12, 4, 246},   {16, 4, 308},       {20, 4, 332 + b}, {24, 4, 0},
            {40, 4, 176},  {46, 1, 1},     {47, 1, 1},         {52, 4, uint32_t(packets.size() * 192 / 2)},
            {56, 4, uint32_t(packets.size())},                 {188, 2, 30},     {190, 1, 0x80},
            {220, 4, 22},  {225, 1, 1},    {230, 1, 1},        {232, 2, 0x1001}, {238, 4, 27000000},
            {242, 4, (54000000 + 180000) / 2 + 22500},         {246, 4, 58},     {251, 1, 1},
            {256, 2, 0x0100}, {258, 1, 2}, {260, 2, 0x1011},   {262, 1, 21},     {263, 1, 0x1B},
            {264, 1, c.coding1}, {265, 1, c.coding2},          {284, 2, 0x1100}, {286, 1, 21},
            {287, 1, 0x80}, {288, 1, 0x34}, {308, 4, b + 20},  {313, 1, 1},      {315, 1, 1},
            {316, 2, 0x1011}, {318, 2, 1 << 2},  {320, 4, 1u << 18 | 2}, {324, 4, 14}, {328, 4, 12},
            {332 + b, 4, 0},
        };
        for (const auto& [at, bytes, value] : fields)
            EXPECT_EQ(BE(clip, at, bytes), value) << "at " << at;
        EXPECT_EQ(clip[319] & 0x3C, 1 << 2) << "EP stream type 1";
        EXPECT_EQ(std::string(clip.begin() + 191, clip.begin() + 195), "HDMV");
        EXPECT_EQ(std::string(clip.begin() + 289, clip.begin() + 292), "eng");
        // One coarse entry, then two fine entries (the first key frame is left out).
        const int64_t t1 = 54000000 + 90000, t2 = 54000000 + 180000;
        // Coarse entries keep the PTS from bit 19 up, fine ones bits 9 to 19. Both frames give
        // coarse 103 (54,090,000 / 524,288), so one coarse entry serves both; their fine parts are
        // 1196 and 1372, set above 17 bits of packet number.
        EXPECT_EQ(BE(clip, 332, 4), uint32_t(t1 >> 19 & 0x3FFF));
        EXPECT_EQ(BE(clip, 336, 4), keyPackets[2]);
        EXPECT_EQ(BE(clip, 340, 4), uint32_t((t1 >> 9 & 0x7FF) << 17 | keyPackets[2]));
        EXPECT_EQ(BE(clip, 344, 4), uint32_t((t2 >> 9 & 0x7FF) << 17 | keyPackets[4]));
    }
}

TEST_F(TSMultiplexer, HeldBackSoundIsWrittenBehindTheVideoAndAtTheEnd)
{
    auto mux = Open(Settings(true));
    ASSERT_TRUE(mux);
    auto sound = [&](int64_t pts) {
        return mux->WritePacket(MakePacket(Bytes(2884, uint8_t(pts / 480)), pts, LMediaPacket::kNoTime, 1, 96000,
                                           true),
                                2);
    };
    // Sound far ahead of the video is accepted but held back, so WritePacket returns true before
    // the data is in the file. The frame at 5 / 25 = 0.2 s releases part of it, and Finish writes
    // the rest.
    ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(500, 1), 0, LMediaPacket::kNoTime, 1, 25, true), 1));
    for (int64_t pts = 0; pts < 96000; pts += 480) // one second of sound
        ASSERT_TRUE(sound(pts));
    ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(500, 1), 5, LMediaPacket::kNoTime, 1, 25, false), 1));
    ASSERT_TRUE(mux->Finish());
    const auto f = ReadFileBytes(m_path);
    std::vector<int64_t> soundTimes;
    size_t lastVideo = 0, lastSound = 0, firstNull = 0;
    const auto packets = Packets(f, true);
    for (size_t i = 0; i < packets.size(); ++i) {
        const TSPacket& t = packets[i];
        if (t.Pid() == 0x1100 && t.UnitStart())
            soundTimes.push_back(TimeStamp(t.p + t.PayloadAt() + 9) - 54000000);
        if (t.Pid() == 0x1100)
            lastSound = i;
        if (t.Pid() == 0x1011 && t.UnitStart())
            lastVideo = i;
        // 0 can stand for none, since packet 0 is a table and not a null packet.
        if (t.Pid() == 0x1FFF && !firstNull)
            firstNull = i;
    }
    ASSERT_EQ(soundTimes.size(), 200u) << "every sound packet is in the file";
    // A step of 480 at 96 kHz is 450 at 90 kHz; comparing each stamp checks the order as well as
    // the number.
    for (size_t i = 0; i < soundTimes.size(); ++i)
        ASSERT_EQ(soundTimes[i], int64_t(i) * 450);
    EXPECT_GT(lastSound, lastVideo) << "sound after 0.2 s waited for the end";
    EXPECT_TRUE(firstNull == 0 || firstNull > lastSound) << "padding comes last";
}

TEST_F(TSMultiplexer, FailuresAreReported)
{
    {
        auto mux = Open(Settings(true));
        ASSERT_TRUE(mux);
        EXPECT_TRUE(mux->WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 7)) << "other streams are ignored";
        EXPECT_FALSE(mux->WritePacket(LMediaPacket{}, 1)) << "empty packet";
        // The PES length field has 16 bits, so 70,000 bytes of sound don't fit. The refusal leaves
        // the multiplexer usable, and Finish still succeeds.
        EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(70000, 1), 0, 0, 1, 96000, true), 2)) << "too long for a PES";
        EXPECT_TRUE(mux->WritePacket(MakePacket(Bytes(70000, 1), 0, 0, 1, 25, true), 1)) << "long video is fine";
        EXPECT_TRUE(mux->Finish());
        EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(10, 1), 1, 1, 1, 25, true), 1)) << "after the end";
    }
    for (const bool bdav : {true, false}) {
        SCOPED_TRACE(bdav);
        LOutputStreamFileNotify full;
        ASSERT_TRUE(full.Open("/dev/full"));
        LMultiplexerTS mux(Settings(bdav), full, m_folder.Path("full.clpi"));
        // The result of Init is left open; a failure has to surface with the first packet at the
        // latest and to last until Finish.
        mux.Init();
        EXPECT_FALSE(mux.WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 1));
        EXPECT_FALSE(mux.WritePacket(MakePacket(Bytes(10, 1), 1, 1, 1, 25, true), 1));
        EXPECT_FALSE(mux.Finish());

        LOutputStreamFileNotify closed;
        LMultiplexerTS never(Settings(bdav), closed, m_folder.Path("never.clpi"));
        EXPECT_FALSE(never.Init());
        EXPECT_FALSE(never.WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 1));
        EXPECT_FALSE(never.Finish());
    }
    {
        // Without its clip information the stream is no usable clip.
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open(m_folder.Path("lost.m2ts").c_str()));
        // The clip file is written by Finish: Init and the packet succeed despite the absent
        // folder, and the error appears only at the end.
        LMultiplexerTS mux(Settings(true), stream, m_folder.Path("no/such/folder/lost.clpi"));
        ASSERT_TRUE(mux.Init());
        EXPECT_TRUE(mux.WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 1));
        EXPECT_FALSE(mux.Finish());
    }
}

// Real H.264 and Blu-ray LPCM, fed in time order and read back by the peers.
class TSMultiplexerPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        ASSERT_TRUE(EncodeH264(320, 240, kFps, kFrames, m_video, true, 16));
        // Two seconds of two tones at 96 kHz, 16-bit values as sources deliver them (shifted by 4).
        const int frames = int(kSeconds * 96000) + 123;
        m_samples.resize(size_t(frames) * 2);
        std::vector<int> shifted(m_samples.size());
        for (int i = 0; i < frames; ++i) {
            m_samples[size_t(2 * i)] = int16_t(12000 * std::sin(2 * M_PI * 440.0 * i / 96000));
            m_samples[size_t(2 * i + 1)] = int16_t(-9000 * std::sin(2 * M_PI * 1000.0 * i / 96000) + (i & 7));
        }
        for (size_t i = 0; i < m_samples.size(); ++i)
            shifted[i] = m_samples[i] * 16;
        LSoundEncoderPCM pcm(96000, 2);
        ASSERT_TRUE(pcm.IsConfigured());
        // at counts stereo frames, hence 2 * at as the array index. The last round passes only the
        // 3707 frames that remain of 192,123.
        for (int at = 0; at < frames; at += 8192) {
            ASSERT_TRUE(pcm.Encode(shifted.data() + 2 * at, std::min(8192, frames - at)));
            for (LMediaPacket p; pcm.GetNextPacket(p);)
                m_sound.push_back(CopyPacket(p));
        }
        // Flush releases the incomplete last block; without it the final samples would be absent
        // from the file.
        ASSERT_TRUE(pcm.Flush());
        for (LMediaPacket p; pcm.GetNextPacket(p);)
            m_sound.push_back(CopyPacket(p));
    }

    void Mux(const std::string& path, bool bdav)
    {
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        LMultiplexerTS mux(Settings(bdav, kFps), stream, LMultiplexerTS::ClipInfoPath(path));
        ASSERT_TRUE(mux.Init());
        size_t v = 0, a = 0;
        while (v < m_video.size() || a < m_sound.size()) {
            // Video goes first when dts * num / den <= pts / 96000, multiplied out to avoid
            // rounding; sound stamps count samples at 96 kHz. The conditions on a and v come first
            // so that a used-up list isn't indexed.
            const bool video =
                a == m_sound.size() ||
                (v < m_video.size() && m_video[v].dts * m_video[v].timeBaseNum * 96000 <=
                                           m_sound[a].pts * m_video[v].timeBaseDen);
            ASSERT_TRUE(video ? mux.WritePacket(m_video[v++], 1) : mux.WritePacket(m_sound[a++], 2));
        }
        ASSERT_TRUE(mux.Finish());
    }

    static constexpr double kFps = 30000.0 / 1001;
    static constexpr int kFrames = 60;
    static constexpr double kSeconds = 2.0;
    TempFolder m_folder;
    std::vector<LMediaPacket> m_video, m_sound;
    std::vector<int16_t> m_samples;
};

TEST_F(TSMultiplexerPeers, PeersReadBothForms)
{
    for (const bool bdav : {true, false}) {
        const std::string name = bdav ? "sample.m2ts" : "sample.ts";
        SCOPED_TRACE(name);
        const std::string path = m_folder.Path(name);
        Mux(path, bdav);

        const ProgramRun probe = RunProgram({"ffprobe", "-v", "error", "-show_programs", "-show_streams", "-of",
                                             "flat", path});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        EXPECT_EQ(probe.err, "");
        auto f = FlatFields(probe.out);
        EXPECT_EQ(f["programs.program.0.nb_streams"], "2") << probe.out;
        EXPECT_EQ(f.count("programs.program.1.nb_streams"), 0u) << "one program";
        EXPECT_EQ(f["programs.program.0.pcr_pid"], "4097");
        // Keyed by PID, so the codec checks don't depend on the order in which ffprobe lists the
        // streams.
        std::map<std::string, std::string> byId;
        for (int i = 0; i < 2; ++i) {
            const std::string k = "streams.stream." + std::to_string(i) + ".";
            byId[f[k + "id"]] = f[k + "codec_name"];
            EXPECT_NEAR(std::strtod(f[k + "start_time"].c_str(), nullptr), 600.0, 0.1);
        }
        EXPECT_EQ(byId["0x1011"], "h264");
        EXPECT_EQ(byId["0x1100"], "pcm_bluray");

        const ProgramRun decode = RunProgram({"ffmpeg", "-nostdin", "-v", "warning", "-i", path, "-f", "null", "-"});
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.err, "") << "no warnings while decoding";

        // The sound decodes back to the samples fed, to the last one.
        const std::string back = m_folder.Path("back.raw");
        const ProgramRun pcm = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-map", "0:a",
                                           "-f", "s16le", "-c:a", "pcm_s16le", back});
        ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
        const auto raw = ReadFileBytes(back);
        ASSERT_GE(raw.size(), m_samples.size() * 2);
        ASSERT_LT(raw.size(), m_samples.size() * 2 + 2880);
        size_t mismatches = 0, firstMismatch = 0;
        for (size_t i = 0; i < raw.size() / 2; ++i) {
            const int16_t got = int16_t(raw[2 * i] | raw[2 * i + 1] << 8);
            const int16_t want = i < m_samples.size() ? m_samples[i] : 0; // the zero-padded last block
            if (got != want && mismatches++ == 0)
                firstMismatch = i;
        }
        EXPECT_EQ(mismatches, 0u) << "first at sample " << firstMismatch;

        // tstools read 188-byte packets: the Blu-ray form is read without its arrival stamps.
        if (HaveProgram("tsreport") && HaveProgram("tsinfo")) {
            std::string plain = path;
            if (bdav) {
                const auto bytes = ReadFileBytes(path);
                std::vector<unsigned char> stripped;
                for (size_t at = 0; at + 192 <= bytes.size(); at += 192)
                    stripped.insert(stripped.end(), bytes.begin() + long(at + 4), bytes.begin() + long(at + 192));
                plain = m_folder.Path("stripped.ts");
                ASSERT_TRUE(WriteFileBytes(plain, stripped));
            }
            const ProgramRun info = RunProgram({"tsinfo", "-max", "100000", plain});
            EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
            const ProgramRun report = RunProgram({"tsreport", "-timing", plain});
            EXPECT_EQ(report.exitCode, 0) << report.out << report.err;
            // Tables repeated through the stream.
            const size_t found = info.out.find("Found ");
            ASSERT_NE(found, std::string::npos) << info.out;
            int pats = 0, pmts = 0;
            ASSERT_EQ(sscanf(info.out.c_str() + found, "Found %d PAT packets and %d PMT packets", &pats, &pmts), 2);
            // One set at the start and one just beyond each half second make four in two seconds.
            EXPECT_GE(pmts, 4) << "every half second of the two";
            EXPECT_GE(pats, pmts);
            // The program clock at most 100 ms apart, over the whole stream.
            std::vector<long long> pcrs;
            std::istringstream lines(report.out);
            for (std::string line; std::getline(lines, line);) {
                long long pcr = 0;
                if (sscanf(line.c_str(), " .. PCR %lld", &pcr) == 1)
                    pcrs.push_back(pcr);
            }
            ASSERT_GE(pcrs.size(), 20u);
            // 2,700,000 ticks of 27 MHz are 100 ms. The span check behind the loop, 1.9 s, makes
            // sure the clock runs on towards the end and isn't just dense at the start.
            for (size_t i = 1; i < pcrs.size(); ++i)
                ASSERT_LE(pcrs[i] - pcrs[i - 1], 2700000) << i;
            EXPECT_GE(pcrs.back() - pcrs.front(), 27000000LL * 19 / 10);
        }
        KeepSample(path, name);
        if (bdav)
            KeepSample(LMultiplexerTS::ClipInfoPath(path), "sample.clpi");
    }
}

} // namespace
