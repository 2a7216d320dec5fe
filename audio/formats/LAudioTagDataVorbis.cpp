// The Vorbis comment readers: Ogg Vorbis, Ogg Opus and FLAC, with the lengths
// of their audio worked out from the stream headers and the last Ogg page.
#include "LAudioTagData.h"

#include "LFormatFileIO.h"
#include "LOggPacketReader.h"
#include "LString.h"
#include "LTagFile.h"
#include "LTagText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Header packets larger than this are damage, not tags (a comment packet
// with embedded artwork stays well below it).
constexpr std::size_t kMaxHeaderPacketBytes = 16 * 1024 * 1024;
// The comment header is the second packet; a few more are looked at in case
// a stream carries skeleton or other leading packets.
constexpr int kHeaderPacketsSearched = 4;
constexpr std::size_t kMaxCommentNameChars = 259;
constexpr std::uint64_t kMillisecondsPerSecond = 1000;

constexpr unsigned char kVorbisIdentification[] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr unsigned char kVorbisComment[] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr std::size_t kVorbisRateOffset = 12;  // after the packet type, "vorbis", version and channels
constexpr unsigned char kOpusHead[] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
constexpr unsigned char kOpusTags[] = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
// The pre-skip follows the 8-byte signature, one version byte and one channel count byte.
constexpr std::size_t kOpusPreSkipOffset = 10;
constexpr std::uint64_t kOpusGranuleRate = 48000;

constexpr std::size_t kFlacBlockHeaderBytes = 4;
constexpr std::uint8_t kFlacLastBlock = 0x80;
constexpr std::uint8_t kFlacTypeMask = 0x7F;
constexpr std::uint8_t kFlacStreamInfo = 0;
constexpr std::uint8_t kFlacVorbisComment = 4;
constexpr std::uint8_t kFlacPicture = 6;
// Only the front of STREAMINFO is needed: 10 bytes of block and frame sizes, then 8 bytes that
// pack the sample rate, channels, bit depth and total samples.
constexpr std::size_t kStreamInfoBytes = 18;
constexpr std::size_t kMaxPictureTextBytes = 259;

struct Rename {
    const char* from;
    const char* to;
};
// Names are compared exactly and in upper case, so ReadVorbisComments converts a name before it
// searches here.
constexpr Rename kFlacRenames[] = {
    {"DISCNUMBER", "DISKNUMBER"}, {"DATE", "YEAR"}, {"DATE-EXT", "DATE"}, {"PUBLISHER", "PRODUCER"}};

// Milliseconds of samples at rate, without overflow for any 64-bit count.
std::uint64_t SamplesToMilliseconds(std::uint64_t samples, std::uint64_t rate)
{
    if (rate == 0)
        return 0;
    // The division rounds down: 66150 samples at 44100 Hz give 1500 ms.
    return std::uint64_t((static_cast<unsigned __int128>(samples) * kMillisecondsPerSecond) / rate);
}

bool StartsWith(const std::vector<unsigned char>& packet, const unsigned char* prefix, std::size_t bytes)
{
    return packet.size() >= bytes && std::memcmp(packet.data(), prefix, bytes) == 0;
}

// The first of the leading packets that begins with prefix.
bool FindHeaderPacket(LTagFile& file, const unsigned char* prefix, std::size_t bytes,
                      std::vector<unsigned char>& packet)
{
    // Each search makes its own reader. The length methods look for the identification packet
    // after the comment packet has been found, although it comes earlier in the stream, so a
    // search has to begin at the front whatever was read before.
    LOggPacketReader reader(file);
    for (int i = 0; i < kHeaderPacketsSearched; ++i) {
        if (!reader.NextPacket(packet, kMaxHeaderPacketBytes))
            return false;
        if (StartsWith(packet, prefix, bytes))
            return true;
    }
    return false;
}

// A cursor over a block of little-endian comment data.
struct CommentCursor {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;

