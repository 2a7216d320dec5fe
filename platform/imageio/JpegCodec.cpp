#include "JpegCodec.h"

#include "CodecLibrary.h"
#include "ImageCodecs.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <jpeglib.h>
#include <jerror.h>

namespace {

#define JPEG_FUNCTIONS(X) X(jpeg_CreateCompress) X(jpeg_CreateDecompress) X(jpeg_destroy_compress) \
    X(jpeg_destroy_decompress) X(jpeg_finish_compress) X(jpeg_finish_decompress) X(jpeg_mem_dest) X(jpeg_mem_src) \
    X(jpeg_read_header) X(jpeg_read_scanlines) X(jpeg_set_defaults) X(jpeg_set_quality) X(jpeg_start_compress) \
    X(jpeg_start_decompress) X(jpeg_std_error) X(jpeg_write_scanlines)

// The entry points this codec calls, from the library opened on first use.
struct JpegLibrary {
    JPEG_FUNCTIONS(VORN_CODEC_MEMBER)
    bool loaded = false;
};

const JpegLibrary& Jpeg()
{
    static const JpegLibrary library = [] {
        JpegLibrary library;
        void* handle = nullptr;
        library.loaded = codeclibrary::Open(VORN_JPEG_SONAME, handle) JPEG_FUNCTIONS(VORN_CODEC_RESOLVE);
        return library;
    }();
    return library;
}

constexpr int kFullChromaQuality = 90; // from here on colour is not subsampled
constexpr int kDefaultQuality = 75;
constexpr int kCMYKComponents = 4;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool dataEndedEarly;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings are quiet, but data that ends early (which libjpeg fills with
// grey) makes the file a damaged one, not a picture.
void OnMessage(j_common_ptr info, int level)
{
    constexpr int kWarning = -1;
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level == kWarning && errors->base.msg_code == JWRN_JPEG_EOF)
        errors->dataEndedEarly = true;
}

void SetUpErrors(ErrorManager& errors)
{
    Jpeg().jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
}

// Adobe CMYK is stored inverted: 255 means no ink. Red is the cyan sample
// scaled by the black one, and so on.
void CMYKRowToBGRA(const uint8_t* in, uint8_t* out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 4) {
        const uint32_t k = in[3];
        out[0] = uint8_t((in[2] * k + 127) / 255);
        out[1] = uint8_t((in[1] * k + 127) / 255);
        out[2] = uint8_t((in[0] * k + 127) / 255);
        out[3] = 255;
    }
}

ImageDecodeResult DecodeRows(jpeg_decompress_struct& info, ErrorManager& errors, const uint8_t* data, size_t size,
                             uint64_t maxPixels, ImagePixelTarget& target, int32_t& bitsPerPixel, uint8_t*& cmykRow)
{
    if (setjmp(errors.jump))
        return ImageDecodeResult::kFailed;
    Jpeg().jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
    info.mem->max_memory_to_use = long(ImageCodecs::kMaxLibraryMemoryBytes);
    Jpeg().jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (Jpeg().jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return ImageDecodeResult::kFailed;
    if (uint64_t(info.image_width) * info.image_height > maxPixels)
        return ImageDecodeResult::kFailed;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    const int fileBits = info.num_components * info.data_precision;
    Jpeg().jpeg_start_decompress(&info);

    size_t stride = 0;
    uint8_t* top = target.BeginImage(int32_t(info.output_width), int32_t(info.output_height), stride);
    if (!top)
        return ImageDecodeResult::kFailed;
    if (cmyk) {
        cmykRow = static_cast<uint8_t*>(std::malloc(size_t(info.output_width) * kCMYKComponents));
        if (!cmykRow)
            return ImageDecodeResult::kFailed;
    }
    while (info.output_scanline < info.output_height) {
        uint8_t* row = top + size_t(info.output_scanline) * stride;
        JSAMPROW rows[1] = {cmyk ? cmykRow : row};
        if (Jpeg().jpeg_read_scanlines(&info, rows, 1) != 1)
            return ImageDecodeResult::kFailed;
        if (cmyk)
            CMYKRowToBGRA(cmykRow, row, info.output_width);
        if (errors.dataEndedEarly)
            return ImageDecodeResult::kFailed;
        if (!target.RowDone())
            return ImageDecodeResult::kStopped;
    }
    Jpeg().jpeg_finish_decompress(&info);
    if (errors.dataEndedEarly)
        return ImageDecodeResult::kFailed;
    bitsPerPixel = fileBits;
    return ImageDecodeResult::kDone;
}

bool EncodeRows(jpeg_compress_struct& info, ErrorManager& errors, const ImagePixels& image, int32_t quality,
                unsigned char*& output, unsigned long& outputSize)
{
    if (setjmp(errors.jump))
        return false;
    Jpeg().jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
    info.mem->max_memory_to_use = long(ImageCodecs::kMaxLibraryMemoryBytes);
    Jpeg().jpeg_mem_dest(&info, &output, &outputSize);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX; // the alpha byte is skipped
    Jpeg().jpeg_set_defaults(&info);
    const int q = quality < 0 ? kDefaultQuality : quality > 100 ? 100 : quality;
    Jpeg().jpeg_set_quality(&info, q, TRUE);
    if (q >= kFullChromaQuality) {
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    Jpeg().jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t*>(image.Row(int32_t(info.next_scanline)))};
        Jpeg().jpeg_write_scanlines(&info, rows, 1);
    }
    Jpeg().jpeg_finish_compress(&info);
    return true;
}

} // namespace

ImageDecodeResult JpegCodec::Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                    int32_t& bitsPerPixel)
{
    if (!Jpeg().loaded)
        return ImageDecodeResult::kFailed;
    if (size == 0)
        return ImageDecodeResult::kFailed;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    SetUpErrors(errors);
    info.err = &errors.base;
    uint8_t* cmykRow = nullptr;
    const ImageDecodeResult result = DecodeRows(info, errors, data, size, maxPixels, target, bitsPerPixel, cmykRow);
    Jpeg().jpeg_destroy_decompress(&info);
    std::free(cmykRow);
    return result;
}

bool JpegCodec::Encode(const ImagePixels& image, int32_t quality, ImageByteSink& sink)
{
    if (!Jpeg().loaded)
        return false;
    jpeg_compress_struct info{};
    ErrorManager errors{};
    SetUpErrors(errors);
    info.err = &errors.base;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    bool ok = EncodeRows(info, errors, image, quality, output, outputSize);
    Jpeg().jpeg_destroy_compress(&info);
    ok = ok && sink.PutBytes(output, outputSize);
    std::free(output);
    return ok;
}
