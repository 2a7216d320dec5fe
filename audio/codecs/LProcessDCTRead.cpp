/*
 * Loads a dictation in file order through one open file: each step starts where the one before it
 * stopped, so ReadAudio has to follow ReadHeader. ReadHeader also settles the record's
 * cipherState, which decides whether the notes, attachments and audio are read as padded blocks
 * and deciphered. The first failed read or check ends the job with an error text. Results land in
 * the record and the audio list passed in by the caller, and these may be partly filled after a
 * failure.
 */
#include "LProcessDCTRead.h"

#include "LBlowFish.h"
#include "LFlockTimed.h"
#include "LFormatFileIO.h"
#include "LProcessInterfaceSubProcess.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kFlagStopsAfterB = 1u << 0;
constexpr std::uint32_t kFlagEnciphered = 1u << 1;
constexpr std::uint32_t kFlagAttachments = 1u << 2;
constexpr std::uint16_t kFirstCipherVersion = 2;
constexpr std::uint16_t kFirstNamedAttachmentVersion = 3;
constexpr std::uint8_t kMaxAudioBlocks = 32;

const char* const kErrorRead = "File read failed";

// 13 enciphered bytes occupy 16, given Blowfish's 8-byte blocks; 0 stays 0. The 64-bit sum keeps a
// size near 4 GB from wrapping round to a small one.
std::uint64_t PaddedSize(std::uint32_t size, bool enciphered)
{
    const std::uint64_t block = LBlowFish::kBlockBytes;
    return enciphered ? (std::uint64_t(size) + block - 1) / block * block : size;
}

// The file's size; 0 when unknown or 4 GB or more.
std::uint32_t FileSize32(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || st.st_size > 0xFFFFFFFFll)
        return 0;
    return std::uint32_t(st.st_size);
}

// Builds the value from the last byte down, so the host's byte order plays no part: 0x34 0x12
// becomes 0x1234. A short read leaves value untouched.
template <class T>
bool ReadLE(LReadFile& file, T& value)
{
    unsigned char b[sizeof(T)];
    if (file.Read(b, sizeof(T)) != sizeof(T))
        return false;
    std::uint64_t v = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        v = (v << 8) | b[i];
    value = static_cast<T>(v);
    return true;
}

void Decipher(const char* key, unsigned char* bytes, std::uint64_t count)
{
    auto cipher = std::make_unique<LBlowFish>();
    cipher->SetKey(key);
    cipher->Decode(bytes, static_cast<unsigned long>(count));
}

// Every line break (CR, LF, CR LF, LF CR) becomes one LF; the text ends at its
// first zero byte.
void NormaliseLineBreaks(const char* in, std::uint32_t length, LStringLongTemplate<char>& out)
{
    std::string text;
    for (std::uint32_t i = 0; i < length && in[i] != '\0'; ++i) {
        const char c = in[i];
        if (c == '\r' || c == '\n') {
            text += '\n';
            // Only the other character of the two joins the break: CR LF CR LF gives two line
            // breaks, and LF LF stays two.
            const char pair = c == '\r' ? '\n' : '\r';
            if (i + 1 < length && in[i + 1] == pair)
                ++i;
        } else {
            text += c;
        }
    }
    out = text.c_str();
}

void ReportPosition(LProcessInterface& job, LReadFile& file, std::uint32_t length)
{
    if (length > 0)
        job.SetProgress(double(lseek(file.Descriptor(), 0, SEEK_CUR)) / length);
}

} // namespace

// A null path or key becomes an empty string, and longer text is cut to fit with its zero byte.
// ReadHeader takes an empty key as none given.
LProcessDCTReadMetaData::LProcessDCTReadMetaData(const char* p, const char* k, LDCTMetaDataRead* r)
    : record(r)
{
    std::snprintf(path, sizeof(path), "%s", p ? p : "");
    std::snprintf(key, sizeof(key), "%s", k ? k : "");
}

LProcessDCTReadMetaData::~LProcessDCTReadMetaData()
{
    // The key is the user's secret: nothing of it stays in memory after the run.
    explicit_bzero(key, sizeof(key));
}

