// The WAV readers: RIFF "LIST"/"INFO" and "DISP", Broadcast Wave "bext" and
// AES46 "cart".
#include "LAudioTagData.h"

#include "LAudioTagHashTableSetters.h"
#include "LFormatFileIO.h"
#include "LTagFile.h"
#include "LWaveChunkWalker.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kListTypeBytes = 4;
constexpr std::size_t kDispTypeBytes = 4;
// The clipboard format of text in a "DISP" chunk; other types hold pictures.
constexpr std::uint32_t kDispTypeText = 1;

struct InfoName {
    const char* id;
    const char* tag;
};

constexpr InfoName kInfoNames[] = {
    {"INAM", "TITLE"},       {"IART", "ARTIST"}, {"IPRD", "ALBUM"},     {"ISTR", "ALBUMARTIST"},
    {"ICRD", "YEAR"},        {"ICMT", "COMMENT"}, {"ITRK", "TRACKNUMBER"}, {"IGNR", "GENRE"},
    {"ICOP", "COPYRIGHT"},   {"ISRC", "PRODUCER"}, {"ISFT", "ENCODER"},  {"ISBJ", "CATEGORY"},
};
// Every other INFO id lands here, the last one winning.
constexpr const char* kUnknownInfoTag = "NULL";

const char* InfoTagName(const char* id)
{
    for (const InfoName& n : kInfoNames)
        if (std::memcmp(n.id, id, 4) == 0)
            return n.tag;
    return kUnknownInfoTag;
}

std::uint64_t RoundUpEven(std::uint64_t size) { return (size + 1) & ~std::uint64_t(1); }

// Walks the chunks of a WAVE form with the tag file's position.
class ChunkWalk {
public:
    explicit ChunkWalk(LTagFile& file) : file(file) {}

    // Opens the file and finds the "RIFF" ... "WAVE" header, after any
    // leading chunks.
    bool Open(const char* path)
    {
        if (!file.Open(path))
            return false;
        LWaveChunkWalker walker(file.DescriptorAtPosition());
        return walker.FindForm() == 0 && file.TakeDescriptorPosition();
    }
    // The next chunk header; false at the end, on a short read or on a size
    // that does not fit a signed 32-bit field. The file then stands at the
    // chunk's data.
    bool Next(char* id, std::uint32_t& size)
    {
        if (chunkEnd > 0 && !file.Seek(std::min(chunkEnd, file.Size())))
            return false;
        unsigned char header[kChunkHeaderBytes];
        if (!file.ReadFully(header, sizeof header))
            return false;
        std::memcpy(id, header, 4);
        size = LFormatGetLE32(header + 4);
        if (size > 0x7FFFFFFFu)
            return false;
        chunkEnd = file.Position() + RoundUpEven(size);
        return true;
    }
    std::uint64_t ChunkEnd() const { return chunkEnd; }

private:
    LTagFile& file;
    std::uint64_t chunkEnd = 0;
};

// Reads min(size, fixedBytes) into fixed and the rest of the chunk into the
// trailing text, with a space for an odd pad byte.
void ReadRecord(LTagFile& file, std::uint32_t size, unsigned char* fixed, std::size_t fixedBytes,
                LStringLongTemplate<char>& trailing)
{
    const std::size_t head = std::min<std::size_t>(size, fixedBytes);
    file.Read(fixed, head);
    if (size <= fixedBytes)
        return;
    const std::uint32_t rest = size - std::uint32_t(fixedBytes);
    std::vector<char> text(std::min<std::uint64_t>(rest, file.Remaining()) + 2, '\0');
    const std::size_t got = file.Read(text.data(), text.size() - 2);
    if (rest % 2 != 0 && got == rest)
        text[got] = ' ';
    trailing = text.data();
}

template <class Record>
bool ReadRecordChunk(const char* path, const char* chunkId, Record& record, LHashTable& table)
{
    LTagFile file;
    ChunkWalk walk(file);
    if (!walk.Open(path))
        return false;
    char id[4];
    std::uint32_t size = 0;
    while (walk.Next(id, size)) {
        if (std::memcmp(id, chunkId, 4) != 0)
            continue;
        if (size > file.Size())
            return false;
        record.Clear();
        ReadRecord(file, size, record.Fixed(), Record::kFixedBytes, record.TrailingText());
        record.TerminateTextFields();
        record.ToHashTable(table);
        return true;
    }
    return false;
}

} // namespace

bool LAudioTagData::ReadTagsWAV(const char* path)
{
    LTagFile file;
    ChunkWalk walk(file);
    if (!walk.Open(path))
        return false;
    bool infoSeen = false, dispSeen = false;
    char id[4];
    std::uint32_t size = 0;
    while (!(infoSeen && dispSeen) && walk.Next(id, size)) {
        if (std::memcmp(id, "LIST", 4) == 0) {
            // A LIST of type INFO: sub-chunks of text, each within the list.
            if (size > file.Size())
                return false;
            char type[kListTypeBytes];
            if (size < kListTypeBytes || !file.ReadFully(type, sizeof type) || strncasecmp(type, "INFO", 4) != 0)
                continue;
            infoSeen = true;
            std::uint64_t left = std::min<std::uint64_t>(size - kListTypeBytes, file.Remaining());
            while (left >= kChunkHeaderBytes) {
                unsigned char header[kChunkHeaderBytes];
                if (!file.ReadFully(header, sizeof header))
                    break;
                left -= kChunkHeaderBytes;
                const std::uint64_t textBytes = RoundUpEven(LFormatGetLE32(header + 4));
                if (textBytes > left)
                    return false;
                std::vector<char> text(textBytes);
                if (!file.ReadFully(text.data(), text.size()))
                    break;
                left -= textBytes;
                SetHashTableString(*this, InfoTagName(reinterpret_cast<const char*>(header)),
                                   text.empty() ? "" : std::string(text.data(), text.size()).c_str(),
                                   kHashTableShortTextChars);
            }
        } else if (std::memcmp(id, "DISP", 4) == 0) {
            // A DISP chunk of text gives the title.
            unsigned char type[kDispTypeBytes];
            if (size < kDispTypeBytes || size > file.Size() || !file.ReadFully(type, sizeof type))
                continue;
            dispSeen = true;
            if (LFormatGetLE32(type) != kDispTypeText)
                continue;
            std::vector<char> text(size - kDispTypeBytes + 1, '\0');
            if (!file.ReadFully(text.data(), text.size() - 1))
                break;
            SetHashTableString(*this, "TITLE", text.data(), kHashTableShortTextChars);
        }
    }
    return infoSeen || dispSeen;
}

bool LAudioTagData::ReadTagsBWF(const char* path)
{
    return ReadRecordChunk(path, "bext", bwf, *this);
}

bool LAudioTagData::ReadTagsCART(const char* path)
{
    return ReadRecordChunk(path, "cart", cart, *this);
}
