// Layer III frame decoding: side information, bit reservoir, scale factors,
// Huffman decoding (with the reordering folded in) and requantisation.
#include "LMP3LookupTables.h"
#include "LMP3SIBitStream.h"
#include "LMP3Source.h"
#include "LMP3Vector.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {
// DecodeSideInformation checks both limits before it touches the reservoir: at most 512
// carried-over bytes plus 1439 new ones, so its valid part never exceeds 1951 bytes, with the
// guard bytes behind that.
constexpr int kMaxMainDataBegin = 512;
constexpr int kMaxMainDataBytes = 1439;
// MPEG-1 stereo needs the most side information: 9 + 3 + 8 bits up front and 59 for each of four
// granule/channel pairs, 256 bits or 32 bytes.
constexpr int kMaxSideInfoBytes = 32;
constexpr int kLines = 576;
// Last line at which a quadruple may start and still fit: 572 + 3 = 575.
constexpr int kCount1Limit = 572;

// Two-level lookup over the Huffman trees, built from them once per process:
// the first kBits bits of a code give its leaf and length, or a second-level
// table indexed by the next bits (as many as the deepest code below needs).
// Entries: value in bits 7..0, length in bits 12..8; first-level entries of a
// second-level table hold its offset from bit 8 on, its index width in bits
// 4..0 and kSub.
struct LMP3HuffmanLookup {
    static constexpr int kBits = 8;
    // Bit 30 lies above the 5-bit length and the 8-bit value, so a first-level entry shows by this
    // bit alone whether a second lookup is needed.
    static constexpr int kSub = 1 << 30;
    int mFirst[32][1 << kBits];
    std::vector<int> mSecond;
    // Count1 codes (at most 6 bits) by their next 6 bits: length << 4 | quadruple.
    static constexpr int kQuadBits = 6;
    unsigned char mQuad[2][1 << kQuadBits];

    // Longest path from a node to a leaf. A leaf holds its value (0 or more), an inner node a
    // negative number: its 0 branch is the next element and its 1 branch lies that many elements
    // further. With -3 at node 0, the branches are at 1 and 4.
    static int Depth(const short* tree, int node)
    {
        if (tree[node] >= 0)
            return 0;
        return 1 + std::max(Depth(tree, node + 1), Depth(tree, node + 1 - tree[node]));
    }

    // Walks `bits` (most significant of `width` first) from `node` to a leaf.
    static int Walk(const short* tree, int node, int bits, int width, int& length)
    {
        length = 0;
        // Stops at a leaf or when the bits run out, so a caller that passes fewer bits than the
        // longest code must check whether tree[node] is still negative.
        while (tree[node] < 0 && length < width) {
            const bool one = (bits >> (width - 1 - length)) & 1;
            node += 1 + (one ? -tree[node] : 0);
            ++length;
        }
        return node;
    }

    LMP3HuffmanLookup()
    {
        for (int t = 0; t < 32; ++t) {
            const short* tree = LMP3Source::HuffmanCodeTableIndex[t];
            // Each possible 8-bit prefix is walked, so a short code fills all entries that begin
            // with it: a 3-bit code takes 32 of the 256. A tree whose root is a leaf gives length
            // 0 everywhere.
            for (int prefix = 0; prefix < (1 << kBits); ++prefix) {
                int length = 0;
                const int node = Walk(tree, 0, prefix, kBits, length);
                if (tree[node] >= 0) {
                    mFirst[t][prefix] = (length << 8) | tree[node];
                    continue;
                }
                // The index is as wide as the deepest code below this node, so each second-level
                // walk ends on a leaf; shorter codes repeat over the unused low bits.
                const int width = Depth(tree, node);
                const int offset = static_cast<int>(mSecond.size());
                for (int next = 0; next < (1 << width); ++next) {
                    int rest = 0;
                    const int leaf = Walk(tree, node, next, width, rest);
                    // The stored length counts the first 8 bits too, so the decoder consumes the
                    // whole code in one step whichever level it came from.
                    mSecond.push_back(((kBits + rest) << 8) | tree[leaf]);
                }
                mFirst[t][prefix] = kSub | (offset << 8) | width;
            }
        }
        const short* quadTrees[2] = {LMP3Source::HuffmanCodeTableA, LMP3Source::HuffmanCodeTableB};
        for (int t = 0; t < 2; ++t)
            for (int prefix = 0; prefix < (1 << kQuadBits); ++prefix) {
                int length = 0;
                const int node = Walk(quadTrees[t], 0, prefix, kQuadBits, length);
                // A length of at most 6 above a 4-bit quadruple gives at most 6 * 16 + 15 = 111,
                // which fits the byte.
                mQuad[t][prefix] = static_cast<unsigned char>((length << 4) | (quadTrees[t][node] & 15));
            }
    }
};

