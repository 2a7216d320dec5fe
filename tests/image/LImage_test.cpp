/*
 * Checks loading and saving of whole images, from the encoding number a caller passes down to the
 * codec job that does the work. LImage::Load, Save and the resource functions are tested by their
 * results. The dispatch tests build a load or save record and call Process with a RecordingJob,
 * which exposes the result code and the error texts that the plain calls do not return. Several
 * tests make their input by saving a small image first and then damaging the file's bytes. The
 * resource tests build a temporary folder tree and remove it again.
 */
#include "LImage.h"
#include "LImageCodec.h"
#include "LProcessImageLoad.h"
#include "LProcessImageSave.h"
#include "support/RecordingJob.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A complete binary PNM file: a header for 2 x 1 pixels, then 6 bytes, three for each pixel.
const std::string kSmallP6 = std::string("P6\n2 1\n255\n") + "\x01\x02\x03\x04\x05\x06";

TEST(ImageCodecs, EncodingsSelectTheirCodecs)
{
    // The index is the encoding number, the value the codec number. The two number ranges differ,
    // so one must not be used in place of the other.
    const int32_t codecs[] = {3, 0, 2, 5, 6, 7, 8, 9, 23, 24, 25};
    for (int32_t encoding = 0; encoding <= 10; ++encoding)
        EXPECT_EQ(LImageGetCodecFromEncoding(encoding), codecs[encoding]) << encoding;
    EXPECT_EQ(LImageGetCodecFromEncoding(-1), -1);
    EXPECT_EQ(LImageGetCodecFromEncoding(11), -1);
}

TEST(ImageCodecs, NamesForTheStatusLine)
{
    EXPECT_STREQ(LImageGetCodecName(0), "BMP");
    EXPECT_STREQ(LImageGetCodecName(1), "RAW");
    EXPECT_STREQ(LImageGetCodecName(4), "JPEG 2000");
    EXPECT_STREQ(LImageGetCodecName(7), "PNM");
    EXPECT_STREQ(LImageGetCodecName(9), "RAS");
    // Codecs 10 to 22 share one name; both ends of the range are checked.
    EXPECT_STREQ(LImageGetCodecName(10), "RAW");
    EXPECT_STREQ(LImageGetCodecName(22), "RAW");
    EXPECT_STREQ(LImageGetCodecName(25), "WBMP");
    EXPECT_STREQ(LImageGetCodecName(2), "GIF");
    EXPECT_EQ(LImageGetCodecName(26), nullptr);
}

