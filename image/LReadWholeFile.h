#pragma once

#include <cstdint>
#include <memory>

// Reads a whole regular file into a new block; false when it cannot be read.
// (Here until the core file layer offers it.)
bool LReadWholeFile(const char* path, std::unique_ptr<uint8_t[]>& block, uint64_t& size);