// The tables are built on the first call, and the language guarantees a single initialisation even
// if several threads arrive together. The object is read-only afterwards.
const LMP3HuffmanLookup& GetHuffmanLookup()
{
    static const LMP3HuffmanLookup lookup;
    return lookup;
}

// Bits of the reservoir from a bit position on, 57 or more at a time. The
// reservoir holds 8 zero bytes behind its valid bytes, so reads past them
// give zeros and stay inside the array.
struct LMP3BitCache {
    const unsigned char* data;
    int limit;
    // Absolute bit position in data. It is the state that counts: cache and available can be
    // rebuilt from it by Load at any moment.
    int position;
    // The next unread bits, left-aligned: the bit at position is bit 63, and the top `available`
    // bits are valid.
    uint64_t cache = 0;
    int available = 0;

    void Load()
    {
        // Positions past the end are clamped to the guard bytes, so a damaged stream decodes as
        // zeros. In the normal case position 21 loads from byte 2, shifts out 5 bits and leaves 59
        // available.
        const int byte = std::min(position >> 3, limit);
        uint64_t word;  // the 8 bytes from `byte` on, most significant first
        memcpy(&word, data + byte, sizeof word);
        // The stream is read most significant bit first, so the first byte must land in the top of
        // the word; a little-endian load puts it at the bottom.
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        cache = word << (position & 7);
        available = 64 - (position & 7);
    }
    void Ensure32()
    {
        // Reloads only when fewer than 32 bits are left. Callers must not take more than 32 bits
        // between two calls.
        if (available < 32)
            Load();
    }
    void Consume(int bits)
    {
        // All three fields move together, so the next Load continues at the right bit. A count of
        // 0 changes nothing.
        cache <<= bits;
        available -= bits;
        position += bits;
    }
    int TakeUpTo(int bits)  // 0..31 bits, after Ensure32, without a branch on the count
    {
        // The shift is split in two because a count of 0 would otherwise shift a 64-bit value by
        // 64, which is undefined. For 4 bits the shifts add up to 1 + 59 = 60, leaving the top
        // four; for 0 the mask gives 0.
        const auto v = static_cast<int>(((cache >> 1) >> (63 - bits)) & ((uint64_t{1} << bits) - 1));
        Consume(bits);
        return v;
    }
    uint32_t Take(int bits)  // 1..31 bits, after Ensure32
    {
        const auto v = static_cast<uint32_t>(cache >> (64 - bits));
        Consume(bits);
        return v;
    }
};