TEST(ImageCodecs, PixelCapRefusesAbsurdSizes)
{
    // 16384 x 8192 = 2^27 pixels is accepted, and one more row is refused.
    EXPECT_TRUE(LImageSizeWithinPixelCap(16384, 8192));
    EXPECT_TRUE(LImageSizeWithinPixelCap(0, 0x7FFFFFFF));
    EXPECT_FALSE(LImageSizeWithinPixelCap(16384, 8193));
    // The product needs 62 bits. Cut to 32 bits it would be 1 and pass the limit.
    EXPECT_FALSE(LImageSizeWithinPixelCap(0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_FALSE(LImageSizeWithinPixelCap(-1, 1));
}

TEST(ImageEncodeSettings, Defaults)
{
    const LImageEncodeSettings s;
    EXPECT_EQ(s.jpeg.GetQuality(), 100);
    EXPECT_EQ(s.jpeg2000.GetMode(), 1);
    EXPECT_EQ(s.jpeg2000.GetQuality(), 90);
    EXPECT_EQ(s.bmp.GetPixelFormat(), 0);
    EXPECT_EQ(s.bmp.GetBackgroundColour().ToARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(s.pnmKind, 5);
    EXPECT_EQ(s.pnmThreshold, 32);
}

TEST(ImageLoad, ReturnsTheSourceDepth)
{
    LImageBuffer b;
    // The return value is the bits per pixel of the source, and 0 stands for failure.
    EXPECT_EQ(LImage::Load(b, kSmallP6.data(), kSmallP6.size(), LImage::kEncodingPNM), 24);
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 2);
}

TEST(ImageLoad, AnEncodingWithoutACodecLeavesTheBufferUntouched)
{
    for (int32_t encoding : {2, 11, -1}) {
        LImageBuffer b;
        b.Create(kPixelFormatI8, 3, 3);
        const uint8_t* data = b.GetPlaneData(0);
        EXPECT_EQ(LImage::Load(b, kSmallP6.data(), kSmallP6.size(), encoding), 0);
        // The same pointer shows that the buffer was not even reallocated, so the refusal comes
        // before any change to it.
        EXPECT_EQ(b.GetPlaneData(0), data);
        EXPECT_EQ(b.GetCode(), kPixelFormatI8);
    }
}

TEST(ImageLoad, FailsForCodecsWithoutALoadJobAndForNoData)
{
    LImageBuffer b;
    // The BMP codec is given PNM bytes here; the load gives 0 and the buffer stays without an
    // image.
    EXPECT_EQ(LImage::Load(b, kSmallP6.data(), kSmallP6.size(), LImage::kEncodingBMP), 0);
    EXPECT_EQ(LImage::Load(b, nullptr, 10, LImage::kEncodingPNM), 0);
    EXPECT_FALSE(b.IsValid());
}

// Keeps together what one load needs. The record is built from the file's bytes and the buffer,
// and members are initialised in the order they are declared, so file and buffer must stay above
// record.
struct LoadDispatch {
    LoadDispatch(const std::string& contents, int32_t codec)
        : file(contents), record{LInputStreamBuffer(file.data(), file.size()), codec, buffer}
    {
    }
    std::string file;
    LImageBuffer buffer;
    LProcessImageLoad<LInputStreamBuffer> record;
};

TEST(ImageLoadDispatch, AFailingCodecGetsExactlyOneErrorText)
{
    // The header promises 6 pixel bytes, but only one follows.
    LoadDispatch d(std::string("P6\n2 1\n255\n\x01"), kImageCodecPNM); // truncated
    RecordingJob job;
    EXPECT_EQ(Process(job, d.record), kProcessFailed);
    ASSERT_EQ(job.lErrors.size(), 1u);
    EXPECT_EQ(job.lErrors[0], "The image could not be loaded. The file is truncated.");
    // The depth is set once the header is read, so a value here does not mean that the load
    // succeeded.
    EXPECT_EQ(d.record.depth, 24); // as far as the codec got
}

TEST(ImageLoadDispatch, RefusesABufferTheCodecLeftWithoutPixels)
{
    // A width of 0 leaves no pixels to use. No reason follows the failure text, unlike the
    // truncated file above.
    LoadDispatch d("P6\n0 5\n255\n", kImageCodecPNM);
    RecordingJob job;
    EXPECT_EQ(Process(job, d.record), kProcessFailed);
    EXPECT_EQ(job.lErrors, std::vector<std::string>{"The image could not be loaded."});
}

TEST(ImageLoadDispatch, AStoppedLoadSetsNoText)
{
    LoadDispatch d(kSmallP6, kImageCodecPNM);
    // The job asks for a stop at its first test. A stop is the user's choice and not an error, so
    // no text may be set.
    RecordingJob job(1);
    EXPECT_EQ(Process(job, d.record), kProcessStopped);
    EXPECT_TRUE(job.lErrors.empty());
}

TEST(ImageLoadDispatch, CodecsWithoutAJobAndMissingDataFailSilently)
{
    // Codec 2 has a name but no load job, while 26 and -1 lie outside the numbered codecs. The
    // three are treated alike: failure, no error text and no status line.
    for (int32_t codec : {2, 26, -1}) {
        LoadDispatch d(kSmallP6, codec);
        RecordingJob job;
        EXPECT_EQ(Process(job, d.record), kProcessFailed) << codec;
        EXPECT_TRUE(job.lErrors.empty()) << codec;
        EXPECT_TRUE(job.lStatus.empty()) << codec;
    }
    LImageBuffer b;
    LProcessImageLoad<LInputStreamBuffer> record{LInputStreamBuffer(nullptr, 0), kImageCodecPNM, b};
    RecordingJob job;
    EXPECT_EQ(Process(job, record), kProcessFailed);
    EXPECT_TRUE(job.lErrors.empty());
}

LImageBuffer SmallImage()
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8, 2, 2);
    // One colour fills the image, so the files made from it do not depend on the order of rows or
    // pixels.
    b.Clear(LPixelColour::FromRGB(10, 20, 30));
    return b;
}

void Fill(LSizedArray<unsigned char>& array, const std::string& text)
{
    // The block is exactly as long as the text, and Adopt takes over its ownership, so the array's
    // earlier contents are replaced.
    auto block = std::make_unique<unsigned char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    array.Adopt(std::move(block), uint32_t(text.size()));
}

// Returns the complete file as a string. A failed save gives an empty string, which is why the
// callers check the size before changing bytes.
std::string Saved(const LImageBuffer& image, int32_t encoding)
{
    LSizedArray<unsigned char> array;
    LImage::Save(image, array, encoding);
    return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
}

