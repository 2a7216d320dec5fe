/*
 * Checks an AVI writer in two ways: tests on filler bytes read the finished file back at fixed
 * offsets, and a last test has ffprobe and ffmpeg read files made from encoded video and sound. A
 * file is made by opening a stream, adding video (index 0) and perhaps sound (index 1), then
 * calling Init, WritePacket and Stop in that order; its bytes are read only after Stop. Streams
 * can't join after Init, and packets are refused before Init and after Stop. MoviChunks turns the
 * file into a chunk list that the size, order and index checks share.
 */
#include "LMultiplexerAVI.h"
#include "support/MuxPeers.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace muxtest;

namespace {

constexpr uint32_t kV = 40; // BITMAPINFOHEADER
constexpr uint32_t kE = 12; // MP3 extension of WAVEFORMATEX

std::vector<unsigned char> Bytes(size_t n, unsigned char fill)
{
    return std::vector<unsigned char>(n, fill);
}

// A chunk of a "movi" list as read back.
struct Chunk {
    std::string id;
    // Position of the 8-byte chunk header, so the payload starts at at + 8.
    size_t at;
    // Payload size from the header; the pad byte behind an odd payload isn't counted.
    uint32_t size;
};

// The chunks of every "movi" list of the file, in order.
std::vector<Chunk> MoviChunks(const std::vector<unsigned char>& f)
{
    std::vector<Chunk> chunks;
    size_t at = 0;
    while (at + 12 <= f.size() && Code(f, at) == "RIFF") {
        const size_t riffEnd = at + 8 + LE32(f, at + 4);
        size_t p = at + 12;
        while (p + 8 <= riffEnd && p + 8 <= f.size()) {
            if (Code(f, p) == "LIST" && Code(f, p + 8) == "movi") {
                // A list size includes the 4 bytes of "movi", so the end counts from p + 8 while
                // the first chunk stands at p + 12.
                const size_t moviEnd = p + 8 + LE32(f, p + 4);
                for (size_t c = p + 12; c + 8 <= moviEnd;) {
                    chunks.push_back({Code(f, c), c, LE32(f, c + 4)});
                    // Chunks start on even offsets and the pad byte isn't in the size: 51 bytes
                    // advance by 8 + 51 + 1 = 60. Without the last term the next code would be
                    // read a byte early.
                    c += 8 + LE32(f, c + 4) + (LE32(f, c + 4) & 1);
                }
                p = moviEnd;
            } else {
                p += 8 + LE32(f, p + 4) + (LE32(f, p + 4) & 1);
            }
        }
        at = riffEnd;
    }
    return chunks;
}

class AVIMultiplexer : public ::testing::Test {
protected:
    std::string Path(const char* name = "out.avi") const { return m_folder.Path(name); }

    // A multiplexer on a fresh file with a video stream (and MP3 sound).
    std::unique_ptr<LMultiplexerAVI> Open(bool sound, double fps = 25, LMultiplexerAVI::Limits limits = {},
                                          const char* name = "out.avi")
    {
        if (!m_stream.Open(Path(name).c_str()))
            return nullptr;
        auto mux = std::make_unique<LMultiplexerAVI>(m_stream, limits);
        if (mux->AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), fps) != 0)
            return nullptr;
        if (sound && mux->AddSoundStream(LMakeMP3WaveFormat(44100, 2, 128)) != 1)
            return nullptr;
        return mux;
    }

    // The stream is a member so that it outlives the multiplexer Open returns, which writes to it.
    // Members are destroyed in reverse order, so the stream goes before the folder holding its
    // file.
    TempFolder m_folder;
    LOutputStreamFileNotify m_stream;
};

