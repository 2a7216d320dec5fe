#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A file held in memory as the libraries' client I/O sees it: read-only over
// the caller's bytes, or a growing block for a file being written.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, uint64_t size)
        : pData(data), iSize(size)
    {
    }
    explicit MemoryFile(std::vector<uint8_t>& written)
        : pWritten(&written)
    {
    }

    bool IsForWriting() const { return pWritten != nullptr; }
    const uint8_t* GetData() const { return pData; }
    uint64_t GetSize() const { return iSize; }
    uint64_t GetPosition() const { return iPosition; }

    // Copies up to count bytes from the position on; 0 at the end.
    size_t Read(void* out, size_t count)
    {
        if (iPosition >= iSize)
            return 0;
        const uint64_t n = std::min<uint64_t>(count, iSize - iPosition);
        std::memcpy(out, (pWritten ? pWritten->data() : pData) + iPosition, n);
        iPosition += n;
        return size_t(n);
    }

    // Stores count bytes at the position, growing the file; false when
    // reading.
    bool Write(const void* in, size_t count)
    {
        if (!pWritten)
            return false;
        const uint64_t end = iPosition + count;
        if (end > pWritten->size())
            pWritten->resize(end);
        std::memcpy(pWritten->data() + iPosition, in, count);
        iPosition = end;
        iSize = std::max(iSize, end);
        return true;
    }

    // A file being read cannot be sought past its end; one being written can.
    bool Seek(uint64_t position)
    {
        if (!pWritten && position > iSize)
            return false;
        iPosition = position;
        return true;
    }

    // Moves by count bytes, stopping at the start and, when reading, at the
    // end; the distance moved.
    int64_t Skip(int64_t count)
    {
        const int64_t limit = pWritten ? INT64_MAX : int64_t(iSize);
        const int64_t target = std::clamp<int64_t>(int64_t(iPosition) + count, 0, limit);
        const int64_t moved = target - int64_t(iPosition);
        iPosition = uint64_t(target);
        return moved;
    }

private:
    const uint8_t* pData = nullptr;
    std::vector<uint8_t>* pWritten = nullptr;
    uint64_t iSize = 0;
    uint64_t iPosition = 0;
};
