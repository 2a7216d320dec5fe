/*
 * Converts arrays of stored samples to graph samples and back. Each format has a small kernel
 * struct whose static Convert handles one sample, and each ConvertSamplesIn or ConvertSamplesOut
 * specialisation hands its kernel to RunIn or RunOut. Those pick an AVX2 or a baseline function
 * once per call, and both wrap the same loop template, so a kernel is written once for both paths.
 * The processor flag is set at start-up and not changed afterwards.
 */
#include "LConvertSamples.h"
#include "LVectorPath.h"

#include "LG711.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Forced inlining puts the loop and kernel bodies inside the AVX2 functions, where they are
// compiled for that target. Called out of line, they would be baseline code.
#define VORN_INLINE inline __attribute__((always_inline))

// Scales of the stored types against the graph's samples.
constexpr int k8BitScale = 4096;             // 8-bit sample << 12
// Half an output step, added before the right shift so that the shift rounds to nearest instead of
// down.
constexpr int k8BitHalfStep = 2048;
constexpr int k8BitShift = 12;
constexpr int kU8Silence = 128;
constexpr int k16BitScale = 16;              // 16-bit sample << 4
constexpr int k16BitHalfStep = 8;
constexpr int k16BitShift = 4;
constexpr int k24BitOutScale = 16;           // graph sample << 4
constexpr int k24BitInShift = 12;            // from the top three bytes of 32 bits
constexpr int k32BitOutScale = 4096;         // graph sample << 12
constexpr int k32BitShift = 12;
// Every float format reads with the one scale the float writer uses, so that a
// float file of any byte order or width reads back exactly what was written.
constexpr float kFloatInScale = 524288.0f;   // 2^19, native single precision
// A power of two, so scaling changes only the exponent and adds no rounding error.
constexpr float kFloatOutScale = 1.0f / 524288.0f;
constexpr double kDoubleInScale = 524288.0;

// The graph samples that round into each integer type's range.
constexpr int k8BitLowest = -128 * k8BitScale - k8BitHalfStep;
// 127 x 4096 + 2047 = 522239; adding the half step gives 524287, which shifts to 127. One more
// would give 128 and wrap in a signed byte.
constexpr int k8BitHighest = 127 * k8BitScale + k8BitHalfStep - 1;
constexpr int k16BitLowest = -32768 * k16BitScale - k16BitHalfStep;
// 32767 x 16 + 7 = 524279; with the half step that is 524287, which shifts to 32767.
constexpr int k16BitHighest = 32767 * k16BitScale + k16BitHalfStep - 1;
constexpr int k19BitLowest = -(1 << 19);     // the 24- and 32-bit writers keep every bit
constexpr int k19BitHighest = (1 << 19) - 1;

VORN_INLINE int Clamp(int x, int lowest, int highest)
{
    return x < lowest ? lowest : (x > highest ? highest : x);
}

// ---- byte order: whole-element loads and stores, one memory access per sample ----

template <class U>
VORN_INLINE U ByteSwap(U v)
{
    // Handles elements of 2, 4 and 8 bytes. The last branch takes every other size as well, so a
    // new width needs a branch of its own.
    if constexpr (sizeof(U) == 2)
        return static_cast<U>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
    else if constexpr (sizeof(U) == 4)
        return static_cast<U>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
    else
        return static_cast<U>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
}

template <class U, std::endian kOrder>
VORN_INLINE U Load(const unsigned char* b)
{
    U v;
    // memcpy makes no demand on the alignment of b and avoids reading the bytes through a pointer
    // of another type.
    std::memcpy(&v, b, sizeof v);
    return kOrder == std::endian::native ? v : ByteSwap(v);
}

template <class U, std::endian kOrder>
VORN_INLINE void Store(unsigned char* b, U v)
{
    if (kOrder != std::endian::native)
        v = ByteSwap(v);
    std::memcpy(b, &v, sizeof v);
}

// The 32-bit value whose top three bytes are the stored 24-bit sample.
template <std::endian kOrder>
VORN_INLINE std::uint32_t Load24Top(const unsigned char* b)
{
    // Only the outer bytes trade places between the two orders; b[1] is the middle byte in both.
    // The low 8 bits of the result stay zero, so little-endian 01 00 80 gives 0x80000100 and the
    // sample's sign sits in bit 31.
    const unsigned char* lsb = kOrder == std::endian::little ? b : b + 2;
    const unsigned char* msb = kOrder == std::endian::little ? b + 2 : b;
    return static_cast<std::uint32_t>(*lsb) << 8 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(*msb) << 24;
}

