/*
 * Stores and loads the four settings the delay effects share, and copies or compares them with a
 * preset row. Saving writes the base container and then one chunk per setting; loading picks
 * chunks by id, so a setting without a chunk keeps its value.
 */
#include "LSPDelayModulation.h"

#include "LEffectChunks.h"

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
    LWalkEffectChunks(reader, chunks, [&](LSoundProcessChunk& base) { LoadBaseContainer(reader, base); },
                      [&](LSoundProcessChunk& chunk) {
                          // True means the id was taken, false that it is unknown here. The
                          // integers fall back to their current values, the frequency to 0.0.
                          switch (chunk.GetChunkID()) {
                          case kDelayChunkId:
                              delay = LChunkIntOr(chunk, delay);
                              return true;
                          case kFrequencyChunkId:
                              frequency = LChunkFloatOr(chunk, 0.0);
                              return true;
                          case kDepthChunkId:
                              depth = LChunkIntOr(chunk, depth);
                              return true;
                          case kGainChunkId:
                              gain = LChunkIntOr(chunk, gain);
                              return true;
                          default:
                              return false;
                          }
                      });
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
    // Integers must match exactly. The frequency gets a tolerance because it is stored as a float:
    // 0.2 comes back as about 0.200000003.
    return row.delay == delay && row.depth == depth && row.gain == gain &&
           std::fabs(row.frequency - frequency) <= kPresetFrequencyTolerance;
}
