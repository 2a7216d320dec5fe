#include "EffectChainFiles.h"

#include "CreateSoundProcessByType.h"
#include "LReadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kFirstDeckDataVersion = 1;
constexpr std::uint16_t kLastDeckDataVersion = 2;
// A chunk kind above this is no kind of the format.
constexpr std::uint16_t kHighestChunkKind = 11;

std::int64_t BodyEnd(const LSDFChunkInfo<LSDFMemoryStream>& info)
{
    const std::uint64_t room = std::uint64_t(std::numeric_limits<std::int64_t>::max() - info.bodyStart);
    return info.length < room ? info.bodyStart + static_cast<std::int64_t>(info.length)
                              : std::numeric_limits<std::int64_t>::max();
}

// Whether the chunk's body lies inside its container and the file.
bool Inside(LSoundProcessReader& reader, const LSDFChunkInfo<LSDFMemoryStream>& info, std::int64_t containerEnd)
{
    const std::int64_t end = BodyEnd(info);
    return end <= containerEnd && std::uint64_t(end) <= reader.GetStream().Bytes().size();
}

void MoveEntries(VSoundProcessChain& from, VSoundProcessChain& to)
{
    for (DJDeckPosition deck : { kDeckA, kDeckB }) {
        VSoundProcess*& head = *from.GetProcessList(deck);
        while (VSoundProcess* entry = head) {
            head = entry->next;
            entry->next = nullptr;
            to.AddProcess(deck, entry);
        }
    }
}

// A file that ends inside the header of a chain file (an empty one too) was
// cut short, not written by some other program.
bool CutInsideHeader(const std::string& bytes)
{
    return bytes.size() < kSDFFileHeaderBytes + kSDFChunkHeaderBytes &&
           std::memcmp(bytes.data(), kSDFTag, std::min(bytes.size(), sizeof kSDFTag)) == 0;
}

} // namespace

EffectFileResult ReadEffectChainFile(const char* path, std::string& bytes, int& readError)
{
    // A writer holds its lock for the moment of replacing the file: wait
    // that out rather than call the file unreadable.
    constexpr unsigned kLockWaitMs = 1000;
    readError = 0;
    LReadFile file;
    if (path == nullptr || !file.OpenShared(path, kLockWaitMs))
        return EffectFileResult::kCannotOpen;
    // A pipe opened without waiting reads as empty, a folder fails its read:
    // neither is a chain file, and neither must read as a cut one.
    struct stat st {};
    if (fstat(file.Descriptor(), &st) != 0) {
        readError = errno;
        return EffectFileResult::kReadFailed;
    }
    if (!S_ISREG(st.st_mode)) {
        readError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return EffectFileResult::kReadFailed;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Descriptor(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            readError = errno;
            bytes.clear();
            return EffectFileResult::kReadFailed;
        }
        if (got == 0)
            return EffectFileResult::kLoaded;
        if (bytes.size() + size_t(got) > kEffectChainFileMaxBytes)
            return EffectFileResult::kCannotOpen;
        bytes.append(buffer, size_t(got));
    }
}

std::string EffectFileReadFailedText(const char* path, int readError)
{
    const char* why = readError == EINVAL ? "it is no regular file" : std::strerror(readError);
    return std::string("The effect list file \"") + (path != nullptr ? path : "") + "\" could not be read (" + why +
           "): no effect of it was loaded, and the file is kept as it is.";
}

bool BuildMasterFxChainFile(const LList<LSoundProcess>& chain, std::string& bytes)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    if (!writer.Open(stream, kSDFFileTypeMasterEffectChain, kSDFDataVersionMasterEffectChain, none))
        return false;
    for (const LSoundProcess* effect = chain.GetFirst(); effect != nullptr; effect = effect->next) {
        if (!writer.WriteInt(kMasterFxTypeChunkId, effect->GetSoundProcessType(), kSDFNoIndex) ||
            !writer.StartContainer(kMasterFxSettingsChunkId, kSDFNoIndex))
            return false;
        effect->SaveToSDF(writer);
        if (!writer.EndContainer(kMasterFxSettingsChunkId))
            return false;
    }
    if (!writer.Close())
        return false;
    bytes = stream.Bytes();
    return true;
}

