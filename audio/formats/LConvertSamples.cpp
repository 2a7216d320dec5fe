#include "LConvertSamples.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {
// Scales of the stored types against the graph's samples.
constexpr int k8BitScale = 4096;             // 8-bit sample << 12
constexpr int k8BitHalfStep = 2048;
constexpr int k8BitShift = 12;
constexpr int kU8Silence = 128;
constexpr int k16BitScale = 16;              // 16-bit sample << 4
constexpr int k16BitHalfStep = 8;
constexpr int k16BitShift = 4;
constexpr int k24BitOutScale = 16;           // graph sample << 4
constexpr int k24BitInShift = 12;            // from the top three bytes of 32 bits
constexpr int k32BitOutScale = 4096;         // graph sample << 12
constexpr int k32BitHalfStep = 2048;
constexpr int k32BitShift = 12;
constexpr float kFloatInScale = 524288.0f;   // 2^19, native single precision
constexpr float kFloatOutScale = 1.0f / 524288.0f;
constexpr float kFloatBigEndianInScale = 524272.0f;  // 32767 x 16
constexpr double kDoubleInScale = 524272.0;

// The graph samples that round into each integer type's range.
constexpr int k8BitLowest = -128 * k8BitScale - k8BitHalfStep;
constexpr int k8BitHighest = 127 * k8BitScale + k8BitHalfStep - 1;
constexpr int k16BitLowest = -32768 * k16BitScale - k16BitHalfStep;
constexpr int k16BitHighest = 32767 * k16BitScale + k16BitHalfStep - 1;
constexpr int k19BitLowest = -(1 << 19);     // the 24- and 32-bit writers keep every bit
constexpr int k19BitHighest = (1 << 19) - 1;

constexpr int Clamp(int x, int lowest, int highest)
{
    return x < lowest ? lowest : (x > highest ? highest : x);
}

// Truncates toward zero, holding the result within the 32-bit range; NaN gives 0.
inline int TruncateScaled(double scaled)
{
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    const double held = scaled != scaled ? 0.0 : (scaled < kMin ? kMin : (scaled > kMax ? kMax : scaled));
    return static_cast<int>(held);
}

inline std::uint32_t LoadLE32(const unsigned char* b)
{
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

inline std::uint32_t LoadBE32(const unsigned char* b)
{
    return static_cast<std::uint32_t>(b[3]) | static_cast<std::uint32_t>(b[2]) << 8 |
           static_cast<std::uint32_t>(b[1]) << 16 | static_cast<std::uint32_t>(b[0]) << 24;
}

inline void StoreLE32(unsigned char* b, std::uint32_t v)
{
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

inline void StoreBE32(unsigned char* b, std::uint32_t v)
{
    b[3] = static_cast<unsigned char>(v);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[0] = static_cast<unsigned char>(v >> 24);
}

inline int Round8(int x)
{
    return (Clamp(x, k8BitLowest, k8BitHighest) + k8BitHalfStep) >> k8BitShift;
}

inline int Round16(int x)
{
    return (Clamp(x, k16BitLowest, k16BitHighest) + k16BitHalfStep) >> k16BitShift;
}

inline std::int32_t Read32(std::uint32_t raw)
{
    // 64-bit sum: a stored value within 2048 of the largest must not overflow.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(static_cast<std::int32_t>(raw)) + k32BitHalfStep) >>
                                     k32BitShift);
}
} // namespace

// ---- stored to graph ----

template <>
void ConvertSamplesIn<LSFU8>(int* out, const LSFU8* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = (in[i].b[0] - kU8Silence) * k8BitScale;
}

template <>
void ConvertSamplesIn<LSFS8>(int* out, const LSFS8* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<signed char>(in[i].b[0]) * k8BitScale;
}

template <>
void ConvertSamplesIn<LSF16>(int* out, const LSF16* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(in[i].b[0] | in[i].b[1] << 8) * k16BitScale;
}

template <>
void ConvertSamplesIn<LSFBE16>(int* out, const LSFBE16* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(in[i].b[1] | in[i].b[0] << 8) * k16BitScale;
}

template <>
void ConvertSamplesIn<LSFLE24>(int* out, const LSFLE24* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint32_t top = static_cast<std::uint32_t>(in[i].b[0]) << 8 |
                                  static_cast<std::uint32_t>(in[i].b[1]) << 16 |
                                  static_cast<std::uint32_t>(in[i].b[2]) << 24;
        out[i] = static_cast<std::int32_t>(top) >> k24BitInShift;
    }
}