template <std::endian kOrder>
VORN_INLINE void Store24(unsigned char* b, std::uint32_t v)
{
    // Writes the low 24 bits of v and drops the top byte, so the caller must already have held the
    // sample within the signed 24-bit range.
    b[kOrder == std::endian::little ? 0 : 2] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[kOrder == std::endian::little ? 2 : 0] = static_cast<unsigned char>(v >> 16);
}

// ---- rounding, saturation and clamping ----

VORN_INLINE int Round8(int x)
{
    // Clamping comes first, so the addition cannot overflow and the result stays within -128..127.
    // Ties go up: 2048 gives 1, while -2048 gives 0.
    return (Clamp(x, k8BitLowest, k8BitHighest) + k8BitHalfStep) >> k8BitShift;
}

VORN_INLINE int Round16(int x)
{
    // Same steps as Round8 with a step of 16: 8 gives 1, -8 gives 0 and -9 gives -1.
    return (Clamp(x, k16BitLowest, k16BitHighest) + k16BitHalfStep) >> k16BitShift;
}

// (s + 2048) >> 12 without the 32-bit sum, which overflows within 2048 of the
// largest stored value: floor(s / 4096 + 1/2) = (s >> 12) + bit 11 of s.
VORN_INLINE int Round32(std::int32_t s)
{
    // For s = 2147483647 this is 524287 + 1 = 524288, one above the highest value the integer
    // writers keep, and they clamp it on the way out.
    return (s >> k32BitShift) + ((s >> (k32BitShift - 1)) & 1);
}

// Truncation toward zero, held within the 32-bit range, NaN as 0; written as selects
// so that the loops stay vectorised.
constexpr float kLargestFloatBelow2To31 = 2147483520.0f;
constexpr float k2To31Float = 2147483648.0f;

VORN_INLINE int TruncateScaledFloat(float scaled)
{
    // NaN is the one value that is unequal to itself. The test relies on strict floating-point
    // rules; a build that assumes there are no NaNs could remove it.
    const float clean = scaled == scaled ? scaled : 0.0f;
    // Converting a float outside the int range is undefined, and 2^31 itself is outside, so the
    // cast sees at most the next float below it.
    const float held =
        clean < -k2To31Float ? -k2To31Float : (clean > kLargestFloatBelow2To31 ? kLargestFloatBelow2To31 : clean);
    const int value = static_cast<int>(held);
    // Restores the true maximum after the hold: a stored 5000.0 scales past 2^31, is held at
    // 2147483520 and comes back as 2147483647.
    return clean >= k2To31Float ? std::numeric_limits<int>::max() : value;
}

// A double holds both int limits exactly, so one clamp is enough and the final select of the float
// version is not needed.
VORN_INLINE int TruncateScaledDouble(double scaled)
{
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    const double clean = scaled == scaled ? scaled : 0.0;
    return static_cast<int>(clean < kMin ? kMin : (clean > kMax ? kMax : clean));
}

// ---- one sample of each conversion ----

struct InU8 {
    // The stored byte is centred on 128: 0 gives -524288, 128 gives 0 and 255 gives 520192.
    static VORN_INLINE int Convert(const LSFU8& s) { return (s.b[0] - kU8Silence) * k8BitScale; }
};
struct InS8 {
    // The cast turns byte values 0x80 to 0xFF into -128 to -1 before scaling.
    static VORN_INLINE int Convert(const LSFS8& s) { return static_cast<signed char>(s.b[0]) * k8BitScale; }
};
template <class T, std::endian kOrder>
struct In16 {
    static VORN_INLINE int Convert(const T& s) { return Load<std::int16_t, kOrder>(s.b) * k16BitScale; }
};
template <class T, std::endian kOrder>
struct In24 {
    static VORN_INLINE int Convert(const T& s)
    {
        // The shift must be on a signed type so that it copies the sign bit down. It drops the
        // lowest four bits of the 24-bit sample, rounding down, and undoes the writer's
        // multiplication by 16 exactly.
        return static_cast<std::int32_t>(Load24Top<kOrder>(s.b)) >> k24BitInShift;
    }
};
template <class T, std::endian kOrder>
struct In32 {
    static VORN_INLINE int Convert(const T& s) { return Round32(Load<std::int32_t, kOrder>(s.b)); }
};
struct InF32 {
    static VORN_INLINE int Convert(const LSFF32& s)
    {
        const float f = std::bit_cast<float>(Load<std::uint32_t, std::endian::little>(s.b));
        // 0.5 gives 262144. Values beyond ±1.0 are not cut to full scale, only to the int range.
        return TruncateScaledFloat(f * kFloatInScale);
    }
};
struct InFRE32 {
    static VORN_INLINE int Convert(const LSFFRE32& s)
    {
        const float f = std::bit_cast<float>(Load<std::uint32_t, std::endian::big>(s.b));
        return TruncateScaledFloat(f * kFloatInScale);  // product in single precision
    }
};
struct InF64 {
    static VORN_INLINE int Convert(const LSFF64& s)
    {
        const double d = std::bit_cast<double>(Load<std::uint64_t, std::endian::little>(s.b));
        return TruncateScaledDouble(d * kDoubleInScale);
    }
};
struct InMuLaw {
    static VORN_INLINE int Convert(const LSFULAW& s) { return g711::kMuLawDecode.value[s.code]; }
};
struct InALaw {
    static VORN_INLINE int Convert(const LSFALAW& s) { return g711::kALawDecode.value[s.code]; }
};

