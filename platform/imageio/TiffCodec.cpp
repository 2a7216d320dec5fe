/*
 * Decodes the first image of a TIFF held in memory into 8-bit blue, green, red, alpha rows, and
 * encodes such rows as a compressed TIFF. Both directions wrap their bytes in a MemoryFile, which
 * libtiff reaches through the client procedures passed in Open. DecodeOpen validates the size,
 * obtains the destination from the target and picks either the direct row copy or libtiff's RGBA
 * conversion. EncodeOpen sets the tags before writing any row, and the finished file goes to the
 * sink only after the TIFF is closed. The MemoryFile has to outlive the TIFF handle that points to
 * it.
 */
#include "TiffCodec.h"

#include "CodecLibrary.h"
#include "ImageCodecs.h"
#include "MemoryFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <tiffio.h>
#include <vector>

namespace {

#define TIFF_FUNCTIONS(X) X(TIFFClientOpenExt) X(TIFFClose) X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFIsTiled) \
    X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR) \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc) X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFRGBAImageOK) \
    X(TIFFReadRGBAImageOriented) X(TIFFReadScanline) X(TIFFScanlineSize) X(TIFFSetField) X(TIFFWriteDirectory) \
    X(TIFFWriteScanline)

// The entry points this codec calls, from the library opened on first use.
struct TiffLibrary {
    TIFF_FUNCTIONS(VORN_CODEC_MEMBER)
    bool loaded = false;
};

// Loaded once on first use, with a failure remembered. Decode and Encode check loaded before
// anything else, since the other functions here call through the table unconditionally.
const TiffLibrary& Tiff()
{
    static const TiffLibrary library = [] {
        TiffLibrary library;
        void* handle = nullptr;
        library.loaded = codeclibrary::Open(VORN_TIFF_SONAME, handle) TIFF_FUNCTIONS(VORN_CODEC_RESOLVE);
        return library;
    }();
    return library;
}

// Rows are compressed in groups of this size: an image 200 rows high becomes strips of 64, 64, 64
// and 8 rows.
constexpr uint32_t kRowsPerStrip = 64;

// A negative count has to be caught before the cast to size_t, which would turn it into a huge
// one.
tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count)
{
    return count < 0 ? 0 : tmsize_t(static_cast<MemoryFile*>(handle)->Read(out, size_t(count)));
}

tmsize_t WriteProc(thandle_t handle, void* in, tmsize_t count)
{
    return count >= 0 && static_cast<MemoryFile*>(handle)->Write(in, size_t(count)) ? count : -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // offset is unsigned, so a backward seek arrives wrapped around and the addition wraps it
    // back: from position 10, an offset of -4 ends at 6.
    const uint64_t base = whence == SEEK_CUR ? file->GetPosition() : whence == SEEK_END ? file->GetSize() : 0;
    if (!file->Seek(base + offset))
        return toff_t(-1);
    return file->GetPosition();
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->GetSize(); }
// A file being read is in memory already: libtiff may use it in place.
int MapProc(thandle_t handle, void** base, toff_t* size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Returning 0 makes libtiff use the read and write procedures instead. A block being written
    // may move whenever it grows, so a pointer to it would not stay valid.
    if (file->IsForWriting())
        return 0;
    *base = const_cast<uint8_t*>(file->GetData());
    *size = file->GetSize();
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}
// Returning 1 marks the message as handled, which keeps libtiff from passing it on to the global
// handlers.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(MemoryFile& file, const char* mode)
{
    TIFFOpenOptions* options = Tiff().TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    // Caps each single allocation inside libtiff, so that sizes claimed by a file cannot make it
    // request more than this at once.
    Tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(ImageCodecs::kMaxLibraryMemoryBytes));
    Tiff().TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    Tiff().TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    // "memory" serves only as a name for messages. The address of file is kept as the client
    // handle and used until TIFFClose.
    TIFF* tiff = Tiff().TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                   UnmapProc, options);
    // libtiff copies the settings while opening, so the options can be freed whether or not the
    // open succeeded.
    Tiff().TIFFOpenOptionsFree(options);
    return tiff;
}

