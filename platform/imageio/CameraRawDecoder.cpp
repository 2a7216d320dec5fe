#include "CameraRawDecoder.h"

#include "CodecLibrary.h"
#include "ImageCodecs.h"

#include <libraw/libraw.h>

namespace {

#define LIBRAW_FUNCTIONS(X) X(libraw_close) X(libraw_dcraw_clear_mem) X(libraw_dcraw_make_mem_image) \
    X(libraw_dcraw_process) X(libraw_init) X(libraw_open_buffer) X(libraw_set_progress_handler) X(libraw_unpack)

// The entry points this codec calls, from the library opened on first use.
struct RawLibrary {
    LIBRAW_FUNCTIONS(VORN_CODEC_MEMBER)
    bool loaded = false;
};

const RawLibrary& Raw()
{
    static const RawLibrary library = [] {
        RawLibrary library;
        void* handle = nullptr;
        library.loaded = codeclibrary::Open(VORN_RAW_SONAME, handle) LIBRAW_FUNCTIONS(VORN_CODEC_RESOLVE);
        return library;
    }();
    return library;
}

constexpr unsigned kBytesPerMegabyte = 1u << 20;
constexpr int kOutputBitsPerSample = 8;

// LibRaw's progress callback: a non-zero answer cancels the decode.
int AskToStop(void* data, enum LibRaw_progress, int, int)
{
    return static_cast<ImagePixelTarget*>(data)->ShouldStop() ? 1 : 0;
}

ImageDecodeResult CopyPixels(const libraw_processed_image_t& developed, ImagePixelTarget& target)
{
    if (developed.type != LIBRAW_IMAGE_BITMAP || developed.bits != kOutputBitsPerSample ||
        (developed.colors != 3 && developed.colors != 1))
        return ImageDecodeResult::kFailed;
    size_t stride = 0;
    uint8_t* top = target.BeginImage(developed.width, developed.height, stride);
    if (!top)
        return ImageDecodeResult::kFailed;
    const int colours = developed.colors;
    for (int y = 0; y < developed.height; ++y) {
        const uint8_t* in = developed.data + size_t(y) * size_t(developed.width) * size_t(colours);
        uint8_t* out = top + size_t(y) * stride;
        for (int x = 0; x < developed.width; ++x, in += colours, out += 4) {
            out[0] = in[colours == 3 ? 2 : 0];
            out[1] = in[colours == 3 ? 1 : 0];
            out[2] = in[0];
            out[3] = 255;
        }
        if (!target.RowDone())
            return ImageDecodeResult::kStopped;
    }
    return ImageDecodeResult::kDone;
}

ImageDecodeResult Develop(libraw_data_t* raw, const uint8_t* data, size_t size, uint64_t maxPixels,
                          ImagePixelTarget& target, int32_t& bitsPerPixel)
{
    raw->params.max_raw_memory_mb = unsigned(ImageCodecs::kMaxLibraryMemoryBytes / kBytesPerMegabyte);
    raw->params.output_bps = kOutputBitsPerSample;
    raw->params.use_camera_wb = 1;
    Raw().libraw_set_progress_handler(raw, AskToStop, &target);
    // LibRaw only reads the buffer, but its interface is not const.
    if (Raw().libraw_open_buffer(raw, const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS)
        return ImageDecodeResult::kFailed;
    if (uint64_t(raw->sizes.raw_width) * raw->sizes.raw_height > maxPixels ||
        uint64_t(raw->sizes.width) * raw->sizes.height > maxPixels)
        return ImageDecodeResult::kFailed;
    int error = Raw().libraw_unpack(raw);
    if (error == LIBRAW_SUCCESS)
        error = Raw().libraw_dcraw_process(raw);
    if (error == LIBRAW_CANCELLED_BY_CALLBACK || target.ShouldStop())
        return ImageDecodeResult::kStopped;
    if (error != LIBRAW_SUCCESS)
        return ImageDecodeResult::kFailed;
    libraw_processed_image_t* developed = Raw().libraw_dcraw_make_mem_image(raw, &error);
    if (!developed)
        return ImageDecodeResult::kFailed;
    const ImageDecodeResult result = CopyPixels(*developed, target);
    if (result == ImageDecodeResult::kDone)
        bitsPerPixel = int32_t(developed->colors) * developed->bits;
    Raw().libraw_dcraw_clear_mem(developed);
    return result;
}

} // namespace

ImageDecodeResult CameraRawDecoder::Decode(const uint8_t* data, size_t size, uint64_t maxPixels,
                                           ImagePixelTarget& target, int32_t& bitsPerPixel)
{
    if (!Raw().loaded)
        return ImageDecodeResult::kFailed;
    if (size == 0)
        return ImageDecodeResult::kFailed;
    libraw_data_t* raw = Raw().libraw_init(0);
    if (!raw)
        return ImageDecodeResult::kFailed;
    const ImageDecodeResult result = Develop(raw, data, size, maxPixels, target, bitsPerPixel);
    Raw().libraw_close(raw);
    return result;
}