// Overwrites four bytes in place, low byte first. The file must reach at least to at + 4, since
// the string is not extended.
void PutUInt32LE(std::string& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + size_t(i)] = char(value >> (8 * i));
}

// Each refusal names its reason after the failure text; the buffer the
// caller passed keeps no half-decoded image.
TEST(ImageLoadDispatch, RefusalsSayWhy)
{
    const std::string bmp = Saved(SmallImage(), LImage::kEncodingBMP);
    const std::string ras = Saved(SmallImage(), LImage::kEncodingRAS);
    // A BMP has 14 + 40 bytes of headers, a Sun raster file 32. Anything longer has pixels that
    // can be cut off.
    ASSERT_GT(bmp.size(), 54u);
    ASSERT_GT(ras.size(), 32u);
    std::string huge = bmp; // 40000 x 40000 pixels
    // Offsets 18 and 22 hold the BMP width and height. 40000 x 40000 is 1.6 billion pixels, far
    // above the cap of 2^27.
    PutUInt32LE(huge, 18, 40000);
    PutUInt32LE(huge, 22, 40000);
    const std::string tga = Saved(SmallImage(), LImage::kEncodingTGA);
    std::string pcxVersion9 = Saved(SmallImage(), LImage::kEncodingPCX);
    ASSERT_GT(pcxVersion9.size(), 128u);
    // The second byte of a PCX header is the version.
    pcxVersion9[1] = 9;
    std::string compression = bmp; // compression 7: none that exists
    // Offset 30 holds the BMP compression method.
    PutUInt32LE(compression, 30, 7);
    struct Case {
        const char* what;
        std::string file;
        int32_t codec;
        const char* reason;
    };
    // The texts must match exactly. The TGA is cut to 20 bytes, two past its 18-byte header. The
    // WBMP starts with type 1, and its length is given because the string contains zero bytes.
    const Case cases[] = {
        {"BMP cut inside its pixels", bmp.substr(0, bmp.size() - 4), kImageCodecBMP, "The file is truncated."},
        {"BMP over the size limit", huge, kImageCodecBMP, "The image is larger than the size limit."},
        {"BMP of an unknown compression", compression, kImageCodecBMP,
         "The file uses a variant of its format that is not supported."},
        {"Sun raster cut inside its pixels", ras.substr(0, ras.size() - 3), kImageCodecRAS, "The file is truncated."},
        {"TGA cut inside its pixels", tga.substr(0, 20), kImageCodecTGA, "The file is truncated."},
        {"PCX of version 9", pcxVersion9, kImageCodecPCX, "The file uses a variant of its format that is not supported."},
        {"WBMP of type 1", std::string("\x01\x00\x02\x02\x00\x00", 6), kImageCodecWBMP,
         "The file uses a variant of its format that is not supported."},
    };
    for (const Case& c : cases) {
        // A fresh record and buffer for each case keep one failure from affecting the next.
        LoadDispatch d(c.file, c.codec);
        RecordingJob job;
        EXPECT_EQ(Process(job, d.record), kProcessFailed) << c.what;
        EXPECT_EQ(job.lErrors, std::vector<std::string>{std::string("The image could not be loaded. ") + c.reason})
            << c.what;
    }
}

// Sun raster, WBMP and GIF pixels come through the pixel iterator, which has no
// reader for these formats: writing them would give a magenta picture.
TEST(ImageSave, SunRasterWBMPAndGIFRefusePixelFormatsTheyCannotRead)
{
    for (pixelformat_t code : {kPixelFormatYUYV422, kPixelFormatYUV420P, kPixelFormat4Bit}) {
        LImageBuffer image;
        image.Create(code, 4, 2);
        ASSERT_TRUE(image.IsValid()) << code;
        for (int32_t encoding : {LImage::kEncodingRAS, LImage::kEncodingWBMP, LImage::kEncodingGIF}) {
            LSizedArray<unsigned char> array;
            LImage::Save(image, array, encoding);
            EXPECT_EQ(array.GetLength(), 0u) << code << " as " << encoding; // no file rather than a magenta one

            LSizedArray<unsigned char> other;
            LOutputStreamByteArray stream(&other);
            // LImage::Save reports nothing but the array, so the save is repeated through the
            // dispatch to see the result and its text.
            LProcessImageSave<LOutputStreamByteArray> record{image, LImageGetCodecFromEncoding(encoding),
                                                             LImageEncodeSettings(), stream};
            RecordingJob job;
            EXPECT_EQ(Process(job, record), kProcessFailed);
            EXPECT_EQ(job.lErrors, std::vector<std::string>{"The image could not be saved. The image's pixel format "
                                                            "cannot be written in this format."});
        }
    }
}