// Big-value pairs of one region, lines i .. end - 1 (written through `order`
// unless the order is the identity); returns the next line.
template <bool kIdentity, bool kLinbits>
int DecodePairs(LMP3BitCache& bits, const LMP3HuffmanLookup& lookup, int table, int linbits, const float* power,
                const short* order, float* lines, int i, int end)
{
    const int* first = lookup.mFirst[table];
    const int* second = lookup.mSecond.data();
    // An empty region (i already at or past end) returns i unchanged, so the caller can chain the
    // three regions without testing for it.
    while (i < end) {
        bits.Ensure32();  // the code (at most 19 bits) and both sign bits
        // The top 8 bits are only looked at here; they are consumed below, once the real code
        // length is known.
        int entry = first[bits.cache >> (64 - LMP3HuffmanLookup::kBits)];
        if (entry & LMP3HuffmanLookup::kSub) {
            const int width = entry & 31;
            // Shifting left by 8 drops the bits already used as the first index, so the next
            // `width` bits can be taken from the top.
            const uint64_t next = (bits.cache << LMP3HuffmanLookup::kBits) >> (64 - width);
            entry = second[((entry & ~LMP3HuffmanLookup::kSub) >> 8) + static_cast<int>(next)];
        }
        bits.Consume((entry >> 8) & 31);
        int x = (entry >> 4) & 15;
        int y = entry & 15;
        // The two template flags settle the linbits and reordering questions at compile time,
        // which keeps these tests out of the inner loop.
        if constexpr (kLinbits) {
            // A value of 15 continues in linbits (at most 13) more bits.
            if ((x == 15) | (y == 15))
                bits.Ensure32();
            // With 4 linbits holding 5, x becomes 15 + 5 = 20. The largest value is 15 + 8191 =
            // 8206, so the power table must reach that index.
            x += bits.TakeUpTo(x == 15 ? linbits : 0);
        }
        // A sign bit follows each value that is not 0: taken without branches,
        // since they are as likely set as not.
        const int hasX = x != 0;
        const uint32_t signX = hasX ? static_cast<uint32_t>(bits.cache >> 63) : 0u;
        bits.Consume(hasX);
        // The stream order is x linbits, x sign, y linbits, y sign, so the y extension can't be
        // read before the sign of x has been consumed.
        if constexpr (kLinbits)
            y += bits.TakeUpTo(y == 15 ? linbits : 0);
        const int hasY = y != 0;
        const uint32_t signY = hasY ? static_cast<uint32_t>(bits.cache >> 63) : 0u;
        bits.Consume(hasY);
        // Negates by flipping the float's top bit. signX is 0 for a zero value, so nothing is
        // flipped there.
        const float fx = std::bit_cast<float>(std::bit_cast<uint32_t>(power[x]) ^ (signX << 31));
        const float fy = std::bit_cast<float>(std::bit_cast<uint32_t>(power[y]) ^ (signY << 31));
        if constexpr (kIdentity) {
            lines[i] = fx;
            lines[i + 1] = fy;
        } else {
            // order maps the stream position to the final line, so short-block values land in
            // their interleaved place and need no separate reordering pass.
            lines[order[i]] = fx;
            lines[order[i + 1]] = fy;
        }
        i += 2;
    }
    return i;
}

}  // namespace

// Finds the next decodable frame and leaves its requantised, stereo-processed spectrum in shared.
// Frames whose side information or reservoir data fall short are passed over, and mHeadersRead
// counts the headers seen in this call. It returns false when no further header is found or when
// the file ends within the frame.
bool LMP3Source::ReadFrameAndDecode(LMP3SharedData* shared)
{
    shared->mHeadersRead = 0;
    for (;;) {
        if (!DecodeHeader(shared))
            return false;
        ++shared->mHeadersRead;
        // A frame that refers back to main data not held, as can happen after a jump into the
        // stream, is not decoded, but its own bytes stay in the reservoir so that following frames
        // can use them.
        if (DecodeSideInformation(shared))
            break;
    }
    const int position = mFile.Tell();
    if (position > shared->mNextFramePosition)
        shared->mNextFramePosition = position;
    else if (position < shared->mNextFramePosition)
        return false;  // the file ends inside this frame

    const LMP3Header& h = shared->mHeader;
    const int granules = h.mVersion == 0 ? 2 : 1;
    const int channels = h.Channels();
    // Each granule/channel part starts where the lengths in the side information say, not where
    // the previous decoder stopped. Stuffing bits or an overrun in one part therefore can't shift
    // the next one.
    int bitStart = 0;
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            const LMP3SideInfo& si = shared->mSideInfo[gr][ch];
            shared->mBitPosition = bitStart;
            // The three calls depend on their order: the scale factor reader leaves mBitPosition
            // at the first Huffman bit, and requantisation needs both results. mScaleFactors[ch]
            // must survive from granule 0 to granule 1, which may reuse parts of it.
            DecodeScaleFactors(si, mScaleFactors[ch], shared);
            DecodeHuffmanData(si, shared->mSpectrum[gr][ch], bitStart + si.part2_3_length, shared);
            RequantizeSpectrum(si, shared->mSpectrum[gr][ch], mScaleFactors[ch], shared);
            bitStart += si.part2_3_length;
        }
        // Runs after both channels of the granule are requantised, as it mixes them. The right
        // channel's side information and scale factors are passed because they carry the intensity
        // positions.
        if (channels == 2 && h.mChannelMode == 1)
            JointStereoProcessing(shared->mSideInfo[gr][1], shared->mSpectrum[gr], mScaleFactors[1], shared);
    }
    return true;
}