template <>
void ConvertSamplesIn<LSFBE24>(int* out, const LSFBE24* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint32_t top = static_cast<std::uint32_t>(in[i].b[2]) << 8 |
                                  static_cast<std::uint32_t>(in[i].b[1]) << 16 |
                                  static_cast<std::uint32_t>(in[i].b[0]) << 24;
        out[i] = static_cast<std::int32_t>(top) >> k24BitInShift;
    }
}

template <>
void ConvertSamplesIn<LSF32>(int* out, const LSF32* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = Read32(LoadLE32(in[i].b));
}

template <>
void ConvertSamplesIn<LSFBE32>(int* out, const LSFBE32* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = Read32(LoadBE32(in[i].b));
}

template <>
void ConvertSamplesIn<LSFF32>(int* out, const LSFF32* in, int count)
{
    for (int i = 0; i < count; ++i) {
        float f;
        std::memcpy(&f, in[i].b, sizeof f);
        out[i] = TruncateScaled(f * kFloatInScale);
    }
}

template <>
void ConvertSamplesIn<LSFFRE32>(int* out, const LSFFRE32* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint32_t bits = LoadBE32(in[i].b);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        out[i] = TruncateScaled(f * kFloatBigEndianInScale);  // product in single precision
    }
}

template <>
void ConvertSamplesIn<LSFF64>(int* out, const LSFF64* in, int count)
{
    for (int i = 0; i < count; ++i) {
        double d;
        std::memcpy(&d, in[i].b, sizeof d);
        out[i] = TruncateScaled(d * kDoubleInScale);
    }
}

template <>
void ConvertSamplesIn<LSFULAW>(int* out, const LSFULAW* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = in[i].Get();
}

template <>
void ConvertSamplesIn<LSFALAW>(int* out, const LSFALAW* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = in[i].Get();
}

// ---- graph to stored ----

template <>
void ConvertSamplesOut<LSFU8>(LSFU8* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i].b[0] = static_cast<unsigned char>(Round8(in[i]) + kU8Silence);
}

template <>
void ConvertSamplesOut<LSFBE8>(LSFBE8* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i].b[0] = static_cast<unsigned char>(Round8(in[i]));
}

template <>
void ConvertSamplesOut<LSF16>(LSF16* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const int v = Round16(in[i]);
        out[i].b[0] = static_cast<unsigned char>(v);
        out[i].b[1] = static_cast<unsigned char>(v >> 8);
    }
}

template <>
void ConvertSamplesOut<LSFBE16>(LSFBE16* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const int v = Round16(in[i]);
        out[i].b[1] = static_cast<unsigned char>(v);
        out[i].b[0] = static_cast<unsigned char>(v >> 8);
    }
}

template <>
void ConvertSamplesOut<LSFLE24>(LSFLE24* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const int v = Clamp(in[i], k19BitLowest, k19BitHighest) * k24BitOutScale;
        out[i].b[0] = static_cast<unsigned char>(v);
        out[i].b[1] = static_cast<unsigned char>(v >> 8);
        out[i].b[2] = static_cast<unsigned char>(v >> 16);
    }
}

template <>
void ConvertSamplesOut<LSFBE24>(LSFBE24* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const int v = Clamp(in[i], k19BitLowest, k19BitHighest) * k24BitOutScale;
        out[i].b[2] = static_cast<unsigned char>(v);
        out[i].b[1] = static_cast<unsigned char>(v >> 8);
        out[i].b[0] = static_cast<unsigned char>(v >> 16);
    }
}

template <>
void ConvertSamplesOut<LSF32>(LSF32* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i)
        StoreLE32(out[i].b, static_cast<std::uint32_t>(Clamp(in[i], k19BitLowest, k19BitHighest) * k32BitOutScale));
}

template <>
void ConvertSamplesOut<LSFBE32>(LSFBE32* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i)
        StoreBE32(out[i].b, static_cast<std::uint32_t>(Clamp(in[i], k19BitLowest, k19BitHighest) * k32BitOutScale));
}

template <>
void ConvertSamplesOut<LSFF32>(LSFF32* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(in[i]) * kFloatOutScale;
        std::memcpy(out[i].b, &f, sizeof f);
    }
}

template <>
void ConvertSamplesOut<LSFULAW>(LSFULAW* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i].Set(in[i]);
}

template <>
void ConvertSamplesOut<LSFALAW>(LSFALAW* out, const int* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i].Set(in[i]);
}
