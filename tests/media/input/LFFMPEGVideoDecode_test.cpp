// The video side of the FFmpeg source manager on files made by the ffmpeg
// program: which system format a decoder's pictures arrive in (and when
// without a copy), the pictures' times, landing after a seek, re-based
// stream starts, the rotation a file asks for, frames kept across later
// reads, deinterlacing, and files that cannot give video.
#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LImageBufferStore.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

using namespace videotest;

namespace {

class FFmpegVideoDecode : public ::testing::Test {
protected:
    // Makes the shared clips once for all tests, which look them up by key and treat them as
    // read-only; a test that needs altered bytes writes a file of its own. The order matters where
    // one clip is built from another: "plain" has to exist before the turned copies and the tagged
    // copy.
    static void SetUpTestSuite()
    {
        scratch = new fixtures::ScratchFolder;
        // One second at 25 pictures per second, so this clip has 25 pictures at 0, 40, ... 960 ms,
        // numbers that several tests count on.
        const std::vector<std::string> small = {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=1"};
        auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
            head.insert(head.end(), tail.begin(), tail.end());
            return head;
        };
        files["h264"] = MakeVideo(*scratch, "h264.mp4",
                                  with(small, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
        files["mjpeg"] = MakeVideo(*scratch, "mjpeg.avi", with(small, {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"}));
        files["rawnut"] = MakeVideo(*scratch, "raw.nut", with(small, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}));
        // 175 pictures, the last at 174 * 40 = 6960 ms. Key pictures come only every 100 pictures,
        // that is every 4 s, and scene cuts add none. A seek to 5000 ms therefore has to start
        // decoding at 4000 ms and drop what comes before the target.
        files["seek"] = MakeVideo(*scratch, "seek.mp4",
                                  {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=7", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-g", "100", "-keyint_min", "100", "-sc_threshold", "0"});
        for (const char* offset : {"3600", "5"})
            files[std::string("start") + offset] =
                MakeVideo(*scratch, std::string("start") + offset + ".mkv",
                          {"-f", "lavfi", "-i", "sine=duration=1", "-itsoffset", offset, "-f", "lavfi", "-i",
                           "testsrc2=size=64x48:rate=25:duration=1", "-map", "0", "-map", "1", "-c:a", "pcm_s16le",
                           "-c:v", "mpeg4"});
        // The source of the turned copies and of the tagged copy, so it has to be made before
        // them.
        files["plain"] = MakeVideo(*scratch, "plain.mp4", with(small, {"-c:v", "mpeg4"}));
        for (int angle : {90, 180, 270, 45})
            files["turned" + std::to_string(angle)] = TurnedCopy(angle);
        // This muxer turns the tag into a display matrix when the stream is
        // copied, with the turn the other way round from cameras' files (the
        // program itself shows this copy turned counter-clockwise).
        files["rotate90tag"] =
            MakeVideo(*scratch, "rotate90tag.mp4", {"-i", files["plain"], "-c", "copy", "-metadata:s:v", "rotate=90"});
        // The flip stores the last row first, and BottomUpAvi then declares the rows to be in that
        // order, so the picture still reads upright.
        files["rawavi"] = BottomUpAvi(with(small, {"-vf", "vflip", "-c:v", "rawvideo", "-pix_fmt", "bgr24"}));
        // 20 pictures at 50 per second are woven in pairs into 10 pictures at 25 per second. The
        // odd and the even rows of each thus show two different moments.
        files["interlaced"] =
            MakeVideo(*scratch, "interlaced.mpg",
                      {"-f", "lavfi", "-i", "testsrc2=size=128x96:rate=50:duration=0.4", "-vf",
                       "tinterlace=mode=interleave_top,setfield=tff", "-c:v", "mpeg2video", "-flags", "+ilme+ildct",
                       "-top", "1", "-q:v", "2"});
        // Both streams last 2 s: 50 pictures and 88200 sound frames.
        files["both"] = MakeVideo(*scratch, "both.mkv",
                                  {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=2", "-f", "lavfi", "-i",
                                   "sine=duration=2:sample_rate=44100", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
        files["audio"] = MakeVideo(*scratch, "audio.wav", {"-f", "lavfi", "-i", "sine=duration=0.2"});
        files["ts"] = MakeVideo(*scratch, "clip.ts", with(small, {"-c:v", "mpeg2video", "-q:v", "2"}));
    }
    // The muxer stores raw pictures top-down (a negative height in the
    // bitmap header); a positive height makes the same rows bottom-up, as
    // most writers of raw AVI store them.
    static std::string BottomUpAvi(const std::vector<std::string>& args)
    {
        const std::string path = MakeVideo(*scratch, "raw.avi", args);
        Bytes bytes = fixtures::ReadBytes(path);
        const std::string strf = "strf";
        auto at = std::search(bytes.begin(), bytes.end(), strf.begin(), strf.end());
        // Without the chunk an empty path is returned, and the tests that use the clip then fail
        // to open it.
        if (at == bytes.end())
            return {};
        // The height follows the chunk's name and size (8 bytes) and the bitmap header's own size
        // and width (8 more). It is a signed little-endian number, so it is put together and
        // written back byte by byte, and -64 becomes 64.
        const size_t height = size_t(at - bytes.begin()) + 16;
        int32_t value = int32_t(bytes[height] | bytes[height + 1] << 8 | bytes[height + 2] << 16 |
                                uint32_t(bytes[height + 3]) << 24);
        value = -value;
        for (int i = 0; i < 4; ++i)
            bytes[height + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        fixtures::WriteBytes(path, bytes);
        return path;
    }
    // A copy of the plain clip whose track matrix turns it clockwise by
    // `angle` degrees, as a camera writes a picture it shot turned.
    static std::string TurnedCopy(int angle)
    {
        Bytes bytes = fixtures::ReadBytes(files["plain"]);
        const std::string tkhd = "tkhd";
        auto at = std::search(bytes.begin(), bytes.end(), tkhd.begin(), tkhd.end());
        // The byte after the box name is its version. Version 1 boxes use wider time fields, which
        // would move the matrix, so anything but version 0 gives an empty path.
        if (at == bytes.end() || at[4] != 0)
            return {};
        // From the box name: 4 bytes of name, 4 of version and flags, 20 of times, track number
        // and duration, 8 reserved, and 8 for layer, group, volume and padding make 44.
        const size_t matrix = size_t(at - bytes.begin()) + 44; // version 0 box
        const double radians = angle * 3.14159265358979323846 / 180;
        // The matrix holds 16.16 fixed-point numbers, so 1.0 is 65536. A turn by 90 degrees gives
        // c = 0 and s = 65536; 45 degrees gives 46341 for both.
        const int32_t c = int32_t(std::lround(std::cos(radians) * 65536));
        const int32_t s = int32_t(std::lround(std::sin(radians) * 65536));
        const int32_t values[4] = {c, s, -s, c}; // a, b at 0 and 4; c, d at 12 and 16
        // The matrix has three numbers to a row, and the third one, at 8 and 20, is left as the
        // muxer wrote it. MP4 stores numbers with the highest byte first, hence the shift by 8 *
        // (3 - b).
        const size_t offsets[4] = {0, 4, 12, 16};
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[matrix + offsets[i] + size_t(b)] = uint8_t(uint32_t(values[i]) >> (8 * (3 - b)));
        const std::string path = scratch->Path("turned" + std::to_string(angle) + ".mp4");
        fixtures::WriteBytes(path, bytes);
        return path;
    }
    // The paths in files point into the scratch folder, so they are dropped together with it.
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
        files.clear();
    }
    void SetUp() override { ASSERT_TRUE(LFFMPEGManager::Get().CanDecodeSound()); }

    // Static, because gtest makes a new fixture object for each test while the clips are made once
    // per suite.
    static fixtures::ScratchFolder* scratch;
    static std::map<std::string, std::string> files;
    LProcessInterfaceVoid job;
};

fixtures::ScratchFolder* FFmpegVideoDecode::scratch = nullptr;
std::map<std::string, std::string> FFmpegVideoDecode::files;

TEST_F(FFmpegVideoDecode, PicturesArriveInTheSystemFormatOfTheirDecoder)
{
    struct Row {
        const char* file;
        pixelformat_t code;
        int32_t layout;
        int32_t store;
    };
    // One row for each way a picture can arrive: H.264 in planar 4:2:0 comes as separate planes,
    // the 4:2:2 pictures of Motion JPEG are converted to four-byte pixels, and raw BGR stays a
    // block of three-byte pixels. In all three the pixels sit in a video frame store.
    const Row rows[] = {
        {"h264", kPixelFormatYUV420P, kImageStoreModePlanePointers, kImageStoreVideoFrame},
        {"mjpeg", kPixelFormatB8G8R8A8, kImageStoreModeBlock, kImageStoreVideoFrame},
        {"rawnut", kPixelFormatB8G8R8, kImageStoreModeBlock, kImageStoreVideoFrame},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        OpenedVideo video = OpenVideo(files[row.file]);
        ASSERT_TRUE(video.initialised);
        // The format is known before the first picture is read, and the picture read afterwards
        // must agree with it in code and layout.
        const LVideoFormat& format = video.source->GetFormat();
        EXPECT_EQ(format.GetCode(), row.code);
        EXPECT_EQ(format.GetWidth(), 96);
        EXPECT_EQ(format.GetHeight(), 64);
        EXPECT_EQ(format.planeLayout, row.layout);
        EXPECT_DOUBLE_EQ(format.frameRate, 25.0);
        // The container's length may be off by one picture, 40 ms.
        EXPECT_NEAR(video.source->GetLength(), 1000, 40);
        LVideoFrame frame;
        ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
        EXPECT_EQ(frame.image.GetCode(), row.code);
        EXPECT_EQ(frame.image.GetStoreMode(), row.layout);
        EXPECT_EQ(frame.image.GetStore()->GetStoreID(), row.store);
        if (row.code == kPixelFormatYUV420P) {
            // Each chroma row covers half of the 96 luma pixels, so a stride below 48 would make
            // rows overlap.
            EXPECT_GE(frame.image.GetFormat().strideU, 48u);
            EXPECT_GE(frame.image.GetFormat().strideV, 48u);
            EXPECT_EQ(PlanarPixels(frame.image), PeerPicture(*scratch, files[row.file], 0, "yuv420p"));
        }
    }
}

TEST_F(FFmpegVideoDecode, ADecoderFormatThatIsASystemFormatIsNotCopied)
{
    OpenedVideo video = OpenVideo(files["h264"]);
    ASSERT_TRUE(video.initialised);
    LVideoFrame frame;
    ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
    // The planes are the decoder's own: FFmpeg's frame pool aligns them and
    // pads the rows, which no conversion here does.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.image.GetPlaneData(0)) % 32, 0u);
    // A luma row has 96 bytes, so a tightly packed copy would have a stride of exactly 96 and fail
    // here.
    EXPECT_GT(frame.image.GetStride(), 96u);
}

TEST_F(FFmpegVideoDecode, RawBgrTakesItsOrientationFromTheDecoderStride)
{
    struct Row {
        const char* file;
        bool bottomUp;
    };
    for (const Row& row : {Row {"rawavi", true}, Row {"rawnut", false}}) {
        SCOPED_TRACE(row.file);
        OpenedVideo video = OpenVideo(files[row.file]);
        ASSERT_TRUE(video.initialised);
        EXPECT_EQ(video.source->GetFormat().image.bottomUp, row.bottomUp);
        LVideoFrame frame;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
            EXPECT_EQ(frame.image.IsBottomUp(), row.bottomUp);
            // Both clips are compared with the program's picture of the same index, so the
            // orientation flag and the stored rows have to fit together; a wrong flag would give
            // an upside-down picture.
            EXPECT_EQ(PackedPixels(frame.image, 3), PeerPicture(*scratch, files[row.file], i, "bgr24"));
        }
    }
}

TEST_F(FFmpegVideoDecode, ConversionBufferSizes)
{
    struct Row {
        pixelformat_t code;
        uint32_t bytes;
    };
    // The odd size shows the rounding. Packed rows are filled up to a multiple of 4 bytes: 101 * 3
    // = 303 becomes 304, and 101 * 2 = 202 becomes 204. Planar 4:2:0 rows are not padded, but both
    // chroma sides round up, giving two planes of 51 * 26, together 7803 bytes.
    const Row rows[] = {
        {kPixelFormatB8G8R8, 304 * 51},
        {kPixelFormatYUV420P, 101 * 51 + 2 * 51 * 26},
        {kPixelFormatB8G8R8A8, 404 * 51},
        {kPixelFormatB5G6R5, 204 * 51},
        {kPixelFormatYUYV422, 204 * 51},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LFFMPEGSourceManager::GetConversionBufferSize(row.code, 101, 51), row.bytes) << row.code;
}

TEST_F(FFmpegVideoDecode, PicturesCarryTheirTimesAndTheStreamEnds)
{
    OpenedVideo video = OpenVideo(files["plain"]);
    ASSERT_TRUE(video.initialised);
    LVideoFrame frame;
    int count = 0;
    // ReadFrame also returns false when no picture came in time, so the loop's end alone proves
    // little; the count of 25 and IsEnd show that the stream was really read through.
    while (video.source->ReadFrame(job, frame, kVideoReadTimeoutMs)) {
        EXPECT_EQ(frame.timeMs, count * 40);
        EXPECT_EQ(video.source->GetPosition(), count * 40);
        ++count;
    }
    EXPECT_EQ(count, 25);
    EXPECT_TRUE(video.source->IsEnd());
}

TEST_F(FFmpegVideoDecode, SeekLandsOnTheTargetAndGoesOn)
{
    OpenedVideo video = OpenVideo(files["seek"]);
    ASSERT_TRUE(video.initialised);
    struct Row {
        int target;
        int first;
        int second;
    };
    // A target between two pictures lands on the one being shown then: 5010 gives 5000. A target
    // past the end gives the last picture, 6960, and -1 marks that nothing follows it.
    const Row rows[] = {{5000, 5000, 5040}, {5010, 5000, 5040}, {1000, 1000, 1040}, {0, 0, 40}, {9000, 6960, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        // All rows use the same source, so each seek starts from where the previous row stopped
        // reading, and the third and fourth go backwards.
        ASSERT_TRUE(video.source->Seek(row.target));
        LVideoFrame frame;
        ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
        EXPECT_EQ(frame.timeMs, row.first);
        // Comparing the pixels, for example picture 125 for 5000 ms, catches a frame that carries
        // the right time but shows another moment.
        EXPECT_EQ(PlanarPixels(frame.image), PeerPicture(*scratch, files["seek"], row.first / 40, "yuv420p"));
        if (row.second < 0) {
            EXPECT_FALSE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
            EXPECT_TRUE(video.source->IsEnd());
        } else {
            ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
            EXPECT_EQ(frame.timeMs, row.second);
        }
    }
}

TEST_F(FFmpegVideoDecode, AStreamFarFromZeroIsReBasedAndANearOneIsNot)
{
    struct Row {
        const char* file;
        int firstMs;
    };
    // The start at 3600 s is moved to 0, while the start at 5 s is kept and its first picture
    // comes at 5000 ms.
    for (const Row& row : {Row {"start3600", 0}, Row {"start5", 5000}}) {
        SCOPED_TRACE(row.file);
        OpenedVideo video = OpenVideo(files[row.file]);
        ASSERT_TRUE(video.initialised);
        LVideoFrame frame;
        ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
        EXPECT_EQ(frame.timeMs, row.firstMs);
        // The next picture has to follow after the usual 40 ms, so a shift of the start applies to
        // the later times as well.
        ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
        EXPECT_EQ(frame.timeMs, row.firstMs + 40);
    }
}

TEST_F(FFmpegVideoDecode, RotationComesFromTheDisplayMatrix)
{
    struct Row {
        const char* file;
        int angle;
    };
    // Quarter turns are reported as clockwise degrees. The 45 degree matrix is no quarter turn and
    // counts as no rotation.
    const Row rows[] = {{"plain", 0},      {"turned90", 90},     {"turned180", 180},
                        {"turned270", 270}, {"turned45", 0},      {"rotate90tag", 270}};
    for (const Row& row : rows) {
        OpenedVideo video = OpenVideo(files[row.file]);
        ASSERT_TRUE(video.initialised) << row.file;
        EXPECT_EQ(video.manager->GetVideoRotationAngle(), row.angle) << row.file;
    }
}

TEST_F(FFmpegVideoDecode, AFrameKeptAcrossLaterReadsKeepsItsPixels)
{
    // These clips cover the different origins of a frame's pixels: the decoder's own planes, a
    // converted picture, and raw three-byte rows.
    for (const char* file : {"h264", "mjpeg", "rawavi"}) {
        SCOPED_TRACE(file);
        OpenedVideo video = OpenVideo(files[file]);
        ASSERT_TRUE(video.initialised);
        LVideoFrame kept;
        ASSERT_TRUE(video.source->ReadFrame(job, kept, kVideoReadTimeoutMs));
        // A copy of the pixels taken before any further read. If a later picture were decoded or
        // converted into the same memory, the second copy below would differ from it.
        const Bytes before = kept.image.GetCode() == kPixelFormatYUV420P
            ? PlanarPixels(kept.image)
            : PackedPixels(kept.image, kept.image.GetCode() == kPixelFormatB8G8R8 ? 3 : 4);
        LVideoFrame later;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(video.source->ReadFrame(job, later, kVideoReadTimeoutMs));
        const Bytes after = kept.image.GetCode() == kPixelFormatYUV420P
            ? PlanarPixels(kept.image)
            : PackedPixels(kept.image, kept.image.GetCode() == kPixelFormatB8G8R8 ? 3 : 4);
        EXPECT_EQ(before, after);
        EXPECT_EQ(kept.timeMs, 0);
        // Checked against the program too, so that two equal but wrong copies cannot pass.
        if (kept.image.GetCode() == kPixelFormatYUV420P) {
            EXPECT_EQ(after, PeerPicture(*scratch, files[file], 0, "yuv420p"));
        }
    }
}

TEST_F(FFmpegVideoDecode, FramesOutliveTheirSourceAndManager)
{
    // Declared outside the inner block, at whose end the source and the manager are released. The
    // frame must keep its pixels alive by itself, although H.264 planes come straight from the
    // decoder.
    LVideoFrame kept;
    {
        OpenedVideo video = OpenVideo(files["h264"]);
        ASSERT_TRUE(video.initialised);
        ASSERT_TRUE(video.source->ReadFrame(job, kept, kVideoReadTimeoutMs));
    }
    EXPECT_EQ(PlanarPixels(kept.image), PeerPicture(*scratch, files["h264"], 0, "yuv420p"));
}

// Sum of differences between neighbouring rows: the comb of two fields.
long Comb(const LImageBuffer& image)
{
    const LImageFormat& f = image.GetFormat();
    long sum = 0;
    // Only the brightness plane is summed. The last row has no row below it, so the loop stops one
    // short; rows that alternate between two moments give a large sum.
    for (int y = 0; y + 1 < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            sum += std::abs(int(image.GetPlaneData(0)[y * f.stride + x]) -
                            int(image.GetPlaneData(0)[(y + 1) * f.stride + x]));
    return sum;
}

TEST_F(FFmpegVideoDecode, InterlacedPicturesAreDeinterlaced)
{
    // The counter-check: a progressive stream must not switch deinterlacing on.
    OpenedVideo progressive = OpenVideo(files["h264"]);
    ASSERT_TRUE(progressive.initialised);
    EXPECT_FALSE(progressive.manager->IsDeinterlacing());

    OpenedVideo video = OpenVideo(files["interlaced"]);
    ASSERT_TRUE(video.initialised);
    EXPECT_TRUE(video.manager->IsDeinterlacing());
    LVideoFrame frame;
    // Three reads leave the picture with index 2 in frame, the same index that is asked of the
    // program below.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(video.source->ReadFrame(job, frame, kVideoReadTimeoutMs));
    ASSERT_EQ(frame.image.GetCode(), kPixelFormatYUV420P);
    // The same picture as the program decodes it, combed.
    const Bytes peer = PeerPicture(*scratch, files["interlaced"], 2, "yuv420p");
    // 128 * 96 = 12288 brightness bytes and two chroma planes of 3072 each make 18432, the number
    // of bytes copied into the buffer below.
    ASSERT_EQ(peer.size(), size_t(128 * 96 * 3 / 2));
    LImageBuffer combed;
    combed.Create(kPixelFormatYUV420P, 128, 96);
    // Copies all three planes in one run, which relies on Create laying them out one after another
    // without row padding.
    std::copy(peer.begin(), peer.end(), combed.GetPlaneData(0));
    // The comb must fall below two thirds of the combed picture's. Multiplying both sides keeps
    // the comparison in whole numbers.
    EXPECT_LT(Comb(frame.image) * 3, Comb(combed) * 2);
}

TEST_F(FFmpegVideoDecode, FilesWithoutUsableVideoGiveErrorSources)
{
    const std::string garbage = scratch->Path("garbage.mp4");
    {
        std::ofstream out(garbage, std::ios::binary);
        // A fixed byte pattern, so the file is the same on each run and has no valid MP4
        // structure.
        for (int i = 0; i < 4096; ++i)
            out.put(char(i * 37));
    }
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    EXPECT_FALSE(manager->Open(garbage.c_str()));
    // Even after a failed Open the manager hands out a source, one that carries the error code.
    EXPECT_EQ(manager->GetVideoSource().GetErrorCode(), kVideoErrorNoSource);

    auto sound = std::make_shared<LFFMPEGSourceManager>();
    ASSERT_TRUE(sound->Open(files["audio"].c_str()));
    LVideoSource none = sound->GetVideoSource();
    EXPECT_EQ(none.GetErrorCode(), kVideoErrorNoSource);
    LVideoFrame frame;
    // The error source can be called like a working one: the read simply fails, so callers need
    // not test for a null source first.
    EXPECT_FALSE(none->ReadFrame(job, frame, 10));
}

TEST_F(FFmpegVideoDecode, SoundAndVideoReadersShareOneFileOnTwoThreads)
{
    // One decoder thread: the threads under test are the two readers (and
    // FFmpeg's own frame threads hide their hand-offs from ThreadSanitizer).
    const int threads = LFFMPEGManager::iThreadsCount.exchange(1);
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    ASSERT_TRUE(manager->Open(files["both"].c_str()));
    // Both sources are requested before Init, so the one manager decodes both streams of the file
    // for them.
    LSoundSource sound = manager->GetSoundSource(0, true);
    LVideoSource video = manager->GetVideoSource();
    ASSERT_FALSE(sound.Error());
    ASSERT_FALSE(video.Error());
    ASSERT_TRUE(manager->Init());
    // A plain number is enough: only the reader thread writes it, and the test looks at it after
    // the join.
    long soundFrames = 0;
    std::thread soundReader([&] {
        std::vector<int> block(4096 * 2);
        // The end moves while decoding goes on, so reaching the current end is not enough; the
        // reader stops once the source has stopped streaming and everything up to the end has been
        // read.
        while (sound.IsStreaming() || sound.GetPositionSample() < sound.GetEndSample()) {
            sound.Read(block.data(), 4096);
            soundFrames += 4096;
        }
    });
    int pictures = 0;
    LVideoFrame frame;
    LProcessInterfaceVoid videoJob;
    // A false read only means the sound reader must drain first: try again.
    for (int idle = 0; idle < 1000 && !video->IsEnd(); ++idle)
        while (video->ReadFrame(videoJob, frame, kVideoReadTimeoutMs)) {
            EXPECT_EQ(frame.timeMs, pictures * 40);
            ++pictures;
            // Each picture delivered starts the count of fruitless tries afresh, so only 1000
            // tries in a row without a picture end the loop early.
            idle = 0;
        }
    soundReader.join();
    // Puts back the number of decoder threads saved at the start, which is shared by the whole
    // process.
    LFFMPEGManager::iThreadsCount = threads;
    EXPECT_EQ(pictures, 50);
    // Whole blocks are counted, so the total may pass the 88200 frames of the file: 22 blocks of
    // 4096 are 90112.
    EXPECT_GE(soundFrames, 88200);
}

TEST_F(FFmpegVideoDecode, AnEncryptedStreamGivesCode10)
{
    // The bitmap header's compression code names the stream's tag.
    Bytes bytes = fixtures::ReadBytes(files["rawavi"]);
    const std::string strf = "strf";
    auto at = std::search(bytes.begin(), bytes.end(), strf.begin(), strf.end());
    ASSERT_NE(at, bytes.end());
    // The chunk's name and size take 8 bytes; the bitmap header's size, width, height, plane count
    // and bit depth take 16 more before the compression code.
    const size_t compression = size_t(at - bytes.begin()) + 8 + 16;
    for (const char* tag : {"drms", "drmi"}) {
        std::copy(tag, tag + 4, bytes.begin() + long(compression));
        const std::string path = scratch->Path(std::string(tag) + ".avi");
        fixtures::WriteBytes(path, bytes);
        auto manager = std::make_shared<LFFMPEGSourceManager>();
        // The file itself still opens; the refusal comes only when the video source is requested,
        // with a code that sets it apart from a file without video.
        ASSERT_TRUE(manager->Open(path.c_str())) << tag;
        EXPECT_EQ(manager->GetVideoSource().GetErrorCode(), kVideoErrorEncrypted) << tag;
    }
}

TEST_F(FFmpegVideoDecode, ATruncatedStreamDeliversWhatItHoldsAndEnds)
{
    const Bytes whole = fixtures::ReadBytes(files["ts"]);
    // Makes sure that half of the file is long enough to hold several pictures.
    ASSERT_GT(whole.size(), 20000u);
    const std::string cut = scratch->Path("cut.ts");
    fixtures::WriteBytes(cut, Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)));
    OpenedVideo video = OpenVideo(cut);
    ASSERT_TRUE(video.initialised);
    LVideoFrame frame;
    int count = 0;
    int last = -1;
    while (video.source->ReadFrame(job, frame, kVideoReadTimeoutMs)) {
        // The times must rise strictly, also around the place of the cut. Starting from -1 lets
        // the first picture be at 0.
        EXPECT_GT(frame.timeMs, last);
        last = frame.timeMs;
        ++count;
    }
    // Some pictures must come out, but fewer than the 25 of the whole clip, which shows that the
    // cut really took part of the stream away.
    EXPECT_GT(count, 3);
    EXPECT_LT(count, 25);
    EXPECT_TRUE(video.source->IsEnd());
}

} // namespace
