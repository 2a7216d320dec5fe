/*
 * Runs the H.264 encoder, which hands pictures to a child program through a shared memory file,
 * first against a fake program and then against the real one. The fake writes each command it
 * receives to a log, and the fixture reads that log back to compare the records byte by byte. A
 * caller encodes a picture and collects the finished packet before the next one, then flushes and
 * collects until nothing comes. The remaining tests check the time base and level calculations,
 * and a round trip in which FFmpeg decodes the real output for comparison with the source
 * pictures.
 */
#include "LVideoEncoderH264.h"

#include "H264EncoderProtocol.h"
#include "LChildProcess.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace h264pipe;

// One log entry: the command number and the bytes sent with it. In the file a 4-byte length stands
// between the two.
struct Record {
    int32_t command;
    std::vector<unsigned char> bytes;
};

class H264Encoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into the pattern itself, so it needs a string that may be
        // changed.
        std::string pattern = testsupport::TempPattern("vorn-h264");
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
        m_log = m_folder + "/log";
        // The fake inherits the environment when it starts, so these settings must be in place
        // before an encoder is created. Clearing the mode keeps a value from outside from changing
        // its behaviour.
        setenv("FAKE_H264_LOG", m_log.c_str(), 1);
        unsetenv("FAKE_H264_MODE");
    }
    void TearDown() override
    {
        unsetenv("FAKE_H264_LOG");
        unsetenv("FAKE_H264_MODE");
        std::filesystem::remove_all(m_folder);
    }

    static LEncoderVideoFormat Format(int width, int height, double fps = 25)
    {
        LEncoderVideoFormat f;
        f.width = width;
        f.height = height;
        f.framerate = fps;
        return f;
    }
    static std::unique_ptr<LVideoEncoderH264> Fake(const LEncoderVideoFormat& format, bool compatibility = false)
    {
        // The quality 20.5, 2 threads, the first flag, the profile and level 30 come back in the
        // start record, where the protocol test compares them. Change both places together.
        return std::make_unique<LVideoEncoderH264>(format, 20.5, 2, true, false, kH264High, 30, false, -1, -1, -1,
                                                   compatibility, VORN_FAKE_H264_ENCODER);
    }
    // A frame whose Y plane is filled with y.
    struct Picture {
        // The frame points into these vectors, so a copied Picture would still refer to the
        // original's planes. v is built from u, which works because members are initialised in the
        // order of declaration.
        std::vector<unsigned char> y, u, v;
        LEncoderPicture frame;
        Picture(int width, int height, unsigned char value, int64_t ms)
            : y(size_t(width) * height, value), u(size_t(width / 2) * (height / 2), 128), v(u)
        {
            frame.planes[0] = y.data();
            frame.planes[1] = u.data();
            frame.planes[2] = v.data();
            frame.strides[0] = width;
            frame.strides[1] = frame.strides[2] = width / 2;
            frame.width = width;
            frame.height = height;
            frame.timeMs = ms;
        }
    };
    std::vector<Record> Log() const
    {
        std::ifstream in(m_log, std::ios::binary);
        std::vector<Record> records;
        for (;;) {
            int32_t command, length;
            // Ends at the end of the file, and also if a record's 8-byte head is cut off.
            if (!in.read(reinterpret_cast<char*>(&command), 4) || !in.read(reinterpret_cast<char*>(&length), 4))
                break;
            Record r{command, std::vector<unsigned char>(size_t(length))};
            in.read(reinterpret_cast<char*>(r.bytes.data()), length);
            records.push_back(std::move(r));
        }
        return records;
    }
    static std::string Text(const LMediaPacket& p) { return std::string(reinterpret_cast<char*>(p.data.get()), size_t(p.size)); }

    std::string m_folder, m_log;
};

