/*
 * Checks the converters between stored sample formats and the int samples used in memory, where a
 * 16-bit value is multiplied by 16 and full scale is therefore 2^19 = 524288. Small helpers push
 * one sample through ConvertSamplesIn or ConvertSamplesOut and hand back the int or the raw bytes,
 * so byte order, rounding and saturation can be compared with literals. Whole-range loops then
 * confirm round trips. The G.711 types are also driven directly through Get and Set and compared
 * with separately written reference coders, after which the array converters are tied to the same
 * results.
 */
#include "LConvertSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Bytes are given in file order and copied into the stored type; the list must hold at least
// sizeof(T) of them.
template <class T>
int In(std::initializer_list<unsigned char> bytes)
{
    T stored;
    std::memcpy(&stored, bytes.begin(), sizeof stored);
    // A value no test expects, so a converter that writes nothing cannot pass for one that returns
    // 0.
    int out = 12345;
    ConvertSamplesIn(&out, &stored, 1);
    return out;
}

// Returns the stored bytes in memory order, which makes the byte order of the format part of each
// comparison.
template <class T>
std::vector<unsigned char> Out(int sample)
{
    T stored;
    ConvertSamplesOut(&stored, &sample, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&stored);
    return std::vector<unsigned char>(bytes, bytes + sizeof stored);
}

template <class T>
int InFloat(float f)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &f, 4);
    // LSFFRE32 holds the float with its bytes reversed from the host's order, so 1.0f, which is 00
    // 00 80 3F on a little-endian host, is passed as 3F 80 00 00.
    if constexpr (std::is_same_v<T, LSFFRE32>)
        std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
    T stored;
    std::memcpy(&stored, bytes, 4);
    int out = 12345;
    ConvertSamplesIn(&out, &stored, 1);
    return out;
}

int InDouble(double d)
{
    LSFF64 stored;
    std::memcpy(&stored, &d, 8);
    int out = 12345;
    ConvertSamplesIn(&out, &stored, 1);
    return out;
}

using Bytes = std::vector<unsigned char>;

// An 8-bit step is 4096 in memory, and unsigned codes are offset by 128: 0xFF is 127 * 4096 =
// 520192. Writing adds half a step, 2048, and rounds down, so 2047 stays at the centre, 2048 goes
// up one code, -2048 gives 0 and -2049 gives -1.
TEST(EightBit, ReadAndWrite)
{
    EXPECT_EQ(In<LSFU8>({0x80}), 0);
    EXPECT_EQ(In<LSFU8>({0x00}), -524288);
    EXPECT_EQ(In<LSFU8>({0xFF}), 520192);
    EXPECT_EQ(In<LSFS8>({0x7F}), 520192);
    EXPECT_EQ(In<LSFS8>({0x80}), -524288);
    EXPECT_EQ(Out<LSFU8>(0), Bytes{0x80});
    EXPECT_EQ(Out<LSFU8>(-524288), Bytes{0x00});
    EXPECT_EQ(Out<LSFU8>(2047), Bytes{0x80});
    EXPECT_EQ(Out<LSFU8>(2048), Bytes{0x81}) << "rounds half up";
    EXPECT_EQ(Out<LSFBE8>(-2048), Bytes{0x00});
    EXPECT_EQ(Out<LSFBE8>(-2049), Bytes{0xFF});
}

// 0x7FFF0 is 524272; with 2048 added and divided by 4096 it gives 128, one more than a signed byte
// holds.
TEST(EightBit, WritersSaturateInsteadOfWrapping)
{
    // 16-bit full scale rounds past 127 and would wrap to the opposite extreme.
    EXPECT_EQ(Out<LSFU8>(0x7FFF0), Bytes{0xFF});
    EXPECT_EQ(Out<LSFU8>(524288), Bytes{0xFF});
    EXPECT_EQ(Out<LSFU8>(INT_MAX), Bytes{0xFF});
    EXPECT_EQ(Out<LSFU8>(-600000), Bytes{0x00});
    EXPECT_EQ(Out<LSFU8>(INT_MIN), Bytes{0x00});
    EXPECT_EQ(Out<LSFBE8>(0x7FFF0), Bytes{0x7F});
    EXPECT_EQ(Out<LSFBE8>(INT_MIN), Bytes{0x80});
}

