#pragma once
// A deck of the console: also its mixer input number and its index in every
// per-deck array.

enum DJDeckPosition : int {
    kDeckA = 0,
    kDeckB = 1,
    kDeckNone = 9, // work for no deck (a library track cached in the background)
};

constexpr int kDeckCount = 2;
