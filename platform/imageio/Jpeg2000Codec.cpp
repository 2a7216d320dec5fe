#include "Jpeg2000Codec.h"

#include "CodecLibrary.h"
#include "ImageCodecs.h"
#include "MemoryFile.h"

#include <algorithm>
#include <cstring>
#include <openjpeg.h>
#include <vector>

namespace {

#define OPJ_FUNCTIONS(X) X(opj_create_compress) X(opj_create_decompress) X(opj_decode) X(opj_destroy_codec) \
    X(opj_encode) X(opj_end_compress) X(opj_end_decompress) X(opj_image_create) X(opj_image_destroy) \
    X(opj_read_header) X(opj_set_decoded_components) X(opj_set_default_decoder_parameters) \
    X(opj_set_default_encoder_parameters) X(opj_set_error_handler) X(opj_set_info_handler) \
    X(opj_set_warning_handler) X(opj_setup_decoder) X(opj_setup_encoder) X(opj_start_compress) X(opj_stream_create) \
    X(opj_stream_destroy) X(opj_stream_set_read_function) X(opj_stream_set_seek_function) \
    X(opj_stream_set_skip_function) X(opj_stream_set_user_data) X(opj_stream_set_user_data_length) \
    X(opj_stream_set_write_function)

// The entry points this codec calls, from the library opened on first use.
struct OpenJpegLibrary {
    OPJ_FUNCTIONS(VORN_CODEC_MEMBER)
    bool loaded = false;
};

const OpenJpegLibrary& OpenJpeg()
{
    static const OpenJpegLibrary library = [] {
        OpenJpegLibrary library;
        void* handle = nullptr;
        library.loaded = codeclibrary::Open(VORN_OPENJP2_SONAME, handle) OPJ_FUNCTIONS(VORN_CODEC_RESOLVE);
        return library;
    }();
    return library;
}

constexpr uint8_t kCodestreamMagic[4] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr uint8_t kJP2Magic[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr OPJ_SIZE_T kStreamChunkBytes = 1 << 16;
constexpr int kMostResolutions = 6;
constexpr int kLosslessQuality = 100;
constexpr float kRatioPerQualityStep = 0.4f; // quality 90 -> 5:1, 50 -> 21:1
constexpr int kMostComponents = 4;
constexpr uint32_t kLargestPrecision = 16;

OPJ_SIZE_T ReadProc(void* out, OPJ_SIZE_T count, void* user)
{
    const size_t n = static_cast<MemoryFile*>(user)->Read(out, count);
    return n == 0 ? OPJ_SIZE_T(-1) : n; // -1: the end of the data
}

OPJ_SIZE_T WriteProc(void* in, OPJ_SIZE_T count, void* user)
{
    return static_cast<MemoryFile*>(user)->Write(in, count) ? count : OPJ_SIZE_T(-1);
}

OPJ_OFF_T SkipProc(OPJ_OFF_T count, void* user)
{
    return static_cast<MemoryFile*>(user)->Skip(count);
}

OPJ_BOOL SeekProc(OPJ_OFF_T offset, void* user)
{
    return offset >= 0 && static_cast<MemoryFile*>(user)->Seek(uint64_t(offset)) ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

opj_stream_t* MakeStream(MemoryFile& memory)
{
    const bool input = !memory.IsForWriting();
    opj_stream_t* stream = OpenJpeg().opj_stream_create(kStreamChunkBytes, input ? OPJ_TRUE : OPJ_FALSE);
    if (!stream)
        return nullptr;
    OpenJpeg().opj_stream_set_user_data(stream, &memory, nullptr);
    if (input) {
        OpenJpeg().opj_stream_set_user_data_length(stream, memory.GetSize());
        OpenJpeg().opj_stream_set_read_function(stream, ReadProc);
    } else {
        OpenJpeg().opj_stream_set_write_function(stream, WriteProc);
    }
    OpenJpeg().opj_stream_set_skip_function(stream, SkipProc);
    OpenJpeg().opj_stream_set_seek_function(stream, SeekProc);
    return stream;
}

void SilenceCodec(opj_codec_t* codec)
{
    OpenJpeg().opj_set_info_handler(codec, Quiet, nullptr);
    OpenJpeg().opj_set_warning_handler(codec, Quiet, nullptr);
    OpenJpeg().opj_set_error_handler(codec, Quiet, nullptr);
}

// A component's sample at image pixel (x, y), scaled to 8 bits.
uint8_t Sample(const opj_image_comp_t& c, uint32_t x, uint32_t y)
{
    const uint32_t cx = std::min(x / c.dx, c.w - 1);
    const uint32_t cy = std::min(y / c.dy, c.h - 1);
    int32_t v = c.data[size_t(cy) * c.w + cx];
    if (c.sgnd)
        v += 1 << (c.prec - 1);
    v = c.prec > 8 ? v >> (c.prec - 8) : v << (8 - c.prec);
    return uint8_t(std::clamp(v, 0, 255));
}

bool ComponentsUsable(const opj_image_t& image)
{
    if (image.numcomps < 1 || !image.comps)
        return false;
    const uint32_t used = std::min<uint32_t>(image.numcomps, kMostComponents);
    for (uint32_t i = 0; i < used; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || c.prec < 1 || c.prec > kLargestPrecision)
            return false;
    }
    return true;
}

ImageDecodeResult CopyPixels(const opj_image_t& image, ImagePixelTarget& target)
{
    const uint32_t width = image.x1 - image.x0;
    const uint32_t height = image.y1 - image.y0;
    size_t stride = 0;
    uint8_t* top = target.BeginImage(int32_t(width), int32_t(height), stride);
    if (!top)
        return ImageDecodeResult::kFailed;
    const uint32_t n = image.numcomps;
    const bool colour = n >= 3;
    const bool alpha = colour ? n >= 4 : n >= 2;
    const opj_image_comp_t* comps = image.comps;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = top + size_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            const uint8_t first = Sample(comps[0], x, y);
            out[2] = first;
            out[1] = colour ? Sample(comps[1], x, y) : first;
            out[0] = colour ? Sample(comps[2], x, y) : first;
            out[3] = alpha ? Sample(comps[colour ? 3 : 1], x, y) : 255;
        }
        if (!target.RowDone())
            return ImageDecodeResult::kStopped;
    }
    return ImageDecodeResult::kDone;
}