TEST(EightBit, EveryCodeRoundTrips)
{
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<unsigned char>(code);
        ASSERT_EQ(Out<LSFU8>(In<LSFU8>({byte})), Bytes{byte}) << code;
        // Read as LSFS8 and written as LSFBE8: two types for the same signed byte, which must
        // agree on each code.
        ASSERT_EQ(Out<LSFBE8>(In<LSFS8>({byte})), Bytes{byte}) << code;
    }
}

// The int sample going in, and the signed 16-bit value that must be written for it.
struct SixteenCase {
    int sample;
    int stored;
};

class SixteenBitWriter : public testing::TestWithParam<SixteenCase> {};

TEST_P(SixteenBitWriter, RoundsHalfUpAndSaturates)
{
    const SixteenCase& c = GetParam();
    // Masking turns a negative value into its two's complement pattern, so -1 is compared as the
    // bytes FF FF.
    const auto u = static_cast<unsigned>(c.stored) & 0xFFFF;
    EXPECT_EQ(Out<LSF16>(c.sample), (Bytes{static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)}));
    EXPECT_EQ(Out<LSFBE16>(c.sample), (Bytes{static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)}));
}

// Writing adds 8 and shifts right by 4, rounding down: 8 gives 1, -8 gives 0 and -9 gives -1.
// -0x80009 is the first sample that would round to -32769, so it needs the lower clamp.
INSTANTIATE_TEST_SUITE_P(Table, SixteenBitWriter,
                         testing::Values(SixteenCase{7, 0}, SixteenCase{8, 1}, SixteenCase{-8, 0},
                                         SixteenCase{-9, -1}, SixteenCase{0x7FFF0, 0x7FFF},
                                         SixteenCase{0x7FFF8, 0x7FFF},  // would wrap to -32768
                                         SixteenCase{INT_MAX, 0x7FFF}, SixteenCase{-0x80000, -0x8000},
                                         SixteenCase{-0x80009, -0x8000}, SixteenCase{INT_MIN, -0x8000}),
                         [](const testing::TestParamInfo<SixteenCase>& info) {
                             // Widened so that INT_MIN can be negated. Test names may not contain
                             // a minus sign, hence names such as SampleMinus8.
                             const long long x = info.param.sample;
                             return "Sample" + std::string(x < 0 ? "Minus" : "") + std::to_string(x < 0 ? -x : x);
                         });

TEST(SixteenBit, Every16BitValueRoundTripsInBothByteOrders)
{
    std::vector<LSF16> little(65536);
    std::vector<LSFBE16> big(65536);
    for (int i = 0; i < 65536; ++i) {
        // The index serves as the bit pattern, so indices from 32768 up stand for negative
        // samples: 65535 is -1 and must read as -16.
        little[i] = {{static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)}};
        big[i] = {{static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i)}};
    }
    std::vector<int> samples(65536);
    std::vector<LSF16> littleBack(65536);
    std::vector<LSFBE16> bigBack(65536);

    ConvertSamplesIn(samples.data(), little.data(), 65536);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(samples[i], static_cast<short>(i) * 16) << i;
    ConvertSamplesOut(littleBack.data(), samples.data(), 65536);
    EXPECT_EQ(std::memcmp(littleBack.data(), little.data(), 2 * 65536), 0);

    ConvertSamplesIn(samples.data(), big.data(), 65536);
    ConvertSamplesOut(bigBack.data(), samples.data(), 65536);
    EXPECT_EQ(std::memcmp(bigBack.data(), big.data(), 2 * 65536), 0);
}