TEST_F(AVIMultiplexer, HeaderLayoutOfATinyFileWithAndWithoutSound)
{
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "video only");
        LOutputStreamFileNotify stream;
        const std::string path = Path(sound ? "av.avi" : "v.avi");
        ASSERT_TRUE(stream.Open(path.c_str()));
        LMultiplexerAVI mux(stream);
        ASSERT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), 25), 0);
        if (sound) {
            ASSERT_EQ(mux.AddSoundStream(LMakeMP3WaveFormat(44100, 2, 128)), 1);
        }
        // With video only, the header is 172 bytes up to the format, kV, a super index chunk of 8
        // + 16024 and 12 bytes of list header for "movi": 16216 + kV. Sound adds a second stream
        // list of 16134 + kE bytes.
        const uint32_t h = sound ? 32350 + kV + kE : 16216 + kV;
        EXPECT_EQ(mux.HeaderSize(), h);
        ASSERT_TRUE(mux.Init());
        ASSERT_TRUE(mux.WritePacket(MakePacket(Bytes(100, 1), 0, LMediaPacket::kNoTime, 1, 25, true), 0));
        ASSERT_TRUE(mux.WritePacket(MakePacket(Bytes(51, 2), 1, LMediaPacket::kNoTime, 1, 25, false), 0));
        if (sound) {
            ASSERT_TRUE(mux.WritePacket(MakePacket(Bytes(417, 3), 0, LMediaPacket::kNoTime, 1, 44100, true), 1));
        }
        ASSERT_TRUE(mux.Stop());

        const auto f = ReadFileBytes(path);
        // Frames, sound, then the standard indices (hidden as "JUNK").
        const uint32_t chunks = 108 + 60 + (sound ? 426 + 40 : 0) + 48;
        // Each frame or sound chunk has one 16-byte entry here; the standard indices have none. In
        // the sum above, a chunk counts its 8 header bytes and padding (100 gives 108, 51 gives
        // 60, 417 gives 426), and a standard index takes 32 bytes plus 8 per entry: 40 for one
        // sound chunk, 48 for two frames.
        const uint32_t idx1 = 8 + 16 * (sound ? 3 : 2);
        ASSERT_EQ(f.size(), h + chunks + idx1);
        const std::vector<std::pair<size_t, std::string>> codes = {
            {0, "RIFF"},           {8, "AVI "},           {12, "LIST"},          {20, "hdrl"},
            {24, "avih"},          {88, "LIST"},          {96, "strl"},          {100, "strh"},
            {108, "vids"},         {112, "H264"},         {164, "strf"},         {172 + kV, "JUNK"},
            {h - 12, "LIST"},      {h - 4, "movi"},       {h, "00dc"},           {h + chunks, "idx1"}};
        for (const auto& [at, code] : codes)
            EXPECT_EQ(Code(f, at), code) << "at " << at;
        // A size leaves out the 8 bytes of its own chunk header: the RIFF chunk has the file size
        // less 8, and the "hdrl" list, running from 20 to h - 12, has h - 32. The video stream
        // list has 4 + 64 + 8 + kV + 8 + 16024 = kV + 16108.
        const std::vector<std::pair<size_t, uint32_t>> numbers = {
            {4, uint32_t(f.size() - 8)}, // the only RIFF chunk
            {16, h - 32},
            {28, 56},
            {32, 40000},   // microseconds per frame
            {40, 2},       // padding granularity
            {44, 0x10810}, // flags
            {48, 0},       // total frames stand in the stream header
            {56, sound ? 2u : 1u},
            {60, 1048576},
            {64, 64},
            {68, 48},
            {92, kV + 16108},
            {104, 56},
            {128, 1},  // scale
            {132, 25}, // rate
            {140, 2},  // length in frames
            {144, 108}, // largest video chunk with its header
            {168, kV},
            {176 + kV, 16024},
            {180 + kV, 4}, // longs per super index entry
            {h - 8, chunks + 4},
            {h + chunks + 4, idx1 - 8},
        };
        for (const auto& [at, value] : numbers)
            EXPECT_EQ(LE32(f, at), value) << "at " << at;
        if (sound) {
            // The sound stream list starts where the "movi" list stands without sound, and repeats
            // the video layout with a format of 18 + kE bytes. Its size is 4 + 64 + 8 + 18 + kE +
            // 8 + 16024 = kE + 16126.
            const std::vector<std::pair<size_t, std::string>> soundCodes = {
                {16204 + kV, "LIST"}, {16212 + kV, "strl"}, {16216 + kV, "strh"}, {16224 + kV, "auds"},
                {16280 + kV, "strf"}, {16306 + kV + kE, "JUNK"}};
            for (const auto& [at, code] : soundCodes)
                EXPECT_EQ(Code(f, at), code) << "at " << at;
            EXPECT_EQ(LE32(f, 16208 + kV), kE + 16126);
            EXPECT_EQ(LE32(f, 16284 + kV), 18 + kE);
            EXPECT_EQ(LE16(f, 16288 + kV), 0x55u);
            EXPECT_EQ(LE32(f, 16310 + kV + kE), 16024u);
        }
        // "idx1" offsets are file positions of the chunk headers.
        EXPECT_EQ(Code(f, h + chunks + 8), "00dc");
        // 0x10 is the key frame flag; the next entry, 16 bytes on, carries 0 for the plain frame.
        EXPECT_EQ(LE32(f, h + chunks + 12), 0x10u);
        EXPECT_EQ(LE32(f, h + chunks + 16), h);
        EXPECT_EQ(LE32(f, h + chunks + 20), 100u);
        EXPECT_EQ(LE32(f, h + chunks + 28), 0u) << "second frame is not a key frame";
        EXPECT_EQ(LE32(f, h + chunks + 32), h + 108);
    }
}