// The fields are read in stream order, so the Get calls can't be rearranged. Both window branches
// take 22 bits after the flag, which keeps the following fields aligned either way.
void LMP3Source::DecodeSingleSideInformation(LMP3SIBitStream& bits, const LMP3SharedData* shared, LMP3SideInfo& si)
{
    const LMP3Header& h = shared->mHeader;
    const bool mpeg1 = h.mVersion == 0;
    si.part2_3_length = static_cast<int>(bits.Get(12));
    si.big_values = static_cast<int>(bits.Get(9));
    si.global_gain = static_cast<int>(bits.Get(8));
    int compress = static_cast<int>(bits.Get(mpeg1 ? 4 : 9));
    // 2 means that no intensity scale was sent. DecodeScaleFactors tests for it to choose its
    // partition tables, and JointStereoProcessing uses the same field as the row of Kl and Kr.
    si.intensity_scale = 2;
    // For the right channel of a lower-rate intensity stereo frame, the lowest bit of the 9-bit
    // field picks the scale and the other 8 the partition: 301 gives scale 1 and compress 150.
    if (!mpeg1 && si.channel == 1 && h.mChannelMode == 1 && (h.mModeExtension & 1)) {
        si.intensity_scale = compress & 1;
        compress >>= 1;
    }
    si.scalefac_compress = compress;
    if (bits.Get(1)) {
        si.block_type = static_cast<int>(bits.Get(2));
        si.mixed_block_flag = static_cast<int>(bits.Get(1));
        si.table_select[0] = static_cast<int>(bits.Get(5));
        si.table_select[1] = static_cast<int>(bits.Get(5));
        si.table_select[2] = 0;
        // The factor 4 puts the gain in the same steps as the shifted scale factors, so
        // RequantizeSpectrum can simply add the two; a raw 3 becomes 12.
        for (int w = 0; w < 3; ++w)
            si.subblock_gain[w] = static_cast<int>(bits.Get(3)) * 4;
        // These fixed counts end region 0 after 8 long bands and region 1 after 8 + 14 = 22, the
        // end of the spectrum. Region 2 is then empty, and only two tables are sent.
        si.region0_count = 7;
        si.region1_count = 13;
        // Short blocks don't share scale factors between granules. Clearing the flags makes
        // DecodeScaleFactors read all of them.
        if (si.block_type == 2)
            si.scfsi = 0;
    } else {
        si.block_type = 0;
        si.mixed_block_flag = 0;
        for (int r = 0; r < 3; ++r)
            si.table_select[r] = static_cast<int>(bits.Get(5));
        for (int w = 0; w < 3; ++w)
            si.subblock_gain[w] = 0;
        si.region0_count = static_cast<int>(bits.Get(4));
        si.region1_count = static_cast<int>(bits.Get(3));
    }
    // Outside MPEG-1 no bit is sent for this; the flag follows from the scalefac_compress value
    // set above, so that must be stored first.
    si.preflag = mpeg1 ? static_cast<int>(bits.Get(1)) : (si.scalefac_compress > 499 ? 1 : 0);
    si.scalefac_scale = static_cast<int>(bits.Get(1));
    si.count1table_select = static_cast<int>(bits.Get(1));
}

