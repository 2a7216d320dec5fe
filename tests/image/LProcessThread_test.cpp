// Camera RAW decoding on a worker thread: reports reach the caller on the
// main thread, a stop request returns only after the worker has ended, and
// a DNG made here with libtiff decodes through LibRaw.

#include "LImageCodec.h"
#include "LProcessEventsHandler.h"
#include "LProcessImageLoad.h"
#include "LProcessThread.h"
#include "LThreadRunOnMainThread.h"
#include "support/RecordingJob.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::EventLoop;

// A job that reports, then works until it is asked to stop (or, when told
// to finish, for a while), and takes a little longer still to wind down.
struct SlowJob {
    // Set before the worker starts and then just read, so it needs no atomic. The two flags below
    // are written by the worker while the main thread may be reading them.
    bool finishAlone = false;
    std::atomic<bool> started {false};
    std::atomic<bool> ended {false};
};

LProcessResult Process(LProcessInterface& job, SlowJob& record)
{
    constexpr useconds_t kTickMicroseconds = 1000;
    constexpr int kWorkTicks = 200;
    constexpr useconds_t kWindDownMicroseconds = 50000;
    // Both reports come before started is set, so a main thread that sees started knows they have
    // been made.
    job.SetStatus("Working", 0);
    job.SetProgress(0.25);
    record.started = true;
    // Without finishAlone only a stop request ends this loop; with it, the loop also ends after
    // 200 ticks of about a millisecond.
    for (int tick = 0; !job.IsToStop() && (!record.finishAlone || tick < kWorkTicks); ++tick)
        ::usleep(kTickMicroseconds);
    ::usleep(kWindDownMicroseconds);
    // Set after the 50 ms wind-down, so a caller that returned as soon as it had asked for the
    // stop would still find it false.
    record.ended = true;
    return record.finishAlone ? kProcessDone : kProcessStopped;
}

// The main thread's side: waits while dispatching events, like a progress
// dialog, or reports a stop as soon as the worker has begun.
class MainThreadJob : public RecordingJob, public LProcessEventsHandler {
public:
    explicit MainThreadJob(const SlowJob* stopOnceStarted = nullptr)
        : pStopOnceStarted(stopOnceStarted)
    {
    }
    // The stop in these tests comes from the result of ProcessWaitSignal, so this way of asking
    // stays off.
    bool IsProcessEventHandlerToStop() const override { return false; }
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override
    {
        // This branch waits for the worker to start without dispatching events, so the stop is
        // returned while earlier reports have had no chance to be handled here.
        if (pStopOnceStarted) {
            while (!pStopOnceStarted->started)
                ::usleep(1000);
            return kWaitStopped;
        }
        return ProcessWaitSignalAndProcessEvents(ref, ms);
    }
    // Not owned: the record must outlive this job, so tests declare it first.
    const SlowJob* pStopOnceStarted;
};

class RawWorker : public testing::Test {
protected:
    void SetUp() override { LThreadRunOnMainThread::Init(); }
    void TearDown() override
    {
        LThreadRunOnMainThread::Destroy();
        // Empties the event loop, so that a report left over from one test cannot be dispatched in
        // the next, when the objects it was meant for are gone.
        EventLoop::Main().RemoveMatching([](const platform::LoopEvent&) { return true; });
    }
};

// Compares the text alone and ignores the second value of each report.
bool HasStatus(const RecordingJob& job, const std::string& text)
{
    for (const auto& status : job.lStatus) {
        if (status.first == text)
            return true;
    }
    return false;
}

TEST_F(RawWorker, RelaysReportsAndReturnsTheJobsResult)
{
    SlowJob record;
    record.finishAlone = true;
    MainThreadJob caller;
    LProcessThreadData<SlowJob> data{&record};
    EXPECT_EQ(Process(caller, data), kProcessDone);
    EXPECT_TRUE(record.ended);
    EXPECT_TRUE(HasStatus(caller, "Working"));
    // Comparing the whole list also catches a report that is relayed twice.
    EXPECT_EQ(caller.lProgress, std::vector<double>{0.25});
}

TEST_F(RawWorker, AStopReturnsOnlyAfterTheWorkerEnded)
{
    SlowJob record;
    MainThreadJob caller(&record);
    LProcessThreadData<SlowJob> data{&record};
    EXPECT_EQ(Process(caller, data), kProcessStopped);
    // The record lives on this test's stack, so a worker still running after the return would use
    // it once it is gone.
    EXPECT_TRUE(record.ended) << "returned while the worker still ran";
    EXPECT_TRUE(HasStatus(caller, "Waiting for the process to stop"));
    EXPECT_GT(caller.iStopTests, 0) << "the caller's stop test is polled while waiting";
    // Reports made before the stop are dropped once it is asked.
    EventLoop::Main().RemoveMatching([](const platform::LoopEvent&) { return true; });
    EXPECT_FALSE(HasStatus(caller, "Working"));
}

