/*
 * Decodes PNG data held in memory into 8-bit blue, green, red, alpha rows, and encodes such rows
 * to a byte sink. PngCodec checks the library and the input, then creates the libpng structs,
 * hands them to DecodeRows or EncodeRows and destroys them whatever the outcome. Those two
 * functions hold the setjmp that OnError jumps back to, so a libpng error surfaces as an ordinary
 * failed result. Bytes reach libpng through ReadFromMemory and leave it through WriteToSink. Calls
 * to libpng go through the table returned by Png(), which may be used only once its loaded flag
 * has been checked.
 */
#include "PngCodec.h"

#include "CodecLibrary.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

namespace {

// One list feeds both the members of PngLibrary and their lookup, so a newly used libpng function
// has to be added here before Png() can call it.
#define PNG_FUNCTIONS(X) X(png_create_info_struct) X(png_create_read_struct) X(png_create_write_struct) \
    X(png_destroy_read_struct) X(png_destroy_write_struct) X(png_error) X(png_get_bit_depth) X(png_get_channels) \
    X(png_get_image_height) X(png_get_image_width) X(png_get_io_ptr) X(png_longjmp) X(png_read_info) X(png_read_row) \
    X(png_read_update_info) X(png_set_IHDR) X(png_set_bgr) X(png_set_chunk_cache_max) X(png_set_chunk_malloc_max) \
    X(png_set_expand) X(png_set_filler) X(png_set_gray_to_rgb) X(png_set_interlace_handling) X(png_set_read_fn) \
    X(png_set_strip_16) X(png_set_user_limits) X(png_set_write_fn) X(png_sig_cmp) X(png_write_end) X(png_write_info) \
    X(png_write_row) X(png_set_longjmp_fn)

// The entry points this codec calls, from the library opened on first use.
struct PngLibrary {
    PNG_FUNCTIONS(VORN_CODEC_MEMBER)
    bool loaded = false;
};

// The static is initialised once, even with several threads calling. A failed load is remembered
// too: later calls see loaded as false and do not try again.
const PngLibrary& Png()
{
    static const PngLibrary library = [] {
        PngLibrary library;
        void* handle = nullptr;
        library.loaded = codeclibrary::Open(VORN_PNG_SONAME, handle) PNG_FUNCTIONS(VORN_CODEC_RESOLVE);
        return library;
    }();
    return library;
}

constexpr size_t kSignatureBytes = 8;
constexpr uint32_t kLargestSide = 1u << 20;
constexpr png_alloc_size_t kLargestChunkBytes = 8u << 20; // text and profile chunks
constexpr png_uint_32 kMostCachedChunks = 1000;
constexpr int kDepth8 = 8;

// Read cursor over the caller's bytes, which it does not own. position never exceeds size.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Must not return, as libpng cannot continue after an error. The jump lands in the setjmp of
// DecodeRows or EncodeRows, whichever is running.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    Png().png_longjmp(png, 1);
    std::abort(); // png_longjmp never returns
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(Png().png_get_io_ptr(png));
    // Compared by subtraction, because position + count could overflow. position <= size keeps the
    // difference from wrapping.
    if (count > reader->size - reader->position)
        Png().png_error(png, "data ends early");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

void WriteToSink(png_structp png, png_bytep data, png_size_t count)
{
    if (!static_cast<ImageByteSink*>(Png().png_get_io_ptr(png))->PutBytes(data, count))
        Png().png_error(png, "output cannot grow");
}

// Passing null instead would make libpng install its default flush, which treats the io pointer as
// a FILE.
void FlushNothing(png_structp) {}

// True when every chunk up to IEND lies inside the data. libpng allocates
// and clears a chunk's buffer before reading it, so a text chunk claiming
// hundreds of megabytes in a small file would cost seconds and the memory.
bool ChunksFitTheData(const uint8_t* data, size_t size)
{
    constexpr size_t kChunkFrameBytes = 12; // length, type, CRC
    for (size_t at = kSignatureBytes; at + kChunkFrameBytes <= size;) {
        // The length is big-endian and counts the payload only. Bytes 00 00 00 0D give 13, so a
        // first chunk at 8 is followed by the next at 8 + 12 + 13 = 33.
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 |
                              data[at + 3];
        // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap.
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
    // Control comes back here with a nonzero value after an error. Only a constant is returned
    // then, since locals changed after setjmp may hold indeterminate values.
    if (setjmp(*Png().png_set_longjmp_fn(png, std::longjmp, sizeof(jmp_buf))))
        return ImageDecodeResult::kFailed;
    Png().png_set_read_fn(png, &reader, ReadFromMemory);
    Png().png_set_user_limits(png, kLargestSide, kLargestSide);
    Png().png_set_chunk_malloc_max(png, kLargestChunkBytes);
    Png().png_set_chunk_cache_max(png, kMostCachedChunks);
    Png().png_read_info(png, info);

    const png_uint_32 width = Png().png_get_image_width(png, info);
    const png_uint_32 height = Png().png_get_image_height(png, info);
    // Multiplied in 64 bits and checked before the target is asked for any memory.
    if (uint64_t(width) * height > maxPixels)
        return ImageDecodeResult::kFailed;
    // Taken before the transformations below, after which libpng would report the converted
    // layout. A 16-bit RGB file gives 16 * 3 = 48, an 8-bit palette file 8 * 1 = 8.
    const int fileBits = Png().png_get_bit_depth(png, info) * Png().png_get_channels(png, info);

    // Every kind of file becomes 8-bit blue, green, red, alpha.
    Png().png_set_expand(png);
    Png().png_set_strip_16(png);
    Png().png_set_gray_to_rgb(png);
    Png().png_set_bgr(png);
    // Adds an opaque fourth byte only where a pixel has no alpha; real alpha, or transparency
    // expanded above, is kept.
    Png().png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = Png().png_set_interlace_handling(png);
    Png().png_read_update_info(png, info);

    size_t stride = 0;
    uint8_t* top = target.BeginImage(int32_t(width), int32_t(height), stride);
    if (!top)
        return ImageDecodeResult::kFailed;
    // An interlaced file takes seven passes, each merging more pixels into the same rows, so the
    // target's memory must keep its contents between passes. A row is complete, and reported, only
    // in the last one.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            Png().png_read_row(png, top + size_t(y) * stride, nullptr);
            if (pass == passes - 1 && !target.RowDone())
                return ImageDecodeResult::kStopped;
        }
    }
    bitsPerPixel = fileBits;
    return ImageDecodeResult::kDone;
}