bool LMP3Source::DecodeSideInformation(LMP3SharedData* shared)
{
    const LMP3Header& h = shared->mHeader;
    const bool mpeg1 = h.mVersion == 0;
    const int channels = h.Channels();
    const int length = h.SideInfoLength();
    unsigned char side[kMaxSideInfoBytes + 4] = {};
    if (mFile.Read(side, length) != length)
        return false;
    LMP3SIBitStream bits(side, length);
    const int mainDataBegin = static_cast<int>(bits.Get(mpeg1 ? 9 : 8));
    // Skips the private bits, whose number depends on version and channel count.
    bits.Advance(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    int scfsi[2] = {0, 0};
    if (mpeg1)
        for (int ch = 0; ch < channels; ++ch)
            scfsi[ch] = static_cast<int>(bits.Get(4));
    const int granules = mpeg1 ? 2 : 1;
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            LMP3SideInfo& si = shared->mSideInfo[gr][ch];
            si.granule = gr;
            si.channel = ch;
            // The sharing flags come once per channel and apply to granule 1 only. They must be
            // set before the call below, which may clear them.
            si.scfsi = gr == 1 ? scfsi[ch] : 0;
            DecodeSingleSideInformation(bits, shared, si);
        }
    }

    // Main data through the bit reservoir.
    const int mainBytes = h.FrameLength() - LMP3Header::kHeaderBytes - length - h.CrcBytes();
    // Frame sizes that don't fit the limits, or a frame too short for its own overhead, leave the
    // reservoir untouched and move the file to the next frame.
    if (mainDataBegin > kMaxMainDataBegin || mainBytes > kMaxMainDataBytes || mainBytes < 0) {
        mFile.Seek(shared->mNextFramePosition);
        return false;
    }
    const int have = shared->mReservoirLength;
    const int keep = std::min(mainDataBegin, have);
    // Moves the tail this frame refers to down to the start, so its main data begins at bit 0.
    // With 600 bytes held and a reference of 200, bytes 400..599 go to 0..199. The ranges can
    // overlap, hence memmove.
    memmove(shared->mReservoir, shared->mReservoir + have - keep, static_cast<size_t>(keep));
    const int got = mFile.Read(shared->mReservoir + keep, mainBytes);
    shared->mReservoirLength = static_cast<short>(keep + got);
    // The guard has to be rewritten for each frame because the end of the valid bytes moves;
    // LMP3BitCache::Load relies on these zeros.
    memset(shared->mReservoir + keep + got, 0, LMP3SharedData::kReservoirGuardBytes);
    // A shortfall is reported only after the new bytes are stored, so the reservoir keeps filling
    // across skipped frames.
    return keep >= mainDataBegin;
}

void LMP3Source::DecodeScaleFactors(const LMP3SideInfo& si, int* scaleFactors, LMP3SharedData* shared)
{
    const LMP3Header& h = shared->mHeader;
    // Column of the partition tables: 0 for long blocks, 1 for short, 2 for mixed.
    const int kind = si.block_type == 2 ? (si.mixed_block_flag ? 2 : 1) : 0;
    int widths[4] = {0, 0, 0, 0};
    const unsigned char* counts;
    const int c = si.scalefac_compress;
    if (h.mVersion == 0) {
        widths[0] = widths[1] = slen1_table[c & 15];
        widths[2] = widths[3] = slen2_table[c & 15];
        counts = sfb_nr_table[6][kind];
    } else if (si.intensity_scale != 2) {
        // The field packs several bit widths as mixed-radix digits. Here 100 gives 100 / 36 = 2,
        // 28 / 6 = 4 and 100 % 6 = 4; the fourth width stays 0.
        if (c < 180) {
            widths[0] = c / 36; widths[1] = (c % 36) / 6; widths[2] = c % 6;
            counts = sfb_nr_table[3][kind];
        } else if (c < 244) {
            widths[0] = (c - 180) / 16; widths[1] = ((c - 180) % 16) / 4; widths[2] = (c - 180) % 4;
            counts = sfb_nr_table[4][kind];
        } else {
            widths[0] = (c - 244) / 3; widths[1] = (c - 244) % 3;
            counts = sfb_nr_table[5][kind];
        }
    } else if (c < 400) {
        // Same packing with radices 5, 5, 4, 4: 300 splits into 18 and 12, giving the widths 3, 3,
        // 3 and 0.
        widths[0] = (c / 16) / 5; widths[1] = (c / 16) % 5; widths[2] = (c % 16) / 4; widths[3] = c % 4;
        counts = sfb_nr_table[0][kind];
    } else if (c < 500) {
        widths[0] = ((c - 400) / 4) / 5; widths[1] = ((c - 400) / 4) % 5; widths[2] = (c - 400) % 4;
        counts = sfb_nr_table[1][kind];
    } else {
        widths[0] = (c - 500) / 3; widths[1] = (c - 500) % 3;
        counts = sfb_nr_table[2][kind];
    }
    LMP3SIBitStream bits(shared->mReservoir, shared->mReservoirLength, shared->mBitPosition);
    int index = 0;
    for (int part = 0; part < 4; ++part) {
        const int count = counts[part];
        // Part 0 is the highest of the four flags. The skipped entries still hold granule 0's
        // values, since the array is kept per channel, so only the index moves on.
        if (h.mVersion == 0 && si.granule == 1 && (si.scfsi & (8 >> part))) {
            index += count;  // reused from granule 0
            continue;
        }
        for (int i = 0; i < count; ++i)
            scaleFactors[index++] = static_cast<int>(bits.Get(widths[part]));
    }
    // The highest band has no transmitted factor: one entry for long blocks, three (one per
    // window) for short ones. Zeroing three covers both, so requantisation never reads old values
    // there.
    for (int i = 0; i < 3; ++i)
        scaleFactors[index++] = 0;
    shared->mBitPosition = bits.Position();
}

