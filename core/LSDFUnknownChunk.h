// A chunk of a chunk stream that its reader held without understanding it,
// so that a writer can put it back where it was. Lists of them are in the
// order of their indexes.
#pragma once

#include "LList.h"

#include <cstdint>
#include <memory>

struct LSDFUnknownChunk {
    LSDFUnknownChunk* next = nullptr;
    std::uint16_t id = 0;
    std::uint16_t kind = 0;
    std::int64_t position = 0;  // of the body in the file it came from
    std::unique_ptr<unsigned char[]> body;
    std::uint32_t length = 0;
    int index = -1;  // 0-based place among the chunks of its container

    // A copy with its own body and no link.
    LSDFUnknownChunk* Copy() const;
};

// Makes target a deep copy of source.
template <class T>
void LListCopy(LList<T>& target, const LList<T>& source);

template <>
void LListCopy<LSDFUnknownChunk>(LList<LSDFUnknownChunk>& target, const LList<LSDFUnknownChunk>& source);
