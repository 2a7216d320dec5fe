// The JPEG 2000 decoder (OpenJPEG behind the image library) on arbitrary bytes.
// OpenJPEG sets up its tiles and component buffers for the size a SIZ marker
// claims before it finds how little data follows, so one changed byte of a
// small file can make an input cost a hundred megapixels of clearing. Inputs
// whose SIZ markers claim more than a small picture are left out: the header,
// tile and code-block parsing is the same at every size.
#include "ImageFuzzLoad.h"

#include <algorithm>

namespace {

constexpr uint64_t kMostSamples = uint64_t(1) << 20; // pixels times components
constexpr uint64_t kMostTiles = 1024;
constexpr size_t kSizBytes = 2 + 2 + 2 + 8 * 4 + 2; // marker to Csiz

uint64_t Big32(const uint8_t* p)
{
    return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
}

uint64_t Span(uint64_t end, uint64_t start)
{
    return end > start ? end - start : 0;
}

// True when every SIZ marker (FF 51) in the input claims a small picture.
bool ClaimsASmallPicture(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + kSizBytes <= size; ++at) {
        if (data[at] != 0xFF || data[at + 1] != 0x51)
            continue;
        const uint8_t* siz = data + at + 6;
        const uint64_t width = Span(Big32(siz), Big32(siz + 8));
        const uint64_t height = Span(Big32(siz + 4), Big32(siz + 12));
        const uint64_t tileWidth = Big32(siz + 16), tileHeight = Big32(siz + 20);
        const uint64_t components = uint64_t(data[at + kSizBytes - 2]) << 8 | data[at + kSizBytes - 1];
        if (width > kMostSamples || height > kMostSamples || width * height * std::max<uint64_t>(components, 1) > kMostSamples)
            return false;
        if (tileWidth == 0 || tileHeight == 0)
            continue; // refused by the decoder
        const uint64_t across = (Span(Big32(siz), Big32(siz + 24)) + tileWidth - 1) / tileWidth;
        const uint64_t down = (Span(Big32(siz + 4), Big32(siz + 28)) + tileHeight - 1) / tileHeight;
        if (across > kMostTiles || down > kMostTiles || across * down > kMostTiles)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ClaimsASmallPicture(data, size))
        return 0;
    return FuzzImageLoad<kImageCodecJPEG2000>(data, size);
}
