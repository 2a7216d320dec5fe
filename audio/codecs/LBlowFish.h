#pragma once
// The Blowfish block cipher (64-bit blocks, 16 rounds) used in electronic
// codebook mode to decipher the enciphered parts of DCT dictations. The key is
// the text the user types for a dictation; nothing here stores or logs it.

#include <cstddef>
#include <cstdint>

class LBlowFish {
public:
    static constexpr int kRounds = 16;
    static constexpr std::size_t kBlockBytes = 8;

    // Key schedule from the key's bytes used cyclically. An empty key leaves
    // the object untouched.
    void SetKey(const char* key);
    void SetKey(const unsigned char* key, std::size_t length);
    // Enciphers one block given as its two 32-bit halves, in place.
    void Blowfish_encipher(std::uint32_t& left, std::uint32_t& right) const;
    void Blowfish_decipher(std::uint32_t& left, std::uint32_t& right) const;
    // Deciphers every 8-byte block that starts before length, in place; each
    // half is a little-endian word. Callers pass a multiple of 8; a partial
    // last block is left as it is rather than read past the end.
    void Decode(void* data, unsigned long length) const;

    // The standard's initial values (the hexadecimal digits of pi).
    static const std::uint32_t bf_P[kRounds + 2];
    static const std::uint32_t bf_S[4][256];

private:
    std::uint32_t F(std::uint32_t x) const
    {
        return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
    }

    std::uint32_t P[kRounds + 2];
    std::uint32_t S[4][256];
};