TEST_F(AVIMultiplexer, StampGapsBecomeEmptyChunksAndReorderedFramesDoNot)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int64_t>> stamps; // pts, dts
        std::vector<uint32_t> sizes;                     // chunks written, in order
    };
    const int64_t none = LMediaPacket::kNoTime;
    // Without a decoding stamp the frame number comes from pts. Stamps 0, 1, 3 leave number 2
    // free, and a chunk of size 0 fills it so that later frames keep their time. With dts -1, 0,
    // 1, 2 there is no gap, though pts jumps from 0 to 3. Packet i has 10 + i bytes, which
    // identifies it.
    const std::vector<Case> cases = {
        {"stamps 0 1 3", {{0, none}, {1, none}, {3, none}}, {10, 11, 0, 12}},
        {"B-frames in decoding order", {{0, -1}, {3, 0}, {1, 1}, {2, 2}}, {10, 11, 12, 13}},
        {"first frame late", {{2, none}, {3, none}}, {0, 0, 10, 11}},
        {"stamps in milliseconds", {{0, none}, {40, none}, {120, none}}, {10, 11, 0, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open(Path().c_str()));
        LMultiplexerAVI mux(stream);
        ASSERT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), 25), 0);
        ASSERT_TRUE(mux.Init());
        // At 25 frames per second a frame lasts 40 ms, so stamps 0, 40 and 120 are frames 0, 1 and
        // 3, and number 2 becomes an empty chunk.
        const bool ms = std::string(c.name).find("milli") != std::string::npos;
        for (size_t i = 0; i < c.stamps.size(); ++i)
            ASSERT_TRUE(mux.WritePacket(
                MakePacket(Bytes(10 + i, 7), c.stamps[i].first, c.stamps[i].second, 1, ms ? 1000 : 25, i == 0), 0));
        ASSERT_TRUE(mux.Stop());
        const auto f = ReadFileBytes(Path());
        std::vector<uint32_t> sizes;
        size_t emptyAt = 0;
        for (const Chunk& ch : MoviChunks(f))
            if (ch.id == "00dc") {
                if (ch.size == 0 && !emptyAt)
                    emptyAt = ch.at;
                sizes.push_back(ch.size);
            }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(LE32(f, 140), c.sizes.size()) << "stream length";
        // The legacy index marks the empty chunks as not key frames.
        const size_t idx1 = f.size() - 8 - 16 * c.sizes.size();
        ASSERT_EQ(Code(f, idx1), "idx1");
        for (size_t i = 0; i < c.sizes.size(); ++i)
            if (c.sizes[i] == 0) {
                EXPECT_EQ(LE32(f, idx1 + 8 + 16 * i + 4), 0u);
            }
    }
}