// Divides the alpha back out, rounding to nearest: c = 64 with a = 128 gives (16320 + 64) / 128 =
// 128. A colour larger than its alpha would exceed 255 and is clamped; zero alpha gives 0 instead
// of a division by zero.
uint8_t Unpremultiply(uint32_t c, uint32_t a)
{
    return a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
}

// 8-bit RGB or RGBA in strips: the samples can be copied row by row.
bool IsPlainRGB(TIFF* tiff, uint16_t samples, uint16_t bits, bool& alpha, bool& associated)
{
    // photometric stays 0 if the tag is missing, which is not PHOTOMETRIC_RGB, so such a file
    // takes the RGBA route.
    uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    Tiff().TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    // extra points into memory owned by libtiff and must not be freed; it is read only when the
    // count is 1.
    Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    alpha = samples == 4;
    associated = alpha && extraCount == 1 && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    return !Tiff().TIFFIsTiled(tiff) && bits == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
           format == SAMPLEFORMAT_UINT && (samples == 3 || (samples == 4 && extraCount == 1));
}

ImageDecodeResult ReadPlainRows(TIFF* tiff, uint32_t width, uint32_t height, uint16_t samples, bool associated,
                                uint8_t* top, size_t stride, ImagePixelTarget& target)
{
    const tmsize_t lineBytes = Tiff().TIFFScanlineSize(tiff);
    // The loop below reads width * samples bytes from each line, 300 for 100 RGB pixels, so a
    // shorter line would be overrun.
    if (lineBytes < tmsize_t(width) * samples)
        return ImageDecodeResult::kFailed;
    // Allocated without throwing, so that running out of memory becomes a failed result and
    // DecodeOpen still returns to the code that closes the TIFF.
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(lineBytes)]);
    if (!line)
        return ImageDecodeResult::kFailed;
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are asked for in ascending order because compressed strips decode sequentially.
        if (Tiff().TIFFReadScanline(tiff, line.get(), y, 0) < 0)
            return ImageDecodeResult::kFailed;
        const uint8_t* in = line.get();
        uint8_t* out = top + size_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, in += samples, out += 4) {
            const uint8_t a = samples == 4 ? in[3] : 255;
            out[0] = associated ? Unpremultiply(in[2], a) : in[2];
            out[1] = associated ? Unpremultiply(in[1], a) : in[1];
            out[2] = associated ? Unpremultiply(in[0], a) : in[0];
            out[3] = a;
        }
        if (!target.RowDone())
            return ImageDecodeResult::kStopped;
    }
    return ImageDecodeResult::kDone;
}

// Any other kind through libtiff's RGBA reader, whose colours come out
// premultiplied by their alpha.
ImageDecodeResult ReadThroughRGBA(TIFF* tiff, uint32_t width, uint32_t height, uint8_t* top, size_t stride,
                                  ImagePixelTarget& target)
{
    // TIFFRGBAImageOK writes its reason here and expects room for 1024 characters.
    char message[1024] = {};
    if (!Tiff().TIFFRGBAImageOK(tiff, message))
        return ImageDecodeResult::kFailed;
    std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[size_t(width) * height]);
    if (!raster)
        return ImageDecodeResult::kFailed;
    // The next call converts the whole image in one go and cannot be interrupted, so this is the
    // last chance to stop before it.
    if (target.ShouldStop())
        return ImageDecodeResult::kStopped;
    // Top-left orientation puts the top row first, where libtiff's default raster starts at the
    // bottom. The final 0 lets it continue past read errors.
    if (!Tiff().TIFFReadRGBAImageOriented(tiff, width, height, raster.get(), ORIENTATION_TOPLEFT, 0))
        return ImageDecodeResult::kFailed;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* in = raster.get() + size_t(y) * width;
        uint8_t* out = top + size_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            // The macros unpack a word with red in the lowest byte: 0x80402010 holds alpha 0x80,
            // blue 0x40, green 0x20 and red 0x10.
            const uint32_t a = TIFFGetA(in[x]);
            out[0] = Unpremultiply(TIFFGetB(in[x]), a);
            out[1] = Unpremultiply(TIFFGetG(in[x]), a);
            out[2] = Unpremultiply(TIFFGetR(in[x]), a);
            out[3] = uint8_t(a);
        }
        if (!target.RowDone())
            return ImageDecodeResult::kStopped;
    }
    return ImageDecodeResult::kDone;
}