bool ExportMasterFxChain(const char* path, const LList<LSoundProcess>* chain)
{
    if (chain == nullptr || path == nullptr)
        return false;
    std::string bytes;
    if (!BuildMasterFxChainFile(*chain, bytes))
        return false;
    return LSDFMemoryStream(std::move(bytes)).SaveToFile(path);
}

EffectFileResult ImportMasterFxChainBytes(const std::string& bytes, LList<LSoundProcess>& chain)
{
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeMasterEffectChain))
        return CutInsideHeader(bytes) ? EffectFileResult::kDamaged : EffectFileResult::kWrongKind;
    const std::int64_t rootEnd = BodyEnd(reader.GetRoot());
    if (std::uint64_t(rootEnd) > bytes.size())
        return EffectFileResult::kDamaged;
    std::vector<std::unique_ptr<LSoundProcess>> loaded;
    LSoundProcessType pending = kSoundProcessTypeUnnamed;
    LSoundProcessChunks chunks(reader);
    for (; chunks.IsValid(); chunks.Next()) {
        LSoundProcessChunk& chunk = *chunks;
        if (!Inside(reader, chunk.info, rootEnd))
            return EffectFileResult::kDamaged;
        const std::int64_t end = BodyEnd(chunk.info);
        if (chunk.GetChunkID() == kMasterFxTypeChunkId) {
            if (!LSoundProcessReadInt(chunk, pending))
                pending = kSoundProcessTypeUnnamed;
        } else if (chunk.GetChunkID() == kMasterFxSettingsChunkId) {
            std::unique_ptr<LSoundProcess> effect(
                pending == kSoundProcessTypeUnnamed ? nullptr : CreateSoundProcessByType(pending));
            if (effect) {
                LSoundProcessChunks settings(reader, chunk);
                effect->LoadFromSDF(reader, settings);
                if (effect->IsValid())
                    loaded.push_back(std::move(effect));
            }
            pending = kSoundProcessTypeUnnamed;
        }
        // Whatever the effect read, the next chunk starts after this body.
        if (!reader.IsValid() || !stream.Seek64(end))
            return EffectFileResult::kDamaged;
    }
    if (!reader.IsValid())
        return EffectFileResult::kDamaged;
    for (auto& effect : loaded)
        chain.Append(effect.release());
    return EffectFileResult::kLoaded;
}

EffectFileResult ImportMasterFxChain(const char* path, LList<LSoundProcess>* chain, int* readError)
{
    if (chain == nullptr)
        return EffectFileResult::kLoaded;
    std::string bytes;
    int error = 0;
    const EffectFileResult read = ReadEffectChainFile(path, bytes, error);
    if (readError != nullptr)
        *readError = error;
    if (read != EffectFileResult::kLoaded)
        return read;
    return ImportMasterFxChainBytes(bytes, *chain);
}

EffectFileResult LoadDeckEffectChainBytes(const std::string& bytes, VSoundProcessChain& chain, LProcessInterface& job)
{
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return CutInsideHeader(bytes) ? EffectFileResult::kDamaged : EffectFileResult::kWrongKind;
    LSoundProcessChunks chunks(reader);
    if (!chunks.IsValid())
        return reader.IsValid() ? EffectFileResult::kEmpty : EffectFileResult::kDamaged;
    if (chunks->GetKind() > kHighestChunkKind)
        return EffectFileResult::kDamaged;
    const std::uint16_t version = reader.GetDataVersion();
    if (version < kFirstDeckDataVersion || version > kLastDeckDataVersion)
        return EffectFileResult::kUnsupported;
    // Into a chain of its own: a file that fails half-way adds nothing.
    VSoundProcessChain loaded;
    switch (loaded.LoadFromSDF(job, reader, chunks, version)) {
    case kProcessDone:
        break;
    case kProcessStopped:
        return EffectFileResult::kStopped;
    default:
        return EffectFileResult::kDamaged;
    }
    MoveEntries(loaded, chain);
    return EffectFileResult::kLoaded;
}

EffectFileResult LoadDeckEffectChainFile(const char* path, VSoundProcessChain& chain, LProcessInterface& job,
                                         int* readError)
{
    std::string bytes;
    int error = 0;
    const EffectFileResult read = ReadEffectChainFile(path, bytes, error);
    if (readError != nullptr)
        *readError = error;
    if (read != EffectFileResult::kLoaded)
        return read;
    return LoadDeckEffectChainBytes(bytes, chain, job);
}
