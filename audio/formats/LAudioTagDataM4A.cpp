// The MP4 reader: the iTunes-style item list moov/udta/meta/ilst, and the
// length from the movie header.
#include "LAudioTagData.h"

#include "LAudioTagGenres.h"
#include "LFormatFileIO.h"
#include "LTagFile.h"
#include "LTagText.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kAtomHeaderBytes = 8;
constexpr std::size_t kLargeAtomHeaderBytes = 16;
constexpr std::size_t kFtypHeaderBytes = 12;
constexpr std::size_t kFullAtomHeaderBytes = 12;  // "meta" carries version and flags
constexpr std::uint64_t kDataAtomHeaderBytes = 16;  // size, type, version, type indicator, locale
// The data atom's type indicators of pictures.
constexpr std::uint32_t kTypeJPEG = 13;
constexpr std::uint32_t kTypePNG = 14;
constexpr std::uint32_t kTypeBMP = 27;
constexpr std::size_t kMvhdVersion0Bytes = 20;  // version/flags, two times, timescale, duration
constexpr std::size_t kMvhdVersion1Bytes = 32;

struct ItemName {
    const char* type;
    const char* tag;
};

// The literals are split after \xA9 wherever the next letter is a hex digit, because "\xA9alb" in
// one piece would be read as a longer escape. CATEGORY is reached from two item types.
constexpr ItemName kItemNames[] = {
    {"\xA9nam", "TITLE"},    {"\xA9" "ART", "ARTIST"}, {"aART", "ALBUMARTIST"}, {"\xA9" "alb", "ALBUM"},
    {"\xA9wrt", "COMPOSER"}, {"\xA9grp", "CATEGORY"},  {"\xA9" "day", "YEAR"},  {"\xA9" "cmt", "COMMENT"},
    {"\xA9gen", "GENRE"},    {"\xA9too", "ENCODER"},   {"\xA9" "enc", "ENCODEDBY"}, {"catg", "CATEGORY"},
    {"cprt", "COPYRIGHT"},
};

std::uint64_t GetBE64(const unsigned char* b)
{
    return std::uint64_t(LFormatGetBE32(b)) << 32 | LFormatGetBE32(b + 4);
}

// Finds a child atom and gives the extent of its contents.
bool FindChild(const char* type, LTagFile& file, std::uint64_t from, std::uint64_t end, std::uint64_t& start,
               std::uint64_t& atomEnd)
{
    std::uint64_t size = 0;
    start = from;
    if (!LAudioTagData::FindM4AAtom(type, file, start, size, end))
        return false;
    // start is the offset of the atom's own header, so callers add the header size before they
    // look for a child inside it. atomEnd is the first byte after the atom.
    atomEnd = start + size;
    return true;
}

} // namespace

const char* LAudioTagData::MapiTunesTagToHashTag(const char* type)
{
    // type points into a raw item header without a terminating zero, so exactly four bytes are
    // compared.
    for (const ItemName& n : kItemNames)
        if (std::memcmp(n.type, type, 4) == 0)
            return n.tag;
    return nullptr;
}

// Steps from sibling to sibling by atom size. On success position is the offset of the matching
// atom's header, and size counts that header too. On failure size is left alone, but position may
// already have moved past the atoms looked at.
bool LAudioTagData::FindM4AAtom(const char* type, LTagFile& file, std::uint64_t& position, std::uint64_t& size,
                                std::uint64_t end)
{
    // The clamp keeps an accepted atom inside the file, which ReadM4AItems relies on when it sizes
    // a buffer from an item.
    end = std::min(end, file.Size());
    while (position < end && end - position >= kAtomHeaderBytes) {
        unsigned char header[kLargeAtomHeaderBytes];
        if (file.ReadAt(position, header, kAtomHeaderBytes) != kAtomHeaderBytes)
            return false;
        std::uint64_t atomSize = LFormatGetBE32(header);
        if (atomSize == 1) {  // a 64-bit size follows the type
            if (file.ReadAt(position + kAtomHeaderBytes, header + kAtomHeaderBytes, 8) != 8)
                return false;
            atomSize = GetBE64(header + kAtomHeaderBytes);
        } else if (atomSize == 0) {  // the atom runs to the end of its parent
            atomSize = end - position;
        }
        // Every atom must lie within its parent.
        if (atomSize < kAtomHeaderBytes || atomSize > end - position)
            return false;
        if (std::memcmp(header + 4, type, 4) == 0) {
            size = atomSize;
            return true;
        }
        // atomSize is at least 8 here, so the walk moves forward on each pass and must end.
        position += atomSize;
    }
    return false;
}

