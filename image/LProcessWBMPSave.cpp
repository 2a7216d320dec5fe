#include "LProcessWBMPSave.h"

#include "LImageCodec.h"
#include "LImageConstIterator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <random>

namespace {

constexpr uint8_t kMoreBytesBit = 0x80;
constexpr uint32_t kValueBits = 0x7F;
constexpr int32_t kLargestSide = (1 << 28) - 1; // four 7-bit groups

// Brightness (0.11 B + 0.59 G + 0.30 R) / 255.
constexpr double kBlueWeight = 0.00043137254901960784;
constexpr double kGreenWeight = 0.002313725490196078;
constexpr double kRedWeight = 0.001176470588235294;
constexpr double kBlackAtOrBelow = 0.1;
constexpr double kWhiteAtOrAbove = 0.9;
constexpr uint32_t kThresholdSteps = 1000;
constexpr double kThresholdScale = 0.001001001001001001; // 1 / 999

// Dithers pixels in the order they are written: each takes, by a coin
// toss, either a random threshold between 0.25 and 0.75 or an ordered
// pattern that makes a fraction t of every period white.
class Dither {
public:
    explicit Dither(uint32_t seed)
        : mGenerator(seed)
    {
    }

    bool IsWhite(double t)
    {
        const uint32_t r1 = uint32_t(mGenerator() % kThresholdSteps);
        const double threshold = (double(r1) * kThresholdScale - 0.5) * 0.5 + 0.5;
        bool white = false;
        if (t <= kBlackAtOrBelow) {
            white = false;
        } else if (t >= kWhiteAtOrAbove) {
            white = true;
        } else {
            const double v = t >= 0.5 ? t / (1.0 - t) : 1.0;
            const double period = (t >= 0.5 ? 1.0 : (1.0 - t) / t) + v;
            const double c = double(iCounter);
            const double phase = c - period * std::trunc(c / period);
            const uint32_t r2 = uint32_t(mGenerator());
            white = (r2 & 1) == 0 ? t > threshold : v > phase;
        }
        ++iCounter;
        return white;
    }

private:
    std::mt19937 mGenerator;
    uint64_t iCounter = 0; // every pixel of the image, never reset
};

} // namespace

LProcessResult LProcessWBMPSave<LOutputStreamByteArray>::WriteMultiByteInteger(uint32_t value)
{
    const uint8_t groups[4] = {uint8_t((value >> 21) & kValueBits), uint8_t((value >> 14) & kValueBits),
                               uint8_t((value >> 7) & kValueBits), uint8_t(value & kValueBits)};
    int first = 0;
    while (first < 3 && groups[first] == 0)
        ++first;
    for (int i = first; i < 3; ++i) {
        if (!stream.WriteUInt8(uint8_t(groups[i] | kMoreBytesBit)))
            return kProcessFailed;
    }
    return stream.WriteUInt8(groups[3]) ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, LProcessWBMPSave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "WBMP");
    const LImageBuffer& source = record.source;
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    // Larger sizes would lose their high bits in the header.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return LImageRefuse(LImageRefusal::kTooLarge);
    // Rows go through the pixel iterator, which reads planar, YUV and
    // sub-byte formats as magenta: refuse those rather than write that.
    if (!LImageConstIterator::CanRead(source.GetCode()))
        return LImageRefuse(LImageRefusal::kPixelFormat);

    if (record.WriteMultiByteInteger(0) != kProcessDone || !record.stream.WriteUInt8(0) ||
        record.WriteMultiByteInteger(uint32_t(width)) != kProcessDone ||
        record.WriteMultiByteInteger(uint32_t(height)) != kProcessDone)
        return kProcessFailed;

    const uint32_t rowBytes = uint32_t((uint64_t(width) + 7) / 8);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    if (!row)
        return kProcessFailed;
    Dither dither(LProcessWBMPSave<LOutputStreamByteArray>::kDitherSeed);
    // The iterator reads any pixel format; alpha is ignored.
    LImageConstIterator it(source, kScanRowsTopDown);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(row.get(), row.get() + rowBytes, uint8_t(0));
        for (int32_t x = 0; x < width; ++x, ++it) {
            const LPixelColour c = it.Read();
            const double t = c.blue * kBlueWeight + c.green * kGreenWeight + c.red * kRedWeight;
            if (dither.IsWhite(t))
                row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        }
        if (!record.stream.WriteBytes(row.get(), rowBytes))
            return kProcessFailed;
    }
    return kProcessDone;
}