// A 24-bit value has four bits more than the sample in memory. Reading shifts them out, so
// 0x00000F gives 0 and -1 stays -1; writing shifts left by 4, so 1 is stored as 0x000010.
TEST(TwentyFourBit, ReadTruncatesAndWriteKeepsEveryBit)
{
    EXPECT_EQ(In<LSFLE24>({0xFF, 0xFF, 0x7F}), 524287);
    EXPECT_EQ(In<LSFLE24>({0x00, 0x00, 0x80}), -524288);
    EXPECT_EQ(In<LSFLE24>({0x0F, 0x00, 0x00}), 0);
    EXPECT_EQ(In<LSFLE24>({0xFF, 0xFF, 0xFF}), -1) << "rounds toward minus infinity";
    EXPECT_EQ(In<LSFBE24>({0x7F, 0xFF, 0xFF}), 524287);
    EXPECT_EQ(Out<LSFLE24>(1), (Bytes{0x10, 0x00, 0x00}));
    EXPECT_EQ(Out<LSFBE24>(1), (Bytes{0x00, 0x00, 0x10}));
    EXPECT_EQ(Out<LSFLE24>(-1), (Bytes{0xF0, 0xFF, 0xFF}));
}

// The top stored value is 524287 * 16 = 0x7FFFF0, with the low four bits clear. The sample
// 0x1000000 has only zeros in its low 24 bits after the shift, so without the clamp it would be
// written as silence.
TEST(TwentyFourBit, WritersSaturateAtFullScale)
{
    EXPECT_EQ(Out<LSFLE24>(524288), (Bytes{0xF0, 0xFF, 0x7F})) << "+2^19 would wrap to -2^23";
    EXPECT_EQ(Out<LSFLE24>(INT_MAX), (Bytes{0xF0, 0xFF, 0x7F}));
    EXPECT_EQ(Out<LSFLE24>(INT_MIN), (Bytes{0x00, 0x00, 0x80}));
    EXPECT_EQ(Out<LSFBE24>(0x1000000), (Bytes{0x7F, 0xFF, 0xF0}));
}

// Covers the 2^20 samples from -524288 to 524287. Each fits in 20 bits, so going through 24 bits
// must lose nothing.
TEST(TwentyFourBit, EveryGraphSampleInRangeRoundTrips)
{
    constexpr int kCount = 1 << 20;
    std::vector<int> samples(kCount), back(kCount);
    for (int i = 0; i < kCount; ++i)
        samples[i] = i - (1 << 19);
    std::vector<LSFLE24> little(kCount);
    std::vector<LSFBE24> big(kCount);
    ConvertSamplesOut(little.data(), samples.data(), kCount);
    ConvertSamplesIn(back.data(), little.data(), kCount);
    ASSERT_EQ(back, samples);
    ConvertSamplesOut(big.data(), samples.data(), kCount);
    ConvertSamplesIn(back.data(), big.data(), kCount);
    ASSERT_EQ(back, samples);
}

// The step is 4096 and half of it, 2048, is added before rounding down: 0x0800 gives 1, 0x07FF
// gives 0, -2048 gives 0 and -2049 gives -1.
TEST(ThirtyTwoBit, ReadRoundsHalfUp)
{
    EXPECT_EQ(In<LSF32>({0x00, 0x08, 0x00, 0x00}), 1);
    EXPECT_EQ(In<LSF32>({0xFF, 0x07, 0x00, 0x00}), 0);
    EXPECT_EQ(In<LSF32>({0x00, 0xF8, 0xFF, 0xFF}), 0);
    EXPECT_EQ(In<LSF32>({0xFF, 0xF7, 0xFF, 0xFF}), -1);
    EXPECT_EQ(In<LSFBE32>({0x00, 0x00, 0x08, 0x00}), 1);
}