// moovStart and moovSize cover the whole atom, header included. A result of 0 means that no length
// could be worked out.
std::uint64_t LAudioTagData::GetM4AAudioLength(LTagFile& file, std::uint64_t moovStart, std::uint64_t moovSize)
{
    std::uint64_t start = 0, end = 0;
    if (!FindChild("mvhd", file, moovStart + kAtomHeaderBytes, moovStart + moovSize, start, end))
        return 0;
    unsigned char body[kMvhdVersion1Bytes] = {};
    // FindM4AAtom rejects sizes under 8, so the subtraction cannot wrap. Limiting the read to the
    // atom makes a short mvhd show up as a small got instead of pulling in bytes of the next atom.
    const std::size_t got = file.ReadAt(start + kAtomHeaderBytes, body, std::min<std::uint64_t>(sizeof body,
                                                                                              end - start - kAtomHeaderBytes));
    std::uint64_t timescale = 0, duration = 0;
    // Version 1 widens both times and the duration to 64 bits, which moves the timescale from byte
    // 12 to 20 and the duration from byte 16 to 24. Other versions leave the timescale at 0 and so
    // give 0.
    if (got >= kMvhdVersion0Bytes && body[0] == 0) {
        timescale = LFormatGetBE32(body + 12);
        duration = LFormatGetBE32(body + 16);
    } else if (got >= kMvhdVersion1Bytes && body[0] == 1) {
        timescale = LFormatGetBE32(body + 20);
        duration = GetBE64(body + 24);
    }
    // A duration of all ones means unknown, and a zero timescale would divide by zero below.
    if (timescale == 0 || duration == ~std::uint64_t(0) || duration == 0xFFFFFFFFu)
        return 0;
    // The product is taken in 128 bits because a 64-bit duration times 1000 can overflow. A
    // duration of 90300 at timescale 600 gives 150500 ms.
    return std::uint64_t((static_cast<unsigned __int128>(duration) * 1000) / timescale);
}

// Goes down one level per search, each confined to the extent the previous one found. The length
// is stored as soon as moov is found, so a file without an item list returns false with its length
// already stored.
bool LAudioTagData::ReadTagsM4A(const char* path)
{
    // An "ftyp" atom first.
    LTagFile file;
    unsigned char ftyp[kFtypHeaderBytes];
    if (!file.Open(path) || file.ReadAt(0, ftyp, sizeof ftyp) != sizeof ftyp || std::memcmp(ftyp + 4, "ftyp", 4) != 0)
        return false;
    const std::uint64_t afterFtyp = LFormatGetBE32(ftyp);
    if (afterFtyp < kAtomHeaderBytes)
        return false;

    // moov, udta, meta, ilst.
    std::uint64_t moov = 0, moovEnd = 0, udta = 0, udtaEnd = 0, meta = 0, metaEnd = 0, ilst = 0, ilstEnd = 0;
    if (!FindChild("moov", file, afterFtyp, file.Size(), moov, moovEnd))
        return false;
    StoreLength(GetM4AAudioLength(file, moov, moovEnd - moov));
    // The first child of meta comes after 12 bytes, not 8; starting at 8 would take the version
    // and flags for an atom size.
    if (!FindChild("udta", file, moov + kAtomHeaderBytes, moovEnd, udta, udtaEnd) ||
        !FindChild("meta", file, udta + kAtomHeaderBytes, udtaEnd, meta, metaEnd) ||
        !FindChild("ilst", file, meta + kFullAtomHeaderBytes, metaEnd, ilst, ilstEnd))
        return false;
    // The items.
    return ReadM4AItems(file, ilst + kAtomHeaderBytes, ilstEnd);
}

