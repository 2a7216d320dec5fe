// The Blowfish cipher against the published ECB test vectors (word level,
// big-endian halves as published), and the little-endian block layout that
// dictation files use.
#include "LBlowFish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Vector {
    std::uint64_t key;
    std::uint64_t plain;
    std::uint64_t cipher;
};

// From the standard's published set of 8-byte-key vectors.
const Vector kVectors[] = {
    {0x0000000000000000ull, 0x0000000000000000ull, 0x4EF997456198DD78ull},
    {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
    {0x3000000000000000ull, 0x1000000000000001ull, 0x7D856F9A613063F2ull},
    {0x1111111111111111ull, 0x1111111111111111ull, 0x2466DD878B963C9Dull},
    {0x0123456789ABCDEFull, 0x1111111111111111ull, 0x61F9C3802281B096ull},
    {0xFEDCBA9876543210ull, 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
};

std::unique_ptr<LBlowFish> Keyed(std::uint64_t key)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(key >> (56 - 8 * i));
    auto cipher = std::make_unique<LBlowFish>();
    cipher->SetKey(bytes, sizeof(bytes));
    return cipher;
}

TEST(LBlowFish, InitialTablesAreTheDigitsOfPi)
{
    EXPECT_EQ(LBlowFish::bf_P[0], 0x243F6A88u);
    EXPECT_EQ(LBlowFish::bf_P[17], 0x8979FB1Bu);
    EXPECT_EQ(LBlowFish::bf_S[0][0], 0xD1310BA6u);
    EXPECT_EQ(LBlowFish::bf_S[3][255], 0x3AC372E6u);
}

TEST(LBlowFish, PublishedVectorsEncipherAndDecipher)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(testing::Message() << std::hex << v.key);
        auto cipher = Keyed(v.key);
        std::uint32_t left = std::uint32_t(v.plain >> 32), right = std::uint32_t(v.plain);
        cipher->Blowfish_encipher(left, right);
        EXPECT_EQ((std::uint64_t(left) << 32) | right, v.cipher);
        cipher->Blowfish_decipher(left, right);
        EXPECT_EQ((std::uint64_t(left) << 32) | right, v.plain);
    }
}

TEST(LBlowFish, DecodeTakesLittleEndianHalves)
{
    LBlowFish cipher;
    cipher.SetKey("dictation key");
    const unsigned char plain[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char data[16];
    for (int block = 0; block < 2; ++block) {
        const unsigned char* p = plain + 8 * block;
        std::uint32_t left = std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
        std::uint32_t right = std::uint32_t(p[4]) | p[5] << 8 | p[6] << 16 | std::uint32_t(p[7]) << 24;
        cipher.Blowfish_encipher(left, right);
        for (int i = 0; i < 4; ++i) {
            data[8 * block + i] = static_cast<unsigned char>(left >> (8 * i));
            data[8 * block + 4 + i] = static_cast<unsigned char>(right >> (8 * i));
        }
    }
    ASSERT_NE(0, std::memcmp(data, plain, 16));
    cipher.Decode(data, 16);
    EXPECT_EQ(0, std::memcmp(data, plain, 16));
}

TEST(LBlowFish, OneByteKeyRepeatsAndEmptyKeyChangesNothing)
{
    LBlowFish one, four;
    one.SetKey("a");
    four.SetKey("aaaa");
    std::uint32_t l1 = 7, r1 = 9, l4 = 7, r4 = 9;
    one.Blowfish_encipher(l1, r1);
    four.Blowfish_encipher(l4, r4);
    EXPECT_EQ(l1, l4);
    EXPECT_EQ(r1, r4);

    one.SetKey("");
    std::uint32_t l = 7, r = 9;
    one.Blowfish_encipher(l, r);
    EXPECT_EQ(l, l1);
    EXPECT_EQ(r, r1);
}

TEST(LBlowFish, DecodeLeavesZeroLengthAndPartialBlockAlone)
{
    LBlowFish cipher;
    cipher.SetKey("k");
    unsigned char data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned char copy[12];
    std::memcpy(copy, data, 12);
    cipher.Decode(data, 0);
    EXPECT_EQ(0, std::memcmp(data, copy, 12));
    cipher.Decode(data, 12);
    EXPECT_NE(0, std::memcmp(data, copy, 8));
    EXPECT_EQ(0, std::memcmp(data + 8, copy + 8, 4));
}

} // namespace
