#pragma once

// What the bilinear scalers share: the division table that turns a run
// length into a weight step, and the vertical scheme that places scaled
// source rows on destination rows and fills the rows between them.

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Entry n is 255 div n (entry 0 is 0); entry n + 1 is the weight step when
// n positions lie between two anchors.
extern const uint8_t arScaleBiHelperDivTable[256];

const uint8_t* LScaleBiHelperGetDivTable();

// Runs are counted without limit, but the weights are 8 bits wide: runs of
// more than 254 positions take the smallest step and weights stop at 255,
// so the table is never read past its end.
constexpr int32_t kScaleBiLongestRun = 254;
constexpr uint32_t kScaleBiMaxWeight = 255;

inline uint32_t LScaleBiStep(const uint8_t* table, int32_t run)
{
    return table[std::min(run, kScaleBiLongestRun) + 1];
}

inline uint32_t LScaleBiWeight(const uint8_t* table, int32_t k, int32_t run)
{
    return std::min(uint32_t(k) * LScaleBiStep(table, run), kScaleBiMaxWeight);
}

// Row blend of bytes: out = (a * 256 + (b - a) * w) >> 8, the floor of
// a + (b - a) * w / 256. The vector path gives the scalar bytes.
void LScaleBiBlendBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, size_t count);
void LScaleBiBlendBytesScalar(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, size_t count);
// Row average of bytes, rounded down.
void LScaleBiAverageBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t count);

// The midpoint stepper over rows. `Rows` gives:
//   uint8_t* Row(int32_t d)                     destination row d in image order
//   void Scale(uint8_t* dst, int32_t s)         source row s scaled into dst
//   void Blend(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint32_t w)
// Shrinking uses the destination's top and bottom rows as scratch lines and
// writes them last; growing blends pending rows from the two anchor rows
// already in the destination. Rows after the last anchor repeat it.
template <class Rows>
void LScaleBiRows(Rows& rows, const uint8_t* table, int32_t dstHeight, int32_t srcHeight)
{
    const int32_t ld = dstHeight - 1;
    const int32_t ls = srcHeight - 1;
    if (ld < ls) {
        uint8_t* top = rows.Row(0);
        uint8_t* bottom = rows.Row(ld);
        int64_t e = 2 * int64_t(ld) - ls;
        int32_t n = 0, d = 0, s = 0;
        for (int32_t i = 0; i < ls; ++i) {
            if (e < 0) {
                ++n;
                e += 2 * int64_t(ld);
            } else {
                ++d;
                if (n == 0) {
                    rows.Scale(rows.Row(d), s + 1);
                } else {
                    rows.Scale(top, s);
                    rows.Scale(bottom, s + 1);
                    rows.Blend(rows.Row(d), top, bottom, LScaleBiStep(table, n));
                }
                n = 0;
                e += 2 * (int64_t(ld) - ls);
            }
            ++s;
        }
        if (e < 0) {
            if (n == 0) {
                rows.Scale(rows.Row(d), s);
            } else {
                rows.Scale(top, s - 1);
                rows.Scale(bottom, s);
                rows.Blend(rows.Row(d), top, bottom, LScaleBiStep(table, n));
            }
        }
        rows.Scale(top, 0);
        rows.Scale(bottom, ls);
        return;
    }

    rows.Scale(rows.Row(0), 0);
    int64_t e = 2 * int64_t(ls) - ld;
    int32_t n = 0, d = 0, s = 0;
    for (int32_t i = 0; i < ld; ++i) {
        ++d;
        if (e < 0) {
            ++n;
            e += 2 * int64_t(ls);
        } else {
            ++s;
            uint8_t* anchor = rows.Row(d);
            rows.Scale(anchor, s);
            const uint8_t* previous = rows.Row(d - n - 1);
            for (int32_t k = 1; k <= n; ++k)
                rows.Blend(rows.Row(d - n - 1 + k), previous, anchor, LScaleBiWeight(table, k, n));
            n = 0;
            e += 2 * (int64_t(ls) - ld);
        }
    }
    for (int32_t k = 1; k <= n; ++k)
        rows.Scale(rows.Row(d - n + k), s);
}
