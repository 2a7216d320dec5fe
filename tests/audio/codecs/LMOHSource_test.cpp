// MOH files: a test-side encoder with the decoder's predictor writes segments
// that must decode to exactly the samples it was given; the decoder's own
// cases (empty segments, width 0, 8- and 16-bit wrapping), damaged and cut
// files, and the temporary folder left empty.
#include "LMOHDecompressor.h"
#include "LMOHSource.h"

#include "support/PrivateTempFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Overwrites four bytes in place, lowest byte first, and never grows the buffer, so b must already
// hold at + 4 bytes.
void PutLE32(Bytes& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Mirrors the decoder's predictor to choose each group's width and codes.
class MOHSegmentWriter {
public:
    // values: the decoder's x values (int8 range for 8-bit segments).
    static Bytes Segment(const std::vector<int>& values, bool eightBit, bool breakChecksum = false)
    {
        MOHSegmentWriter w(eightBit);
        // Values go out in groups of eight that share one width; the last group may be shorter, so
        // 333 values make 41 full groups and one of five.
        for (size_t at = 0; at < values.size(); at += 8)
            w.Group(values, at, std::min<size_t>(8, values.size() - at));
        // Bits run on from group to group without alignment, so only the end of the whole segment
        // is padded to a full byte.
        if (w.bitCount % 8)
            w.Flush(8 - w.bitCount % 8);
        Bytes seg(12, 0);
        // The sign of the count carries the sample size: 333 8-bit values store 333, 1000 16-bit
        // values store -1000. An empty segment stores 0 either way.
        const std::int32_t count = eightBit ? std::int32_t(values.size()) : -std::int32_t(values.size());
        PutLE32(seg, 4, std::uint32_t(count));
        // The checksum covers the packed data only, not the 12 header bytes. It starts at 125 and
        // wraps modulo 256, so a segment without data ends in 125 itself.
        std::uint8_t sum = 125;
        for (unsigned char b : w.data)
            sum = static_cast<std::uint8_t>(sum + b);
        seg.insert(seg.end(), w.data.begin(), w.data.end());
        seg.push_back(static_cast<unsigned char>(breakChecksum ? sum + 1 : sum));
        return seg;
    }
    // A group with a chosen width and raw codes (for the decoder's own cases).
    static Bytes RawGroup(int width, const std::vector<int>& codes, bool eightBit)
    {
        // Skips the predictor: the codes are written as given, each cut to its low width bits.
        // They form a single group, so pass at most eight. At width 0 they add no bits and only
        // their number reaches the header.
        MOHSegmentWriter w(eightBit);
        w.Put(std::uint32_t(width), 4);
        for (int c : codes)
            w.Put(std::uint32_t(c), width);
        if (w.bitCount % 8)
            w.Flush(8 - w.bitCount % 8);
        Bytes seg(12, 0);
        PutLE32(seg, 4, std::uint32_t(eightBit ? std::int32_t(codes.size()) : -std::int32_t(codes.size())));
        std::uint8_t sum = 125;
        for (unsigned char b : w.data)
            sum = static_cast<std::uint8_t>(sum + b);
        seg.insert(seg.end(), w.data.begin(), w.data.end());
        seg.push_back(sum);
        return seg;
    }

private:
    explicit MOHSegmentWriter(bool eightBit) : eight(eightBit) {}

    // Packs the highest bit first. A fresh zero byte is added only when the previous one is full,
    // so only 1 bits need setting, and width 0 writes nothing.
    void Put(std::uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (bitCount % 8 == 0)
                data.push_back(0);
            if ((value >> i) & 1)
                data.back() |= static_cast<unsigned char>(0x80 >> (bitCount % 8));
            ++bitCount;
        }
    }
    // Only moves the count forward: the skipped bits are already 0 because Put appends zeroed
    // bytes. It must stay within the current byte, since it appends none.
    void Flush(int bits) { bitCount += bits; }

    // Moves a predictor weight towards a smaller error. The + 1 keeps the divisor from being 0
    // when r and x both are, and a zero r or x leaves c as it was. For r = 100 and x = 50 the step
    // is 120000 / 12501, cut to 9. The casts wrap large products to 32 bits.
    static std::int16_t Adapt(std::int16_t c, int r, int x)
    {
        const std::int32_t num = std::int32_t(std::uint32_t(24 * std::int64_t(r) * x));
        const std::int32_t den = std::int32_t(std::int64_t(r) * r + std::int64_t(x) * x + 1);
        return static_cast<std::int16_t>(c + num / den);
    }

    void Group(const std::vector<int>& values, size_t at, size_t count)
    {
        int r[8];
        for (size_t i = 0; i < count; ++i) {
            // The weights are in 1/256 units and T holds the sum of both, so x2 is weighted by T -
            // a1; the 128 rounds before the shift. All state starts at 0, so the first prediction
            // is 0 and the first residual is the value itself.
            const int pred = std::int32_t(std::uint32_t(std::int64_t(a1) * x1 + std::int64_t(T - a1) * x2 + 128)) >> 8;
            int residual = values[at + i] - pred;
            // The decoder wraps x to the segment's width, so residuals may too.
            residual = eight ? static_cast<std::int8_t>(residual) : static_cast<std::int16_t>(residual);
            r[i] = residual;
            const std::int16_t x = static_cast<std::int16_t>(values[at + i]);
            // Both weights adapt against the old x1 and x2, so the history may shift only
            // afterwards, and x2 must take x1 before x1 is replaced. Another order would give
            // different predictions from the next value on.
            a1 = Adapt(a1, residual, x1);
            T = Adapt(T, residual, x2);
            x2 = x1;
            x1 = x;
        }
        int width = 0;
        for (;; ++width) {
            // Width w covers -2^(w-1) to 2^(w-1) - 1: width 2 holds -2 to 1, width 9 holds -256 to
            // 255. Width 0 holds only 0, so a group predicted exactly costs just its 4 width bits.
            const int low = -((1 << width) >> 1), high = (1 << width) - 1 + low;
            bool fits = true;
            for (size_t i = 0; i < count; ++i)
                fits = fits && r[i] >= low && r[i] <= high;
            if (fits)
                break;
        }
        // The width field has 4 bits, so residuals must lie within -16384 to 16383. On failure the
        // assertion leaves only this method, and the group is not written.
        ASSERT_LE(width, 15);
        Put(std::uint32_t(width), 4);
        // Adding half the range makes each code non-negative: at width 9 a residual of 200 is
        // stored as 456.
        for (size_t i = 0; i < count; ++i)
            Put(std::uint32_t(r[i] + ((1 << width) >> 1)), width);
    }

    bool eight;
    Bytes data;
    int bitCount = 0;
    std::int16_t a1 = 0, T = 0, x1 = 0, x2 = 0;
};