// An error or a position behind the end counts as nothing left, so that ReadBytes then refuses any
// size but zero.
std::uint64_t LProcessDCTReadMetaData::BytesLeft(LReadFile& file) const
{
    struct stat st;
    const off_t at = lseek(file.Descriptor(), 0, SEEK_CUR);
    if (fstat(file.Descriptor(), &st) != 0 || at < 0 || st.st_size < at)
        return 0;
    return std::uint64_t(st.st_size - at);
}

bool LProcessDCTReadMetaData::ReadString(LReadFile& file, char* slot) const
{
    unsigned char n;
    slot[0] = '\0';
    if (file.Read(&n, 1) != 1 || file.Read(slot, n) != n)
        return false;
    slot[n] = '\0';
    return true;
}

bool LProcessDCTReadMetaData::ReadString(LReadFile& file, LStringLongTemplate<char>& text, bool enciphered) const
{
    text.Empty();
    std::uint32_t length;
    if (!ReadLE(file, length))
        return false;
    std::vector<unsigned char> bytes;
    if (!ReadBytes(file, bytes, length, enciphered))
        return false;
    // length goes on, not bytes.size(), so cipher padding never reaches the text.
    NormaliseLineBreaks(reinterpret_cast<const char*>(bytes.data()), length, text);
    return true;
}

bool LProcessDCTReadMetaData::ReadBytes(LReadFile& file, std::vector<unsigned char>& bytes, std::uint32_t size,
                                        bool enciphered) const
{
    const std::uint64_t count = PaddedSize(size, enciphered);
    bytes.clear();
    if (count == 0)
        return true;
    if (count > BytesLeft(file))
        return false;
    // The padded length stays after deciphering: an enciphered size of 13 leaves 16 bytes here.
    // Attachments and audio blocks keep that tail.
    bytes.resize(size_t(count));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        return false;
    if (enciphered)
        Decipher(key, bytes.data(), count);
    return true;
}

// Returns kProcessDone at three early points as well: a header flagged to stop, an enciphered file
// without a key, and a file without attachments. The file then stands behind the last field read.
LProcessResult LProcessDCTReadMetaData::ReadHeader(LProcessInterface& job, LReadFile& file)
{
    LDCTMetaDataRead& r = *record;
    if (!ReadLE(file, r.version)) {
        job.SetError(kErrorRead);
        return kProcessFailed;
    }
    if (r.version > kHighestVersion) {
        job.SetError("Unsupported DCT file format version");
        return kProcessFailed;
    }
    if (!ReadLE(file, r.fileLength)) {
        job.SetError(kErrorRead);
        return kProcessFailed;
    }
    if (r.fileLength != FileSize32(file.Descriptor())) {
        job.SetError("Invalid file length");
        return kProcessFailed;
    }
    std::uint32_t flags;
    if (!ReadLE(file, flags) || !ReadLE(file, r.valueA) || !ReadLE(file, r.valueB)) {
        job.SetError(kErrorRead);
        return kProcessFailed;
    }
    r.stopsAfterB = (flags & kFlagStopsAfterB) ? 1 : 0;
    if (r.stopsAfterB)
        return kProcessDone;

    r.cipherState = kDCTCipherPlain;
    if (r.version >= kFirstCipherVersion && (flags & kFlagEnciphered)) {
        // The check byte is read even without a key, since it lies before the creation time and
        // the reads below depend on the position.
        std::uint8_t check;
        if (!ReadLE(file, check)) {
            job.SetError(kErrorRead);
            return kProcessFailed;
        }
        if (key[0] == '\0') {
            r.cipherState = kDCTCipherNoKey;
        } else {
            std::uint8_t sum = 0;
            // The sum runs modulo 256: the key "abc" gives 97 + 98 + 99 = 294, compared as 38.
            for (const char* k = key; *k; ++k)
                sum = static_cast<std::uint8_t>(sum + static_cast<unsigned char>(*k));
            if (sum != check) {
                r.cipherState = kDCTCipherKeyRejected;
                job.SetError("Decryption key is incorrect");
                return kProcessFailed;
            }
            r.cipherState = kDCTCipherKeyAccepted;
        }
    }
    ReportPosition(job, file, r.fileLength);

    // The file holds the last slot first, then the slots from 0 upwards; ok stops the reading at
    // the first failure.
    bool ok = ReadLE(file, r.creationTime) && ReadString(file, r.text[LDCTMetaDataWrite::kTextSlots - 1]);
    for (int slot = 0; ok && slot < LDCTMetaDataWrite::kTextSlots - 1; ++slot)
        ok = ReadString(file, r.text[slot]);
    if (!ok || !ReadLE(file, r.byteField)) {
        job.SetError(kErrorRead);
        return kProcessFailed;
    }
    // The fields up to here are in plain form; the notes and what follows are enciphered, so
    // nothing more can be read without the key.
    if (r.cipherState == kDCTCipherNoKey)
        return kProcessDone;
    if (!ReadString(file, r.notes, IsEnciphered())) {
        job.SetError(kErrorRead);
        return kProcessFailed;
    }
    ReportPosition(job, file, r.fileLength);
    if (!(flags & kFlagAttachments))
        return kProcessDone;

    std::uint8_t count;
    if (!ReadLE(file, count)) {
        job.SetError(kErrorRead);
        return kProcessFailed;
    }
    r.attachments.Clear();
    for (int index = 0; index < count; ++index) {
        auto node = std::make_unique<LDCTAttachment>();
        char stored[kMaxPathBytes];
        std::uint32_t size;
        if (!ReadString(file, stored) || !ReadLE(file, size) ||
            !ReadBytes(file, node->bytes, size, IsEnciphered())) {
            job.SetError(kErrorRead);
            return kProcessFailed;
        }
        // Older versions store only what follows the number: index 0 with ".txt" gives
        // "Attachment0.txt".
        if (r.version < kFirstNamedAttachmentVersion)
            std::snprintf(node->name, sizeof(node->name), "Attachment%d%s", index, stored);
        else
            std::snprintf(node->name, sizeof(node->name), "%s", stored);
        r.attachments.Append(node.release());
        ReportPosition(job, file, r.fileLength);
    }
    return kProcessDone;
}

