/*
 * Turns a picture into a complete GIF file in memory and hands it to the stream in one write.
 * LGIFEncodePicture first tries to number the picture's own colours; at the 257th it changes to a
 * histogram, which MedianCut splits into a palette and RefinePalette improves. Both ways end in
 * the same two things, a palette and one index per pixel, from which the header, the colour table
 * and the LZWWriter data are made. The histogram cells link the stages: bins holds their pixel
 * counts and colour sums, cellIndex the palette entry of each.
 */
#include "LProcessGIFSave.h"

#include "LImageCodec.h"
#include "LImageConstIterator.h"

#include <algorithm>
#include <climits>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace {

constexpr int32_t kLargestSide = 0xFFFF; // 16-bit fields
constexpr size_t kMaxColours = 256;
constexpr int kHistogramBits = 5;
constexpr size_t kHistogramSize = size_t(1) << (3 * kHistogramBits);
constexpr int kMaxCodeBits = 12;
constexpr uint32_t kMaxCodes = uint32_t(1) << kMaxCodeBits;
constexpr uint32_t kHashSize = 5003; // prime above 4096 * 1.2
constexpr size_t kSubBlockBytes = 255;
constexpr int kRefineRounds = 2;

// Keeps the top five bits of each channel, red highest: 0xFF8000 gives 31, 16 and 0, so the key is
// 31 * 1024 + 16 * 32 = 32256. Component takes the same key apart, so the two must agree on the
// layout.
uint16_t HistogramKey(uint32_t rgb)
{
    return uint16_t(((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F));
}

struct Bin {
    // The largest picture has 65535 * 65535 = 4294836225 pixels, which still fits 32 bits; the
    // sums, up to 255 times that, do not.
    uint32_t count = 0;
    uint64_t sum[3] = {0, 0, 0}; // red, green, blue
};

// A box of the median cut: a run of histogram keys in `keys`.
struct Box {
    size_t first = 0;
    size_t end = 0;
    double error = 0; // weighted squared spread along the widest axis
    int axis = 0;
};

int Component(uint16_t key, int axis)
{
    return (key >> (10 - 5 * axis)) & 0x1F;
}

// Finds the axis with the largest sum of squared distances from the weighted mean, computed as
// squares - sum * sum / n. Two cells of one pixel each at 0 and 2 give 4 - 2 * 2 / 2 = 2. On a tie
// the earlier axis stays.
void MeasureBox(Box& box, const std::vector<uint16_t>& keys, const std::vector<Bin>& bins)
{
    double best = -1;
    for (int axis = 0; axis < 3; ++axis) {
        double n = 0, sum = 0, squares = 0;
        for (size_t i = box.first; i < box.end; ++i) {
            const double w = bins[keys[i]].count;
            const double v = Component(keys[i], axis);
            n += w;
            sum += w * v;
            squares += w * v * v;
        }
        const double spread = n > 0 ? squares - sum * sum / n : 0;
        if (spread > best) {
            best = spread;
            box.axis = axis;
        }
    }
    // A box of one cell cannot be divided, and an error of zero keeps MedianCut from choosing it.
    box.error = box.end - box.first > 1 ? best : 0;
}

// Median cut over the occupied histogram cells; fills the palette and the
// palette index of every occupied cell.
void MedianCut(const std::vector<Bin>& bins, std::vector<uint32_t>& palette, std::vector<uint8_t>& cellIndex)
{
    std::vector<uint16_t> keys;
    for (size_t key = 0; key < kHistogramSize; ++key) {
        if (bins[key].count)
            keys.push_back(uint16_t(key));
    }
    // The boxes divide keys into runs that do not overlap, so sorting one run leaves the others as
    // they are.
    std::vector<Box> boxes;
    boxes.push_back(Box{0, keys.size(), 0, 0});
    MeasureBox(boxes[0], keys, bins);
    while (boxes.size() < kMaxColours) {
        auto widest = std::max_element(boxes.begin(), boxes.end(),
                                       [](const Box& a, const Box& b) { return a.error < b.error; });
        // No box can be split any more, so the palette stays shorter than 256 entries.
        if (widest->error <= 0)
            break;
        Box& box = *widest;
        const int axis = box.axis;
        std::sort(keys.begin() + long(box.first), keys.begin() + long(box.end),
                  [axis](uint16_t a, uint16_t b) { return Component(a, axis) < Component(b, axis); });
        uint64_t total = 0;
        for (size_t i = box.first; i < box.end; ++i)
            total += bins[keys[i]].count;
        uint64_t running = 0;
        size_t split = box.first + 1;
        // Looks for the first cell at which half the pixels are reached: counts 5, 1, 1 split
        // after the first, as 5 * 2 >= 7. Stopping one cell before the end leaves at least one
        // cell for the upper box.
        for (size_t i = box.first; i + 1 < box.end; ++i) {
            running += bins[keys[i]].count;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        Box upper{split, box.end, 0, 0};
        box.end = split;
        MeasureBox(box, keys, bins);
        MeasureBox(upper, keys, bins);
        // Adding to the vector may move its elements, so the reference `box` must not be used
        // after this.
        boxes.push_back(upper);
    }
    palette.clear();
    for (const Box& box : boxes) {
        uint64_t n = 0, sum[3] = {0, 0, 0};
        for (size_t i = box.first; i < box.end; ++i) {
            const Bin& bin = bins[keys[i]];
            n += bin.count;
            for (int c = 0; c < 3; ++c)
                sum[c] += bin.sum[c];
            // The entry is appended after this loop, so the present size is its index; with at
            // most 256 boxes it fits a byte.
            cellIndex[keys[i]] = uint8_t(palette.size());
        }
        if (n == 0)
            n = 1;
        palette.push_back(uint32_t((sum[0] + n / 2) / n) << 16 | uint32_t((sum[1] + n / 2) / n) << 8 |
                          uint32_t((sum[2] + n / 2) / n));
    }
}

// GIF's variable-width LZW, least significant bit first, in sub-blocks.
class LZWWriter {
public:
    // Writes the minimum code size and a clear code at once, so everything that precedes the image
    // data must already be in the output. Reset comes before Emit because it sets the code width.
    LZWWriter(std::vector<uint8_t>& out, int minimumCodeSize)
        : mOut(out), iMinimum(minimumCodeSize), iClear(1u << minimumCodeSize), iEnd(iClear + 1)
    {
        mOut.push_back(uint8_t(minimumCodeSize));
        Reset();
        Emit(iClear);
    }

    void Encode(const uint8_t* indices, size_t count)
    {
        if (count == 0) {
            Finish();
            return;
        }
        // prefix is the code of the longest known string that ends at the current index. With a
        // minimum size of 2, the indices 1 1 1 give clear (4), 1, 6 and end (5): code 6 was
        // assigned to "1 1" when the first 1 was written.
        uint32_t prefix = indices[0];
        for (size_t i = 1; i < count; ++i) {
            const uint32_t c = indices[i];
            const uint32_t key = prefix << 8 | c;
            // Open addressing with steps of one. Fewer than 4096 strings are stored in 5003 slots,
            // so the search always meets an empty slot and ends.
            uint32_t slot = (c << 4 ^ prefix) % kHashSize;
            bool found = false;
            while (mKeys[slot] != kEmpty) {
                if (mKeys[slot] == key) {
                    prefix = mCodes[slot];
                    found = true;
                    break;
                }
                slot = slot + 1 == kHashSize ? 0 : slot + 1;
            }
            if (found)
                continue;
            Emit(prefix);
            // Like common encoders, start afresh one code before the table is
            // full, so no decoder meets a code beyond 4095.
            if (iNext < kMaxCodes - 1) {
                // The search stopped at the empty slot where this string belongs, so it is stored
                // without a second look.
                mKeys[slot] = key;
                mCodes[slot] = uint16_t(iNext);
                // The decoder adds its entry one code later, so widen once
                // the code just assigned no longer fits.
                if (iNext == (1u << iWidth) && iWidth < kMaxCodeBits)
                    ++iWidth;
                ++iNext;
            } else {
                // The clear code must go out at the present width; Reset then narrows it for the
                // codes that follow.
                Emit(iClear);
                Reset();
            }
            prefix = c;
        }
        Emit(prefix);
        Finish();
    }

private:
    // A key has at most 20 bits (a 12-bit prefix and an 8-bit index), so it can never equal this
    // mark.
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;

    void Reset()
    {
        mKeys.fill(kEmpty);
        // With a minimum size of 2, clear is 4, end is 5 and the first free code is 6, written in
        // 3 bits until code 8 has been assigned.
        iWidth = iMinimum + 1;
        iNext = iEnd + 1;
    }

    void Emit(uint32_t code)
    {
        // New bits go above those still waiting. Fewer than 8 remain between calls, so at most 7 +
        // 12 = 19 are in use.
        iBits |= uint64_t(code) << iBitCount;
        iBitCount += iWidth;
        while (iBitCount >= 8) {
            PutByte(uint8_t(iBits));
            iBits >>= 8;
            iBitCount -= 8;
        }
    }

    void PutByte(uint8_t byte)
    {
        mBlock[iBlockLength++] = byte;
        if (iBlockLength == kSubBlockBytes)
            FlushBlock();
    }

    void FlushBlock()
    {
        // A block of length zero would end the image data, so an empty one is not written here;
        // Finish adds that terminator itself.
        if (iBlockLength == 0)
            return;
        mOut.push_back(uint8_t(iBlockLength));
        mOut.insert(mOut.end(), mBlock, mBlock + iBlockLength);
        iBlockLength = 0;
    }

    void Finish()
    {
        Emit(iEnd);
        // The last bits fill a byte with zeros above them. This must come before FlushBlock, or
        // the byte would stay behind in the block.
        if (iBitCount > 0)
            PutByte(uint8_t(iBits));
        iBits = 0;
        iBitCount = 0;
        FlushBlock();
        mOut.push_back(0);
    }

    std::vector<uint8_t>& mOut;
    const int iMinimum;
    // iEnd is computed from iClear, and members are initialised in the order of declaration, so
    // iClear must stay in front of it.
    const uint32_t iClear;
    const uint32_t iEnd;
    int iWidth = 0;
    uint32_t iNext = 0;
    uint64_t iBits = 0;
    int iBitCount = 0;
    uint8_t mBlock[kSubBlockBytes] = {};
    size_t iBlockLength = 0;
    std::array<uint32_t, kHashSize> mKeys {};
    std::array<uint16_t, kHashSize> mCodes {};
};

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Moves the palette towards the colours it stands for (k-means over the
// occupied cells, weighted by their pixel counts) and gives every cell its
// nearest entry.
void RefinePalette(const std::vector<Bin>& bins, std::vector<uint32_t>& palette, std::vector<uint8_t>& cellIndex,
                   int rounds)
{
    struct Cell {
        uint16_t key;
        int32_t rgb[3];
    };
    std::vector<Cell> cells;
    for (size_t key = 0; key < kHistogramSize; ++key) {
        const Bin& bin = bins[key];
        if (!bin.count)
            continue;
        const uint64_t n = bin.count;
        // Each cell is represented by the mean of its real pixels rather than by its 5-bit
        // position.
        cells.push_back(Cell{uint16_t(key), {int32_t(bin.sum[0] / n), int32_t(bin.sum[1] / n), int32_t(bin.sum[2] / n)}});
    }
    // Runs one pass more than `rounds`: the last only assigns cells and leaves before the palette
    // moves, so cellIndex matches the final colours. With 2 rounds there are three assignments and
    // two moves.
    for (int round = 0; round <= rounds; ++round) {
        const size_t entries = palette.size();
        std::vector<int32_t> entry(entries * 3);
        for (size_t e = 0; e < entries; ++e) {
            entry[3 * e] = int32_t(palette[e] >> 16 & 0xFF);
            entry[3 * e + 1] = int32_t(palette[e] >> 8 & 0xFF);
            entry[3 * e + 2] = int32_t(palette[e] & 0xFF);
        }
        for (const Cell& cell : cells) {
            int32_t best = INT32_MAX;
            size_t bestEntry = cellIndex[cell.key];
            for (size_t e = 0; e < entries; ++e) {
                const int32_t dr = cell.rgb[0] - entry[3 * e];
                const int32_t dg = cell.rgb[1] - entry[3 * e + 1];
                const int32_t db = cell.rgb[2] - entry[3 * e + 2];
                const int32_t d = dr * dr + dg * dg + db * db;
                if (d < best) {
                    best = d;
                    bestEntry = e;
                }
            }
            cellIndex[cell.key] = uint8_t(bestEntry);
        }
        if (round == rounds)
            break;
        std::vector<uint64_t> sums(entries * 4, 0);
        for (const Cell& cell : cells) {
            const Bin& bin = bins[cell.key];
            uint64_t* s = &sums[4 * cellIndex[cell.key]];
            s[0] += bin.count;
            for (int c = 0; c < 3; ++c)
                s[c + 1] += bin.sum[c];
        }
        for (size_t e = 0; e < entries; ++e) {
            const uint64_t* s = &sums[4 * e];
            // An entry that no cell chose keeps its colour, which also avoids dividing by zero.
            if (s[0] == 0)
                continue;
            const uint64_t n = s[0];
            palette[e] = uint32_t((s[1] + n / 2) / n) << 16 | uint32_t((s[2] + n / 2) / n) << 8 | uint32_t((s[3] + n / 2) / n);
        }
    }
}

} // namespace

bool LGIFEncodePicture(const LImageBuffer& source, std::vector<uint8_t>& gif)
{
    gif.clear();
    if (!source.IsValid())
        return false;
    if (!LImageConstIterator::CanRead(source.GetFormat().code)) {
        LImageRefuse(LImageRefusal::kPixelFormat); // no file rather than a magenta one
        return false;
    }
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    if (width > kLargestSide || height > kLargestSide) {
        LImageRefuse(LImageRefusal::kTooLarge);
        return false;
    }
    const size_t pixelCount = size_t(width) * size_t(height);

    std::vector<uint32_t> pixels;
    std::vector<Bin> bins;
    std::vector<uint8_t> cellIndex;
    std::vector<uint8_t> indices;
    std::unique_ptr<LZWWriter> writer;
    try {
        pixels.resize(pixelCount);
        indices.resize(pixelCount);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The picture's own colours, as long as there are no more than a palette holds.
    std::unordered_map<uint32_t, uint8_t> exact;
    bool fitsExactly = true;
    size_t i = 0;
    // Pixels are masked to 24 bits, so this value matches none and the first pixel always goes
    // through the map.
    uint32_t last = 0xFFFFFFFF;
    uint8_t lastIndex = 0;
    for (LImageConstIterator it(source, kScanRowsTopDown); it.IsOnPixel() && i < pixelCount; ++it, ++i) {
        const uint32_t rgb = it.Read().ToARGB() & 0xFFFFFF;
        pixels[i] = rgb;
        // Once the palette has overflowed, the loop still collects pixels, because the histogram
        // needs all of them; the indices set so far are replaced later.
        if (!fitsExactly)
            continue;
        if (rgb == last) {
            indices[i] = lastIndex;
            continue;
        }
        auto found = exact.find(rgb);
        if (found == exact.end()) {
            if (exact.size() == kMaxColours) {
                fitsExactly = false;
                continue;
            }
            // The size before the insertion becomes the index, so colours are numbered from 0 to
            // 255 in order of first appearance.
            found = exact.emplace(rgb, uint8_t(exact.size())).first;
        }
        last = rgb;
        lastIndex = found->second;
        indices[i] = lastIndex;
    }

    std::vector<uint32_t> palette;
    if (fitsExactly) {
        palette.resize(exact.size());
        for (const auto& [rgb, index] : exact)
            palette[index] = rgb;
    } else {
        bins.resize(kHistogramSize);
        cellIndex.resize(kHistogramSize);
        for (uint32_t rgb : pixels) {
            Bin& bin = bins[HistogramKey(rgb)];
            ++bin.count;
            bin.sum[0] += rgb >> 16 & 0xFF;
            bin.sum[1] += rgb >> 8 & 0xFF;
            bin.sum[2] += rgb & 0xFF;
        }
        MedianCut(bins, palette, cellIndex);
        RefinePalette(bins, palette, cellIndex, kRefineRounds);
        for (size_t p = 0; p < pixelCount; ++p)
            indices[p] = cellIndex[HistogramKey(pixels[p])];
    }

    // Five colours need 3 bits and so a table of 8 entries; the three left over are written as
    // black.
    int tableBits = 1; // a colour table holds 2^tableBits entries, at least 2
    while ((size_t(1) << tableBits) < palette.size())
        ++tableBits;
    const size_t tableEntries = size_t(1) << tableBits;

    gif.reserve(13 + 3 * tableEntries + 10 + pixelCount + pixelCount / 255 + 16);
    const char signature[] = "GIF89a";
    gif.insert(gif.end(), signature, signature + 6);
    PutWord(gif, uint32_t(width));
    PutWord(gif, uint32_t(height));
    // The top bit announces a global table, and the lowest three bits hold tableBits - 1, as do
    // bits 4 to 6. For 8 entries this is 0x80 | 0x20 | 0x02 = 0xA2.
    gif.push_back(uint8_t(0x80 | (tableBits - 1) << 4 | (tableBits - 1)));
    gif.push_back(0); // background colour index
    gif.push_back(0); // square pixels
    for (size_t entry = 0; entry < tableEntries; ++entry) {
        const uint32_t rgb = entry < palette.size() ? palette[entry] : 0;
        gif.push_back(uint8_t(rgb >> 16));
        gif.push_back(uint8_t(rgb >> 8));
        gif.push_back(uint8_t(rgb));
    }
    gif.push_back(0x2C);
    PutWord(gif, 0);
    PutWord(gif, 0);
    PutWord(gif, uint32_t(width));
    PutWord(gif, uint32_t(height));
    gif.push_back(0); // no local table, not interlaced
    // GIF allows no code size below 2, even for a table of two colours. The writer is created only
    // now because its constructor already appends to gif, right after the image descriptor.
    writer.reset(new (std::nothrow) LZWWriter(gif, std::max(2, tableBits)));
    if (!writer)
        return false;
    writer->Encode(indices.data(), pixelCount);
    gif.push_back(0x3B);
    return true;
}

LProcessResult Process(LProcessInterface& job, LProcessGIFSave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "GIF");
    std::vector<uint8_t> gif;
    // WriteBytes is given a 32-bit length, so a larger file is refused instead of being cut short
    // by the cast.
    if (!LGIFEncodePicture(record.source, gif) || gif.size() > UINT32_MAX)
        return kProcessFailed;
    return record.stream.WriteBytes(gif.data(), uint32_t(gif.size())) ? kProcessDone : kProcessFailed;
}
