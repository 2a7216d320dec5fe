#pragma once
// Whole-buffer reads and writes run as cancellable jobs: data move in blocks
// of 10,240 bytes, with a stop check before and a progress report after each
// block. The bytes already moved stay moved. Blocks the calling thread.

#include "LProcessInterface.h"
#include "LReadFile.h"
#include "LWriteFile.h"

#include <cstddef>

constexpr size_t kProcessFileBlockBytes = 10240;

LProcessResult LProcessFileRead(LProcessInterface& job, LReadFileRef& file, void* buffer, size_t count);
LProcessResult LProcessFileWrite(LProcessInterface& job, LWriteFileRef& file, const void* data, size_t count);