// 0x7FFFFFFF plus 2048 does not fit in 32 bits. The right result, 524288, is one above the largest
// sample that the 16-bit and 24-bit readers return.
TEST(ThirtyTwoBit, LargestStoredValuesDoNotOverflowTheRoundingSum)
{
    EXPECT_EQ(In<LSF32>({0xFF, 0xFF, 0xFF, 0x7F}), 524288);
    EXPECT_EQ(In<LSF32>({0x00, 0x00, 0x00, 0x80}), -524288);
    EXPECT_EQ(In<LSFBE32>({0x7F, 0xFF, 0xFF, 0xFF}), 524288);
}

// Writing multiplies by 4096, so 1 becomes 0x1000 and the largest result is 524287 * 4096 =
// 0x7FFFF000.
TEST(ThirtyTwoBit, WritersShiftAndSaturate)
{
    EXPECT_EQ(Out<LSF32>(1), (Bytes{0x00, 0x10, 0x00, 0x00}));
    EXPECT_EQ(Out<LSFBE32>(1), (Bytes{0x00, 0x00, 0x10, 0x00}));
    EXPECT_EQ(Out<LSF32>(-524288), (Bytes{0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Out<LSF32>(524288), (Bytes{0x00, 0xF0, 0xFF, 0x7F})) << "+2^19 would wrap to INT_MIN";
    EXPECT_EQ(Out<LSFBE32>(INT_MIN), (Bytes{0x80, 0x00, 0x00, 0x00}));
    // An odd stride varies the low bits from one sample to the next while keeping the loop short.
    for (int x = -(1 << 19); x < (1 << 19); x += 37) {
        LSF32 stored;
        ConvertSamplesOut(&stored, &x, 1);
        int back = 0;
        ConvertSamplesIn(&back, &stored, 1);
        ASSERT_EQ(back, x);
    }
}

// The scale is 524288. 0.99999994f comes to about 524287.97 and is cut to 524287, and its negative
// to -524287; the integer readers would round such a negative value down instead.
TEST(Float, ReadersScaleAndTruncateTowardZero)
{
    EXPECT_EQ(InFloat<LSFF32>(1.0f), 524288);
    EXPECT_EQ(InFloat<LSFF32>(-1.0f), -524288);
    EXPECT_EQ(InFloat<LSFF32>(0.99999994f), 524287);
    EXPECT_EQ(InFloat<LSFF32>(-0.99999994f), -524287);
    // Big-endian and double floats share the scale: no format reads quieter.
    EXPECT_EQ(InFloat<LSFFRE32>(1.0f), 524288);
    EXPECT_EQ(InFloat<LSFFRE32>(-0.5f), -262144);
    EXPECT_EQ(InFloat<LSFFRE32>(0.99999994f), 524287);
    EXPECT_EQ(InDouble(1.0), 524288);
    EXPECT_EQ(InDouble(-0.999999), -524287);
}

// 4096.0 * 524288 is 2^31, just past INT_MAX, while -4096.0 lands exactly on INT_MIN. Converting
// an out-of-range or NaN value to int is undefined in C++, so the readers have to settle these
// cases before the cast.
TEST(Float, ReadersClampValuesOutsideThe32BitRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(InFloat<LSFF32>(4096.0f), INT_MAX);
    EXPECT_EQ(InFloat<LSFF32>(-4096.0f), INT_MIN);
    EXPECT_EQ(InFloat<LSFF32>(1e30f), INT_MAX);
    EXPECT_EQ(InFloat<LSFF32>(-inf), INT_MIN);
    EXPECT_EQ(InFloat<LSFF32>(nan), 0);
    EXPECT_EQ(InFloat<LSFFRE32>(inf), INT_MAX);
    EXPECT_EQ(InFloat<LSFFRE32>(nan), 0);
    EXPECT_EQ(InDouble(1e300), INT_MAX);
    EXPECT_EQ(InDouble(-5000.0), INT_MIN);
    EXPECT_EQ(InDouble(std::nan("")), 0);
    EXPECT_EQ(InFloat<LSFF32>(2.0f), 1048576) << "above nominal full scale is kept";
}

// The range runs to 2^20, or 2.0 as a float, so the writer must not clamp at full scale. Exact
// comparison is sound because a float holds these integers exactly and dividing by a power of two
// only changes the exponent.
TEST(Float, WriterScalesBy2ToMinus19AndRoundTrips)
{
    for (int x = -(1 << 20); x <= (1 << 20); x += 3) {
        LSFF32 stored;
        ConvertSamplesOut(&stored, &x, 1);
        float f;
        std::memcpy(&f, &stored, 4);
        ASSERT_EQ(f, static_cast<float>(x) / 524288.0f);
        int back = 0;
        ConvertSamplesIn(&back, &stored, 1);
        ASSERT_EQ(back, x);
    }
}

// The decoders of G.711 written from the standard's 16-bit tables.
int ReferenceMuLaw16(unsigned char code)
{
    // Mu-law codes are stored inverted. Code 0x80 becomes 0x7F: (15 << 3) + 0x84 = 252, shifted by
    // 7 is 32256, less 0x84 is 32124; times 16 that is the 513984 expected further down.
    const unsigned u = static_cast<unsigned char>(~code);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? 0x84 - t : t - 0x84;
}

int ReferenceALaw16(unsigned char code)
{
    const unsigned a = code ^ 0x55u;
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    // Segment 0 only adds half a step, 8; the others also add the implied leading bit, 0x100. Code
    // 0xD5 gives 8, and 0xAA gives (240 + 264) << 6 = 32256.
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return (a & 0x80) ? t : -t;
}

// Calls Get directly, without ConvertSamplesIn, so the code-to-level mapping is checked apart from
// the array loops.
template <class T>
int DecodeG711(unsigned char code)
{
    T stored{code};
    return stored.Get();
}

template <class T>
unsigned char EncodeG711(int sample)
{
    T stored{0};
    stored.Set(sample);
    return stored.code;
}

TEST(G711, EveryCodeDecodesToTheStandardLevelTimes16)
{
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<unsigned char>(c);
        ASSERT_EQ(DecodeG711<LSFULAW>(code), ReferenceMuLaw16(code) * 16) << c;
        ASSERT_EQ(DecodeG711<LSFALAW>(code), ReferenceALaw16(code) * 16) << c;
    }
}

TEST(G711, EveryCodeEncodesBackToItself)
{
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<unsigned char>(c);
        // mu-law has two zeros; both encode as 0xFF.
        const unsigned char muExpected = code == 0x7F ? 0xFF : code;
        ASSERT_EQ(EncodeG711<LSFULAW>(DecodeG711<LSFULAW>(code)), muExpected) << c;
        // A-law has no zero level: its smallest are +8 and -8 on the 16-bit scale. So, unlike
        // mu-law, it needs no exception here.
        ASSERT_EQ(EncodeG711<LSFALAW>(DecodeG711<LSFALAW>(code)), code) << c;
    }
}

