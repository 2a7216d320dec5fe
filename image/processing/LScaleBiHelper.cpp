#include "LScaleBiHelper.h"

#include <array>

namespace {

constexpr std::array<uint8_t, 256> MakeDivTable()
{
    std::array<uint8_t, 256> table{};
    for (int n = 1; n < 256; ++n)
        table[n] = uint8_t(255 / n);
    return table;
}

constexpr std::array<uint8_t, 256> kDivTable = MakeDivTable();

} // namespace

constinit const uint8_t arScaleBiHelperDivTable[256] = {
#define ROW(i) kDivTable[i], kDivTable[i + 1], kDivTable[i + 2], kDivTable[i + 3], kDivTable[i + 4], \
               kDivTable[i + 5], kDivTable[i + 6], kDivTable[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

const uint8_t* LScaleBiHelperGetDivTable()
{
    return arScaleBiHelperDivTable;
}