// A short read or an item that does not fit ends the list with true and keeps the tags set so far.
// A data atom smaller than its own header gives false, though tags already set are not undone
// here.
bool LAudioTagData::ReadM4AItems(LTagFile& file, std::uint64_t start, std::uint64_t end)
{
    std::vector<unsigned char> payload;
    for (std::uint64_t item = start; item < end && end - item >= kAtomHeaderBytes;) {
        // One read takes the item's header and the header of the data atom inside it, 8 + 16 = 24
        // bytes.
        unsigned char header[kAtomHeaderBytes + kDataAtomHeaderBytes];
        if (file.ReadAt(item, header, sizeof header) != sizeof header)
            return true;
        const std::uint64_t itemSize = LFormatGetBE32(header);
        if (itemSize < kAtomHeaderBytes || itemSize > end - item)
            return true;  // an item that does not fit the list ends it
        const char* type = reinterpret_cast<const char*>(header + 4);
        const unsigned char* data = header + kAtomHeaderBytes;
        const std::uint64_t dataSize = LFormatGetBE32(data);
        if (dataSize < kDataAtomHeaderBytes)
            return false;
        if (dataSize > itemSize - kAtomHeaderBytes)
            return true;
        const std::uint32_t typeIndicator = LFormatGetBE32(data + 8) & 0xFFFFFF;
        const std::uint64_t payloadBytes = dataSize - kDataAtomHeaderBytes;
        // dataSize has been checked against the item, and the item against the list, so a damaged
        // size cannot ask for more memory than the file has bytes.
        payload.resize(payloadBytes);
        if (file.ReadAt(item + kAtomHeaderBytes + kDataAtomHeaderBytes, payload.data(), payload.size()) !=
            payload.size())
            return true;

        char number[16];
        const std::size_t n = payload.size();
        if ((std::memcmp(type, "trkn", 4) == 0 || std::memcmp(type, "disk", 4) == 0) && n >= 4) {
            // The number is the second 16-bit field: a payload starting 00 00 00 07 gives "7".
            std::snprintf(number, sizeof number, "%u", unsigned(LFormatGetBE16(payload.data() + 2)));
            SetString(type[0] == 't' ? "TRACKNUMBER" : "DISKNUMBER", number);
        } else if (std::memcmp(type, "gnre", 4) == 0 && n >= 2) {
            // The stored genre counts from 1, so 1 picks Genres[0]. Zero or a number past the
            // table sets nothing.
            const unsigned genre = LFormatGetBE16(payload.data());
            if (genre >= 1 && genre <= unsigned(kGenreCount))
                SetString("GENRE", Genres[genre - 1]);
        } else if ((std::memcmp(type, "tmpo", 4) == 0 || std::memcmp(type, "rtng", 4) == 0) && n >= 1) {
            // Ratings are usually a single byte, tempos two.
            const unsigned value = n == 1 ? payload[0] : LFormatGetBE16(payload.data());
            std::snprintf(number, sizeof number, "%u", value);
            SetString(type[0] == 't' ? "BPM" : "RATING", number);
        } else if (std::memcmp(type, "covr", 4) == 0 && n > 0) {
            // The type indicator decides first; SniffPicture is asked only for other indicators,
            // and a null extension drops the picture.
            const char* extension = typeIndicator == kTypeJPEG ? ".jpg"
                                  : typeIndicator == kTypePNG  ? ".png"
                                  : typeIndicator == kTypeBMP  ? ".bmp"
                                                               : SniffPicture(payload.data(), n);
            if (extension)
                StorePicture(payload.data(), n, extension);
        } else if (const char* tag = MapiTunesTagToHashTag(type)) {
            // A trkn, disk or gnre payload too short for its branch also comes down to the table
            // lookup, which has no entry for it, so it is ignored.
            const char* text = reinterpret_cast<const char*>(payload.data());
            SetString(tag, LTagTextToUTF8(text, LTagTextLength(text, n)).c_str());
        }
        // Steps over the whole item, so a further data atom in it, such as a second cover, is not
        // read.
        item += itemSize;
    }
    return true;
}
