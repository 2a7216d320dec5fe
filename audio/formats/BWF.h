#pragma once
// The Broadcast Wave "bext" record: its 602-byte fixed part in file order and
// the coding history that follows it in the chunk.

#include "LHashTable.h"
#include "LStringLongTemplate.h"

#include <cstddef>
#include <cstdint>

class BWF {
public:
    static constexpr std::size_t kFixedBytes = 602;
    static constexpr std::size_t kDescriptionOffset = 0, kDescriptionBytes = 256;
    static constexpr std::size_t kOriginatorOffset = 256, kOriginatorBytes = 32;
    static constexpr std::size_t kReferenceOffset = 288, kReferenceBytes = 32;
    static constexpr std::size_t kDateOffset = 320, kDateBytes = 10;
    static constexpr std::size_t kTimeOffset = 330, kTimeBytes = 8;
    static constexpr std::size_t kTimeRefLowOffset = 338;
    static constexpr std::size_t kTimeRefHighOffset = 342;
    static constexpr std::size_t kVersionOffset = 346;
    static constexpr std::size_t kUMIDOffset = 348, kUMIDBytes = 64;

    BWF() { Clear(); }
    void Clear();

    unsigned char* Fixed() { return fixed; }
    const unsigned char* Fixed() const { return fixed; }
    LStringLongTemplate<char>& CodingHistory() { return codingHistory; }
    LStringLongTemplate<char>& TrailingText() { return codingHistory; }
    const LStringLongTemplate<char>& CodingHistory() const { return codingHistory; }

    // The fields that are read as terminated text get a NUL in their last byte.
    void TerminateTextFields();
    void ToHashTable(LHashTable& table) const;

private:
    unsigned char fixed[kFixedBytes];
    LStringLongTemplate<char> codingHistory;
};