TEST(G711, ConverterArraysApplyGetAndSet)
{
    const LSFULAW mu[] = {{0x80}, {0x00}, {0xFF}};
    const LSFALAW a[] = {{0xD5}, {0x55}};
    int out[3];
    ConvertSamplesIn(out, mu, 3);
    EXPECT_EQ(out[0], 513984);
    EXPECT_EQ(out[1], -513984);
    EXPECT_EQ(out[2], 0);
    ConvertSamplesIn(out, a, 2);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], -128);
    // 0 and -1 show that the sign comes from the sample even when the magnitude falls in the
    // lowest step: -1 gives the negative codes 0x55 and 0x7F. 516096 is the top A-law level, 32256
    // * 16.
    const int samples[] = {0, -1, 516096};
    LSFALAW encoded[3];
    ConvertSamplesOut(encoded, samples, 3);
    EXPECT_EQ(encoded[0].code, 0xD5);
    EXPECT_EQ(encoded[1].code, 0x55);
    EXPECT_EQ(encoded[2].code, 0xAA);
    LSFULAW muEncoded[2];
    ConvertSamplesOut(muEncoded, samples, 2);
    EXPECT_EQ(muEncoded[0].code, 0xFF);
    EXPECT_EQ(muEncoded[1].code, 0x7F);
}

