#pragma once
// The AES46 "cart" record: its 2048-byte fixed part in file order and the tag
// text that follows it in the chunk.

#include "LHashTable.h"
#include "LStringLongTemplate.h"

#include <cstddef>
#include <cstdint>

class CART {
public:
    static constexpr std::size_t kFixedBytes = 2048;
    static constexpr std::size_t kVersionOffset = 0, kVersionBytes = 4;
    static constexpr std::size_t kTextFieldBytes = 64;
    static constexpr std::size_t kTitleOffset = 4;
    static constexpr std::size_t kStartDateOffset = 452, kDateBytes = 10;
    static constexpr std::size_t kStartTimeOffset = 462, kTimeBytes = 8;
    static constexpr std::size_t kEndDateOffset = 470;
    static constexpr std::size_t kEndTimeOffset = 480;
    static constexpr std::size_t kProducerOffset = 488;
    static constexpr std::size_t kLevelReferenceOffset = 680;
    static constexpr std::size_t kPostTimersOffset = 684, kPostTimerCount = 8, kPostTimerBytes = 8;
    static constexpr std::size_t kPostTimerUsageBytes = 4;
    static constexpr std::size_t kURLOffset = 1024, kURLBytes = 1024;

    CART() { Clear(); }
    void Clear();

    unsigned char* Fixed() { return fixed; }
    const unsigned char* Fixed() const { return fixed; }
    LStringLongTemplate<char>& TagText() { return tagText; }
    LStringLongTemplate<char>& TrailingText() { return tagText; }
    const LStringLongTemplate<char>& TagText() const { return tagText; }

    // The URL and every post-timer usage get a NUL in their last byte.
    void TerminateTextFields();
    void ToHashTable(LHashTable& table) const;

private:
    unsigned char fixed[kFixedBytes];
    LStringLongTemplate<char> tagText;
};
