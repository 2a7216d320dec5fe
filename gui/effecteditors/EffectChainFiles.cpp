#include "EffectChainFiles.h"

#include "CreateSoundProcessByType.h"
#include "LReadFile.h"

#include <limits>
#include <memory>
#include <vector>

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

} // namespace

bool ReadEffectChainFile(const char* path, std::string& bytes)
{
    // A writer holds its lock for the moment of replacing the file: wait
    // that out rather than call the file unreadable.
    constexpr unsigned kLockWaitMs = 1000;
    LReadFile file;
    if (path == nullptr || !file.OpenShared(path, kLockWaitMs))
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const size_t got = file.Read(buffer, sizeof buffer);
        if (got == 0)
            break;
        if (bytes.size() + got > kEffectChainFileMaxBytes)
            return false;
        bytes.append(buffer, got);
    }
    return true;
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
        return EffectFileResult::kWrongKind;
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

EffectFileResult ImportMasterFxChain(const char* path, LList<LSoundProcess>* chain)
{
    if (chain == nullptr)
        return EffectFileResult::kLoaded;
    std::string bytes;
    if (!ReadEffectChainFile(path, bytes))
        return EffectFileResult::kCannotOpen;
    return ImportMasterFxChainBytes(bytes, *chain);
}

EffectFileResult LoadDeckEffectChainBytes(const std::string& bytes, VSoundProcessChain& chain, LProcessInterface& job)
{
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return EffectFileResult::kWrongKind;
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

EffectFileResult LoadDeckEffectChainFile(const char* path, VSoundProcessChain& chain, LProcessInterface& job)
{
    std::string bytes;
    if (!ReadEffectChainFile(path, bytes))
        return EffectFileResult::kCannotOpen;
    return LoadDeckEffectChainBytes(bytes, chain, job);
}
