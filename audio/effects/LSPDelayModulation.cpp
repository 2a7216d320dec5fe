#include "LSPDelayModulation.h"

#include <cmath>

void LSPDelayModulation::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    writer.WriteInt(kDelayChunkId, delay, kSDFNoIndex);
    LSoundProcessWriteFloat(writer, kFrequencyChunkId, frequency);
    writer.WriteInt(kDepthChunkId, depth, kSDFNoIndex);
    writer.WriteInt(kGainChunkId, gain, kSDFNoIndex);
}

void LSPDelayModulation::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kDelayChunkId:
            LSoundProcessReadInt(*chunks, delay);
            break;
        case kFrequencyChunkId: {
            float value = 0;
            LSoundProcessReadFloat(*chunks, value);
            frequency = value;
            break;
        }
        case kDepthChunkId:
            LSoundProcessReadInt(*chunks, depth);
            break;
        case kGainChunkId:
            LSoundProcessReadInt(*chunks, gain);
            break;
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        default:
            chunks->Skip();
        }
    }
}

void LSPDelayModulation::ApplyRow(const Row& row)
{
    delay = row.delay;
    frequency = row.frequency;
    depth = row.depth;
    gain = row.gain;
}

bool LSPDelayModulation::MatchesRow(const Row& row) const
{
    return row.delay == delay && row.depth == depth && row.gain == gain &&
           std::fabs(row.frequency - frequency) <= kPresetFrequencyTolerance;
}
