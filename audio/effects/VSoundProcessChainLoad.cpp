// Reading the deck effect chain back from its file.
#include "CreateSoundProcessByType.h"
#include "LMap.h"
#include "VSoundProcessChain.h"

#include <limits>
#include <memory>

namespace {

constexpr int kStatusLine = 1;
constexpr const char* kEffectsAddedFormat = "%d Effect(s) have been added.";
constexpr const char* kUnknownEffectFormat =
    "Effect %d of the effect list (type %d) is not known to this version of Vorn and was left out.";
constexpr const char* kCutShortText =
    "The effect list file is cut short: the effects after the cut could not be loaded.";

// The stream position just past the chunk's body (saturating, for hostile lengths).
std::int64_t BodyEnd(const LSDFChunkInfo<LSDFMemoryStream>& info)
{
    const std::uint64_t room = std::uint64_t(std::numeric_limits<std::int64_t>::max() - info.bodyStart);
    return info.length < room ? info.bodyStart + static_cast<std::int64_t>(info.length)
                              : std::numeric_limits<std::int64_t>::max();
}

bool FileHolds(LSoundProcessReader& reader, std::int64_t end)
{
    return std::uint64_t(end) <= reader.GetStream().Bytes().size();
}

// Stores the applied byte of each deck found in the entry's flags container;
// a byte that cannot be read counts as off.
void ReadAppliedFlags(LSoundProcessReader& reader, LSoundProcessChunk& container, LMap<DJDeckPosition, bool>& applied)
{
    LSoundProcessChunks flags(reader, container);
    for (; flags.IsValid() && reader.IsValid(); flags.Next()) {
        const std::uint16_t id = flags->GetChunkID();
        if (id != VSoundProcessChain::kDeckAAppliedChunkId && id != VSoundProcessChain::kDeckBAppliedChunkId) {
            flags->Skip();
            continue;
        }
        bool on = false;
        if (!LSoundProcessReadBool(*flags, on))
            on = false;
        applied.SetValue(id == VSoundProcessChain::kDeckAAppliedChunkId ? kDeckA : kDeckB, on);
    }
}

// A new effect of the type with the settings of the container; null for a type
// the factory does not know. Each deck's copy is read from the same bytes, so
// both hold the same settings and bypass flag, also for effects whose settings
// are not parameters (the band and visual equalisers).
std::unique_ptr<LSoundProcess> LoadEffect(LSoundProcessType type, LSoundProcessReader& reader,
                                          LSoundProcessChunk& container)
{
    std::unique_ptr<LSoundProcess> effect(CreateSoundProcessByType(type));
    if (!effect)
        return nullptr;
    reader.GetStream().Seek64(container.info.bodyStart);
    LSoundProcessChunks settings(reader, container);
    effect->LoadFromSDF(reader, settings);
    return effect;
}

} // namespace

LProcessResult VSoundProcessChain::LoadFromSDF(LProcessInterface& job, LSoundProcessReader& reader,
                                               LSoundProcessChunks& chunks, unsigned /*dataVersion*/)
{
    LSoundProcessType pendingType = kSoundProcessTypeUnnamed;
    LMap<DJDeckPosition, bool> applied;
    int added = 0;
    int entries = 0;
    // A file cut short still claims the root's whole length.
    const bool rootCutShort =
        !FileHolds(reader, BodyEnd(reader.GetRoot()));
    bool cutShort = false;
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        LSoundProcessChunk& chunk = *chunks;
        const std::int64_t end = BodyEnd(chunk.info);
        // A stop is honoured only where an entry starts.
        if (job.IsToStop() && chunk.GetChunkID() == kEntryFlagsChunkId)
            return kProcessStopped;
        switch (chunk.GetChunkID()) {
        case kEntryFlagsChunkId:  // 2.
            ReadAppliedFlags(reader, chunk, applied);
            break;
        case kEffectTypeChunkId:  // 3.
            if (!LSoundProcessReadInt(chunk, pendingType))
                pendingType = kSoundProcessTypeUnnamed;
            break;
        case kEffectSettingsChunkId: {  // 4.
            ++entries;
            if (!FileHolds(reader, end)) {
                // The settings run past the end of the file: the entry is incomplete.
                cutShort = true;
                break;
            }
            std::unique_ptr<LSoundProcess> a = LoadEffect(pendingType, reader, chunk);
            std::unique_ptr<LSoundProcess> b = a ? LoadEffect(pendingType, reader, chunk) : nullptr;
            if (!a || !b) {
                job.SetErrorF(kUnknownEffectFormat, entries, pendingType);
            } else {
                AddProcess(kDeckA, new VSoundProcess(a.release(), applied.GetValueOr(kDeckA, false)));
                AddProcess(kDeckB, new VSoundProcess(b.release(), applied.GetValueOr(kDeckB, false)));
                job.SetStatusF(kStatusLine, kEffectsAddedFormat, ++added);
            }
            applied.Clear();
            pendingType = kSoundProcessTypeUnnamed;
            break;
        }
        default:  // 5.
            chunk.Skip();
            break;
        }
        if (cutShort)
            break;
        // Whatever a reader left of the body, the next chunk starts after it.
        if (reader.IsValid())
            reader.GetStream().Seek64(end);
    }
    if (cutShort || rootCutShort || !reader.IsValid()) {
        job.SetError(kCutShortText);
        return kProcessFailed;
    }
    return kProcessDone;
}