    // at must never pass size, or this unsigned subtraction wraps to a huge count. Code that
    // advances at by a length from the data therefore compares it with Left() first.
    std::size_t Left() const { return size - at; }
    // Reads a 32-bit length and steps over it; with fewer than four bytes left it returns false
    // and leaves the cursor where it was.
    bool Length(std::uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = LFormatGetLE32(data + at);
        at += 4;
        return true;
    }
};

} // namespace

// data starts at the vendor length, after any packet signature. The layout is vendor length,
// vendor, comment count, then a length and "NAME=value" text for each comment. Damage stops the
// reading quietly, and tags set before that point stay.
void LAudioTagData::ReadVorbisComments(const unsigned char* data, std::size_t bytes, bool storeVendor, bool flacNames)
{
    CommentCursor cursor{data, bytes};
    std::uint32_t vendorBytes = 0;
    if (!cursor.Length(vendorBytes))
        return;
    if (vendorBytes > cursor.Left()) {
        // A vendor length past the end still sets an empty COMMENT. ReadTagsOGG refuses such a
        // packet beforehand, so this matters for FLAC blocks.
        if (storeVendor)
            SetTag("COMMENT", "", true);
        return;
    }
    if (storeVendor)
        SetTag("COMMENT", LTagTextToUTF8(reinterpret_cast<const char*>(data + cursor.at), vendorBytes).c_str(), true);
    cursor.at += vendorBytes;

    std::uint32_t count = 0;
    if (!cursor.Length(count))
        return;
    // count comes from the data and may be far too large, but nothing is allocated from it, and
    // the loop stops at the first length that cannot be read or does not fit.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        // A length past the end of the block ends the comments.
        if (!cursor.Length(length) || length > cursor.Left())
            return;
        const char* comment = reinterpret_cast<const char*>(data + cursor.at);
        // The cursor moves by the full stored length, not by textBytes, so the next comment is
        // found even if the text is taken as shorter.
        cursor.at += length;
        const std::size_t textBytes = LTagTextLength(comment, length);
        const char* equals = static_cast<const char*>(std::memchr(comment, '=', textBytes));
        // Without an equals sign the whole text becomes the name and the value is empty. The cap
        // applies to the name alone.
        const std::size_t nameBytes = std::min<std::size_t>(equals ? std::size_t(equals - comment) : textBytes,
                                                            kMaxCommentNameChars);
        std::string name = LTagTextToUTF8(comment, nameBytes);
        strupr(name.data());
        if (flacNames)
            for (const Rename& r : kFlacRenames)
                if (name == r.from) {
                    // Leaving the loop limits a name to one renaming: DATE-EXT becomes DATE and is
                    // not carried on to YEAR.
                    name = r.to;
                    break;
                }
        // For "TITLE=Blue" textBytes is 10 and the equals sign is at 5, so the value has 10 - 6 =
        // 4 bytes.
        const std::string value =
            equals ? LTagTextToUTF8(equals + 1, textBytes - std::size_t(equals + 1 - comment)) : std::string();
        SetTag(name.c_str(), value.c_str(), true);
    }
}

bool LAudioTagData::ReadTagsOGG(const char* path)
{
    LTagFile file;
    if (!file.Open(path))
        return false;
    // The comment header packet.
    std::vector<unsigned char> packet;
    if (!FindHeaderPacket(file, kVorbisComment, sizeof kVorbisComment, packet))
        return false;
    // The vendor string as "COMMENT", then the comments.
    CommentCursor check{packet.data() + sizeof kVorbisComment, packet.size() - sizeof kVorbisComment};
    std::uint32_t vendorBytes = 0;
    if (!check.Length(vendorBytes) || vendorBytes > check.Left())
        return false;
    ReadVorbisComments(check.data, check.size, true, false);
    // The length.
    StoreLength(GetOGGAudioLength(file));
    return true;
}