void LMP3Source::DecodeHuffmanData(const LMP3SideInfo& si, float* lines, int endBit, LMP3SharedData* shared)
{
    const float* power = GetMp3LookUpTable().mPower;
    const LMP3Header& h = shared->mHeader;
    const int v = std::min(h.mVersion, 2);
    const int r = h.mSampleRateIndex;
    const short* order = si.block_type == 2 ? mReorder[si.mixed_block_flag ? 2 : 1] : mReorder[0];

    int regionEnd[3];
    if (si.block_type == 2) {
        regionEnd[0] = sfb_start_short[v][r][3];
        regionEnd[1] = kLines;
    } else {
        // The counts are stored one below the number of bands: 5 and 3 end the regions at bands 6
        // and 10. The largest pair, 15 and 7, gives exactly index 24.
        regionEnd[0] = sfb_start_long[v][r][std::min(si.region0_count + 1, 24)];
        regionEnd[1] = sfb_start_long[v][r][std::min(si.region0_count + si.region1_count + 2, 24)];
    }
    regionEnd[2] = kLines;

    // Lines that neither decoder reaches must read as zero; LastNonZero in the stereo and IMDCT
    // code depends on it.
    std::fill(lines, lines + kLines, 0.0f);
    // The 9-bit field can ask for up to 1022 lines, so it is cut to the size of the spectrum.
    const int bigValues = std::min(2 * si.big_values, kLines);
    const LMP3HuffmanLookup& lookup = GetHuffmanLookup();
    LMP3BitCache bits{shared->mReservoir, shared->mReservoirLength, shared->mBitPosition};
    bits.Load();
    const bool identity = si.block_type != 2;
    int i = 0;
    for (int region = 0; region < 3; ++region) {
        const int end = std::min(regionEnd[region], bigValues);
        const int table = si.table_select[region];
        const int linbits = linbits_table[table];
        if (identity)
            i = linbits ? DecodePairs<true, true>(bits, lookup, table, linbits, power, order, lines, i, end)
                        : DecodePairs<true, false>(bits, lookup, table, linbits, power, order, lines, i, end);
        else
            i = linbits ? DecodePairs<false, true>(bits, lookup, table, linbits, power, order, lines, i, end)
                        : DecodePairs<false, false>(bits, lookup, table, linbits, power, order, lines, i, end);
    }

    // Count1 region: quadruples of -1, 0 and 1, each nonzero value followed by
    // its sign bit (a code and its signs take at most 10 bits).
    const unsigned char* quadCodes = lookup.mQuad[si.count1table_select ? 1 : 0];
    constexpr uint32_t kOneBits = 0x3F800000u;  // 1.0f
    // The stream gives no length for this region; it ends when the granule's bits are used up or
    // when no further quadruple fits.
    while (bits.position < endBit && i <= kCount1Limit) {
        bits.Ensure32();
        const int entry = quadCodes[bits.cache >> (64 - LMP3HuffmanLookup::kQuadBits)];
        bits.Consume(entry >> 4);
        for (int k = 0; k < 4; ++k) {
            // The highest bit belongs to the first line: quadruple 1010 sets lines i and i + 2 and
            // is followed by two sign bits.
            const int has = (entry >> (3 - k)) & 1;
            const uint32_t sign = has ? static_cast<uint32_t>(bits.cache >> 63) : 0u;
            bits.Consume(has);
            lines[order[i + k]] = has ? std::bit_cast<float>(kOneBits | (sign << 31)) : 0.0f;
        }
        i += 4;
    }
    // With endBit 1000, a quadruple that starts at 996 and takes 6 bits stops at 1002; it was read
    // partly from the next part's data, so its four lines are cleared.
    if (bits.position > endBit && i > 4) {
        // The last quadruple ran past the granule's bits: take it back.
        i -= 4;
        for (int k = 0; k < 4; ++k)
            lines[order[i + k]] = 0.0f;
    }
    shared->mBitPosition = bits.position;
}

