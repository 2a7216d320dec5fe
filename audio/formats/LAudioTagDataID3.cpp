// The MP3 readers: an ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of
// the file and an ID3v1/1.1 tag in its last 128 bytes.
#include "LAudioTagData.h"

#include "LAudioTagGenres.h"
#include "LCharSet.h"
#include "LFormatFileIO.h"
#include "LTagFile.h"
#include "LTagText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr std::size_t kID3v2HeaderBytes = 10;
constexpr std::uint8_t kTagFlagUnsynchronisation = 0x80;
constexpr std::uint8_t kTagFlagExtendedHeader = 0x40;
constexpr std::size_t kFrameHeaderBytesV2 = 6;
constexpr std::size_t kFrameHeaderBytesV3 = 10;
constexpr std::size_t kDataLengthIndicatorBytes = 4;
constexpr std::size_t kGroupingBytes = 1;
constexpr std::size_t kID3StringMaxBytes = 260;
constexpr std::size_t kLanguageBytes = 3;
constexpr std::size_t kID3v1Bytes = 128;
constexpr std::size_t kID3v1FieldBytes = 30;
constexpr std::size_t kID3v1YearBytes = 4;

enum Encoding { kLatin1 = 0, kUTF16WithBOM = 1, kUTF16BE = 2, kUTF8 = 3 };

// Joins the low seven bits of four bytes, highest first, giving at most 0x0FFFFFFF. The bytes 00
// 00 02 01 give 2 * 128 + 1 = 257.
std::uint32_t SyncSafe28(const unsigned char* b)
{
    return std::uint32_t(b[0] & 0x7F) << 21 | std::uint32_t(b[1] & 0x7F) << 14 | std::uint32_t(b[2] & 0x7F) << 7 |
           std::uint32_t(b[3] & 0x7F);
}

// Undoes unsynchronisation in place: every 0xFF 0x00 becomes 0xFF.
void RemoveUnsynchronisation(std::vector<unsigned char>& bytes)
{
    // Writing into the same buffer works because out never gets ahead of in. FF 00 E0 becomes FF
    // E0, and FF 00 00 becomes FF 00, since only one zero is dropped after each FF.
    std::size_t out = 0;
    for (std::size_t in = 0; in < bytes.size(); ++in) {
        bytes[out++] = bytes[in];
        if (bytes[in] == 0xFF && in + 1 < bytes.size() && bytes[in + 1] == 0x00)
            ++in;
    }
    bytes.resize(out);
}

struct MapEntry {
    const char* from;
    const char* to;
};

