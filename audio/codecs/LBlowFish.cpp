/*
 * Turns a key into the P and S tables and uses them to encipher and decipher 64-bit blocks. SetKey
 * has to run with a non-empty key first, as nothing else fills the tables; it runs
 * Blowfish_encipher on them while they are still being built. Decode then takes a buffer through
 * Blowfish_decipher, each block independent of its neighbours.
 */
#include "LBlowFish.h"

#include <cstring>

void LBlowFish::SetKey(const char* key)
{
    if (key)
        SetKey(reinterpret_cast<const unsigned char*>(key), std::strlen(key));
}

void LBlowFish::SetKey(const unsigned char* bytes, std::size_t length)
{
    // Also keeps the modulo below from dividing by zero.
    if (length == 0)
        return;
    // Starting from the constants again keeps an earlier key out of the new tables.
    std::memcpy(P, bf_P, sizeof(P));
    std::memcpy(S, bf_S, sizeof(S));
    std::size_t j = 0;
    for (std::uint32_t& word : P) {
        std::uint32_t keyWord = 0;
        for (int k = 0; k < 4; ++k) {
            // The first byte ends up highest: the key "abc" gives 0x61626361, then 0x62636162.
            keyWord = (keyWord << 8) | bytes[j];
            j = (j + 1) % length;
        }
        word ^= keyWord;
    }
    // The halves carry over from step to step and through all of S, and each step uses the entries
    // already replaced, so the order is fixed.
    std::uint32_t left = 0, right = 0;
    for (int i = 0; i < kRounds + 2; i += 2) {
        Blowfish_encipher(left, right);
        P[i] = left;
        P[i + 1] = right;
    }
    for (auto& box : S) {
        for (int i = 0; i < 256; i += 2) {
            Blowfish_encipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

void LBlowFish::Blowfish_encipher(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left, r = right;
    for (int i = 0; i < kRounds; i += 2) {
        l ^= P[i];
        r ^= F(l);
        r ^= P[i + 1];
        l ^= F(r);
    }
    l ^= P[kRounds];
    r ^= P[kRounds + 1];
    left = r;
    right = l;
}

void LBlowFish::Blowfish_decipher(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left, r = right;
    // The same rounds with P taken backwards, from 17 down to 0; F itself needs no inverse.
    for (int i = kRounds + 1; i > 1; i -= 2) {
        l ^= P[i];
        r ^= F(l);
        r ^= P[i - 1];
        l ^= F(r);
    }
    l ^= P[1];
    r ^= P[0];
    left = r;
    right = l;
}

namespace {

std::uint32_t LoadLittle(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void StoreLittle(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace

void LBlowFish::Decode(void* data, unsigned long length) const
{
    auto* bytes = static_cast<unsigned char*>(data);
    // A length of 20 deciphers the blocks at 0 and 8 and leaves bytes 16 to 19.
    for (unsigned long at = 0; at + kBlockBytes <= length; at += kBlockBytes) {
        std::uint32_t left = LoadLittle(bytes + at);
        std::uint32_t right = LoadLittle(bytes + at + 4);
        Blowfish_decipher(left, right);
        StoreLittle(bytes + at, left);
        StoreLittle(bytes + at + 4, right);
    }
}
