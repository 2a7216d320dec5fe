/*
 * Keeps a compressor curve as points of input and output level in dB, and turns it into an
 * LSRCCompressorSimple stage when the curve changes anything. SetDefault and LoadFromSDF both
 * place points through Insert, which keeps them ordered by input level. OpenSource copies them in
 * that order into the table the gain is computed from.
 */
#include "LSPDRCPointLine.h"

#include "LCompressorTableGain.h"
#include "LEffectChunks.h"
#include "LSRCCompressorSimple.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kLowPointDb = -60.0f;
constexpr float kHighPointDb = 0.0f;
} // namespace

void LSPDRCPointLine::SetDefault()
{
    // No points; the editor's values to their defaults.
    points.clear();
    editorIndex = -1;
    editorFlag = true;
    const int defaults[4] = {20, 500, 0, 20};
    std::copy(defaults, defaults + 4, editorValues);
    std::fill(editorFlags, editorFlags + 3, false);
    // Storage for one growth step.
    if (points.capacity() == 0)
        points.reserve(kGrowthStep);
    // The 1:1 line.
    Insert({kLowPointDb, kLowPointDb});
    // With both end points on output = input, OpenSource adds no stage until a point is moved or
    // added off that line.
    Insert({kHighPointDb, kHighPointDb});
}

void LSPDRCPointLine::Insert(Point point)
{
    // Finds the first point with a greater input level, so equal inputs keep their order of
    // insertion. With points at -60 and 0, a new one at -20 gets index 1, and a second one at 0
    // gets index 2.
    const auto at = std::upper_bound(points.begin(), points.end(), point,
                                     [](const Point& a, const Point& b) { return a.inputDb < b.inputDb; });
    // The position is kept as an index because the reserve below may move the storage and
    // invalidate the iterator.
    const auto index = at - points.begin();
    if (points.size() == points.capacity())
        points.reserve(points.size() + kGrowthStep);
    points.insert(points.begin() + index, point);
}

LSoundSource LSPDRCPointLine::OpenSource(LSoundSource& upstream)
{
    // Flat means fewer than two points, or each output exactly equal to its input; a single point
    // at -20 in and -20.5 out is enough to need the stage.
    const bool flat = points.size() < 2 || std::all_of(points.begin(), points.end(), [](const Point& p) {
                          return p.outputDb == p.inputDb;
                      });
    // The upstream source itself is returned, so a flat curve costs no processing.
    if (flat)
        return upstream;
    std::vector<LCompressorCurvePoint> curve;
    curve.reserve(points.size());
    for (const Point& p : points)
        curve.push_back({p.inputDb, p.outputDb});
    return LSoundSource(
        new LSRCCompressorSimple(upstream, LCompressorTableGain(curve), GetAttackMs(), GetReleaseMs()));
}

LSoundProcess* LSPDRCPointLine::GetNewCopy() const
{
    auto* copy = new LSPDRCPointLine;
    copy->points = points;
    copy->editorIndex = editorIndex;
    return copy;
}

void LSPDRCPointLine::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    writer.WriteInt(kPresetChunkId, editorIndex, kSDFNoIndex);
    for (const Point& point : points) {
        // If a container cannot be started, saving stops here, before its values or its matching
        // end are written.
        if (!writer.StartContainer(kPointContainerId, kSDFNoIndex))
            return;
        LSoundProcessWriteFloat(writer, kInputChunkId, point.inputDb);
        LSoundProcessWriteFloat(writer, kOutputChunkId, point.outputDb);
        writer.EndContainer(kPointContainerId);
    }
}

void LSPDRCPointLine::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    // Points are gathered aside first, so that a file with fewer than two readable ones leaves the
    // current line in place.
    std::vector<Point> loaded;
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        case kPresetChunkId:
            LSoundProcessReadInt(*chunks, editorIndex);
            break;
        case kPointContainerId:
            LoadPoint(reader, *chunks, loaded);
            break;
        default:
            chunks->Skip();
        }
    }
    // The editor needs a line of two points at least to draw and edit.
    if (loaded.size() < 2)
        return;
    points.clear();
    // Insert sorts as it goes, so the points may be stored in any order.
    for (const Point& point : loaded)
        Insert(point);
}

void LSPDRCPointLine::LoadPoint(LSoundProcessReader& reader, LSoundProcessChunk& container,
                                std::vector<Point>& loaded)
{
    Point point = {0.0f, 0.0f};
    // A point joins the list only when the helper reports success; otherwise it is dropped and the
    // load goes on.
    if (LReadFloatPairContainer(reader, container, kInputChunkId, kOutputChunkId, point.inputDb, point.outputDb))
        loaded.push_back(point);
}