TEST(ImageSave, WritesTheEncodingsFile)
{
    LSizedArray<unsigned char> array;
    // These 46 bytes are longer than the 23-byte result, so any part of the old contents left
    // behind would show.
    Fill(array, "old contents that are longer than the new file");
    LImage::Save(SmallImage(), array, LImage::kEncodingPNM);
    std::string expected = "P6\n2 2\n255\n";
    for (int pixel = 0; pixel < 4; ++pixel)
        expected += "\x0A\x14\x1E"; // red, green, blue
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength()), expected);
}

TEST(ImageSave, AnEncodingWithoutACodecLeavesTheArrayAsItWas)
{
    LSizedArray<unsigned char> array;
    Fill(array, "keep");
    // An unknown encoding is refused before the array is emptied. A known encoding that fails
    // leaves it empty, as the next test shows.
    LImage::Save(SmallImage(), array, 11);
    EXPECT_EQ(array.GetLength(), 4u);
    LImage::Save(SmallImage(), array, -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(array.GetData()), 4), "keep");
}

TEST(ImageSave, AnInvalidSourceOrACodecWithoutASaveJobLeavesTheArrayEmpty)
{
    LSizedArray<unsigned char> array;
    Fill(array, "old");
    LImage::Save(LImageBuffer(), array, LImage::kEncodingPSD);
    EXPECT_EQ(array.GetLength(), 0u);
    // Emptying keeps a block behind the pointer, so the data can be used with a length of 0 and no
    // null check.
    EXPECT_NE(array.GetData(), nullptr);

    for (int32_t codec : {kImageCodecRAW, kImageCodecRAWFirst, 26}) { // camera RAW is read only
        Fill(array, "old");
        // The record is processed directly here, so the test has to empty the array itself, as
        // LImage::Save did above.
        array.Empty();
        LOutputStreamByteArray stream(&array);
        const LImageBuffer source = SmallImage();
        const LImageEncodeSettings settings;
        LProcessImageSave<LOutputStreamByteArray> record{source, codec, settings, stream};
        RecordingJob job;
        EXPECT_EQ(Process(job, record), kProcessFailed) << codec;
        EXPECT_EQ(array.GetLength(), 0u) << codec;
        EXPECT_TRUE(job.lErrors.empty()) << codec;
    }

    Fill(array, "old");
    LImage::Save(LImageBuffer(), array, LImage::kEncodingPNM);
    EXPECT_EQ(array.GetLength(), 0u);
}

TEST(ImageSaveDispatch, AFailingCodecGetsExactlyOneErrorText)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    const LImageBuffer source = SmallImage();
    LImageEncodeSettings settings;
    settings.pnmKind = 6; // no such PNM type
    LProcessImageSave<LOutputStreamByteArray> record{source, kImageCodecPNM, settings, stream};
    RecordingJob job;
    EXPECT_EQ(Process(job, record), kProcessFailed);
    // The plain failure text stands alone, since this codec gave no reason.
    EXPECT_EQ(job.lErrors, std::vector<std::string>{"The image could not be saved"});
}

TEST(ImageSaveDispatch, StopsAndRefusalsSetNoText)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    const LImageBuffer source = SmallImage();
    const LImageBuffer invalid;
    // A stream without an array, which has nowhere to write.
    LOutputStreamByteArray detached(nullptr);

    // Source and stream are references, so the cases share the objects above and those must
    // outlive the table.
    struct Case {
        const LImageBuffer& source;
        int32_t codec;
        LOutputStreamByteArray& stream;
        // 1 asks for a stop at the first test; 0 lets the job run without one.
        int stopAt;
        LProcessResult result;
    };
    // The first case ends by a stop, the others are refused: an image without pixels, a stream
    // without an array, and two codecs without a save job.
    const Case cases[] = {
        {source, kImageCodecPNM, stream, 1, kProcessStopped},
        {invalid, kImageCodecPNM, stream, 0, kProcessFailed},
        {source, kImageCodecPNM, detached, 0, kProcessFailed},
        {source, kImageCodecRAW, stream, 0, kProcessFailed},
        {source, 26, stream, 0, kProcessFailed},
    };
    for (const Case& c : cases) {
        LProcessImageSave<LOutputStreamByteArray> record{c.source, c.codec, LImageEncodeSettings(), c.stream};
        RecordingJob job(c.stopAt);
        EXPECT_EQ(Process(job, record), c.result) << c.codec;
        EXPECT_TRUE(job.lErrors.empty()) << c.codec;
    }
}