// The size the header declares, and the memory its decoded components take
// (32 bits a sample), within the limits.
bool HeaderWithinLimits(const opj_image_t& image, uint64_t maxPixels)
{
    constexpr uint64_t kBytesPerSample = 4;
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps < 1)
        return false;
    const uint64_t pixels = uint64_t(image.x1 - image.x0) * (image.y1 - image.y0);
    const uint64_t components = std::min<uint64_t>(image.numcomps, kMostComponents);
    return pixels <= maxPixels && pixels * components * kBytesPerSample <= ImageCodecs::kMaxLibraryMemoryBytes;
}

// Components past the fourth are never shown: they are not decoded either.
bool DecodeFirstComponentsOnly(opj_codec_t* codec, const opj_image_t& image)
{
    static constexpr OPJ_UINT32 kFirst[kMostComponents] = {0, 1, 2, 3};
    return image.numcomps <= kMostComponents || OpenJpeg().opj_set_decoded_components(codec, kMostComponents, kFirst, OPJ_FALSE);
}

int ResolutionsFor(int32_t width, int32_t height)
{
    int levels = 1;
    while (levels < kMostResolutions && (std::min(width, height) >> levels) > 0)
        ++levels;
    return levels;
}

} // namespace

ImageDecodeResult Jpeg2000Codec::Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                        int32_t& bitsPerPixel)
{
    if (!OpenJpeg().loaded)
        return ImageDecodeResult::kFailed;
    OPJ_CODEC_FORMAT format;
    if (size >= sizeof kJP2Magic && std::memcmp(data, kJP2Magic, sizeof kJP2Magic) == 0)
        format = OPJ_CODEC_JP2;
    else if (size >= sizeof kCodestreamMagic && std::memcmp(data, kCodestreamMagic, sizeof kCodestreamMagic) == 0)
        format = OPJ_CODEC_J2K;
    else
        return ImageDecodeResult::kFailed;

    MemoryFile memory(data, size);
    opj_stream_t* stream = MakeStream(memory);
    opj_codec_t* codec = OpenJpeg().opj_create_decompress(format);
    opj_image_t* image = nullptr;
    ImageDecodeResult result = ImageDecodeResult::kFailed;
    opj_dparameters_t parameters;
    OpenJpeg().opj_set_default_decoder_parameters(&parameters);
    if (stream && codec) {
        SilenceCodec(codec);
        // The header's size is checked before the image data is decoded and
        // its memory taken.
        if (OpenJpeg().opj_setup_decoder(codec, &parameters) && OpenJpeg().opj_read_header(stream, codec, &image) && image &&
            HeaderWithinLimits(*image, maxPixels) && DecodeFirstComponentsOnly(codec, *image)) {
            if (target.ShouldStop())
                result = ImageDecodeResult::kStopped;
            else if (OpenJpeg().opj_decode(codec, stream, image) && OpenJpeg().opj_end_decompress(codec, stream) && ComponentsUsable(*image))
                result = CopyPixels(*image, target);
        }
    }
    if (result == ImageDecodeResult::kDone) {
        bitsPerPixel = 0;
        for (uint32_t i = 0; i < image->numcomps; ++i)
            bitsPerPixel += int32_t(image->comps[i].prec);
    }
    if (image)
        OpenJpeg().opj_image_destroy(image);
    if (codec)
        OpenJpeg().opj_destroy_codec(codec);
    if (stream)
        OpenJpeg().opj_stream_destroy(stream);
    return result;
}

