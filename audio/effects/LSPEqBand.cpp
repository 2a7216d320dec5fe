/*
 * Keeps a list of bands, spaces their centres and turns them into one curve for the FFT equaliser.
 * OpenSource sums the bells in decibels at the upstream's rate, converts each bin to percent and
 * opens a temporary LSPEq on the result. Adding or deleting bands respaces every centre, so
 * centres set by hand are lost, while loading and copying keep the centres they bring.
 */
#include "LSPEqBand.h"

#include "LEqPresetChunks.h"
#include "LSPEq.h"

#include <cmath>
#include <memory>

namespace {
constexpr float kLowestEdgeHz = 20.0f;
constexpr float kOctavesCovered = 10.0f;
constexpr double kFourLn2 = 4.0 * 0.6931471805599453;  // a bell is half its gain at +-width/2
} // namespace

LSPEqBand::LSPEqBand()
{
    for (unsigned long i = 0; i < kDefaultBands; ++i)
        bands.Append(new Band);
    // Called from a constructor, this runs LSPEqBand's own version even if a derived class
    // overrides it.
    SetupBandData();
}

unsigned long LSPEqBand::GetBandsCount() const
{
    return bands.GetCount();
}

LSPEqBand::Band* LSPEqBand::GetBand(unsigned long index) const
{
    Band* band = bands.GetFirst();
    for (unsigned long i = 0; band && i < index; ++i)
        band = band->next;
    return band;
}

void LSPEqBand::AddBand(unsigned long count)
{
    // Stops at whichever limit comes first: with 18 bands, a count of 5 adds only two.
    for (unsigned long n = GetBandsCount(); count > 0 && n < kMaxBands; --count, ++n)
        bands.Append(new Band);
    SetupBandData();
}

void LSPEqBand::DeleteBand(unsigned long count)
{
    const unsigned long total = GetBandsCount();
    // The counts are unsigned, so the comparison keeps the subtraction from wrapping: deleting 5
    // of 3 bands keeps 0.
    const unsigned long keep = count < total ? total - count : 0;
    LList<Band> kept;
    // Taking bands from the front and appending them keeps their order; the ones to delete stay
    // behind in the old list.
    for (unsigned long i = 0; i < keep; ++i)
        kept.Append(bands.RemoveFirst());
    bands = std::move(kept);
    SetupBandData();
}

void LSPEqBand::SetupBandData()
{
    const unsigned long count = GetBandsCount();
    // Without bands the ratio below would divide by zero.
    if (count == 0)
        return;
    // Edges in equal ratios from 20 Hz over ten octaves.
    const double ratio = std::pow(2.0, static_cast<double>(kOctavesCovered / static_cast<float>(count)));
    float lower = kLowestEdgeHz;
    // Each centre halfway between its edges.
    for (Band* band = bands.GetFirst(); band; band = band->next) {
        const float upper = static_cast<float>(lower * ratio);
        // The cast drops the fraction. Three bands give a ratio of about 10.08, edges near 20,
        // 202, 2032 and 20480 Hz, and centres of 110, 1116 and 11255 Hz.
        band->centre = static_cast<int>((lower + upper) * 0.5f);
        lower = upper;
    }
}

void LSPEqBand::GetResponseDecibels(int rateHz, double* decibels) const
{
    // Flat.
    for (int k = 0; k < LSPEq::kCurvePoints; ++k)
        decibels[k] = 0;
    // One bell per band, in linear frequency, at the stage's bin frequencies.
    const double binHz = static_cast<double>(rateHz) / LSPEq::kTransformPoints;
    for (const Band* band = bands.GetFirst(); band; band = band->next) {
        // This is the full width at half gain: centre 1000 and width 5 give 200 Hz. A gain of 6 dB
        // then falls to 3 dB at 900 and 1100 Hz, where the exponent is -ln 2.
        const float halfGainWidth = static_cast<float>(band->centre) / band->width;
        const double a = 1.0 / (static_cast<double>(halfGainWidth) * halfGainWidth / kFourLn2);
        for (int k = 0; k < LSPEq::kCurvePoints; ++k) {
            const double distance = k * binHz - band->centre;
            // A zero-width bell still has its gain at its centre.
            const double term = distance == 0 ? band->gain : band->gain * std::exp(-a * distance * distance);
            // A centre and width that are both 0 make the term NaN away from bin 0; adding it once
            // would spoil the bin's sum for the other bands too.
            if (!std::isnan(term))
                decibels[k] += term;
        }
    }
}

