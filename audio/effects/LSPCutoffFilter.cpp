/*
 * Edits, saves and loads the single cutoff value. Saving writes the base container and then the
 * cutoff chunk; loading goes by chunk ID, so it accepts them in either order and passes the cutoff
 * chunk on to the shorter LoadFromSDF.
 */
#include "LSPCutoffFilter.h"

#include <cstring>

void LSPCutoffFilter::SetParameterByIndex(int index, const void* value)
{
    if (index == 0)
        std::memcpy(&cutoff, value, sizeof cutoff);
}

void LSPCutoffFilter::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    if (index == 0)
        parameter->Set<int>(kParamInt32, "Frequency", "Hz", kMinCutoffHz, kMaxCutoffHz, cutoff);
}

void LSPCutoffFilter::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    writer.WriteInt(kCutoffChunkId, cutoff, kSDFNoIndex);
}

void LSPCutoffFilter::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kCutoffChunkId:
            LoadFromSDF(chunks);
            break;
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        default:
            // Chunks with other IDs are passed over, so they do not stop the load.
            chunks->Skip();
        }
    }
}

void LSPCutoffFilter::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Without a current chunk the old cutoff stays, unlike a body that is too short.
    if (!chunks.IsValid())
        return;
    int value = 0;
    LSoundProcessReadInt(*chunks, value);
    cutoff = value;
}