TEST_F(AVIMultiplexer, FrameRateGivesTimeBaseAndFrameDuration)
{
    struct Case {
        double fps;
        int result;
        uint32_t scale, rate;
        // In units of 100 ns, rounded: 10,000,000 * 1001 / 30000 = 333666.7 becomes 333667.
        int64_t duration;
        // Truncated, unlike the duration: 33366.67 is stored as 33366.
        uint32_t microseconds;
    };
    // Rates given as quotients have to come back as the exact pair, 30000/1001 or 24000/1001.
    // Zero, negative, very small and NaN rates are refused.
    const std::vector<Case> cases = {
        {30000.0 / 1001, 0, 1001, 30000, 333667, 33366},
        {25, 0, 1, 25, 400000, 40000},
        {30, 0, 1, 30, 333333, 33333},
        {24000.0 / 1001, 0, 1001, 24000, 417083, 41708},
        {0, -1, 0, 0, 0, 0},
        {0.005, -1, 0, 0, 0, 0},
        {std::nan(""), -1, 0, 0, 0, 0},
        {-25, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open(Path().c_str()));
        LMultiplexerAVI mux(stream);
        ASSERT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), c.fps), c.result);
        if (c.result != 0) {
            EXPECT_FALSE(mux.Init()) << "no video stream";
            continue;
        }
        EXPECT_EQ(mux.VideoScale(), c.scale);
        EXPECT_EQ(mux.VideoRate(), c.rate);
        EXPECT_EQ(mux.FrameDuration(), c.duration);
        EXPECT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), c.fps), -1) << "second video stream";
        ASSERT_TRUE(mux.Init());
        ASSERT_TRUE(mux.Stop());
        const auto f = ReadFileBytes(Path());
        EXPECT_EQ(LE32(f, 32), c.microseconds);
        EXPECT_EQ(LE32(f, 128), c.scale);
        EXPECT_EQ(LE32(f, 132), c.rate);
    }
}

TEST_F(AVIMultiplexer, MP3IsRecutIntoBlocksAndItsEndIsKept)
{
    auto mux = Open(true);
    ASSERT_TRUE(mux);
    ASSERT_TRUE(mux->Init());
    ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(10, 1), 0, LMediaPacket::kNoTime, 1, 25, true), 0));
    // MP3 frames of 417 and 418 bytes (padding), as the encoder gives them.
    std::vector<unsigned char> fed;
    // The lengths add up to 3093 bytes and don't match the block size: 1000 spans several blocks,
    // and 5 is far less than one.
    const std::vector<size_t> frames = {418, 417, 418, 418, 417, 1000, 5};
    int64_t pts = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<unsigned char> b(frames[i]);
        // Each byte holds its position in the whole feed modulo 256. As 417 isn't a multiple of
        // 256, a lost, repeated or swapped block shows up in the comparison.
        for (size_t k = 0; k < b.size(); ++k)
            b[k] = static_cast<unsigned char>(fed.size() + k);
        fed.insert(fed.end(), b.begin(), b.end());
        ASSERT_TRUE(mux->WritePacket(MakePacket(b, pts, LMediaPacket::kNoTime, 1, 44100, true), 1));
        pts += 1152;
    }
    ASSERT_TRUE(mux->Stop());
    const auto f = ReadFileBytes(Path());
    std::vector<unsigned char> back;
    std::vector<uint32_t> sizes;
    for (const Chunk& c : MoviChunks(f))
        if (c.id == "01wb") {
            sizes.push_back(c.size);
            back.insert(back.end(), f.begin() + long(c.at + 8), f.begin() + long(c.at + 8 + c.size));
            if (c.size & 1) {
                EXPECT_EQ(f[c.at + 8 + c.size], 0) << "pad byte";
            }
        }
    // A block is 144 * 128000 / 44100 = 417 bytes, rounded down. Seven blocks take 2919 of the
    // 3093 bytes, and the remaining 174 go out with Stop.
    const std::vector<uint32_t> expected = {417, 417, 417, 417, 417, 417, 417, 174};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(back, fed) << "every byte in order, the last short block included";
    const size_t strh = 16216 + kV + 8;
    EXPECT_EQ(LE32(f, strh + 20), 1u) << "scale";
    // Rate over scale is bytes per second, 128000 / 8, so with a sample size of 1 the stream's
    // length counts bytes and not chunks.
    EXPECT_EQ(LE32(f, strh + 24), 16000u) << "rate";
    EXPECT_EQ(LE32(f, strh + 32), fed.size()) << "length in bytes";
    EXPECT_EQ(LE32(f, strh + 36), 426u) << "suggested buffer";
    EXPECT_EQ(LE32(f, strh + 44), 1u) << "sample size";
}

