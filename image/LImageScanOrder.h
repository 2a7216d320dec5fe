#pragma once

#include <cstdint>

// The order in which an iterator visits the pixels of its rectangle, as
// seen on screen (top row at the top). A run is one row or one column.
enum LImageScanOrder : int32_t {
    kScanRowsTopDown = 0,                 // rows top to bottom, each left to right
    kScanColumnsRightToLeftTopDown = 1,   // columns right to left, each top to bottom
    kScanRowsBottomUpRightToLeft = 2,     // rows bottom to top, each right to left
    kScanColumnsLeftToRightBottomUp = 3,  // columns left to right, each bottom to top
    kScanColumnsLeftToRightTopDown = 4,   // columns left to right, each top to bottom
    kScanRowsBottomUp = 5,                // rows bottom to top, each left to right
    kScanColumnsRightToLeftBottomUp = 6,  // columns right to left, each bottom to top
    kScanRowsTopDownRightToLeft = 7,      // rows top to bottom, each right to left
};