LProcessResult LProcessDCTRead::ReadAudio(LProcessInterface& job, LReadFile& file)
{
    int blocks = 1;
    if (record->version >= 1) {
        std::uint8_t count;
        if (!ReadLE(file, count)) {
            job.SetError(kErrorRead);
            return kProcessFailed;
        }
        if (count == 0) {
            job.SetError("File contains no audio channels");
            return kProcessFailed;
        }
        if (count > kMaxAudioBlocks) {
            job.SetError("File contains too many audio channels");
            return kProcessFailed;
        }
        blocks = count;
    }
    for (int i = 0; i < blocks; ++i) {
        std::uint32_t size;
        // Version 0 stores no size, so its one block is the rest of the file; being below
        // kFirstCipherVersion, it is never padded.
        if (record->version == 0)
            size = static_cast<std::uint32_t>(BytesLeft(file));
        else if (!ReadLE(file, size)) {
            job.SetError(kErrorRead);
            return kProcessFailed;
        }
        auto block = std::make_unique<LDCTAudioData>();
        if (!ReadBytes(file, block->bytes, size, IsEnciphered())) {
            job.SetError(kErrorRead);
            return kProcessFailed;
        }
        audio->Append(block.release());
        ReportPosition(job, file, record->fileLength);
    }
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessDCTRead& data)
{
    char name[kMaxPathBytes];
    LFile::_GetFileFromPath(name, data.path);
    job.SetStatusF(0, "Loading DCT File: %s", name);
    // Both results are emptied first, so a failed run cannot show those of an earlier one.
    data.record->Reset();
    data.audio->Clear();
    LReadFile file;
    if (!file.Open(data.path)) {
        job.SetError("File could not be opened");
        return kProcessFailed;
    }
    flocktimed(file.Descriptor(), LOCK_SH | LOCK_NB, kFlockTimeout3000Ms);
    {
        LProcessInterfaceSubProcess header(job, 0, 0.5);
        if (data.ReadHeader(header, file) != kProcessDone)
            return kProcessFailed;
    }
    // Done, yet without notes, attachments or audio: callers must look at cipherState to tell this
    // from a full read.
    if (data.record->cipherState == kDCTCipherNoKey)
        return kProcessDone;
    if (!data.record->stopsAfterB && data.ReadAudio(job, file) != kProcessDone)
        return kProcessFailed;
    // The size is compared again, since the file may have changed while it was read. What was
    // loaded stays in record and audio even when this fails.
    if (FileSize32(file.Descriptor()) != data.record->fileLength) {
        job.SetError("Invalid file length");
        return kProcessFailed;
    }
    return kProcessDone;
}