LSoundSource LSPEqBand::OpenSource(LSoundSource& upstream)
{
    // Freed when this function returns, so the stage must take what it needs from the curve while
    // it is being opened.
    auto eq = std::make_unique<LSPEq>();
    double decibels[LSPEq::kCurvePoints];
    GetResponseDecibels(upstream.GetSampleRate(), decibels);
    // Decibels to the curve's percent scale.
    for (int k = 0; k < LSPEq::kCurvePoints; ++k)
        eq->curve[k] = LSPEq::PercentFromDecibels(decibels[k]);
    // The FFT equaliser over the upstream.
    return eq->OpenSource(upstream);
}

LSoundProcess* LSPEqBand::GetNewCopy() const
{
    auto* copy = new LSPEqBand;
    // Replaces the three default bands that the constructor has just put in the copy.
    copy->CopyBandsFrom(*this);
    return copy;
}

void LSPEqBand::CopyBandsFrom(const LSPEqBand& other)
{
    // The list is emptied before the other is read, so other must not be this object.
    bands.Clear();
    for (const Band* band = other.bands.GetFirst(); band; band = band->next)
        bands.Append(new Band(*band));
}

void LSPEqBand::GetEditorSize(int& width, int& height) const
{
    width = kEditorWidth;
    height = kEditorHeight;
}

void LSPEqBand::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    LSaveEqPreset(writer, preset);
    for (const Band* band = bands.GetFirst(); band; band = band->next) {
        if (!writer.StartContainer(kBandContainerId, kSDFNoIndex))
            return;
        writer.WriteInt(kCentreChunkId, band->centre, kSDFNoIndex);
        writer.WriteInt(kGainChunkId, band->gain, kSDFNoIndex);
        LSoundProcessWriteFloat(writer, kWidthChunkId, band->width);
        writer.EndContainer(kBandContainerId);
    }
}

void LSPEqBand::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    // Loaded bands replace the present ones, and a file without band containers leaves the list
    // empty.
    bands.Clear();
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        case kEqPresetContainerId:
            LLoadEqPreset(reader, *chunks, preset);
            break;
        case kBandContainerId:
            LoadBand(reader, *chunks);
            break;
        default:
            chunks->Skip();
        }
    }
}

void LSPEqBand::LoadBand(LSoundProcessReader& reader, LSoundProcessChunk& container)
{
    // A file holds no more bands than the editor can add: later ones are skipped,
    // so a hostile file cannot make opening the equaliser take minutes.
    if (container.GetKind() != kSDFKindContainer || GetBandsCount() >= kMaxBands) {
        container.Skip();
        return;
    }
    auto* band = new Band;
    // The inner chunks may come in any order. One that is missing leaves its default: centre 0,
    // gain 0 or width 5.
    for (LSoundProcessChunks inner(reader, container); inner.IsValid(); inner.Next()) {
        switch (inner->GetChunkID()) {
        case kCentreChunkId:
            LSoundProcessReadInt(*inner, band->centre);
            break;
        case kGainChunkId:
            LSoundProcessReadInt(*inner, band->gain);
            break;
        case kWidthChunkId:
            LSoundProcessReadFloat(*inner, band->width);
            break;
        default:
            inner->Skip();
        }
    }
    bands.Append(band);
}

void LSPEqBand::SaveOuterContainer(LSoundProcessWriter& writer, std::uint16_t containerId) const
{
    if (!writer.StartContainer(containerId, kSDFNoIndex))
        return;
    // The qualified name bypasses virtual dispatch, so a derived SaveToSDF can call this helper
    // without being called back endlessly.
    LSPEqBand::SaveToSDF(writer);
    writer.EndContainer(containerId);
}

void LSPEqBand::LoadOuterContainer(LSoundProcessReader& reader, LSoundProcessChunks& chunks,
                                   std::uint16_t containerId)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        if (chunks->GetChunkID() == containerId && chunks->GetKind() == kSDFKindContainer) {
            LSoundProcessChunks inner(reader, *chunks);
            // Qualified for the same reason as in SaveOuterContainer.
            LSPEqBand::LoadFromSDF(reader, inner);
        } else {
            chunks->Skip();
        }
    }
}
