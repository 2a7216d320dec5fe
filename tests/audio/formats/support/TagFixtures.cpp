/*
 * Assembles tagged audio files in memory, from the innermost part outwards: a frame, chunk, packet
 * or atom body is built first, then handed to the function that puts a header with its length in
 * front. Lengths are thus taken from finished data, and each container applies its own byte order
 * and its own rule on whether the header counts. The functions share no state and do not check
 * their arguments. TempFolderScope is separate: it redirects TMPDIR for the process and lists what
 * is left there.
 */
#include "TagFixtures.h"

#include "LFile.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>

namespace fixtures {

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

namespace {
// Writes 28 bits as four bytes of 7 bits, highest first, so that no size byte has its top bit set
// and can pass for an MPEG sync. 417 = 3 * 128 + 33 becomes 00 00 03 21. Bits above the 28th are
// lost.
void PutSyncSafe(Bytes& b, std::uint32_t v)
{
    for (int shift : {21, 14, 7, 0})
        b.push_back(static_cast<unsigned char>((v >> shift) & 0x7F));
}
} // namespace

Bytes ID3Frame(int version, const std::string& id, const Bytes& data, std::uint16_t flags)
{
    Bytes b = Text(id);
    // Version 2 headers have a 3-byte size and no flags, so flags is ignored here. The id is
    // copied unpadded and must already have the length of its version.
    if (version == 2) {
        b.push_back(static_cast<unsigned char>(data.size() >> 16));
        PutBE16(b, std::uint32_t(data.size()));
    } else {
        // Version 3 stores a plain big-endian size, version 4 a sync-safe one. The two agree below
        // 128 only: 200 bytes give 00 00 00 C8 or 00 00 01 48.
        if (version == 3)
            PutBE32(b, std::uint32_t(data.size()));
        else
            PutSyncSafe(b, std::uint32_t(data.size()));
        PutBE16(b, flags);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes ID3Tag(int version, std::uint8_t flags, const Bytes& frames)
{
    Bytes b = Text("ID3");
    b.push_back(static_cast<unsigned char>(version));
    b.push_back(0);
    b.push_back(flags);
    // The size leaves out the 10-byte tag header. The flags are only recorded: the frames are not
    // altered to suit them.
    PutSyncSafe(b, std::uint32_t(frames.size()));
    b.insert(b.end(), frames.begin(), frames.end());
    return b;
}

Bytes ID3v1(const std::string& title, const std::string& artist, std::uint8_t track, std::uint8_t genre)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    // Title and artist have fixed fields of 30 bytes. A longer text is cut there without a NUL, a
    // shorter one is followed by the zeros already in the buffer.
    std::memcpy(b.data() + 3, title.data(), std::min<size_t>(title.size(), 30));
    std::memcpy(b.data() + 33, artist.data(), std::min<size_t>(artist.size(), 30));
    std::memcpy(b.data() + 93, "1999", 4);
    // Byte 125 stays zero, which in ID3v1.1 marks byte 126 as a track number instead of the end of
    // the comment.
    b[126] = track;
    b[127] = genre;
    return b;
}

Bytes MPEGFrame()
{
    Bytes b = {0xFF, 0xFB, 0x90, 0x64};
    b.resize(417, 0);
    return b;
}

Bytes Chunk(const std::string& id, const Bytes& data)
{
    Bytes b = Text(id);
    PutLE32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The pad byte keeps the next chunk on an even offset but is not counted in the size: 5 data
    // bytes are stored with size 5 and take 8 + 5 + 1 = 14 bytes.
    if (data.size() % 2)
        b.push_back(0);
    return b;
}

Bytes WaveForm(const Bytes& chunks)
{
    Bytes b = Text("RIFF");
    // The 4 extra bytes are the WAVE identifier. The chunks must already include their pad bytes,
    // as Chunk leaves them.
    PutLE32(b, std::uint32_t(chunks.size() + 4));
    PutText(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

Bytes OggPage(std::uint32_t serial, std::uint32_t sequence, std::uint64_t granule, std::uint8_t headerType,
              const std::vector<Bytes>& packets)
{
    Bytes lacing, body;
    for (const Bytes& p : packets) {
        size_t left = p.size();
        // A lacing value below 255 ends a packet, so 600 bytes give 255, 255, 90, and exactly 255
        // bytes need a closing 0. An empty packet is a single 0.
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        lacing.push_back(static_cast<unsigned char>(left));
        body.insert(body.end(), p.begin(), p.end());
    }
    Bytes b = Text("OggS");
    b.push_back(0);
    b.push_back(headerType);
    PutLE32(b, std::uint32_t(granule));
    PutLE32(b, std::uint32_t(granule >> 32));
    PutLE32(b, serial);
    PutLE32(b, sequence);
    PutLE32(b, 0);  // checksum: not verified by tag readers
    // The count is one byte, so the packets of a page together may have at most 255 lacing values.
    b.push_back(static_cast<unsigned char>(lacing.size()));
    b.insert(b.end(), lacing.begin(), lacing.end());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes VorbisIdentification(std::uint32_t rate)
{
    Bytes b = {0x01};
    PutText(b, "vorbis");
    PutLE32(b, 0);
    b.push_back(2);
    PutLE32(b, rate);
    b.resize(30, 0);
    return b;
}

// Has neither a packet type in front nor a framing bit behind, so the same body can serve a FLAC
// block or be wrapped for Ogg. The lengths are little-endian even inside FLAC, whose other fields
// are big-endian. The vendor is written up to its first NUL but counted in full, so it must not
// contain one.
Bytes VorbisCommentBody(const std::string& vendor, const std::vector<std::string>& comments)
{
    Bytes b;
    PutLE32(b, std::uint32_t(vendor.size()));
    PutText(b, vendor.c_str());
    PutLE32(b, std::uint32_t(comments.size()));
    for (const std::string& c : comments) {
        PutLE32(b, std::uint32_t(c.size()));
        b.insert(b.end(), c.begin(), c.end());
    }
    return b;
}

Bytes FlacBlock(std::uint8_t type, bool last, const Bytes& data)
{
    // The top bit of the first byte marks the last block, which leaves 7 bits for the type: type 4
    // as last block gives 0x84. The length is 24 bits, without this 4-byte header.
    Bytes b = {static_cast<unsigned char>(type | (last ? 0x80 : 0)), static_cast<unsigned char>(data.size() >> 16),
               static_cast<unsigned char>(data.size() >> 8), static_cast<unsigned char>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes FlacStreamInfo(std::uint32_t rate, std::uint64_t samples)
{
    Bytes b(34, 0);
    // rate: 20 bits, channels - 1: 3 bits, bits - 1: 5 bits, samples: 36 bits.
    const std::uint64_t packed = std::uint64_t(rate) << 44 | std::uint64_t(1) << 41 | std::uint64_t(15) << 36 |
                                 (samples & 0xFFFFFFFFFull);
    // The packed fields fill bytes 10 to 17, highest first. A rate of 44100 (0xAC44) with two
    // channels of 16 bits starts 0A C4 42 F0. The block sizes before and the MD5 after stay zero,
    // which FLAC reads as unknown.
    for (int i = 0; i < 8; ++i)
        b[10 + i] = static_cast<unsigned char>(packed >> (56 - 8 * i));
    return b;
}

Bytes FlacPicture(const std::string& mime, const Bytes& picture)
{
    Bytes b;
    PutBE32(b, 3);
    PutBE32(b, std::uint32_t(mime.size()));
    PutText(b, mime.c_str());
    PutBE32(b, 0);
    // Width, height, colour depth and palette size, all left at 0.
    for (int i = 0; i < 4; ++i)
        PutBE32(b, 0);
    PutBE32(b, std::uint32_t(picture.size()));
    b.insert(b.end(), picture.begin(), picture.end());
    return b;
}

Bytes Atom(const std::string& type, const Bytes& body)
{
    Bytes b;
    // Unlike a RIFF size, an atom's size counts its own 8-byte header, so an empty atom has size
    // 8. The type has to be 4 bytes long.
    PutBE32(b, std::uint32_t(body.size() + 8));
    b.insert(b.end(), type.begin(), type.end());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes M4AItem(const std::string& type, std::uint32_t typeIndicator, const Bytes& payload)
{
    Bytes data;
    PutBE32(data, typeIndicator);
    // The locale field, which sits between the type indicator and the payload.
    PutBE32(data, 0);
    data.insert(data.end(), payload.begin(), payload.end());
    return Atom(type, Atom("data", data));
}

Bytes M4AFile(const Bytes& ilstItems, bool withUdta)
{
    Bytes mvhd(100, 0);
    mvhd[15] = 0xE8;  // timescale 1000 at bytes 12..15
    mvhd[14] = 0x03;
    mvhd[18] = 0x0B;  // duration 3000 at bytes 16..19
    mvhd[19] = 0xB8;
    // The 4 zero bytes are the version and flags that meta has in front of its child atoms. A
    // reader that skipped only the 8-byte header would take them for an atom size.
    const Bytes meta = Concat({Bytes(4, 0), Atom("hdlr", Bytes(25, 0)), Atom("ilst", ilstItems)});
    Bytes moovBody = Atom("mvhd", mvhd);
    if (withUdta)
        moovBody = Concat({moovBody, Atom("udta", Atom("meta", meta))});
    return Concat({Atom("ftyp", Concat({Text("M4A "), Bytes(4, 0), Text("isomM4A ")})), Atom("free", {}), Atom("moov", moovBody),
                   Atom("mdat", Bytes(64, 0))});
}

Bytes JpegBytes()
{
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    for (int i = 0; i < 32; ++i)
        b.push_back(static_cast<unsigned char>(i));
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

TempFolderScope::TempFolderScope()
{
    if (const char* old = std::getenv("TMPDIR")) {
        // Copied because the setenv below may invalidate the pointer. hadPrevious tells an empty
        // TMPDIR from an unset one, so the destructor can restore either.
        previous = old;
        hadPrevious = true;
    }
    setenv("TMPDIR", scratch.Path("").c_str(), 1);
}

TempFolderScope::~TempFolderScope()
{
    // This runs before the scratch member is destroyed, so TMPDIR no longer names the folder when
    // it is removed.
    if (hadPrevious)
        setenv("TMPDIR", previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

std::vector<std::string> TempFolderScope::Entries() const
{
    std::vector<std::string> names;
    char folder[kMaxPathBytes];
    // The folder is asked from LFile instead of taken from scratch, so the listing covers the
    // place the program really uses. If it can't be opened the list is empty.
    LFile::GetTempFolder(folder);
    if (DIR* dir = opendir(folder)) {
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

}
