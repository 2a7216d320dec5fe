#pragma once
// Reads the packets of the first logical stream of an Ogg file page by page,
// joining packets that span pages, as the tag readers need for the headers
// at the start of a stream; and finds the stream's last page from the end.

#include <cstddef>
#include <cstdint>
#include <vector>

class LTagFile;

class LOggPacketReader {
public:
    static constexpr std::size_t kPageHeaderBytes = 27;
    // The file is read backwards in blocks of this size to find the last page.
    static constexpr std::size_t kLastPageBlockBytes = 5000;

    explicit LOggPacketReader(LTagFile& file) : file(file) {}

    // The next packet of the stream, at most maxBytes long; false at the end of
    // the file, on a damaged page or when the packet is longer than maxBytes.
    bool NextPacket(std::vector<unsigned char>& packet, std::size_t maxBytes);

    // The granule position of the last page of the stream that has one;
    // false when none is found.
    bool LastGranulePosition(std::uint64_t& granule);

private:
    bool NextPage();

    LTagFile& file;
    std::uint64_t nextPage = 0;
    bool haveSerial = false;
    std::uint32_t serial = 0;
    unsigned char lacing[255] = {};
    std::size_t segments = 0;
    std::size_t segment = 0;
    std::uint64_t bodyPosition = 0;
};
