#pragma once
// Reads a zip archive in process (libzip): the list of entries and the bytes
// of each. It never writes anything; deciding where entries may go is the
// caller's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct ZipEntry {
    enum class Kind { File, Folder, Link };
    std::string name; // as stored: '/'-separated, possibly hostile
    Kind kind = Kind::File;
    uint64_t size = 0;
    uint32_t mode = 0; // Unix permission bits when the archive recorded them, else 0
};

class ZipArchive {
public:
    // Receives the bytes of an entry in pieces; false stops the read.
    using Sink = std::function<bool(const void* data, size_t size)>;

    ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // False when the file is missing or not a zip archive.
    bool Open(const char* path);
    void Close();

    size_t Count() const;
    bool Entry(size_t index, ZipEntry& out) const;
    // Streams the entry's uncompressed bytes (a link's bytes are its target);
    // false on a damaged entry, a checksum mismatch or when sink refused.
    bool Read(size_t index, const Sink& sink) const;

private:
    void* mArchive = nullptr; // zip_t
};

} // namespace platform