// The path is the folder, then resources, a folder named after the file type, and the number with
// the same extension. The caller's array has kPathBytes bytes, and a path that does not fit is
// refused rather than cut short.
TEST(ImageResource, PathsFollowTheFolderScheme)
{
    char path[LImage::kPathBytes];
    ASSERT_TRUE(LImage::MakeResourcePath(path, "/res", 387, LImage::kEncodingBMP));
    EXPECT_STREQ(path, "/res/resources/bmp/387.bmp");
    ASSERT_TRUE(LImage::MakeResourcePath(path, "/res", 348, LImage::kEncodingPNG));
    EXPECT_STREQ(path, "/res/resources/png/348.png");
    ASSERT_TRUE(LImage::MakeResourcePath(path, "/res", 5, LImage::kEncodingJPEG));
    EXPECT_STREQ(path, "/res/resources/jpg/5.jpg");
    // TIFF and PNM have codecs but no resource folder, so no path is made for them.
    EXPECT_FALSE(LImage::MakeResourcePath(path, "/res", 5, LImage::kEncodingTIFF));
    EXPECT_FALSE(LImage::MakeResourcePath(path, "/res", 5, LImage::kEncodingPNM));
    EXPECT_FALSE(LImage::MakeResourcePath(path, std::string(300, 'a').c_str(), 5, LImage::kEncodingPNG));
}

// Skins load their pictures through the core's resources folder, which
// VORN_RESOURCES_DIR names in tests and development runs.
TEST(ImageResource, LoadResourceReadsTheCoreResourcesFolder)
{
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/vorn-res-XXXXXX";
    // mkdtemp replaces the X characters inside the string itself, so the paths below can only be
    // built after this call.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    ASSERT_EQ(::mkdir((folder + "/resources").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/resources/bmp").c_str(), 0755), 0);
    const std::string path = folder + "/resources/bmp/12.bmp";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(path, std::ios::binary) << Saved(SmallImage(), LImage::kEncodingBMP);

    const char* previous = std::getenv("VORN_RESOURCES_DIR");
    // The old value is copied, because setenv may make the pointer from getenv invalid.
    const std::string saved = previous ? previous : "";
    ::setenv("VORN_RESOURCES_DIR", folder.c_str(), 1);
    LImageBuffer b;
    // EXPECT is used from here on because a failing ASSERT would return at once and leave the
    // variable changed and the folder in place.
    EXPECT_EQ(LImage::LoadResource(b, 12, LImage::kEncodingBMP), 24);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(LImage::LoadResource(b, 13, LImage::kEncodingBMP), 0); // no such file
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (previous)
        ::setenv("VORN_RESOURCES_DIR", saved.c_str(), 1);
    else
        ::unsetenv("VORN_RESOURCES_DIR");

    // rmdir removes only empty folders, so the file goes first and then the folders from the
    // inside out.
    std::remove(path.c_str());
    ::rmdir((folder + "/resources/bmp").c_str());
    ::rmdir((folder + "/resources").c_str());
    ::rmdir(folder.c_str());
}

TEST(ImageResource, OnlyServedEncodingsAreRead)
{
    std::string folder = testsupport::TempPattern("vorn-res");
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string tiffFolder = folder + "/resources/tiff";
    ASSERT_EQ(::mkdir((folder + "/resources").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(tiffFolder.c_str(), 0755), 0);
    // The file lies where the folder scheme would put a TIFF, so the 0 for that encoding is not
    // due to a missing file.
    std::ofstream(tiffFolder + "/9.tiff") << kSmallP6;

    LImageBuffer b;
    EXPECT_EQ(LImage::LoadResourceFromFolder(b, folder.c_str(), 9, LImage::kEncodingTIFF), 0);
    EXPECT_EQ(LImage::LoadResourceFromFolder(b, folder.c_str(), 9, LImage::kEncodingBMP), 0); // no such file
    EXPECT_EQ(LImage::LoadResource(b, 9, LImage::kEncodingTIFF), 0);

    // The same order as above: the file first, then its folders from the innermost outwards.
    std::remove((tiffFolder + "/9.tiff").c_str());
    ::rmdir(tiffFolder.c_str());
    ::rmdir((folder + "/resources").c_str());
    ::rmdir(folder.c_str());
}

} // namespace