bool Jpeg2000Codec::Encode(const ImagePixels& pixels, int32_t quality, ImageByteSink& sink)
{
    if (!OpenJpeg().loaded)
        return false;
    const int components = pixels.alpha ? 4 : 3;
    opj_image_cmptparm_t parts[kMostComponents] = {};
    for (int i = 0; i < components; ++i) {
        parts[i].dx = parts[i].dy = 1;
        parts[i].w = uint32_t(pixels.width);
        parts[i].h = uint32_t(pixels.height);
        parts[i].prec = 8;
        parts[i].sgnd = 0;
    }
    opj_image_t* image = OpenJpeg().opj_image_create(uint32_t(components), parts, OPJ_CLRSPC_SRGB);
    if (!image)
        return false;
    image->x1 = uint32_t(pixels.width);
    image->y1 = uint32_t(pixels.height);
    if (pixels.alpha)
        image->comps[3].alpha = 1;
    static constexpr int kByteOfComponent[4] = {2, 1, 0, 3}; // red, green, blue, alpha
    for (int32_t y = 0; y < pixels.height; ++y) {
        const uint8_t* in = pixels.Row(y);
        for (int32_t x = 0; x < pixels.width; ++x) {
            for (int c = 0; c < components; ++c)
                image->comps[c].data[size_t(y) * size_t(pixels.width) + size_t(x)] = in[4 * x + kByteOfComponent[c]];
        }
    }

    opj_cparameters_t parameters;
    OpenJpeg().opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = ResolutionsFor(pixels.width, pixels.height);
    parameters.tcp_mct = 1; // the colour transform over the first three components
    const bool lossless = quality < 0 || quality >= kLosslessQuality;
    parameters.irreversible = lossless ? 0 : 1;
    parameters.tcp_rates[0] = lossless ? 0.0f : 1.0f + float(kLosslessQuality - std::max(quality, 0)) * kRatioPerQualityStep;

    std::vector<uint8_t> written;
    MemoryFile memory(written);
    opj_stream_t* stream = MakeStream(memory);
    opj_codec_t* codec = OpenJpeg().opj_create_compress(OPJ_CODEC_JP2);
    bool ok = stream && codec;
    if (ok) {
        SilenceCodec(codec);
        ok = OpenJpeg().opj_setup_encoder(codec, &parameters, image) && OpenJpeg().opj_start_compress(codec, image, stream) &&
             OpenJpeg().opj_encode(codec, stream) && OpenJpeg().opj_end_compress(codec, stream);
    }
    if (codec)
        OpenJpeg().opj_destroy_codec(codec);
    if (stream)
        OpenJpeg().opj_stream_destroy(stream);
    OpenJpeg().opj_image_destroy(image);
    return ok && sink.PutBytes(written.data(), written.size());
}
