// The FFmpeg table behind media input: Debian's libraries fill every entry
// point; without the core libraries nothing is filled; a library lacking one
// entry point disables only that entry; the services answer from the table.
#include "LFFMPEGManager.h"
#include "LFile.h"
#include "LLicenseTermsAndCredits.h"
#include "LProcessInterfaceVoid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using platform::FFmpegLibrary;

namespace {

// Keeps the text of the latest error only, copied into a string so that it can be inspected after
// the call that reported it has returned.
class ErrorJob final : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { error = text; }
    std::string error;
};

// The table with some libraries replaced.
struct Replaced {
    FFmpegLibrary::Library library;
    FFmpegLibrary::Soname soname;
};
// One array shared by all calls of Sonames, so a reference returned earlier sees the names of the
// latest call.
FFmpegLibrary::Soname gSonames[FFmpegLibrary::kLibraryCount];
const FFmpegLibrary::Soname (&Sonames(std::initializer_list<Replaced> replaced))[FFmpegLibrary::kLibraryCount]
{
    // Starting again from Debian's names each time keeps a replacement made for one table from
    // leaking into the next.
    for (int i = 0; i < FFmpegLibrary::kLibraryCount; ++i)
        gSonames[i] = FFmpegLibrary::kDebianSonames[i];
    for (const Replaced& r : replaced)
        gSonames[r.library] = r.soname;
    return gSonames;
}

// Counts the entry points of a table that are filled and that exist.
struct Filled {
    int filled = 0;
    int total = 0;
};
// Each list macro applies VORN_COUNT to its entry point names, so an entry added to a list is
// counted without a change here. The comparison adds 0 or 1 to filled.
Filled CountFilled(const FFmpegLibrary& ffmpeg)
{
    Filled count;
#define VORN_COUNT(name) ++count.total, count.filled += ffmpeg.name != nullptr;
    VORN_FFMPEG_AVUTIL_FUNCTIONS(VORN_COUNT)
    VORN_FFMPEG_AVCODEC_FUNCTIONS(VORN_COUNT)
    VORN_FFMPEG_AVFORMAT_FUNCTIONS(VORN_COUNT)
    VORN_FFMPEG_SWRESAMPLE_FUNCTIONS(VORN_COUNT)
    VORN_FFMPEG_SWSCALE_FUNCTIONS(VORN_COUNT)
#undef VORN_COUNT
    return count;
}

class LFFMPEGManagerTest : public ::testing::Test {
protected:
    // The process keeps Debian's libraries loaded from their first use, so
    // the tables below are never the last to close them.
    void SetUp() override { ASSERT_TRUE(FFmpegLibrary::Get().CanDecodeSound()); }
    // The tests hand over the address of a table local to their body, so the manager must let go
    // of it before the next test. This also runs when an ASSERT leaves a body early.
    void TearDown() override { LFFMPEGManager::SetLibraryForTest(nullptr); }
};

TEST_F(LFFMPEGManagerTest, DebiansLibrariesFillEveryEntryPoint)
{
    const Filled count = CountFilled(LFFMPEGManager::Get());
    EXPECT_EQ(count.total, count.filled);
    // FFmpeg packs its versions as major, minor and micro with the major number from bit 16 up, so
    // the shift leaves the major number alone.
    EXPECT_EQ(6u, LFFMPEGManager::Get().swscale_version() >> 16);
    EXPECT_TRUE(LIsFFMPEGEncoderInstalled(AV_CODEC_ID_PCM_S16LE));
    EXPECT_TRUE(LIsFFMPEGEncoderInstalled(AV_CODEC_ID_FLAC));
    ErrorJob job;
    // Both settings of the flag must succeed with the libraries installed, and neither may report
    // an error. The path checked afterwards is the one from the second call.
    char path[kMaxPathBytes] = {};
    EXPECT_TRUE(LFFMPEGGetPathDownload(job, path, false));
    EXPECT_TRUE(LFFMPEGGetPathDownload(job, path, true));
    EXPECT_NE(nullptr, std::strstr(path, "libavcodec.so.59"));
    EXPECT_EQ("", job.error);
}

