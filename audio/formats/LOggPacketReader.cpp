/*
 * Walks an Ogg file page by page and puts the packets of one logical stream back together.
 * NextPage loads a page's segment table and finds where its body and the next page begin;
 * NextPacket uses up those segments and asks for further pages as needed. The serial number taken
 * from the first page selects the stream for both NextPacket and LastGranulePosition. The backward
 * search leaves the page position alone, so it can be made before, between or after packet reads.
 */
#include "LOggPacketReader.h"

#include "LFormatFileIO.h"
#include "LTagFile.h"

#include <cstring>

namespace {

constexpr std::uint8_t kStreamVersion = 0;
constexpr std::size_t kGranuleOffset = 6;
constexpr std::size_t kSerialOffset = 14;
constexpr std::size_t kSegmentCountOffset = 26;
// A page whose packets do not end on it carries no granule position.
constexpr std::uint64_t kNoGranule = ~std::uint64_t(0);

std::uint64_t GetLE64(const unsigned char* b)
{
    return std::uint64_t(LFormatGetLE32(b)) | std::uint64_t(LFormatGetLE32(b + 4)) << 32;
}

} // namespace

bool LOggPacketReader::NextPage()
{
    unsigned char header[kPageHeaderBytes];
    for (;;) {
        if (file.ReadAt(nextPage, header, sizeof header) != sizeof header || std::memcmp(header, "OggS", 4) != 0 ||
            header[4] != kStreamVersion)
            return false;
        // A single byte, so at most 255 entries, which is what lacing holds.
        segments = header[kSegmentCountOffset];
        if (file.ReadAt(nextPage + kPageHeaderBytes, lacing, segments) != segments)
            return false;
        std::uint64_t bodyBytes = 0;
        for (std::size_t i = 0; i < segments; ++i)
            bodyBytes += lacing[i];
        bodyPosition = nextPage + kPageHeaderBytes + segments;
        nextPage = bodyPosition + bodyBytes;
        const std::uint32_t pageSerial = LFormatGetLE32(header + kSerialOffset);
        if (!haveSerial) {
            serial = pageSerial;
            haveSerial = true;
        }
        segment = 0;
        if (pageSerial == serial)  // pages of other multiplexed streams are passed over
            return true;
    }
}

bool LOggPacketReader::NextPacket(std::vector<unsigned char>& packet, std::size_t maxBytes)
{
    packet.clear();
    for (;;) {
        // A loop and not a single test, since a page may have no segments at all.
        while (segment >= segments)
            if (!NextPage())
                return false;
        const std::size_t bytes = lacing[segment++];
        // Checked before the buffer grows, so a damaged file cannot make it larger than maxBytes.
        if (packet.size() + bytes > maxBytes)
            return false;
        const std::size_t old = packet.size();
        packet.resize(old + bytes);
        if (file.ReadAt(bodyPosition, packet.data() + old, bytes) != bytes)
            return false;
        bodyPosition += bytes;
        // A segment under 255 bytes ends the packet: 300 bytes are stored as 255 + 45, and 510 as
        // 255 + 255 + 0. A packet whose last segment on a page is 255 goes on in the next page.
        if (bytes < 255)
            return true;
    }
}

bool LOggPacketReader::LastGranulePosition(std::uint64_t& granule)
{
    if (!haveSerial) {
        unsigned char first[kPageHeaderBytes];
        if (file.ReadAt(0, first, sizeof first) != sizeof first || std::memcmp(first, "OggS", 4) != 0)
            return false;
        serial = LFormatGetLE32(first + kSerialOffset);
        haveSerial = true;
    }
    // A candidate is a page header of this stream that carries a granule position.
    auto isPage = [this](std::uint64_t at) {
        unsigned char header[kPageHeaderBytes];
        return file.ReadAt(at, header, sizeof header) == sizeof header && header[4] == kStreamVersion &&
               LFormatGetLE32(header + kSerialOffset) == serial &&
               GetLE64(header + kGranuleOffset) != kNoGranule;
    };
    std::uint64_t at = 0;
    if (!file.FindBackward("OggS", 4, kLastPageBlockBytes, at, isPage))
        return false;
    unsigned char bytes[8];
    if (file.ReadAt(at + kGranuleOffset, bytes, sizeof bytes) != sizeof bytes)
        return false;
    granule = GetLE64(bytes);
    return true;
}