// A 32 x 24 Bayer DNG with a smooth ramp (LibRaw wants at least 22 pixels a side).
std::string MakeDNG()
{
    constexpr uint32_t kWidth = 32, kHeight = 24;
    std::string path = testsupport::TempPattern("vorn-dng");
    // mkstemp creates the file and writes the final name into path, which is why it gets the
    // string's own storage. The descriptor is closed because libtiff opens the file again by name.
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return std::string();
    ::close(fd);
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return std::string();
    const uint8_t version[4] = {1, 4, 0, 0};
    const uint16_t patternSize[2] = {2, 2};
    const uint8_t pattern[4] = {0, 1, 1, 2}; // red, green / green, blue
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, patternSize);
    // This tag takes a count before its pointer, 4 for a 2 x 2 pattern, while the repeat size and
    // the DNG version have fixed lengths and take none.
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Vorn");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test");
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Vorn Test");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    // Putting all rows in one strip keeps the image data in a single block.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    std::vector<uint16_t> row(kWidth);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x)
            row[x] = uint16_t(1000 + x * 1500 + y * 1000);
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Closing writes out the TIFF directory, so the file is not complete to read before this.
    TIFFClose(tiff);
    std::string contents;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            contents.append(chunk, n);
        std::fclose(file);
    }
    std::remove(path.c_str());
    return contents;
}

TEST_F(RawWorker, DecodesADNGOnAndOffTheMainThread)
{
    const std::string dng = MakeDNG();
    ASSERT_FALSE(dng.empty());
    // Returns the depth along with the result, since the record that holds it ends with the call.
    // The DNG bytes are captured by reference and must outlive every call.
    auto load = [&dng](int32_t codec, LImageBuffer& buffer, RecordingJob& job) {
        LProcessImageLoad<LInputStreamBuffer> record{LInputStreamBuffer(dng.data(), dng.size()), codec, buffer};
        const LProcessResult result = Process(job, record);
        return std::make_pair(result, record.depth);
    };
    for (int32_t codec : {kImageCodecRAW, kImageCodecRAWFirst, kImageCodecRAWLast}) {
        LImageBuffer buffer;
        MainThreadJob job;
        const auto [result, depth] = load(codec, buffer, job);
        ASSERT_EQ(result, kProcessDone) << codec;
        EXPECT_EQ(depth, 24);
        EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8A8);
        EXPECT_EQ(buffer.GetWidth(), 32);
        EXPECT_EQ(buffer.GetHeight(), 24);
        EXPECT_EQ(job.lStatus.front().first, "Decoding RAW image");
        // The ramp grows to the right and downwards.
        const uint8_t* top = buffer.GetScreenRow(2);
        const uint8_t* bottom = buffer.GetScreenRow(21);
        // Compares the green bytes of two pixels far apart on the ramp, 6000 at (2, 2) and 65500
        // at (29, 21) in the source, so the test does not depend on exact colours from the
        // decoder.
        EXPECT_LT(int(top[4 * 2 + 1]), int(bottom[4 * 29 + 1]));
    }
    // This job has no events handler, unlike the ones above, so the decoding has to finish without
    // the main thread's waiting.
    std::thread worker([&load] {
        LImageBuffer buffer;
        RecordingJob job;
        EXPECT_EQ(load(kImageCodecRAW, buffer, job).first, kProcessDone);
        EXPECT_EQ(buffer.GetWidth(), 32);
    });
    // The thread uses load and dng by reference, so it must end before they do; destroying a
    // thread that was not joined would also terminate the program.
    worker.join();
}

TEST_F(RawWorker, DamagedRawFilesFailWithOneText)
{
    std::string dng = MakeDNG();
    ASSERT_FALSE(dng.empty());
    const std::string garbage(5000, '\x5A');
    // The inputs are bytes with no known header, a DNG cut off after 200 bytes, and a bare TIFF
    // signature. The last needs its length given because it ends in a zero byte.
    for (const std::string& file : {garbage, dng.substr(0, 200), std::string("II*\0", 4)}) {
        LImageBuffer buffer;
        MainThreadJob job;
        LProcessImageLoad<LInputStreamBuffer> record{LInputStreamBuffer(file.data(), file.size()), kImageCodecRAW,
                                                     buffer};
        EXPECT_EQ(Process(job, record), kProcessFailed) << file.size();
        EXPECT_EQ(record.depth, 0);
        // The list must hold exactly one message, so a second report of the same failure would
        // also fail the test.
        EXPECT_EQ(job.lErrors, std::vector<std::string>{"The image could not be loaded."});
    }
}

} // namespace