std::uint64_t LAudioTagData::GetOGGAudioLength(LTagFile& file)
{
    std::vector<unsigned char> packet;
    // The size test covers the four rate bytes at offset 12, since a matching prefix proves only
    // the first seven bytes.
    if (!FindHeaderPacket(file, kVorbisIdentification, sizeof kVorbisIdentification, packet) ||
        packet.size() < kVorbisRateOffset + 4)
        return 0;
    const std::uint32_t rate = LFormatGetLE32(packet.data() + kVorbisRateOffset);
    LOggPacketReader reader(file);
    std::uint64_t granule = 0;
    if (rate == 0 || !reader.LastGranulePosition(granule))
        return 0;
    // The last granule position of a Vorbis stream is its running sample count, so dividing by the
    // rate gives the playing time.
    return SamplesToMilliseconds(granule, rate);
}

bool LAudioTagData::ReadTagsOPUS(const char* path)
{
    LTagFile file;
    if (!file.Open(path))
        return false;
    std::vector<unsigned char> packet;
    if (!FindHeaderPacket(file, kOpusTags, sizeof kOpusTags, packet))
        return false;
    // The vendor is skipped here, so COMMENT can come only from a real comment, unlike in the Ogg
    // Vorbis and FLAC readers.
    ReadVorbisComments(packet.data() + sizeof kOpusTags, packet.size() - sizeof kOpusTags, false, false);
    StoreLength(GetOpusAudioLength(file));
    return true;
}

std::uint64_t LAudioTagData::GetOpusAudioLength(LTagFile& file)
{
    // Opus granule positions count 48 kHz samples, the pre-skip included.
    std::vector<unsigned char> packet;
    if (!FindHeaderPacket(file, kOpusHead, sizeof kOpusHead, packet) || packet.size() < kOpusPreSkipOffset + 2)
        return 0;
    const std::uint16_t preSkip = LFormatGetLE16(packet.data() + kOpusPreSkipOffset);
    LOggPacketReader reader(file);
    std::uint64_t granule = 0;
    // Refusing a granule at or below the pre-skip keeps the subtraction from wrapping. With a
    // pre-skip of 312, a granule of 480312 leaves 480000 samples, or 10000 ms.
    if (!reader.LastGranulePosition(granule) || granule <= preSkip)
        return 0;
    return SamplesToMilliseconds(granule - preSkip, kOpusGranuleRate);
}

// False means that no picture was stored, either because a length runs past the block or because
// the MIME type is not one of the three known. ReadTagsFLAC then goes on to look at later picture
// blocks.
bool LAudioTagData::ReadFlacPicture(const unsigned char* data, std::size_t bytes)
{
    CommentCursor cursor{data, bytes};
    // The picture block is big-endian while the comment block is little-endian, so
    // CommentCursor::Length cannot be used here.
    auto be32 = [&cursor](std::uint32_t& value) {
        if (cursor.Left() < 4)
            return false;
        value = LFormatGetBE32(cursor.data + cursor.at);
        cursor.at += 4;
        return true;
    };
    std::uint32_t ignored = 0, mimeBytes = 0, descriptionBytes = 0, pictureBytes = 0;
    if (!be32(ignored) || !be32(mimeBytes) || mimeBytes > cursor.Left())
        return false;
    // The copy is capped, but the cursor below still moves by the full mimeBytes to stay in step
    // with the fields that follow.
    const std::string mime(reinterpret_cast<const char*>(data + cursor.at),
                           std::min<std::size_t>(mimeBytes, kMaxPictureTextBytes));
    cursor.at += mimeBytes;
    if (!be32(descriptionBytes) || descriptionBytes > cursor.Left())
        return false;
    cursor.at += descriptionBytes;
    for (int i = 0; i < 4; ++i)  // width, height, colour depth, colour count
        if (!be32(ignored))
            return false;
    if (!be32(pictureBytes) || pictureBytes > cursor.Left())
        return false;
    const char* extension = mime == "image/jpeg" ? ".jpg" : mime == "image/png" ? ".png"
                          : mime == "image/bmp"  ? ".bmp" : nullptr;
    if (!extension)
        return false;
    StorePicture(data + cursor.at, pictureBytes, extension);
    return true;
}