struct OutU8 {
    // Round8 returns -128..127, so the sum is 0..255 and the cast loses nothing.
    static VORN_INLINE void Convert(LSFU8& s, int x) { s.b[0] = static_cast<unsigned char>(Round8(x) + kU8Silence); }
};
struct OutBE8 {
    static VORN_INLINE void Convert(LSFBE8& s, int x) { s.b[0] = static_cast<unsigned char>(Round8(x)); }
};
template <class T, std::endian kOrder>
struct Out16 {
    // Round16 has already saturated the value, so the narrowing cast cannot wrap.
    static VORN_INLINE void Convert(T& s, int x) { Store<std::int16_t, kOrder>(s.b, static_cast<std::int16_t>(Round16(x))); }
};
template <class T, std::endian kOrder>
struct Out24 {
    static VORN_INLINE void Convert(T& s, int x)
    {
        // The clamp bounds the product to -8388608..8388592, which fits in 24 signed bits. The
        // unsigned cast keeps the two's complement pattern for Store24.
        Store24<kOrder>(s.b, static_cast<std::uint32_t>(Clamp(x, k19BitLowest, k19BitHighest) * k24BitOutScale));
    }
};
template <class T, std::endian kOrder>
struct Out32 {
    static VORN_INLINE void Convert(T& s, int x)
    {
        // Without the clamp the product could overflow an int; the lowest, -524288 x 4096, is
        // exactly -2^31.
        Store<std::int32_t, kOrder>(s.b, Clamp(x, k19BitLowest, k19BitHighest) * k32BitOutScale);
    }
};
struct OutF32 {
    static VORN_INLINE void Convert(LSFF32& s, int x)
    {
        // There is no clamp here, so a sample of 786432 is stored as 1.5. Integers up to 2^24 in
        // magnitude convert to float exactly; larger ones may be rounded.
        Store<std::uint32_t, std::endian::little>(s.b, std::bit_cast<std::uint32_t>(static_cast<float>(x) * kFloatOutScale));
    }
};
struct OutMuLaw {
    static VORN_INLINE void Convert(LSFULAW& s, int x) { s.code = g711::EncodeMuLaw(x); }
};
struct OutALaw {
    static VORN_INLINE void Convert(LSFALAW& s, int x) { s.code = g711::EncodeALaw(x); }
};

// ---- the loops: compiled for the baseline and for AVX2, picked at run time ----

template <class Kernel, class T>
VORN_INLINE void InLoop(int* __restrict out, const T* __restrict in, int count)
{
    // __restrict promises that the two arrays do not overlap, so these loops cannot convert a
    // buffer in place.
    for (int i = 0; i < count; ++i)
        out[i] = Kernel::Convert(in[i]);
}

template <class Kernel, class T>
VORN_INLINE void OutLoop(T* __restrict out, const int* __restrict in, int count)
{
    for (int i = 0; i < count; ++i)
        Kernel::Convert(out[i], in[i]);
}

template <class Kernel, class T>
void InBaseline(int* out, const T* in, int count)
{
    InLoop<Kernel>(out, in, count);
}

// May be called only after HasAvx2 has returned true; on a processor without AVX2 it could stop on
// an illegal instruction.
template <class Kernel, class T>
__attribute__((target("avx2"))) void InAvx2(int* out, const T* in, int count)
{
    InLoop<Kernel>(out, in, count);
}

template <class Kernel, class T>
void OutBaseline(T* out, const int* in, int count)
{
    OutLoop<Kernel>(out, in, count);
}

template <class Kernel, class T>
__attribute__((target("avx2"))) void OutAvx2(T* out, const int* in, int count)
{
    OutLoop<Kernel>(out, in, count);
}

// Read once at start-up, so the audio threads never wait on a first-use guard. Code
// that runs before this is set takes the baseline path, which gives the same results.
const bool kProcessorHasAvx2 = __builtin_cpu_supports("avx2");