// 22 fixed bytes followed by headerBlock filler bytes, whose length is stored at offset 4. The
// first segment is appended right behind them, at 62 for a block of 40.
Bytes FileHeader(std::uint32_t headerBlock)
{
    Bytes b(22 + headerBlock, 0x5A);
    PutLE32(b, 4, headerBlock);
    return b;
}

std::vector<int> Sine(int n, double amplitude, double period)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = int(std::lround(amplitude * std::sin(2 * M_PI * i / period)));
    return v;
}

class MOHSource : public PrivateTempFixture {
protected:
    std::string Write(const Bytes& bytes) { return PrivateTempFixture::Write(bytes, "in.moh"); }
    // Every sample of the source as 16-bit values.
    static std::vector<int> Decode(const LSoundSource& source)
    {
        std::vector<int> out(size_t(std::max(source.GetEndSample(), 0)));
        if (!out.empty())
            source.Read(out.data(), int(out.size()));
        // Sources deliver 16-bit samples shifted left by 4; this undoes the shift so they compare
        // with Scaled.
        for (int& v : out)
            v >>= 4;
        return out;
    }
};

// Expected output for decoded x values: factor 16 for 16-bit segments, 128 for 8-bit ones. The
// cast wraps like a 16-bit sample, so 2048 * 16 becomes -32768.
std::vector<int> Scaled(const std::vector<int>& x, int factor)
{
    std::vector<int> out;
    for (int v : x)
        out.push_back(std::int16_t(v * factor));
    return out;
}

TEST_F(MOHSource, SegmentsDecodeToWhatWasEncoded)
{
    // The amplitudes fit the segment types: 100 stays within int8, while 3000 needs the 16-bit
    // form and also wraps once scaled by 16.
    const auto wide = Sine(1000, 3000, 37.5);
    const auto narrow = Sine(333, 100, 11);
    Bytes file = FileHeader(40);
    for (const Bytes& seg : {MOHSegmentWriter::Segment(wide, false), MOHSegmentWriter::Segment(narrow, true)})
        file.insert(file.end(), seg.begin(), seg.end());
    const LSoundSource source = LMOHSource::OpenSource(Write(file).c_str());
    ASSERT_EQ(source.GetStatus(), 0);
    EXPECT_EQ(source.GetSampleRate(), 11025);
    EXPECT_EQ(source.GetChannels(), 1);
    ASSERT_EQ(source.GetEndSample(), 1333);
    std::vector<int> expected = Scaled(wide, 16);
    const auto tail = Scaled(narrow, 128);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Decode(source), expected);
    EXPECT_EQ(TempEntries(), 0);
}

