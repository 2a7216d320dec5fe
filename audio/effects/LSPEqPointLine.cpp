/*
 * Keeps a line of points sorted by frequency and samples it into one percent value per bin for the
 * FFT equaliser. Insert holds the sort order that GetResponsePercent relies on when it joins
 * neighbours, and loading goes through Insert as well. OpenSource samples the line at the
 * upstream's rate, so the same points fall on other bins at another rate.
 */
#include "LSPEqPointLine.h"

#include "LEffectChunks.h"
#include "LEqPresetChunks.h"
#include "LSPEq.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
constexpr float kLowestPointHz = 10.0f;
constexpr float kHighestPointHz = 20000.0f;
constexpr double kSegmentLeadHz = 10.0;  // each segment starts this far below its first point
constexpr int kBins = LSPEq::kCurvePoints;

// The bin of a frequency at the FFT equaliser's spacing, held within 0..2049.
unsigned Bin(double frequencyHz, int rateHz)
{
    // At 44100 Hz, 1000 Hz gives 92.88 and so bin 92.
    const double bin = frequencyHz * LSPEq::kTransformPoints / rateHz;
    // Written as a negated test so that NaN also ends up at 0 instead of reaching the cast.
    if (!(bin > 0))
        return 0;
    // 2049 is one past the last bin: it may end a range but must not be used as an index.
    return bin >= kBins ? kBins : static_cast<unsigned>(bin);
}

double Level(float gainDb)
{
    return LSPEq::PercentFromDecibels(gainDb);
}
} // namespace

LSPEqPointLine::LSPEqPointLine()
{
    points.reserve(kGrowthStep);
    Insert({kLowestPointHz, 0.0f});
    Insert({kHighestPointHz, 0.0f});
}

void LSPEqPointLine::Insert(Point point)
{
    // Points of equal frequency stay in the order they were inserted, which lets a saved line load
    // back in the same order.
    const auto at = std::upper_bound(points.begin(), points.end(), point,
                                     [](const Point& a, const Point& b) { return a.frequency < b.frequency; });
    if (points.size() == points.capacity())
        points.reserve(points.size() + kGrowthStep);
    points.insert(at, point);
}

// Needs at least one point, since the first and last are read unconditionally; OpenSource checks
// this beforehand. The buffer must hold 2049 values.
void LSPEqPointLine::GetResponsePercent(int rateHz, double* percent) const
{
    // A rate that is not positive counts as 44100 Hz.
    const int rate = rateHz > 0 ? rateHz : 44100;
    // Bins below the first segment hold the first point's level.
    std::fill_n(percent, kBins, Level(points.front().gain));
    // Each pair of neighbours as a straight line in percent.
    unsigned after = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& p0 = points[i];
        const Point& p1 = points[i + 1];
        // The lead makes a segment rewrite the end of the one before. With bins 10 Hz apart, a
        // point at 1000 Hz ends its left segment at bin 99, and the right one starts by setting
        // bin 99 to the point's own level.
        const unsigned s = Bin(p0.frequency - kSegmentLeadHz, rate);
        const unsigned t = Bin(p1.frequency, rate);
        const double start = Level(p0.gain);
        // Unsigned t - s would be zero or wrap without the s < t test. From 0 dB at s = 99 to 20
        // dB at t = 200 the slope is (1000 - 100) / 101, about 8.9 percent per bin.
        const double slope = s < t ? (static_cast<float>(Level(p1.gain)) - start) / (t - s) : 0.0;
        const unsigned end = std::min(t, static_cast<unsigned>(kBins));
        after = s;
        for (unsigned bin = s; bin < end; ++bin) {
            percent[bin] = start + (bin - s) * slope;
            after = bin + 1;
        }
    }
    // The last point's level up to half the rate.
    const float last = static_cast<float>(Level(points.back().gain));
    // For the default line at 44100 Hz, 20000 Hz is bin 1857, so this fills bins 1857 to 2048.
    for (unsigned bin = after; bin < static_cast<unsigned>(kBins); ++bin)
        percent[bin] = last;
}

LSoundSource LSPEqPointLine::OpenSource(LSoundSource& upstream)
{
    // Nothing to shape.
    if (points.empty())
        return upstream;
    auto eq = std::make_unique<LSPEq>();
    GetResponsePercent(upstream.GetSampleRate(), eq->curve);
    // The FFT equaliser over the upstream.
    return eq->OpenSource(upstream);
}

void LSPEqPointLine::GetName(char* text) const
{
    std::strcpy(text, "Visual EQ");
}

LSoundProcess* LSPEqPointLine::GetNewCopy() const
{
    auto* copy = new LSPEqPointLine;
    copy->points = points;
    return copy;
}

void LSPEqPointLine::GetEditorSize(int& width, int& height) const
{
    width = kEditorWidth;
    height = kEditorHeight;
}

void LSPEqPointLine::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    LSaveEqPreset(writer, preset);
    writer.WriteBool(kLogScaleChunkId, logScale, kSDFNoIndex);
    for (const Point& point : points) {
        if (!writer.StartContainer(kPointContainerId, kSDFNoIndex))
            return;
        LSoundProcessWriteFloat(writer, kFrequencyChunkId, point.frequency);
        LSoundProcessWriteFloat(writer, kGainChunkId, point.gain);
        writer.EndContainer(kPointContainerId);
    }
}

void LSPEqPointLine::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    // Drops the constructor's two end points too, which would otherwise mix with the loaded ones.
    // If no point is loaded, OpenSource returns the upstream itself.
    points.clear();
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        case kLogScaleChunkId:
            LSoundProcessReadBool(*chunks, logScale);
            break;
        case kEqPresetContainerId:
            LLoadEqPreset(reader, *chunks, preset);
            break;
        case kPointContainerId:
            LoadPoint(reader, *chunks);
            break;
        default:
            chunks->Skip();
        }
    }
}

void LSPEqPointLine::LoadPoint(LSoundProcessReader& reader, LSoundProcessChunk& container)
{
    // A point that cannot be drawn (not a number, infinite) is left out.
    Point point = {0.0f, 0.0f};
    if (LReadFloatPairContainer(reader, container, kFrequencyChunkId, kGainChunkId, point.frequency, point.gain))
        Insert(point);
}