ImageDecodeResult DecodeOpen(TIFF* tiff, uint64_t maxPixels, ImagePixelTarget& target, int32_t& bitsPerPixel)
{
    uint32_t width = 0, height = 0;
    // Both tags default to 1 in TIFF, which describes a bilevel image.
    uint16_t samples = 1, bits = 1;
    if (!Tiff().TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !Tiff().TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        return ImageDecodeResult::kFailed;
    Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    if (width == 0 || height == 0 || uint64_t(width) * height > maxPixels)
        return ImageDecodeResult::kFailed;

    size_t stride = 0;
    uint8_t* top = target.BeginImage(int32_t(width), int32_t(height), stride);
    if (!top)
        return ImageDecodeResult::kFailed;
    bool alpha = false, associated = false;
    const ImageDecodeResult result = IsPlainRGB(tiff, samples, bits, alpha, associated)
                                         ? ReadPlainRows(tiff, width, height, samples, associated, top, stride, target)
                                         : ReadThroughRGBA(tiff, width, height, top, stride, target);
    // Reports the depth of the file, not of the output, and only on success: 3 samples of 16 bits
    // give 48.
    if (result == ImageDecodeResult::kDone)
        bitsPerPixel = int32_t(samples) * bits;
    return result;
}

bool EncodeOpen(TIFF* tiff, const ImagePixels& image)
{
    const uint16_t samples = image.alpha ? 4 : 3;
    // TIFFSetField is variadic, so the casts matter: each argument must have the width libtiff
    // reads for that tag. The chain ends at the first failure.
    bool ok = Tiff().TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)) &&
              Tiff().TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height)) &&
              Tiff().TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) && Tiff().TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
              Tiff().TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              Tiff().TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              Tiff().TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              Tiff().TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
              Tiff().TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    if (ok && image.alpha) {
        // Declares the fourth sample as alpha that is not multiplied into the colours, matching
        // the loop below, which copies them unchanged.
        uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        ok = Tiff().TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // Source pixels take four bytes even without alpha, so each row is repacked to 3 or 4 samples
    // with red first.
    std::vector<uint8_t> line(size_t(image.width) * samples);
    for (int32_t y = 0; ok && y < image.height; ++y) {
        const uint8_t* in = image.Row(y);
        uint8_t* out = line.data();
        for (int32_t x = 0; x < image.width; ++x, in += 4, out += samples) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (image.alpha)
                out[3] = in[3];
        }
        ok = Tiff().TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0) == 1;
    }
    // Writing the directory explicitly lets a failure be reported, which TIFFClose cannot do
    // because it returns nothing.
    return ok && Tiff().TIFFWriteDirectory(tiff);
}

} // namespace

ImageDecodeResult TiffCodec::Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                    int32_t& bitsPerPixel)
{
    if (!Tiff().loaded)
        return ImageDecodeResult::kFailed;
    MemoryFile file(data, size);
    TIFF* tiff = Open(file, "r");
    if (!tiff)
        return ImageDecodeResult::kFailed;
    const ImageDecodeResult result = DecodeOpen(tiff, maxPixels, target, bitsPerPixel);
    Tiff().TIFFClose(tiff);
    return result;
}

bool TiffCodec::Encode(const ImagePixels& image, ImageByteSink& sink)
{
    if (!Tiff().loaded)
        return false;
    std::vector<uint8_t> written;
    MemoryFile file(written);
    // The "m" turns off memory mapping for the file being written.
    TIFF* tiff = Open(file, "wm");
    if (!tiff)
        return false;
    const bool ok = EncodeOpen(tiff, image);
    Tiff().TIFFClose(tiff);
    // The file is collected whole first because libtiff seeks back to fill in offsets. After a
    // failure nothing reaches the sink.
    return ok && sink.PutBytes(written.data(), written.size());
}