TEST_F(AVIMultiplexer, FullStandardIndexOpensTheNextOne)
{
    auto mux = Open(true);
    ASSERT_TRUE(mux);
    ASSERT_TRUE(mux->Init());
    ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(417, 9), 0, LMediaPacket::kNoTime, 1, 44100, true), 1));
    for (int i = 0; i < 15001; ++i)
        ASSERT_TRUE(mux->WritePacket(MakePacket(Bytes(4, 1), i, LMediaPacket::kNoTime, 1, 25, i % 50 == 0), 0));
    ASSERT_TRUE(mux->Stop());
    const auto f = ReadFileBytes(Path());
    // Below the first limit the standard indices are hidden as "JUNK".
    std::vector<std::pair<std::string, uint32_t>> indices;
    // Inside a standard index the entry count is 12 bytes and the indexed chunk's code 16 bytes
    // behind the start of the chunk header. No sound follows the first packet, so no second sound
    // index appears; Stop writes the last video index with its one entry.
    for (const Chunk& c : MoviChunks(f))
        if (c.id == "JUNK")
            indices.emplace_back(Code(f, c.at + 16), LE32(f, c.at + 12));
    // The 15,001st frame completes the video index and the open sound index.
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"00dc", 15000}, {"01wb", 1}, {"00dc", 1}};
    EXPECT_EQ(indices, expected);
    // The super index in the header lists both video indices.
    EXPECT_EQ(Code(f, 172 + kV), "JUNK");
    EXPECT_EQ(LE32(f, 184 + kV), 2u) << "entries in use";
    // Super index entries of 16 bytes start at 204 + kV; their last 4 bytes hold the number of
    // frames covered.
    EXPECT_EQ(LE32(f, 204 + kV + 12), 15000u) << "duration of the first";
    EXPECT_EQ(LE32(f, 204 + kV + 16 + 12), 1u);
    EXPECT_EQ(LE32(f, 140), 15001u);
}

TEST_F(AVIMultiplexer, RefusedStreamsAndEmptyPackets)
{
    auto mux = Open(false);
    ASSERT_TRUE(mux);
    EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 0)) << "before Init";
    ASSERT_TRUE(mux->Init());
    EXPECT_FALSE(mux->Init()) << "twice";
    EXPECT_EQ(mux->AddSoundStream(LMakeMP3WaveFormat(44100, 2, 128)), -1) << "after Init";
    const uint64_t before = m_stream.BytesWritten();
    EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 2));
    EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), -1));
    EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 1)) << "no sound stream";
    EXPECT_TRUE(mux->WritePacket(LMediaPacket{}, 0)) << "an empty packet";
    EXPECT_EQ(m_stream.BytesWritten(), before);
    // Filling such a gap would take 2,160,001 empty chunks. The refusal must not advance the
    // stream either: the next packet, with stamp 3, still gets the empty chunks 0, 1 and 2 in
    // front of it.
    EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(10, 1), 25 * 86400 + 1, LMediaPacket::kNoTime, 1, 25, true), 0))
        << "a stamp more than a day ahead";
    EXPECT_TRUE(mux->WritePacket(MakePacket(Bytes(10, 1), 3, LMediaPacket::kNoTime, 1, 25, true), 0))
        << "the stream goes on";
    EXPECT_TRUE(mux->Stop());
    EXPECT_EQ(LE32(ReadFileBytes(Path()), 140), 4u) << "three empty chunks and the frame";
    EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 0)) << "after Stop";

    LOutputStreamFileNotify stream;
    ASSERT_TRUE(stream.Open(Path("bad.avi").c_str()));
    LMultiplexerAVI bad(stream);
    EXPECT_EQ(bad.AddVideoStream(std::vector<unsigned char>(12, 0), 25), -1) << "short format";
    EXPECT_EQ(bad.AddSoundStream(std::vector<unsigned char>(10, 0)), -1) << "short format";
    std::vector<unsigned char> lying = LMakeMP3WaveFormat(44100, 2, 128);
    // Byte 16 is the low byte of the extension size field (cbSize). Only 12 bytes follow the
    // 18-byte structure, so copying 200 would read past the end.
    lying[16] = 200; // more extra bytes than given
    EXPECT_EQ(bad.AddSoundStream(lying), -1);
    EXPECT_FALSE(bad.Init()) << "no video";
    EXPECT_FALSE(bad.Stop());
}