TEST_F(LFFMPEGManagerTest, WithoutACoreLibraryNoEntryPointIsFilled)
{
    // swresample is optional; the other four are all needed.
    struct Row {
        FFmpegLibrary::Library library;
        bool anyFilled;
    };
    const Row rows[] = {
        {FFmpegLibrary::kAvFormat, false}, {FFmpegLibrary::kAvCodec, false}, {FFmpegLibrary::kAvUtil, false},
        {FFmpegLibrary::kSwScale, false},  {FFmpegLibrary::kSwResample, true},
    };
    // Each round builds a separate table in which a single library has a name that cannot be
    // loaded, so the result can be put down to that library.
    for (const Row& row : rows) {
        const FFmpegLibrary ffmpeg(Sonames({{row.library, {"libvorn-missing.so.1", 1}}}));
        const Filled count = CountFilled(ffmpeg);
        SCOPED_TRACE(int(row.library));
        EXPECT_EQ(row.anyFilled, count.filled > 0);
        // This holds for the swresample row too: the table keeps its other entries there, but
        // sound cannot be decoded without the resampler.
        EXPECT_FALSE(ffmpeg.CanDecodeSound());
        if (row.anyFilled) { // only swresample's own entry points are empty
            EXPECT_EQ(nullptr, ffmpeg.swr_convert);
            EXPECT_NE(nullptr, ffmpeg.sws_scale);
            EXPECT_NE(nullptr, ffmpeg.avcodec_send_packet);
        }
    }
}

TEST_F(LFFMPEGManagerTest, MissingLibrariesGiveAnEmptyTableAndNamePackagesInsteadOfDownloading)
{
    const FFmpegLibrary empty(Sonames({{FFmpegLibrary::kAvUtil, {"libvorn-missing.so.1", 1}},
                                       {FFmpegLibrary::kAvCodec, {"libvorn-missing.so.2", 1}},
                                       {FFmpegLibrary::kAvFormat, {"libvorn-missing.so.3", 1}},
                                       {FFmpegLibrary::kSwResample, {"libvorn-missing.so.4", 1}},
                                       {FFmpegLibrary::kSwScale, {"libvorn-missing.so.5", 1}}}));
    // From here the manager's services answer from the empty table, although Debian's libraries
    // stay loaded in the process.
    LFFMPEGManager::SetLibraryForTest(&empty);
    EXPECT_EQ(0, CountFilled(LFFMPEGManager::Get()).filled);
    for (AVCodecID codec : {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC})
        EXPECT_FALSE(LIsFFMPEGEncoderInstalled(codec)) << codec;
    char path[kMaxPathBytes] = {};
    EXPECT_FALSE(LFFMPEGGetPath(path));
    for (bool flag : {false, true}) {
        // A fresh job for each flag, so that the message of the first round cannot satisfy the
        // checks of the second.
        ErrorJob job;
        EXPECT_FALSE(LFFMPEGGetPathDownload(job, path, flag));
        EXPECT_NE(std::string::npos, job.error.find("libavcodec59")) << job.error;
        EXPECT_NE(std::string::npos, job.error.find("libswscale6")) << job.error;
    }
}

TEST_F(LFFMPEGManagerTest, ALibraryLackingOneEntryPointDisablesOnlyThatEntry)
{
    // The stub loads under the same major number, 6, as the real swscale and lacks just sws_scale.
    // Unlike a library that fails to load, it leaves the table's core usable, and exactly one
    // entry is empty.
    const FFmpegLibrary stub(Sonames({{FFmpegLibrary::kSwScale, {VORN_STUB_SWSCALE, 6}}}));
    ASSERT_TRUE(stub.HasCore());
    const Filled count = CountFilled(stub);
    EXPECT_EQ(count.total - 1, count.filled);
    EXPECT_EQ(nullptr, stub.sws_scale);
    EXPECT_NE(nullptr, stub.sws_getContext);
    // Decoding sound does not depend on the picture scaler's missing entry.
    EXPECT_TRUE(stub.CanDecodeSound());
    LFFMPEGManager::SetLibraryForTest(&stub);
    EXPECT_TRUE(LIsFFMPEGEncoderInstalled(AV_CODEC_ID_PCM_S16LE));
}

TEST_F(LFFMPEGManagerTest, AlignedBufferKeepsAlignmentAndSpareBytesAcrossReallocation)
{
    LFFMPEGAlignedBuffer buffer;
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_EQ(0u, buffer.GetSize());
    // The same buffer first grows from 1 to 15453 bytes and then shrinks to 64, and GetSize must
    // follow the request each time, without counting the spare bytes.
    for (uint32_t size : {1u, 101u * 51u * 3u, 64u}) {
        buffer.Allocate(size);
        ASSERT_TRUE(buffer.IsValid());
        EXPECT_EQ(size, buffer.GetSize());
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.Get()) % 16);
        // Index size + 15 is the last of 16 bytes beyond the requested size, so the block must be
        // at least that much larger.
        buffer.Get()[size + 15] = 1; // the spare bytes belong to the block (ASan checks)
    }
}

// The manager is fetched before the terms are read, so the result does not hang on an earlier test
// having used it.
TEST_F(LFFMPEGManagerTest, FFmpegsLicenceIsRegistered)
{
    (void)LFFMPEGManager::Get();
    std::string terms;
    std::string credits;
    LGetLicenseTermsAndCredits(terms, credits);
    EXPECT_NE(std::string::npos, terms.find("FFmpeg libraries")) << terms;
}

} // namespace