// ID3v2.2 frame ids and their ID3v2.3 equals.
constexpr MapEntry kMinor2ToMinor3[] = {
    {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TAL", "TALB"}, {"TRK", "TRCK"}, {"TCO", "TCON"},
    {"TLE", "TLEN"}, {"TBP", "TBPM"}, {"CNT", "PCNT"}, {"TCM", "TCOM"}, {"TT1", "TIT1"}, {"TYE", "TYER"},
    {"TDA", "TDAT"}, {"TIM", "TIME"}, {"POP", "POPM"}, {"COM", "COMM"}, {"TPB", "TPUB"}, {"TCR", "TCOP"},
    {"TSS", "TSSE"}, {"TEN", "TENC"}, {"WXX", "WXXX"}, {"TPA", "TPOS"}, {"ULT", "USLT"},
};

constexpr MapEntry kFrameToTag[] = {
    {"TIT2", "TITLE"},    {"TPE1", "ARTIST"},    {"TPE2", "ALBUMARTIST"}, {"TALB", "ALBUM"},
    {"TRCK", "TRACKNUMBER"}, {"TPOS", "DISKNUMBER"}, {"TCON", "GENRE"},   {"TLEN", "LENGTH"},
    {"TBPM", "BPM"},      {"PCNT", "PLAYCOUNT"}, {"TCOM", "COMPOSER"},    {"TIT1", "CATEGORY"},
    {"TYER", "YEAR"},     {"TDAT", "DATE"},      {"TIME", "TIME"},        {"POPM", "RATING"},
    {"COMM", "COMMENT"},  {"TPUB", "PRODUCER"},  {"TCOP", "COPYRIGHT"},   {"TSSE", "ENCODER"},
    {"TENC", "ENCODEDBY"},
};

// Returns the id pointer itself when the table has no entry; GetID3v2FrameDescription compares
// pointers to see whether anything was mapped.
const char* MapHashTagToID3v2Minor2ToMinor3Tag(const char* id)
{
    for (const MapEntry& e : kMinor2ToMinor3)
        if (std::strcmp(e.from, id) == 0)
            return e.to;
    return id;
}

// A frame id without an entry serves as its own tag name, so TDRC is stored as "TDRC".
const char* MapID3v2TagToHashTag(const char* id)
{
    for (const MapEntry& e : kFrameToTag)
        if (std::strcmp(e.from, id) == 0)
            return e.to;
    return id;
}

// The year of an ID3v2.4 timestamp (yyyy, yyyy-MM, yyyy-MM-ddTHH:mm:ss);
// text that does not start with four digits is kept whole.
std::string YearOfTimestamp(const std::string& text)
{
    constexpr std::size_t kYearDigits = 4;
    if (text.size() < kYearDigits)
        return text;
    for (std::size_t i = 0; i < kYearDigits; ++i)
        if (text[i] < '0' || text[i] > '9')
            return text;
    // A fifth digit means the text is not a timestamp: "2004-05" gives "2004", but "20045" is kept
    // whole.
    if (text.size() > kYearDigits && text[kYearDigits] >= '0' && text[kYearDigits] <= '9')
        return text;
    return text.substr(0, kYearDigits);
}

// Comment descriptions that iTunes uses for its own data, never for a comment.
constexpr const char* kIgnoredCommentDescriptions[] = {"iTunNORM", "iTunSMPB", "iTunes_CDDB_IDs", "iTunPGAP"};

// One NUL-terminated string of the encoding from data (at most maxBytes);
// returns the bytes consumed, terminator included, and the text in UTF-8.
std::size_t ReadID3String(std::string& text, int encoding, const unsigned char* data, std::size_t maxBytes)
{
    // For an unknown encoding nothing is consumed and text keeps its old contents, so the caller's
    // cursor does not move.
    if (maxBytes == 0 || encoding < kLatin1 || encoding > kUTF8)
        return 0;
    if (encoding == kLatin1 || encoding == kUTF8) {
        const std::size_t length = LTagTextLength(reinterpret_cast<const char*>(data), maxBytes);
        const char* bytes = reinterpret_cast<const char*>(data);
        text = encoding == kLatin1 ? LTagTextFromLatin1(bytes, length) : LTagTextToUTF8(bytes, length);
        // The terminator is counted only if it lies within maxBytes; a string that runs to the end
        // of the data consumes just what is there.
        return std::min(length + 1, maxBytes);
    }
    std::size_t units = 0;
    const std::size_t maxUnits = maxBytes / 2;
    // Both bytes of a unit must be zero to end the string, because plain letters have one zero
    // byte in UTF-16. Rounding maxUnits down keeps an odd last byte from being read as half a
    // unit.
    while (units < maxUnits && (data[2 * units] | data[2 * units + 1]) != 0)
        ++units;
    // FF FE 41 00 00 00 has two units before the terminator and consumes 6 bytes; the same text
    // without the terminator consumes 4.
    const std::size_t consumed = units < maxUnits ? 2 * (units + 1) : 2 * units;
    // Text marked kUTF16WithBOM that has no byte order mark is read as little-endian. A mark that
    // is found sets first to 1 so that it does not end up in the text.
    bool bigEndian = encoding == kUTF16BE;
    std::size_t first = 0;
    if (encoding == kUTF16WithBOM && units > 0) {
        if (data[0] == 0xFE && data[1] == 0xFF) {
            bigEndian = true;
            first = 1;
        } else if (data[0] == 0xFF && data[1] == 0xFE) {
            first = 1;
        }
    }
    std::vector<unsigned short> utf16;
    utf16.reserve(units - first + 1);
    for (std::size_t i = first; i < units; ++i) {
        const unsigned char a = data[2 * i], b = data[2 * i + 1];
        utf16.push_back(bigEndian ? static_cast<unsigned short>(a << 8 | b) : static_cast<unsigned short>(b << 8 | a));
    }
    // The converter is given no length, so the array must end in a zero unit.
    utf16.push_back(0);
    LStringLongTemplate<char> converted;
    LCopyFromUnicode(converted, utf16.data());
    text = converted.c_str();
    return consumed;
}

// A frame's data as a cursor over memory.
struct FrameReader {
    const unsigned char* data;
    std::uint32_t size;
    std::uint32_t at = 0;

    std::uint32_t Left() const { return size - at; }
    // Limiting the read to Left() keeps at from passing size, which in turn keeps the unsigned
    // subtraction in Left() from wrapping.
    std::size_t String(std::string& text, int encoding, std::size_t maxBytes)
    {
        const std::size_t used = ReadID3String(text, encoding, data + at, std::min<std::size_t>(maxBytes, Left()));
        at += std::uint32_t(used);
        return used;
    }
};

// Zero bytes fail this test, so padding after the last frame ends the frame walk.
bool IsFrameIdChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool LAudioTagData::ReadTagsMP3(const char* path)
{
    LTagFile file;
    if (!file.Open(path))
        return false;
    // ID3v2 goes first because the ID3v1 reader stores with overwrite off and so only fills tags
    // that are still empty. Both always run, whatever the first one finds.
    const bool foundV2 = ReadTagsID3v2(file, 0);
    const bool foundV1 = ReadTagsID3v1(file);
    return foundV2 || foundV1;
}

bool LAudioTagData::ReadTagsID3v2(LTagFile& file, std::uint64_t offset)
{
    // The header: "ID3", major version, revision, flags, syncsafe size.
    unsigned char header[kID3v2HeaderBytes];
    if (file.ReadAt(offset, header, sizeof header) != sizeof header || std::memcmp(header, "ID3", 3) != 0)
        return false;
    // Kept in the object because GetID3v2FrameDescription chooses the frame header layout by it.
    id3v2MajorVersion = header[3];
    if (id3v2MajorVersion < 2 || id3v2MajorVersion > 4)
        return false;
    const std::uint8_t tagFlags = header[5];

    // The frames lie within the tag's size; a tag cut short by the end of
    // the file keeps the frames that are there.
    const std::uint64_t tagStart = offset + kID3v2HeaderBytes;
    // The whole header was just read, so the file reaches at least tagStart and the subtraction
    // does not wrap. Taking the smaller value also stops a false size from causing a huge
    // allocation.
    const std::uint64_t tagBytes = std::min<std::uint64_t>(SyncSafe28(header + 6), file.Size() - tagStart);
    // An empty tag still counts as found; the same holds for the early returns below.
    if (tagBytes == 0)
        return true;
    // ID3v2.2 used this flag for a compression that was never defined.
    if (id3v2MajorVersion == 2 && (tagFlags & kTagFlagExtendedHeader))
        return true;
    std::vector<unsigned char> tag(tagBytes);
    // Shrinks the buffer to the bytes really read, so a short read leaves no zero-filled tail to
    // parse.
    tag.resize(file.ReadAt(tagStart, tag.data(), tag.size()));
    // Versions 2.2 and 2.3 unsynchronise the whole tag; 2.4 marks it per frame.
    if ((tagFlags & kTagFlagUnsynchronisation) && id3v2MajorVersion < 4)
        RemoveUnsynchronisation(tag);

    std::uint32_t position = 0;
    if (tagFlags & kTagFlagExtendedHeader) {
        if (tag.size() < 4)
            return true;
        // Version 2.3 leaves the four size bytes out of the stored size, while 2.4 counts them in.
        // A stored 6 therefore skips 10 bytes in version 2.3 and 6 in version 2.4.
        const std::uint64_t extended = id3v2MajorVersion == 3 ? std::uint64_t(LFormatGetBE32(tag.data())) + 4
                                                              : std::uint64_t(SyncSafe28(tag.data()));
        if (extended > tag.size())
            return true;
        position = std::uint32_t(extended);
    }

    // The frame walk ends at the first frame that does not describe itself.
    const bool unsyncAllFrames = id3v2MajorVersion == 4 && (tagFlags & kTagFlagUnsynchronisation);
    ID3v2FrameDesc desc;
    std::vector<unsigned char> resynchronised;
    // Each description moves nextOffset past at least one frame header, so the loop ends even with
    // frames of size 0.
    while (position < tag.size() && GetID3v2FrameDescription(tag, position, desc)) {
        const unsigned char* data = tag.data() + desc.dataOffset;
        std::uint32_t size = desc.dataSize;
        // Compressed or encrypted frame data is no text to show.
        const bool readable = !desc.flags[ID3v2FrameDesc::kCompression] && !desc.flags[ID3v2FrameDesc::kEncryption];
        // The extra fields stand before the frame's content in this order: the group byte, then
        // the four-byte data length. Changing the order of these two steps makes no difference to
        // the total, but both must come before the content is parsed.
        if (readable && desc.flags[ID3v2FrameDesc::kGrouping] && size >= kGroupingBytes) {
            data += kGroupingBytes;
            size -= kGroupingBytes;
        }
        if (readable && desc.flags[ID3v2FrameDesc::kDataLengthIndicator] && size >= kDataLengthIndicatorBytes) {
            data += kDataLengthIndicatorBytes;
            size -= kDataLengthIndicatorBytes;
        }
        // data now points into resynchronised, which the next such frame overwrites, so
        // AddTagID3v2 has to be done with the bytes when it returns. The vector is declared
        // outside the loop to reuse its memory.
        if (readable && (unsyncAllFrames || desc.flags[ID3v2FrameDesc::kUnsynchronisation])) {
            resynchronised.assign(data, data + size);
            RemoveUnsynchronisation(resynchronised);
            data = resynchronised.data();
            size = std::uint32_t(resynchronised.size());
        }
        if (readable)
            AddTagID3v2(desc.id, data, size);
        // Uses the stored frame size, not the local size, which may have shrunk above.
        position = desc.nextOffset;
    }
    return true;
}

bool LAudioTagData::GetID3v2FrameDescription(const std::vector<unsigned char>& tag, std::uint32_t position,
                                             ID3v2FrameDesc& desc) const
{
    // Clears what the previous frame left behind. Version 2.2 sets no flags, and the zeroed id
    // supplies the terminator after three or four characters.
    desc = ID3v2FrameDesc();
    const bool version2 = id3v2MajorVersion == 2;
    const std::size_t headerBytes = version2 ? kFrameHeaderBytesV2 : kFrameHeaderBytesV3;
    const std::size_t idBytes = version2 ? 3 : 4;
    // The caller ensures position is below tag.size(), so this subtraction cannot wrap.
    if (tag.size() - position < headerBytes)
        return false;
    const unsigned char* h = tag.data() + position;
    for (std::size_t i = 0; i < idBytes; ++i) {
        if (!IsFrameIdChar(h[i]))
            return false;
        desc.id[i] = char(h[i]);
    }
    if (version2) {
        const char* minor3 = MapHashTagToID3v2Minor2ToMinor3Tag(desc.id);
        // Copies exactly five bytes, so every target in kMinor2ToMinor3 must be four letters plus
        // the terminator. "PIC" has no entry and stays as it is, which lets AddTagID3v2 recognise
        // the older picture layout.
        if (minor3 != desc.id)
            std::memcpy(desc.id, minor3, sizeof desc.id);
    }

    // The size field differs by version: three plain bytes, four plain bytes, or four syncsafe
    // bytes. The bytes 00 00 01 00 mean 256 in version 2.3 but 128 in version 2.4.
    if (version2)
        desc.dataSize = std::uint32_t(h[3]) << 16 | std::uint32_t(h[4]) << 8 | h[5];
    else if (id3v2MajorVersion == 3)
        desc.dataSize = LFormatGetBE32(h + 4);
    else
        desc.dataSize = SyncSafe28(h + 4);
    // A frame must lie within the tag.
    if (desc.dataSize > tag.size() - position - headerBytes)
        return false;

    // The two versions put the same flags on different bits; compression is 0x08 in 2.4 and 0x80
    // in 2.3. Mapping them here lets the frame walk ignore the version.
    if (id3v2MajorVersion == 4) {
        const std::uint8_t status = h[8], format = h[9];
        desc.flags[ID3v2FrameDesc::kTagAlterPreservation] = (status & 0x40) != 0;
        desc.flags[ID3v2FrameDesc::kFileAlterPreservation] = (status & 0x20) != 0;
        desc.flags[ID3v2FrameDesc::kReadOnly] = (status & 0x10) != 0;
        desc.flags[ID3v2FrameDesc::kGrouping] = (format & 0x40) != 0;
        desc.flags[ID3v2FrameDesc::kCompression] = (format & 0x08) != 0;
        desc.flags[ID3v2FrameDesc::kEncryption] = (format & 0x04) != 0;
        desc.flags[ID3v2FrameDesc::kUnsynchronisation] = (format & 0x02) != 0;
        desc.flags[ID3v2FrameDesc::kDataLengthIndicator] = (format & 0x01) != 0;
    } else if (id3v2MajorVersion == 3) {
        const std::uint8_t status = h[8], format = h[9];
        desc.flags[ID3v2FrameDesc::kTagAlterPreservation] = (status & 0x80) != 0;
        desc.flags[ID3v2FrameDesc::kFileAlterPreservation] = (status & 0x40) != 0;
        desc.flags[ID3v2FrameDesc::kReadOnly] = (status & 0x20) != 0;
        desc.flags[ID3v2FrameDesc::kCompression] = (format & 0x80) != 0;
        desc.flags[ID3v2FrameDesc::kEncryption] = (format & 0x40) != 0;
        desc.flags[ID3v2FrameDesc::kGrouping] = (format & 0x20) != 0;
    }
    desc.dataOffset = position + std::uint32_t(headerBytes);
    desc.nextOffset = desc.dataOffset + desc.dataSize;
    return true;
}

// Takes the id in its ID3v2.3 form and the data after ReadTagsID3v2 has removed extra fields and
// unsynchronisation. The special frames are tested before the general 'T' branch, which would
// otherwise take TCON as plain text.
void LAudioTagData::AddTagID3v2(const char* id, const unsigned char* data, std::uint32_t size)
{
    if (size == 0)
        return;
    FrameReader frame{data, size};
    std::string text;
    if (std::strcmp(id, "APIC") == 0 || std::strcmp(id, "PIC") == 0)
        return AddPictureID3v2(data, size, std::strcmp(id, "PIC") == 0);
    if (std::strcmp(id, "WXXX") == 0) {
        if (size <= 1)
            return;
        const int encoding = data[frame.at++];
        // The description is read only to move the cursor to the address, which is Latin-1
        // whatever the encoding byte says.
        frame.String(text, encoding, frame.Left());
        SetString("URL", LTagTextFromLatin1(reinterpret_cast<const char*>(data + frame.at),
                                            LTagTextLength(reinterpret_cast<const char*>(data + frame.at), frame.Left()))
                             .c_str());
        return;
    }
    if (std::strcmp(id, "COMM") == 0) {
        if (size <= 1 + kLanguageBytes)
            return;
        const int encoding = data[0];
        // The layout is one encoding byte, a three-letter language, a terminated description and
        // then the comment. The language is skipped.
        frame.at = 1 + kLanguageBytes;
        std::string description;
        frame.String(description, encoding, frame.Left());
        for (const char* ignored : kIgnoredCommentDescriptions)
            if (strcasecmp(description.c_str(), ignored) == 0)
                return;
        // A description that used up all the data leaves no comment to store.
        if (frame.Left() == 0)
            return;
        frame.String(text, encoding, frame.Left());
        SetString("COMMENT", text.c_str());
        return;
    }
    if (strcasecmp(id, "POPM") == 0) {
        // A terminated text comes before the rating byte. With "me", 00, C4 the terminator is at
        // index 2, at becomes 3 and the rating is stored as 196, without scaling.
        const void* nul = std::memchr(data, 0, size);
        if (!nul)
            return;
        const std::size_t at = std::size_t(static_cast<const unsigned char*>(nul) - data) + 1;
        if (at >= size)
            return;
        SetInt("RATING", data[at]);
        return;
    }
    if (strcasecmp(id, "PCNT") == 0) {
        // Only the first four bytes of the counter are used, and a shorter counter is ignored.
        if (size < 4)
            return;
        char number[16];
        std::snprintf(number, sizeof number, "%u", unsigned(LFormatGetBE32(data)));
        SetString("PLAYCOUNT", number);
        return;
    }
    if (strcasecmp(id, "TCON") == 0)
        return AddGenreID3v2(data, size);
    if ((id[0] == 'T' || id[0] == 't') && strcasecmp(id, "TXXX") != 0) {
        const int encoding = data[frame.at++];
        frame.String(text, encoding, frame.Left());
        SetString(MapID3v2TagToHashTag(id), text.c_str());
        // ID3v2.4 replaced TYER by the recording time TDRC ("2004-05-06T10:00"):
        // its year is the year of tags written today.
        if (strcasecmp(id, "TDRC") == 0)
            SetString("YEAR", YearOfTimestamp(text).c_str());
        return;
    }
    if (strcasecmp(id, "USLT") == 0) {
        if (size <= 1 + kLanguageBytes)
            return;
        const int encoding = data[0];
        frame.at = 1 + kLanguageBytes;
        // This first read takes the description, which the second read replaces with the lyrics.
        frame.String(text, encoding, frame.Left());
        if (frame.Left() == 0)
            return;
        frame.String(text, encoding, frame.Left());
        // Appending keeps the lyrics of earlier USLT frames in the same tag.
        lyrics.Append(text.c_str());
    }
}

void LAudioTagData::AddPictureID3v2(const unsigned char* data, std::uint32_t size, bool version2Picture)
{
    // ID3v2.2 "PIC" names its image format by three letters ("JPG", "PNG")
    // where later versions give a MIME type.
    FrameReader frame{data, size};
    // AddTagID3v2 has already turned away empty frames, so the first byte exists. It applies to
    // the description only; the MIME type is read as Latin-1.
    const int encoding = data[frame.at++];
    std::string subtype;
    if (version2Picture) {
        constexpr std::uint32_t kImageFormatBytes = 3;
        if (frame.Left() < kImageFormatBytes)
            return;
        for (std::uint32_t i = 0; i < kImageFormatBytes; ++i)
            subtype += char(std::tolower(data[frame.at + i]));
        // Gives both frame versions the same name for JPEG, so one comparison below serves them
        // both.
        if (subtype == "jpg")
            subtype = "jpeg";
        frame.at += kImageFormatBytes;
    } else {
        std::string mime;
        frame.String(mime, kLatin1, kID3StringMaxBytes);
        const std::size_t slash = mime.find('/');
        // "image/PNG" has its slash at index 5 and gives "PNG", lowercased below. Without a slash
        // the subtype is empty and the picture bytes decide.
        subtype = slash == std::string::npos ? "" : mime.substr(slash + 1);
        for (char& c : subtype)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (frame.Left() == 0)
        return;
    // The type is not kept, so a front cover has no priority over other pictures; StorePicture
    // keeps the last one.
    ++frame.at;  // the picture type
    std::string description;
    frame.String(description, encoding, kID3StringMaxBytes);
    if (frame.Left() == 0)
        return;

    const unsigned char* picture = data + frame.at;
    const char* extension = subtype == "jpeg" ? ".jpg" : subtype == "png" ? ".png" : subtype == "bmp" ? ".bmp" : nullptr;
    // An undeclared or unlisted type is judged by the bytes themselves. If the sniffer does not
    // know them either, the picture is dropped.
    if (!extension)
        extension = SniffPicture(picture, frame.Left());
    if (extension)
        StorePicture(picture, frame.Left(), extension);
}

void LAudioTagData::AddGenreID3v2(const unsigned char* data, std::uint32_t size)
{
    if (size <= 1)
        return;
    FrameReader frame{data, size};
    const int encoding = data[frame.at++];
    std::string text;
    frame.String(text, encoding, frame.Left());
    if (text.empty())
        return;
    // "(17)" and "(17)Rock" name genre 17 of the ID3v1 list.
    if (text.size() >= 2 && text[0] == '(' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        unsigned long number = 0;
        // Stopping once number reaches 1000 prevents overflow on long digit runs: "(99999)" stops
        // at 9999, which is then compared with the genre count.
        for (std::size_t i = 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && number < 1000; ++i)
            number = number * 10 + unsigned(text[i] - '0');
        // A number inside the list wins over any text after it, so "(17)Rock" stores Genres[17]. A
        // number beyond the list falls through and the text is kept.
        if (number < unsigned(kGenreCount)) {
            SetString("GENRE", Genres[number]);
            return;
        }
    }
    // "((" escapes a genre text that begins with "(".
    std::string genre;
    // Drops a "(" that directly follows another, so "((Live)" becomes "(Live)". Such text skips
    // the number branch because its second character is no digit.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '(' && i > 0 && text[i - 1] == '('))
            genre += text[i];
    SetString("GENRE", genre.c_str());
}

bool LAudioTagData::ReadTagsID3v1(const char* path)
{
    LTagFile file;
    return file.Open(path) && ReadTagsID3v1(file);
}

bool LAudioTagData::ReadTagsID3v1(LTagFile& file)
{
    // The last 128 bytes, beginning with "TAG".
    unsigned char tag[kID3v1Bytes];
    // The size test comes first so that subtracting 128 cannot wrap on a shorter file.
    if (file.Size() < kID3v1Bytes || file.ReadAt(file.Size() - kID3v1Bytes, tag, sizeof tag) != sizeof tag ||
        std::memcmp(tag, "TAG", 3) != 0)
        return false;

    // Latin-1 text fields, cut to the field's length in UTF-8 bytes.
    auto field = [this, &tag](const char* name, std::size_t offset, std::size_t bytes) {
        // The extra zero byte ends fields that fill their whole width, and bytes + 1 below takes
        // it in. No field may be longer than kID3v1FieldBytes.
        char latin1[kID3v1FieldBytes + 1] = {};
        std::memcpy(latin1, tag + offset, bytes);
        char utf8[kID3v1FieldBytes + 1] = {};
        LCopyFromISO88591(utf8, latin1, bytes + 1);
        // SetTag also strips the spaces that some tags use as padding, and leaves values from an
        // ID3v2 tag in place.
        SetTag(name, utf8, false);
    };
    field("TITLE", 3, kID3v1FieldBytes);
    field("ARTIST", 33, kID3v1FieldBytes);
    field("ALBUM", 63, kID3v1FieldBytes);
    if (tag[93] != 0)
        field("YEAR", 93, kID3v1YearBytes);
    field("COMMENT", 97, kID3v1FieldBytes);

    // ID3v1.1: a zero comment byte 28 and a track number in byte 29.
    if (tag[125] == 0 && tag[126] != 0) {
        char track[8];
        std::snprintf(track, sizeof track, "%u", unsigned(tag[126]));
        SetTag("TRACKNUMBER", track, false);
    }

    // The genre byte.
    const unsigned genre = tag[127];
    // A genre byte outside the list, such as 255 for none, gives an empty name, which cannot
    // replace a stored genre because overwrite is off.
    SetTag("GENRE", genre < unsigned(kGenreCount) ? Genres[genre] : "", false);
    return true;
}
