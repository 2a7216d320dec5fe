#include "PngCodec.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr uint32_t kLargestSide = 1u << 20;
constexpr png_alloc_size_t kLargestChunkBytes = 8u << 20; // text and profile chunks
constexpr png_uint_32 kMostCachedChunks = 1000;
constexpr int kDepth8 = 8;

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->position)
        png_error(png, "data ends early");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

void WriteToSink(png_structp png, png_bytep data, png_size_t count)
{
    if (!static_cast<ImageByteSink*>(png_get_io_ptr(png))->PutBytes(data, count))
        png_error(png, "output cannot grow");
}

void FlushNothing(png_structp) {}

// True when every chunk up to IEND lies inside the data. libpng allocates
// and clears a chunk's buffer before reading it, so a text chunk claiming
// hundreds of megabytes in a small file would cost seconds and the memory.
bool ChunksFitTheData(const uint8_t* data, size_t size)
{
    constexpr size_t kChunkFrameBytes = 12; // length, type, CRC
    for (size_t at = kSignatureBytes; at + kChunkFrameBytes <= size;) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 |
                              data[at + 3];
        if (length > size - at - kChunkFrameBytes)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += kChunkFrameBytes + length;
    }
    return true; // libpng reports the missing end itself
}

// The decoding proper, apart from the caller's objects with destructors:
// libpng leaves through longjmp on any error.
ImageDecodeResult DecodeRows(png_structp png, png_infop info, MemoryReader& reader, uint64_t maxPixels,
                             ImagePixelTarget& target, int32_t& bitsPerPixel)
{
    if (setjmp(png_jmpbuf(png)))
        return ImageDecodeResult::kFailed;
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, kLargestSide, kLargestSide);
    png_set_chunk_malloc_max(png, kLargestChunkBytes);
    png_set_chunk_cache_max(png, kMostCachedChunks);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (uint64_t(width) * height > maxPixels)
        return ImageDecodeResult::kFailed;
    const int fileBits = png_get_bit_depth(png, info) * png_get_channels(png, info);

    // Every kind of file becomes 8-bit blue, green, red, alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    size_t stride = 0;
    uint8_t* top = target.BeginImage(int32_t(width), int32_t(height), stride);
    if (!top)
        return ImageDecodeResult::kFailed;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, top + size_t(y) * stride, nullptr);
            if (pass == passes - 1 && !target.RowDone())
                return ImageDecodeResult::kStopped;
        }
    }
    bitsPerPixel = fileBits;
    return ImageDecodeResult::kDone;
}

bool EncodeRows(png_structp png, png_infop info, const ImagePixels& image, ImageByteSink& sink)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &sink, WriteToSink, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), kDepth8,
                 image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (!image.alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte of every pixel
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.Row(y));
    png_write_end(png, info);
    return true;
}

} // namespace

ImageDecodeResult PngCodec::Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                   int32_t& bitsPerPixel)
{
    if (size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0 || !ChunksFitTheData(data, size))
        return ImageDecodeResult::kFailed;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return ImageDecodeResult::kFailed;
    png_infop info = png_create_info_struct(png);
    ImageDecodeResult result = ImageDecodeResult::kFailed;
    if (info) {
        MemoryReader reader{data, size, 0};
        result = DecodeRows(png, info, reader, maxPixels, target, bitsPerPixel);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return result;
}

bool PngCodec::Encode(const ImagePixels& image, ImageByteSink& sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    const bool ok = info && EncodeRows(png, info, image, sink);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}
