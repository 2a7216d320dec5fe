// A 64-bit hash of a text (FNV-1a over its bytes): stable across runs and
// builds, so names made from it can be found again on disk.
#pragma once

#include <cstdint>

std::uint64_t LHashText64(const char* text);