TEST(G711, SegmentThresholdsAndExtremes)
{
    // Undoing the inversion leaves sign, segment and mantissa; the shift drops the mantissa, and
    // the sign bit is 0 for a positive sample, so the segment number remains.
    EXPECT_EQ((EncodeG711<LSFULAW>(63423) ^ 0xFF) >> 4, 4);
    EXPECT_EQ((EncodeG711<LSFULAW>(63424) ^ 0xFF) >> 4, 5);
    EXPECT_EQ(EncodeG711<LSFULAW>(INT_MAX), 0x80);
    EXPECT_EQ(EncodeG711<LSFULAW>(INT_MIN), 0x00);
    EXPECT_EQ(EncodeG711<LSFALAW>(INT_MAX), 0xAA);
    EXPECT_EQ(EncodeG711<LSFALAW>(INT_MIN), 0x2A);
    // XOR with 0xD5 removes both the 0x55 pattern and the positive sign bit. 4095 is the last
    // sample of segment 0, with mantissa 15, and 4096 the first of segment 1, with mantissa 0.
    EXPECT_EQ(EncodeG711<LSFALAW>(4095) ^ 0xD5, 0x0F);
    EXPECT_EQ(EncodeG711<LSFALAW>(4096) ^ 0xD5, 0x10);
    EXPECT_EQ((EncodeG711<LSFALAW>(600000) ^ 0x55) & 0x0F, 15) << "mantissa held at 15";
}

// The encoders written out literally: the segment is the number of thresholds the
// magnitude reaches, the mantissa the rest over the segment's step, held at 15.
unsigned char ReferenceMuLawSet(int x)
{
    // Adding 2112, which is the 0x84 bias times 16, to the entries after the first gives the
    // powers of two from 4096 to 262144.
    const long long thresholds[8] = {0, 1984, 6080, 14272, 30656, 63424, 128960, 260032};
    const unsigned sign = x < 0 ? 0x80 : 0;
    // Held in 64 bits because the magnitude of INT_MIN, 2^31, does not fit in an int.
    const long long magnitude = x < 0 ? -static_cast<long long>(x) : x;
    int e = 0;
    while (e < 7 && magnitude >= thresholds[e + 1])
        ++e;
    // For 513984 the segment is 7: 513984 - 260032 = 253952, shifted by 14 gives 15, and the
    // inverted code is 0x80. Louder samples would go past 15 and spill into the segment bits,
    // hence the limit.
    const long long mantissa = std::min((magnitude - thresholds[e]) >> (e + 7), 15ll);
    return static_cast<unsigned char>(~(sign | e << 4 | static_cast<unsigned>(mantissa)));
}

unsigned char ReferenceALawSet(int x)
{
    const long long thresholds[8] = {0, 4096, 8192, 16384, 32768, 65536, 131072, 262144};
    // The reverse of mu-law: here the sign bit marks samples of zero and above.
    const unsigned sign = x >= 0 ? 0x80 : 0;
    const long long magnitude = x < 0 ? -static_cast<long long>(x) : x;
    int e = 0;
    while (e < 7 && magnitude >= thresholds[e + 1])
        ++e;
    const long long mantissa = std::min((magnitude - thresholds[e]) / LSFALAW::D[e], 15ll);
    return static_cast<unsigned char>((sign | e << 4 | static_cast<unsigned>(mantissa)) ^ 0x55);
}

