#pragma once

// Bilinear scaling of packed images (B8G8R8A8, B8G8R8, B5G6R5, B5G5R5A1,
// B5G5R5X1) to the size of a destination of the same format, with integer
// blends whose weights come from the shared division table.

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LPixelFormatTags.h"

#include <cstdint>

class LImgProScaleBi {
public:
    // The division table; the owner sets it from LScaleBiHelperGetDivTable.
    const uint8_t* pDivTable = nullptr;

    // Scales src into dst, both holding pixels of type P. Refuses (2, nothing
    // written) a width or height of 1 in either buffer, an unusable buffer,
    // or a missing table. The job is not consulted.
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& dst, const LImageBuffer& src) const;

    // The packed-format dispatcher: both buffers must be usable and of the
    // same code, one of 0 to 4; anything else yields 2 with nothing written.
    LProcessResult ProcessImageAnyFormat(LProcessInterface& job, LImageBuffer& dst, const LImageBuffer& src) const;

    // Scales one row of srcLast + 1 pixels into dstLast + 1 pixels; writes
    // dst[0..dstLast] and reads src[0..srcLast] only.
    template <class P>
    void DrawLine(uint8_t* dst, const uint8_t* src, int32_t dstLast, int32_t srcLast) const;
};