TEST_F(H264Encoder, ProtocolRecordsDroppedStampsAndFlushOrder)
{
    auto encoder = Fake(Format(64, 48));
    ASSERT_FALSE(encoder->failed);
    EXPECT_EQ(encoder->StreamHeader(), (std::vector<unsigned char>{'H', 'E', 'A', 'D'}));
    const std::string shared = encoder->SharedMemoryPath();
    struct stat status;
    ASSERT_EQ(stat(shared.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The memory holds one picture and an output area of the same size: 64 * 48 * 3 / 2 is 4608,
    // twice that is 9216.
    EXPECT_EQ(status.st_size, 2 * 64 * 48 * 3 / 2);

    LMediaPacket packet;
    // At 25 frames per second a stamp lasts 40 ms, so the times 0, 40, 50, 80 and 120 give 0, 1,
    // 1, 2 and 3.
    Picture p0(64, 48, 10, 0), p1(64, 48, 11, 40), dup(64, 48, 12, 50), p2(64, 48, 13, 80), p3(64, 48, 14, 120);
    EXPECT_TRUE(encoder->Encode(p0.frame));
    // The fake gives out its first packet only with the third picture. Success with no packet is
    // therefore a normal result, not an error.
    EXPECT_FALSE(encoder->GetNextPacket(packet)); // held back
    EXPECT_TRUE(encoder->Encode(p1.frame));
    EXPECT_FALSE(encoder->GetNextPacket(packet));
    EXPECT_TRUE(encoder->Encode(dup.frame)); // 50 ms rounds to stamp 1 again: dropped
    EXPECT_FALSE(encoder->GetNextPacket(packet));
    EXPECT_TRUE(encoder->Encode(p2.frame));
    // Packet 0 still waits here. The picture is refused without being sent, so the same one can be
    // given again after the packet is collected.
    EXPECT_FALSE(encoder->Encode(p3.frame)); // the last packet was not collected
    ASSERT_TRUE(encoder->GetNextPacket(packet));
    EXPECT_EQ(Text(packet), "frame 0 y 10");
    EXPECT_EQ(packet.pts, 0);
    EXPECT_EQ(packet.flags, LMediaPacket::kFlagKey);
    EXPECT_EQ(packet.timeBaseNum, 1);
    EXPECT_EQ(packet.timeBaseDen, 25);
    EXPECT_TRUE(encoder->Encode(p3.frame));
    ASSERT_TRUE(encoder->GetNextPacket(packet));
    EXPECT_EQ(Text(packet), "frame 1 y 11");
    EXPECT_EQ(packet.flags, 0u);
    // Two pictures are still held by the program. They come out in order, followed by an empty
    // answer that ends the collecting.
    EXPECT_TRUE(encoder->Flush());
    ASSERT_TRUE(encoder->GetNextPacket(packet));
    EXPECT_EQ(Text(packet), "frame 2 y 13");
    ASSERT_TRUE(encoder->GetNextPacket(packet));
    EXPECT_EQ(Text(packet), "frame 3 y 14");
    EXPECT_FALSE(encoder->GetNextPacket(packet));
    // The encoder has to go before the log is read, since its removal sends the last command, 4.
    // The path was copied above because it is needed afterwards.
    encoder.reset();
    EXPECT_FALSE(std::filesystem::exists(shared)); // removed with the encoder

    const auto log = Log();
    std::vector<int32_t> commands;
    for (const Record& r : log) {
        commands.push_back(r.command);
        const size_t expected = r.command == kStart ? 336 : r.command == kEncode ? 57 : r.command == kFlush ? 12 : 4;
        EXPECT_EQ(r.bytes.size(), expected) << r.command;
    }
    // Start, four pictures, three flushes and the closing command. Five pictures were offered and
    // one of them twice, so neither the dropped nor the refused call reached the program. The
    // third flush is the one that finds nothing left.
    EXPECT_EQ(commands, (std::vector<int32_t>{1, 2, 2, 2, 2, 3, 3, 3, 4}));
    const unsigned char* s = log[0].bytes.data();
    EXPECT_EQ(Get<uint8_t>(s, settings::kGlobalHeader), 1);
    EXPECT_EQ(Get<int32_t>(s, settings::kWidth), 64);
    EXPECT_EQ(Get<int32_t>(s, settings::kHeight), 48);
    EXPECT_EQ(Get<int32_t>(s, settings::kTimeBaseNum), 1);
    EXPECT_EQ(Get<int32_t>(s, settings::kTimeBaseDen), 25);
    EXPECT_DOUBLE_EQ(Get<double>(s, settings::kCrf), 20.5);
    EXPECT_EQ(Get<int32_t>(s, settings::kThreads), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(s + settings::kPath), shared.c_str());
    EXPECT_STREQ(reinterpret_cast<const char*>(s + settings::kProfile), "high");
    EXPECT_EQ(Get<int32_t>(s, settings::kLevel), 30);
    EXPECT_EQ(Get<int32_t>(s, settings::kTuning1), -1);
    EXPECT_EQ(Get<int32_t>(s, settings::kTag), 0x12345);
    EXPECT_EQ(Get<uint8_t>(s, settings::kCompatibility), 0);
    // Index 3, because the start record comes first and the 50 ms picture left no record. U starts
    // after 64 * 48 = 3072 bytes, V 768 later, and the output area at 4608.
    const unsigned char* f = log[3].bytes.data(); // the frame at 80 ms
    EXPECT_EQ(Get<int32_t>(f, frame::kOffsetU), 3072);
    EXPECT_EQ(Get<int32_t>(f, frame::kOffsetV), 3072 + 768);
    EXPECT_EQ(Get<int32_t>(f, frame::kSizeV), 768);
    EXPECT_EQ(Get<int32_t>(f, frame::kStrideU), 32);
    EXPECT_EQ(Get<int32_t>(f, frame::kOutputOffset), 4608);
    EXPECT_EQ(Get<int32_t>(f, frame::kOutputSize), 9216 - 4608);
    EXPECT_EQ(Get<int64_t>(f, frame::kStamp), 2);
    EXPECT_EQ(Get<int32_t>(f, frame::kTag), 0x12345);
    // A flush brings no picture, so the packet may use all 9216 bytes and not only the upper half.
    EXPECT_EQ(Get<int32_t>(log[5].bytes.data(), 4), 9216); // flush: the whole memory
}

TEST_F(H264Encoder, CompatibilityAsksForMainAtLevel41)
{
    auto encoder = Fake(Format(32, 32), true);
    ASSERT_FALSE(encoder->failed);
    // Ending the encoder first lets the fake finish its log before it is read.
    encoder.reset();
    const auto log = Log();
    ASSERT_FALSE(log.empty());
    const unsigned char* s = log[0].bytes.data();
    // Fake asks for the high profile and level 30, so these values show that compatibility
    // overrides both.
    EXPECT_STREQ(reinterpret_cast<const char*>(s + settings::kProfile), "main");
    EXPECT_EQ(Get<int32_t>(s, settings::kLevel), 41);
    EXPECT_EQ(Get<uint8_t>(s, settings::kCompatibility), 1);
}

TEST_F(H264Encoder, RefusesFormatsPicturesAndRepliesItCannotHandle)
{
    struct Case {
        const char* name;
        LEncoderVideoFormat format;
        const char* program;
    };
    LEncoderVideoFormat other = Format(64, 48);
    other.pixelFormat = 8;
    const Case cases[] = {
        {"odd width", Format(63, 48), VORN_FAKE_H264_ENCODER},
        {"odd height", Format(64, 47), VORN_FAKE_H264_ENCODER},
        {"empty", Format(0, 0), VORN_FAKE_H264_ENCODER},
        {"other pixel format", other, VORN_FAKE_H264_ENCODER},
        {"missing program", Format(64, 48), "/nonexistent/x264enc8"},
    };
    for (const Case& c : cases) {
        LVideoEncoderH264 encoder(c.format, 23, 1, false, false, kH264High, 30, false, -1, -1, -1, false, c.program);
        EXPECT_TRUE(encoder.failed) << c.name;
        // The picture itself is fine; Encode has to refuse because construction failed.
        Picture p(64, 48, 0, 0);
        EXPECT_FALSE(encoder.Encode(p.frame)) << c.name;
    }

    auto encoder = Fake(Format(64, 48));
    // One 128x96 picture takes 18432 bytes, twice the whole shared memory of this encoder, so
    // copying it would write past the end.
    Picture big(128, 96, 0, 0); // larger than the memory made for 64x48
    EXPECT_FALSE(encoder->Encode(big.frame));
    Picture odd(64, 48, 0, 0);
    // A row of U needs 32 bytes, so a stride of 0 cannot describe the plane.
    odd.frame.strides[1] = 0;
    EXPECT_FALSE(encoder->Encode(odd.frame));

    // Only a program started after this line sees the mode, which is why a new encoder is made
    // each time.
    setenv("FAKE_H264_MODE", "oversize", 1);
    encoder = Fake(Format(64, 48));
    ASSERT_FALSE(encoder->failed);
    // q needs a later time than p. With the same stamp it would be dropped with a result of true
    // and hide the failure.
    Picture p(64, 48, 0, 0), q(64, 48, 0, 40);
    EXPECT_FALSE(encoder->Encode(p.frame)); // a packet beyond the output area
    EXPECT_FALSE(encoder->Encode(q.frame)); // and the program is dropped

    setenv("FAKE_H264_MODE", "die", 1);
    encoder = Fake(Format(64, 48));
    ASSERT_FALSE(encoder->failed);
    EXPECT_FALSE(encoder->Encode(p.frame));
    // Flushing after the program has died still succeeds; the loss shows in the failed Encode and
    // in the missing packet.
    EXPECT_TRUE(encoder->Flush());
    LMediaPacket packet;
    EXPECT_FALSE(encoder->GetNextPacket(packet));
}

TEST(H264TimeBase, FrameDurations)
{
    struct Case {
        double fps;
        int num, den;
    };
    // The duration is the reciprocal of the rate as a reduced fraction: 23.976 is 2997/125, so
    // 125/2997. The exact 30000/1001 keeps its own form and is not rounded to 29.97. Zero and
    // negative rates count as 30.
    const Case cases[] = {{25, 1, 25}, {29.97, 100, 2997}, {30000.0 / 1001, 1001, 30000}, {0, 1, 30},
                          {-5, 1, 30}, {60, 1, 60},      {23.976, 125, 2997}};
    for (const Case& c : cases) {
        const LRational base = LVideoEncoderH264::FrameTimeBase(c.fps);
        EXPECT_EQ(base.num, c.num) << c.fps;
        EXPECT_EQ(base.den, c.den) << c.fps;
    }
    EXPECT_STREQ(LH264ProfileName(kH264Baseline), "baseline");
    EXPECT_STREQ(LH264ProfileName(kH264High444), "high444");
}

// The lowest level whose frame size and macroblock rate hold the picture,
// never below 3.0; none (0: the encoder chooses) beyond the table.
TEST(H264Level, FollowsFrameSizeAndRate)
{
    struct Case {
        int width, height;
        double fps;
        H264Level level;
    };
    // Sizes count in 16x16 blocks: 1920x1080 is 120 * 68 = 8160, and at 30 pictures 244800 per
    // second, which level 4.0 just holds. 2048x1080 has 8704 blocks and needs 4.2. 4096x64 has
    // only 1024, but its width of 256 blocks calls for 4.0.
    const Case cases[] = {
        {64, 48, 25, 30},      {720, 576, 25, 30},    {720, 576, 50, 31},   {1280, 720, 30, 31},
        {1280, 720, 60, 32},   {1920, 1080, 25, 40},  {1920, 1080, 30, 40}, {1920, 1080, 29.97, 40},
        {1920, 1080, 50, 42},  {1920, 1080, 60, 42},  {2048, 1080, 24, 42}, {3840, 2160, 30, 51},
        {3840, 2160, 60, 52},  {8192, 4320, 60, 61},  {4096, 64, 25, 40},   {16384, 16384, 60, 0},
        {1920, 1080, 0, 40},   {1920, 1080, -1, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LH264LevelFor(c.width, c.height, c.fps), c.level) << c.width << "x" << c.height << "@" << c.fps;
}

bool RunFFmpeg(std::vector<const char*> arguments)
{
    // Without -nostdin FFmpeg could read the test's own input; -y avoids a question about an
    // existing output file.
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
    arguments.push_back(nullptr);
    LChildProcess ffmpeg;
    int status = -1;
    // The order matters: the exit code means something only after Wait has filled in the status. A
    // program that cannot start gives false.
    return ffmpeg.Start(arguments.data()) && ffmpeg.Wait(status) && LChildProcess::ExitCode(status) == 0;
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty result, so callers must check the size. The
    // empty braces stand for the end iterator.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(H264Encoder, RealProgramEncodesTestPicturesThatDecodeClose)
{
    constexpr int kWidth = 320, kHeight = 240, kFrames = 30;
    const std::string source = m_folder + "/source.yuv", coded = m_folder + "/coded.h264",
                      decoded = m_folder + "/decoded.yuv";
    ASSERT_TRUE(RunFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "30", "-pix_fmt",
                           "yuv420p", "-f", "rawvideo", source.c_str()}));
    const auto pictures = ReadAll(source);
    const size_t frameBytes = kWidth * kHeight * 3 / 2;
    ASSERT_EQ(pictures.size(), frameBytes * kFrames);

    const std::string program = std::string(VORN_ENCODER_PROGRAMS) + "/x264enc8";
    // The first flag is off, unlike in Fake, so the stream headers are not kept apart: the raw
    // file has to carry them for FFmpeg to decode it.
    LVideoEncoderH264 encoder(Format(kWidth, kHeight), 23, 1, false, false, kH264High, 30, false, -1, -1, -1, false,
                              program.c_str());
    ASSERT_FALSE(encoder.failed);
    std::ofstream out(coded, std::ios::binary);
    LMediaPacket packet;
    int packets = 0;
    // The lowest value lets the first packet pass even with a negative decoding stamp, which
    // reordered pictures can have.
    int64_t lastDts = INT64_MIN;
    auto collect = [&] {
        while (encoder.GetNextPacket(packet)) {
            out.write(reinterpret_cast<char*>(packet.data.get()), packet.size);
            EXPECT_GT(packet.dts, lastDts);
            lastDts = packet.dts;
            ++packets;
        }
    };
    for (int i = 0; i < kFrames; ++i) {
        LEncoderPicture frame;
        const unsigned char* base = pictures.data() + frameBytes * i;
        // The planes lie one after another: Y takes 76800 bytes, U starts there, and V starts at
        // 76800 * 5 / 4 = 96000.
        frame.planes[0] = base;
        frame.planes[1] = base + kWidth * kHeight;
        frame.planes[2] = base + kWidth * kHeight * 5 / 4;
        frame.strides[0] = kWidth;
        frame.strides[1] = frame.strides[2] = kWidth / 2;
        frame.width = kWidth;
        frame.height = kHeight;
        // Steps of 40 ms match 25 frames per second, so each picture gets its own stamp and none
        // is dropped.
        frame.timeMs = i * 40;
        ASSERT_TRUE(encoder.Encode(frame));
        // Collecting after each picture is required, because Encode refuses a new one while a
        // packet is waiting.
        collect();
    }
    encoder.Flush();
    collect();
    // Closing writes out the buffered rest; otherwise FFmpeg could read a shortened file.
    out.close();
    EXPECT_EQ(packets, kFrames);

    ASSERT_TRUE(RunFFmpeg({"-f", "h264", "-i", coded.c_str(), "-f", "rawvideo", "-pix_fmt", "yuv420p",
                           decoded.c_str()}));
    const auto result = ReadAll(decoded);
    // The loop below indexes both buffers with one counter, so equal sizes have to be certain
    // first.
    ASSERT_EQ(result.size(), pictures.size());
    double error = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        const double d = double(result[i]) - double(pictures[i]);
        error += d * d;
    }
    // The error is averaged over all three planes. 35 dB allows a mean squared error of about
    // 20.6, since 65025 / 20.6 is roughly 10 to the power 3.5.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (error / double(result.size())));
    EXPECT_GT(psnr, 35.0);
}

} // namespace
