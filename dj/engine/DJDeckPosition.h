#pragma once
// A deck: also its mixer input number and its index in every per-deck array.

#include <cstdint>

enum DJDeckPosition : std::int32_t {
    kDeckA = 0,
    kDeckB = 1,
    kDeckNone = 9, // work for no deck (a library track cached in the background)
};