// The paths taken: the processor's, under the cap of LVectorPath.
inline bool HasAvx2()
{
    // The cap is asked again on each call, but only when the processor has AVX2.
    return kProcessorHasAvx2 && VectorPathAllowed(LVectorPath::kAvx2);
}

template <class Kernel, class T>
void RunIn(int* out, const T* in, int count)
{
    if (HasAvx2())
        InAvx2<Kernel>(out, in, count);
    else
        InBaseline<Kernel>(out, in, count);
}

template <class Kernel, class T>
void RunOut(T* out, const int* in, int count)
{
    if (HasAvx2())
        OutAvx2<Kernel>(out, in, count);
    else
        OutBaseline<Kernel>(out, in, count);
}

constexpr std::endian kLE = std::endian::little;
constexpr std::endian kBE = std::endian::big;

} // namespace

// ---- stored to graph ----

template <> void ConvertSamplesIn<LSFU8>(int* out, const LSFU8* in, int count) { RunIn<InU8>(out, in, count); }
template <> void ConvertSamplesIn<LSFS8>(int* out, const LSFS8* in, int count) { RunIn<InS8>(out, in, count); }
template <> void ConvertSamplesIn<LSF16>(int* out, const LSF16* in, int count) { RunIn<In16<LSF16, kLE>>(out, in, count); }
template <> void ConvertSamplesIn<LSFBE16>(int* out, const LSFBE16* in, int count) { RunIn<In16<LSFBE16, kBE>>(out, in, count); }
template <> void ConvertSamplesIn<LSFLE24>(int* out, const LSFLE24* in, int count) { RunIn<In24<LSFLE24, kLE>>(out, in, count); }
template <> void ConvertSamplesIn<LSFBE24>(int* out, const LSFBE24* in, int count) { RunIn<In24<LSFBE24, kBE>>(out, in, count); }
template <> void ConvertSamplesIn<LSF32>(int* out, const LSF32* in, int count) { RunIn<In32<LSF32, kLE>>(out, in, count); }
template <> void ConvertSamplesIn<LSFBE32>(int* out, const LSFBE32* in, int count) { RunIn<In32<LSFBE32, kBE>>(out, in, count); }
template <> void ConvertSamplesIn<LSFF32>(int* out, const LSFF32* in, int count) { RunIn<InF32>(out, in, count); }
template <> void ConvertSamplesIn<LSFFRE32>(int* out, const LSFFRE32* in, int count) { RunIn<InFRE32>(out, in, count); }
template <> void ConvertSamplesIn<LSFF64>(int* out, const LSFF64* in, int count) { RunIn<InF64>(out, in, count); }
template <> void ConvertSamplesIn<LSFULAW>(int* out, const LSFULAW* in, int count) { RunIn<InMuLaw>(out, in, count); }
template <> void ConvertSamplesIn<LSFALAW>(int* out, const LSFALAW* in, int count) { RunIn<InALaw>(out, in, count); }

// ---- graph to stored ----

template <> void ConvertSamplesOut<LSFU8>(LSFU8* out, const int* in, int count) { RunOut<OutU8>(out, in, count); }
template <> void ConvertSamplesOut<LSFBE8>(LSFBE8* out, const int* in, int count) { RunOut<OutBE8>(out, in, count); }
template <> void ConvertSamplesOut<LSF16>(LSF16* out, const int* in, int count) { RunOut<Out16<LSF16, kLE>>(out, in, count); }
template <> void ConvertSamplesOut<LSFBE16>(LSFBE16* out, const int* in, int count) { RunOut<Out16<LSFBE16, kBE>>(out, in, count); }
template <> void ConvertSamplesOut<LSFLE24>(LSFLE24* out, const int* in, int count) { RunOut<Out24<LSFLE24, kLE>>(out, in, count); }
template <> void ConvertSamplesOut<LSFBE24>(LSFBE24* out, const int* in, int count) { RunOut<Out24<LSFBE24, kBE>>(out, in, count); }
template <> void ConvertSamplesOut<LSF32>(LSF32* out, const int* in, int count) { RunOut<Out32<LSF32, kLE>>(out, in, count); }
template <> void ConvertSamplesOut<LSFBE32>(LSFBE32* out, const int* in, int count) { RunOut<Out32<LSFBE32, kBE>>(out, in, count); }
template <> void ConvertSamplesOut<LSFF32>(LSFF32* out, const int* in, int count) { RunOut<OutF32>(out, in, count); }
template <> void ConvertSamplesOut<LSFULAW>(LSFULAW* out, const int* in, int count) { RunOut<OutMuLaw>(out, in, count); }
template <> void ConvertSamplesOut<LSFALAW>(LSFALAW* out, const int* in, int count) { RunOut<OutALaw>(out, in, count); }
