// The FFmpeg loader: Debian's libraries load with the major versions this
// build knows, and a library that is missing or of another version disables
// only what needs it.
#include "FFmpegLibrary.h"

#include <gtest/gtest.h>

using platform::FFmpegLibrary;

namespace {

TEST(FFmpegLibrary, LoadsDebiansLibrariesWithTheirMajorVersions)
{
    const FFmpegLibrary& ffmpeg = FFmpegLibrary::Get();
    ASSERT_TRUE(ffmpeg.CanDecodeSound());
    EXPECT_EQ(57u, ffmpeg.avutil_version() >> 16);
    EXPECT_EQ(59u, ffmpeg.avcodec_version() >> 16);
    EXPECT_EQ(59u, ffmpeg.avformat_version() >> 16);
    EXPECT_EQ(4u, ffmpeg.swresample_version() >> 16);
    // Codecs by their symbolic names from the headers.
    EXPECT_NE(nullptr, ffmpeg.avcodec_find_decoder(AV_CODEC_ID_AAC));
    EXPECT_NE(nullptr, ffmpeg.avcodec_find_decoder(AV_CODEC_ID_FLAC));
    EXPECT_EQ(&ffmpeg, &FFmpegLibrary::Get());
}

TEST(FFmpegLibrary, AMissingOrForeignLibraryDisablesOnlyWhatNeedsIt)
{
    // The program keeps FFmpeg loaded from its first use on. Without that, the
    // loaders below would be the last to close the libraries, which unloads
    // them with what their start-up allocated (reported as leaks), whatever
    // order the cases run in.
    ASSERT_TRUE(FFmpegLibrary::Get().CanDecodeSound());
    struct Row {
        int library;
        const char* file;
        unsigned major;
    };
    const Row rows[] = {
        {FFmpegLibrary::kSwResample, "libswresample.so.999", 4},  // not installed
        {FFmpegLibrary::kAvFormat, "libavformat.so.59", 58},       // another major version
        {FFmpegLibrary::kAvCodec, "libavutil.so.57", 59},          // a library without the functions
    };
    for (const Row& row : rows) {
        FFmpegLibrary::Soname sonames[FFmpegLibrary::kLibraryCount];
        for (int i = 0; i < FFmpegLibrary::kLibraryCount; ++i)
            sonames[i] = FFmpegLibrary::kDebianSonames[i];
        sonames[row.library] = {row.file, row.major};
        const FFmpegLibrary ffmpeg(sonames);
        for (int i = 0; i < FFmpegLibrary::kLibraryCount; ++i)
            EXPECT_EQ(i != row.library, ffmpeg.Has(FFmpegLibrary::Library(i))) << row.file << " " << i;
        EXPECT_FALSE(ffmpeg.CanDecodeSound()) << row.file;
    }
}

} // namespace