TEST_F(AVIMultiplexer, FullSuperIndexStopsWritingButFinishesTheFile)
{
    LMultiplexerAVI::Limits limits;
    // Two indices of two entries give room for 2 * 2 = 4 frames, so the fifth packet is refused.
    // The refusal lasts, yet Stop still completes the header and returns true.
    limits.indexEntries = 2;
    limits.superEntries = 2;
    auto mux = Open(false, 25, limits);
    ASSERT_TRUE(mux);
    ASSERT_TRUE(mux->Init());
    int written = 0;
    for (int i = 0; i < 10; ++i)
        if (mux->WritePacket(MakePacket(Bytes(8, 1), i, LMediaPacket::kNoTime, 1, 25, true), 0))
            ++written;
        else
            break;
    EXPECT_EQ(written, 4);
    EXPECT_FALSE(mux->WritePacket(MakePacket(Bytes(8, 1), 9, LMediaPacket::kNoTime, 1, 25, true), 0));
    EXPECT_TRUE(mux->Stop());
    const auto f = ReadFileBytes(Path());
    EXPECT_EQ(LE32(f, 140), 4u);
    EXPECT_EQ(LE32(f, 184 + kV), 2u);
}

TEST_F(AVIMultiplexer, WriteFailuresReachTheCaller)
{
    struct stat st{};
    // Writes to this Linux device fail for lack of space. Checking first that it exists keeps an
    // absent device from being mistaken for the failure under test.
    ASSERT_EQ(stat("/dev/full", &st), 0);
    {
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open("/dev/full"));
        LMultiplexerAVI mux(stream);
        ASSERT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), 25), 0);
        ASSERT_EQ(mux.AddSoundStream(LMakeMP3WaveFormat(44100, 2, 128)), 1);
        EXPECT_FALSE(mux.Init()) << "header room";
        EXPECT_FALSE(mux.WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 0));
        EXPECT_FALSE(mux.Stop());
    }
    {
        // A pipe takes the chunks but cannot be repositioned for the header.
        const std::string fifo = Path("pipe");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open(fifo.c_str()));
        LMultiplexerAVI mux(stream);
        ASSERT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), 25), 0);
        EXPECT_TRUE(mux.Init());
        EXPECT_TRUE(mux.WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 0));
        EXPECT_FALSE(mux.Stop()) << "the header was not written";
    }
    {
        LOutputStreamFileNotify stream; // never opened
        LMultiplexerAVI mux(stream);
        ASSERT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(64, 48), 25), 0);
        EXPECT_FALSE(mux.Init());
        EXPECT_FALSE(mux.WritePacket(MakePacket(Bytes(10, 1), 0, 0, 1, 25, true), 0));
        EXPECT_FALSE(mux.Stop());
    }
}