bool EncodeRows(png_structp png, png_infop info, const ImagePixels& image, ImageByteSink& sink)
{
    if (setjmp(*Png().png_set_longjmp_fn(png, std::longjmp, sizeof(jmp_buf))))
        return false;
    Png().png_set_write_fn(png, &sink, WriteToSink, FlushNothing);
    Png().png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), kDepth8,
                 image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    Png().png_write_info(png, info);
    // Set after the header is written and before the first row: the pixels are held blue first,
    // while the file stores red first.
    Png().png_set_bgr(png);
    if (!image.alpha)
        Png().png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte of every pixel
    for (int32_t y = 0; y < image.height; ++y)
        Png().png_write_row(png, image.Row(y));
    Png().png_write_end(png, info);
    return true;
}

} // namespace

ImageDecodeResult PngCodec::Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                   int32_t& bitsPerPixel)
{
    if (!Png().loaded)
        return ImageDecodeResult::kFailed;
    if (size < kSignatureBytes || Png().png_sig_cmp(data, 0, kSignatureBytes) != 0 || !ChunksFitTheData(data, size))
        return ImageDecodeResult::kFailed;
    // Returns null when the loaded library does not match the version of the header compiled
    // against.
    png_structp png = Png().png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return ImageDecodeResult::kFailed;
    png_infop info = Png().png_create_info_struct(png);
    ImageDecodeResult result = ImageDecodeResult::kFailed;
    if (info) {
        MemoryReader reader{data, size, 0};
        result = DecodeRows(png, info, reader, maxPixels, target, bitsPerPixel);
    }
    // Reached after a longjmp as well, because DecodeRows has already turned that into a return
    // value.
    Png().png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return result;
}

bool PngCodec::Encode(const ImagePixels& image, ImageByteSink& sink)
{
    if (!Png().loaded)
        return false;
    png_structp png = Png().png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = Png().png_create_info_struct(png);
    const bool ok = info && EncodeRows(png, info, image, sink);
    Png().png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}