// Scales the power values from DecodeHuffmanData in place by the global gain and a factor per
// band, or per band and window for short blocks. The band layout must match the order in which
// DecodeScaleFactors stored its values.
void LMP3Source::RequantizeSpectrum(const LMP3SideInfo& si, float* lines, const int* scaleFactors,
                                    const LMP3SharedData* shared) const
{
    const LMP3LookupTables& t = GetMp3LookUpTable();
    const LMP3Header& h = shared->mHeader;
    const int v = std::min(h.mVersion, 2);
    const int r = h.mSampleRateIndex;
    const float gain = t.mGlobalGain[si.global_gain & 255];
    const int shift = si.scalefac_scale;
    const int maxIndex = LMP3LookupTables::kScaleFactorEntries - 1;

    // Number of bands with long-block layout: all 22 for long blocks, the low 8 or 6 of a mixed
    // block, none for pure short blocks.
    int longBands = 22;
    if (si.block_type == 2)
        longBands = si.mixed_block_flag ? (h.mVersion == 0 ? 8 : 6) : 0;
    const short* longStart = sfb_start_long[v][r];
    for (int b = 0; b < longBands; ++b) {
        // The pretab boost is added before the shift, so scalefac_scale doubles it as well: factor
        // 3 with boost 2 and shift 1 gives step 10.
        const int n = (scaleFactors[b] + (si.preflag ? pretab[b] : 0)) << shift;
        const float factor = gain * t.mScaleFactor[std::min(n, maxIndex)];
        int l = longStart[b];
        const int end = longStart[b + 1];
        for (const Mp3Vec4 f = Mp3Vec4{} + factor; l + 4 <= end; l += 4)
            Mp3At<Mp3Vec4>(lines + l).v *= f;
        // Finishes bands whose width is not a multiple of 4.
        for (; l < end; ++l)
            lines[l] *= factor;
    }
    if (si.block_type != 2)
        return;
    const short* shortStart = sfb_start_short[v][r];
    // In a mixed block the long bands already cover the lines of short bands 0 to 2.
    const int firstBand = si.mixed_block_flag ? 3 : 0;
    for (int b = firstBand; b < 13; ++b) {
        for (int w = 0; w < 3; ++w) {
            // Short factors follow the long ones, three per band: in an MPEG-1 mixed block, band 5
            // window 1 is entry 8 + 2 * 3 + 1 = 15.
            const int n = (scaleFactors[longBands + (b - firstBand) * 3 + w] << shift) + si.subblock_gain[w];
            const float factor = gain * t.mScaleFactor[std::min(n, maxIndex)];
            // The reordering has interleaved the windows line by line, so window w owns each third
            // line from the band start + w.
            for (int p = shortStart[b] + w; p < shortStart[b + 1]; p += 3)
                lines[p] *= factor;
        }
    }
}