// (size, hash) of each packet framemd5 lists.
std::vector<std::string> PacketHashes(const std::string& framemd5)
{
    std::vector<std::string> out;
    std::istringstream in(framemd5);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream l(line);
        for (std::string f; std::getline(l, f, ',');)
            fields.push_back(f.substr(f.find_first_not_of(' ')));
        // The columns are stream, dts, pts, duration, size and hash. Only the last two are kept,
        // because the raw stream and the AVI file may give the same packets different times.
        if (fields.size() >= 6)
            out.push_back(fields[4] + " " + fields[5]);
    }
    return out;
}

size_t CountCode(const std::vector<unsigned char>& f, const char* code)
{
    size_t n = 0;
    for (const Chunk& c : MoviChunks(f))
        n += c.id == code;
    return n;
}

// Real H.264 and MP3, fed in time order and read back by the peers.
class AVIMultiplexerPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe") || !HaveProgram("lame"))
            GTEST_SKIP() << "ffmpeg, ffprobe and lame are needed";
        ASSERT_TRUE(EncodeH264(160, 120, kFps, kFrames, m_video, false, 64));
        ASSERT_TRUE(EncodeMP3(m_folder, 44100, 128, kFrames / kFps, m_sound));
        // The reference hashes come from the same packets before any multiplexing, joined to a raw
        // stream that ffmpeg splits again. The equal count below ties one listed packet to one fed
        // packet.
        std::vector<unsigned char> raw;
        for (const LMediaPacket& p : m_video)
            raw.insert(raw.end(), p.data.get(), p.data.get() + p.size);
        ASSERT_TRUE(WriteFileBytes(m_folder.Path("fed.h264"), raw));
        const ProgramRun fed = RunProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-f", "h264", "-i", m_folder.Path("fed.h264"), "-c", "copy", "-f",
             "framemd5", "-"});
        ASSERT_EQ(fed.exitCode, 0) << fed.err;
        m_fedHashes = PacketHashes(fed.out);
        ASSERT_EQ(m_fedHashes.size(), m_video.size());
    }

    // Has to return void, as a failing ASSERT leaves only this function; the caller then carries
    // on with whatever file there is.
    void Mux(const std::string& path, const LMultiplexerAVI::Limits& limits)
    {
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        LMultiplexerAVI mux(stream, limits);
        ASSERT_EQ(mux.AddVideoStream(LMakeH264BitmapInfoHeader(160, 120), kFps), 0);
        ASSERT_EQ(mux.AddSoundStream(LMakeMP3WaveFormat(44100, 2, 128)), 1);
        ASSERT_TRUE(mux.Init());
        size_t v = 0, a = 0;
        while (v < m_video.size() || a < m_sound.size()) {
            // Feeds whichever packet comes first in time, video on a tie. dts * 1001 / 30000 <=
            // pts / 44100 is multiplied out to stay in integers. The order of the conditions keeps
            // a used-up list from being indexed: no sound left means video, and no video left
            // makes the second part false.
            const bool video = a == m_sound.size() ||
                               (v < m_video.size() && m_video[v].dts * 1001 * 44100 <= m_sound[a].pts * 30000);
            ASSERT_TRUE(video ? mux.WritePacket(m_video[v++], 0) : mux.WritePacket(m_sound[a++], 1));
        }
        ASSERT_TRUE(mux.Stop());
    }

    static constexpr double kFps = 30000.0 / 1001;
    static constexpr int kFrames = 120;
    TempFolder m_folder;
    std::vector<LMediaPacket> m_video, m_sound;
    std::vector<std::string> m_fedHashes;
};