// Walks the metadata blocks until both comments and a usable picture are found, the last block is
// passed, or a read or seek fails. The result depends on the comments alone; a picture and the
// length are stored even when it is false.
bool LAudioTagData::ReadTagsFLAC(const char* path)
{
    LTagFile file;
    unsigned char magic[4];
    if (!file.Open(path) || !file.ReadFully(magic, sizeof magic) || std::memcmp(magic, "fLaC", 4) != 0)
        return false;
    bool commentsSeen = false, pictureSeen = false;
    std::vector<unsigned char> block;
    for (;;) {
        unsigned char header[kFlacBlockHeaderBytes];
        if (!file.ReadFully(header, sizeof header))
            break;
        const std::uint8_t type = header[0] & kFlacTypeMask;
        const std::uint32_t length = std::uint32_t(header[1]) << 16 | std::uint32_t(header[2]) << 8 | header[3];
        // Taken right after the header, when the position is at the block's body, so the seek
        // below lands on the next header however much of the body was read.
        const std::uint64_t next = file.Position() + length;
        if (type == kFlacVorbisComment || type == kFlacPicture) {
            // The buffer is cut to what the file still holds and then to what was really read, so
            // a truncated comment block still yields its leading comments.
            block.resize(std::min<std::uint64_t>(length, file.Remaining()));
            block.resize(file.Read(block.data(), block.size()));
            if (type == kFlacVorbisComment) {
                ReadVorbisComments(block.data(), block.size(), true, true);
                commentsSeen = true;
            } else if (ReadFlacPicture(block.data(), block.size())) {
                pictureSeen = true;
            }
        }
        if ((commentsSeen && pictureSeen) || (header[0] & kFlacLastBlock) || !file.Seek(next))
            break;
    }
    StoreLength(GetFlacAudioLength(file));
    return commentsSeen;
}

// Walks the blocks again from the start with its own offsets, so it does not depend on where
// ReadTagsFLAC stopped.
std::uint64_t LAudioTagData::GetFlacAudioLength(LTagFile& file)
{
    constexpr std::uint64_t kFirstBlockOffset = 4;
    std::uint64_t position = kFirstBlockOffset;
    for (;;) {
        unsigned char header[kFlacBlockHeaderBytes];
        if (file.ReadAt(position, header, sizeof header) != sizeof header)
            return 0;
        const std::uint32_t length = std::uint32_t(header[1]) << 16 | std::uint32_t(header[2]) << 8 | header[3];
        if ((header[0] & kFlacTypeMask) == kFlacStreamInfo) {
            unsigned char info[kStreamInfoBytes];
            if (length < kStreamInfoBytes ||
                file.ReadAt(position + kFlacBlockHeaderBytes, info, sizeof info) != sizeof info)
                return 0;
            // Sample rate: 20 bits; total samples: 36 bits.
            const std::uint32_t rate = LFormatGetBE32(info + 10) >> 12;
            // The rate is the top 20 bits of the word at byte 10: 0A C4 42 F0 shifted right by 12
            // is 0xAC44, or 44100. The low four bits of byte 13 are the top of the 36-bit sample
            // count, and bytes 14 to 17 are the rest.
            const std::uint64_t samples = std::uint64_t(info[13] & 0x0F) << 32 | LFormatGetBE32(info + 14);
            return SamplesToMilliseconds(samples, rate);
        }
        if (header[0] & kFlacLastBlock)
            return 0;
        // The offset grows by at least four on each pass, so without a last-block flag the walk
        // still ends at a short read.
        position += kFlacBlockHeaderBytes + length;
    }
}