TEST(G711, EncodersMatchTheThresholdCountEverywhere)
{
    for (int x = -600000; x <= 600000; ++x) {
        ASSERT_EQ(EncodeG711<LSFULAW>(x), ReferenceMuLawSet(x)) << x;
        ASSERT_EQ(EncodeG711<LSFALAW>(x), ReferenceALawSet(x)) << x;
    }
    // Values near the ends of int, where negating or adding a bias can overflow. INT_MAX - 2112 is
    // the largest sample to which the mu-law bias can still be added within an int.
    for (int x : {INT_MIN, INT_MIN + 1, -1 << 30, 1 << 30, INT_MAX - 2112, INT_MAX}) {
        EXPECT_EQ(EncodeG711<LSFULAW>(x), ReferenceMuLawSet(x)) << x;
        EXPECT_EQ(EncodeG711<LSFALAW>(x), ReferenceALawSet(x)) << x;
    }
}

TEST(G711, ArrayConvertersAgreeWithGetAndSet)
{
    std::vector<int> samples(2001);
    // Runs from -547000 to 547000, through 0 at i = 1000 and past full scale on both sides.
    for (int i = 0; i < 2001; ++i)
        samples[i] = (i - 1000) * 547;
    std::vector<LSFULAW> mu(samples.size());
    std::vector<LSFALAW> a(samples.size());
    ConvertSamplesOut(mu.data(), samples.data(), 2001);
    ConvertSamplesOut(a.data(), samples.data(), 2001);
    std::vector<int> muBack(samples.size()), aBack(samples.size());
    ConvertSamplesIn(muBack.data(), mu.data(), 2001);
    ConvertSamplesIn(aBack.data(), a.data(), 2001);
    for (int i = 0; i < 2001; ++i) {
        ASSERT_EQ(mu[i].code, EncodeG711<LSFULAW>(samples[i]));
        ASSERT_EQ(a[i].code, EncodeG711<LSFALAW>(samples[i]));
        ASSERT_EQ(muBack[i], DecodeG711<LSFULAW>(mu[i].code));
        ASSERT_EQ(aBack[i], DecodeG711<LSFALAW>(a[i].code));
    }
}

template <class T>
void ExpectMonotonicWithBoundedError()
{
    // Over every graph sample of 16-bit full scale and a little beyond: encoding never
    // goes backwards, and the decoded level lies within one step of the sample.
    constexpr int kLimit = 560000;
    // Starts at the lowest int so that the first level passes the order check.
    int previous = INT_MIN;
    for (int x = -kLimit; x <= kLimit; ++x) {
        const T stored{EncodeG711<T>(x)};
        const int level = stored.Get();
        ASSERT_GE(level, previous) << x;
        previous = level;
        const int magnitude = std::abs(level);
        // The step allowed is 256 below 8448, then a sixteenth of the power of two at or below the
        // level: 513984 lies above 2^18, so its step is 2^14 = 16384.
        const int step = magnitude < 4224 ? 256 : (magnitude < 8448 ? 256 : 1 << (std::ilogb(magnitude) - 4));
        // 513984 is the top mu-law level. Past it the encoder stays on its last code and the error
        // grows with the sample, so only the order is still checked.
        if (std::abs(x) <= 513984) {
            ASSERT_LE(std::abs(level - x), step) << x;
        }
    }
}

TEST(G711, MuLawEncodingIsMonotonicWithBoundedError)
{
    ExpectMonotonicWithBoundedError<LSFULAW>();
}

TEST(G711, ALawEncodingIsMonotonicWithBoundedError)
{
    ExpectMonotonicWithBoundedError<LSFALAW>();
}

// A negative count must be taken as nothing to do and not turn into a huge unsigned size. The
// buffers are filled beforehand with values that a stray conversion would change.
TEST(Converters, CountOfZeroOrLessTouchesNothing)
{
    std::array<int, 2> out = {7, 7};
    const LSF16 in[2] = {{{1, 0}}, {{2, 0}}};
    ConvertSamplesIn(out.data(), in, 0);
    ConvertSamplesIn(out.data(), in, -3);
    EXPECT_EQ(out, (std::array<int, 2>{7, 7}));
    LSF16 stored[1] = {{{9, 9}}};
    const int sample = 0;
    ConvertSamplesOut(stored, &sample, -1);
    EXPECT_EQ(stored[0].b[0], 9);
}

} // namespace
