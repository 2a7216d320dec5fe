#include "LSPEqSimple.h"

#include "LSPParametricEq.h"

LSPEqSimple::LSPEqSimple(const LList<LSPEqBandInfo>& bandList)
{
    CopyBands(bandList);
}

void LSPEqSimple::CopyBands(const LList<LSPEqBandInfo>& bandList)
{
    for (const LSPEqBandInfo* band = bandList.GetFirst(); band; band = band->next)
        bands.Append(new LSPEqBandInfo(band->centre, band->gain, band->width));
}

LSoundSource LSPEqSimple::OpenSource(LSoundSource& upstream)
{
    LSoundSource source = upstream;
    for (const LSPEqBandInfo* band = bands.GetFirst(); band; band = band->next)
        source = LSPParametricEq(band->gain, band->centre, band->width).OpenSource(source);
    return source;
}

void LSPEqSimple::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    writer.WriteInt(kBandCountChunkId, static_cast<int>(bands.GetCount()), kSDFNoIndex);
    for (const LSPEqBandInfo* band = bands.GetFirst(); band; band = band->next)
        band->SaveToSDF(writer);
}

void LSPEqSimple::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    // The loaded bands replace the present ones.
    bands.Clear();
    // Each centre chunk starts a band; the count and unknown chunks are skipped.
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        case LSPEqBandInfo::kCentreChunkId: {
            // The band reads this chunk and the two after it.
            auto* band = new LSPEqBandInfo(0, 0, 0.0f);
            band->LoadFromSDF(chunks);
            bands.Append(band);
            break;
        }
        default:
            chunks->Skip();
        }
    }
}

void LSPEqSimple::LoadFromSDF(LSoundProcessChunks& chunks)
{
    bands.Clear();
    if (!chunks.IsValid())
        return;
    int count = 0;
    LSoundProcessReadInt(*chunks, count);
    // Bands follow as long as the file has chunks, however large the count.
    for (int i = 0; i < count && chunks.Next(); ++i) {
        auto* band = new LSPEqBandInfo(0, 0, 0.0f);
        band->LoadFromSDF(chunks);
        bands.Append(band);
    }
}