TEST_F(MOHSource, DecoderCases)
{
    struct Case {
        const char* name;
        int width;
        std::vector<int> codes;
        bool eightBit;
        // Expected first sample. Code 456 at width 9 is 456 - 256 = 200 on a prediction of 0. As
        // 8-bit it wraps to -56, times 128 is -7168; as 16-bit it stays 200, times 16 is 3200.
        int first;
    } cases[] = {
        {"8-bit wraps 200 to -56", 9, {456}, true, -7168},
        {"16-bit keeps 200", 9, {456}, false, 3200},
        {"width 0 is pure prediction", 0, {0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = FileHeader(0);
        const Bytes seg = MOHSegmentWriter::RawGroup(c.width, c.codes, c.eightBit);
        file.insert(file.end(), seg.begin(), seg.end());
        const auto samples = Decode(LMOHSource::OpenSource(Write(file).c_str()));
        ASSERT_EQ(samples.size(), c.codes.size());
        EXPECT_EQ(samples[0], c.first);
    }
}

TEST_F(MOHSource, EmptySegmentChecksIts125AndGoesOn)
{
    Bytes file = FileHeader(0);
    const Bytes empty = MOHSegmentWriter::Segment({}, true);
    ASSERT_EQ(empty.size(), 13u);
    EXPECT_EQ(empty.back(), 125);
    const Bytes next = MOHSegmentWriter::Segment(Sine(50, 500, 9), false);
    // The empty segment comes first, so finding 50 samples shows that a count of 0 does not end
    // the file.
    for (const Bytes* seg : {&empty, &next})
        file.insert(file.end(), seg->begin(), seg->end());
    EXPECT_EQ(LMOHSource::OpenSource(Write(file).c_str()).GetEndSample(), 50);
}

TEST_F(MOHSource, DamageKeepsWhatWasDecoded)
{
    const auto a = Sine(400, 2000, 20), b = Sine(300, 1000, 13);
    // A bad checksum keeps that segment and drops everything after it.
    Bytes bad = FileHeader(0);
    for (const Bytes& seg : {MOHSegmentWriter::Segment(a, false, true), MOHSegmentWriter::Segment(b, false)})
        bad.insert(bad.end(), seg.begin(), seg.end());
    int badSegment = -1;
    EXPECT_EQ(LMOHSource::OpenSource(Write(bad).c_str(), &badSegment).GetEndSample(), 400);
    EXPECT_EQ(badSegment, 0) << "the damage is reported, not only cut off";

    // A file cut inside its second segment keeps every sample up to the cut.
    Bytes cut = FileHeader(0);
    for (const Bytes& seg : {MOHSegmentWriter::Segment(a, false), MOHSegmentWriter::Segment(b, false)})
        cut.insert(cut.end(), seg.begin(), seg.end());
    cut.resize(cut.size() - 200);
    const auto samples = Decode(LMOHSource::OpenSource(Write(cut).c_str(), &badSegment));
    // The variable still holds 0 from the damaged file, so -1 also shows that the call resets it.
    // A cut file is not reported as a bad segment.
    EXPECT_EQ(badSegment, -1);
    ASSERT_GT(samples.size(), 400u);
    ASSERT_LT(samples.size(), 700u);
    const auto expectedB = Scaled(b, 16);
    for (size_t i = 400; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], expectedB[i - 400]) << i;

    // Header only, a missing file, or a header block longer than the file: empty.
    EXPECT_EQ(LMOHSource::OpenSource(Write(FileHeader(30)).c_str()).GetEndSample(), 0);
    EXPECT_EQ(LMOHSource::OpenSource((dir + "/none.moh").c_str()).GetEndSample(), 0);
    // The file has only its 22 bytes. Added in 32 bits, 0xFFFFFFF0 + 22 wraps to 6, an offset that
    // would seem to lie inside the file.
    Bytes huge = FileHeader(0);
    PutLE32(huge, 4, 0xFFFFFFF0u);
    EXPECT_EQ(LMOHSource::OpenSource(Write(huge).c_str()).GetEndSample(), 0);
    EXPECT_EQ(TempEntries(), 0);
}

TEST_F(MOHSource, ChunkBoundariesDoNotChangeTheSamples)
{
    // Long segments cross the 4096-byte reads; the decoder resumes mid-field.
    const auto noiseLike = Sine(20000, 4000, 7.3);
    Bytes file = FileHeader(0);
    const Bytes seg = MOHSegmentWriter::Segment(noiseLike, false);
    // Guards the test itself: the segment must be long enough to cross several read boundaries, or
    // the comparison below would prove nothing about them.
    ASSERT_GT(seg.size(), 3 * 4096u);
    file.insert(file.end(), seg.begin(), seg.end());
    EXPECT_EQ(Decode(LMOHSource::OpenSource(Write(file).c_str())), Scaled(noiseLike, 16));
}

} // namespace