TEST_F(AVIMultiplexerPeers, PeersReadPlainAndOpenDMLFiles)
{
    struct Case {
        const char* name;
        LMultiplexerAVI::Limits limits;
        bool openDML;
    };
    LMultiplexerAVI::Limits small;
    // These limits are small enough for about four seconds of material to fill several RIFF chunks
    // and several indices per stream; 16 entries split 120 frames into at least 8 video indices.
    small.legacyIndexEnd = 150000;
    small.riffSize = 250000;
    small.indexEntries = 16;
    const std::vector<Case> cases = {{"sample.avi", {}, false}, {"sample-opendml.avi", small, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder.Path(c.name);
        Mux(path, c.limits);
        const auto f = ReadFileBytes(path);
        size_t riffs = 0;
        for (size_t at = 0; at + 12 <= f.size() && Code(f, at) == "RIFF"; at += 8 + LE32(f, at + 4))
            ++riffs;
        if (c.openDML) {
            EXPECT_GE(riffs, 3u) << "AVIX chunks";
            EXPECT_EQ(Code(f, 172 + kV), "indx");
            EXPECT_GE(CountCode(f, "ix00"), 3u);
            EXPECT_GE(CountCode(f, "ix01"), 3u);
        } else {
            EXPECT_EQ(riffs, 1u);
            EXPECT_EQ(CountCode(f, "ix00"), 0u);
        }

        const ProgramRun probe =
            RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                        "stream=codec_name,codec_tag_string,nb_read_packets,duration", "-of", "flat", path});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        EXPECT_EQ(probe.err, "");
        auto fields = FlatFields(probe.out);
        EXPECT_EQ(fields["streams.stream.0.codec_name"], "h264") << probe.out;
        EXPECT_EQ(fields["streams.stream.0.codec_tag_string"], "H264");
        EXPECT_EQ(fields["streams.stream.0.nb_read_packets"], std::to_string(m_video.size()));
        EXPECT_NEAR(std::strtod(fields["streams.stream.0.duration"].c_str(), nullptr), kFrames / kFps, 0.001);
        EXPECT_EQ(fields["streams.stream.1.codec_name"], "mp3");
        EXPECT_EQ(fields["streams.stream.1.nb_read_packets"], std::to_string(m_sound.size()));
        // The sound is a byte stream (no stream duration): its last packet's time says how long it is.
        const ProgramRun times = RunProgram({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                             "packet=pts_time", "-of", "csv=p=0", path});
        ASSERT_EQ(times.exitCode, 0);
        // The output ends in a newline, so the search starts before it and finds the newline in
        // front of the last line. With a single line rfind gives npos, and npos + 1 is 0, which
        // keeps the whole text.
        const std::string lastTime = times.out.substr(times.out.rfind('\n', times.out.size() - 2) + 1);
        EXPECT_NEAR(std::strtod(lastTime.c_str(), nullptr), (m_sound.size() - 1) * 1152 / 44100.0, 0.001);

        const ProgramRun decode = RunProgram({"ffmpeg", "-nostdin", "-v", "warning", "-i", path, "-f", "null", "-"});
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.err, "") << "no warnings while decoding";

        const ProgramRun copy = RunProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-c", "copy", "-f", "framemd5", "-"});
        ASSERT_EQ(copy.exitCode, 0) << copy.err;
        EXPECT_EQ(PacketHashes(copy.out), m_fedHashes);

        if (c.openDML) {
            // Seek into the last "AVIX" chunk and decode from there.
            size_t last = 0;
            for (size_t at = 0; at + 12 <= f.size() && Code(f, at) == "RIFF"; at += 8 + LE32(f, at + 4))
                last = at;
            size_t frame = 0;
            // Counting the frames in front of the last RIFF chunk gives the number of its first
            // frame.
            for (const Chunk& ch : MoviChunks(f))
                if (ch.id == "00dc" && ch.at < last)
                    ++frame;
            // Leaves at least 11 frames in the last chunk: the seek goes 5 frames in, so about 6
            // or more remain, one above the 5 expected below.
            ASSERT_LT(frame + 10, m_video.size());
            const std::string at = std::to_string((frame + 5) / kFps);
            const ProgramRun seek = RunProgram({"ffmpeg", "-nostdin", "-v", "warning", "-ss", at, "-i", path, "-map",
                                                "0:v", "-f", "framemd5", "-"});
            EXPECT_EQ(seek.exitCode, 0);
            EXPECT_EQ(seek.err, "");
            EXPECT_GE(PacketHashes(seek.out).size(), 5u);
        }
        KeepSample(path, c.name);
    }
}

} // namespace
