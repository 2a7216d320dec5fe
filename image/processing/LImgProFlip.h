#pragma once

// Mirrors image buffers left to right, top to bottom or both (a half turn),
// in place or into a second buffer of the same geometry. Packed formats 0 to
// 4 and planar YUV 4:2:0 (codes 7 and 8).
//
// Work into another buffer needs a destination with its own pixels and the
// source's code, width, height and strides; any other destination is refused
// (2) without a byte written. The same buffer object as destination and
// source is flipped in place. Results: 0 done, 1 stopped by the job (rows
// done so far stay), 2 format, mode or destination not handled.

#include "LImageBuffer.h"
#include "LImageJob.h"

#include <cstdint>

class LImgProFlip {
public:
    static constexpr int32_t kModeCopy = 0;
    static constexpr int32_t kModeHorizontal = 1;
    static constexpr int32_t kModeVertical = 2;
    static constexpr int32_t kModeBoth = 3;

    int32_t mode = kModeCopy;

    // The entry: dispatches on the source's pixel format.
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& destination, const LImageBuffer& source) const;

    // One packed pixel type: dispatches on the mode.
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& destination, const LImageBuffer& source) const;

    // YUV 4:2:0 into another buffer: vertical only (mode 3 writes the
    // vertical flip and yields 2, mode 1 yields 2, mode 0 copies).
    LProcessResult ProcessImageYUV420P(LProcessInterface& job, LImageBuffer& destination,
                                       const LImageBuffer& source) const;
    // YUV 4:2:0 in place, every mode.
    LProcessResult ProcessImageYUV420P(LProcessInterface& job, LImageBuffer& buffer) const;
};

// The three operations over one packed pixel type. The B8G8R8A8 instances
// run to the end without asking the job.
class LImgProFlipHorizontal {
public:
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& buffer);
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& destination, const LImageBuffer& source);
};

class LImgProFlipVertical {
public:
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& buffer);
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& destination, const LImageBuffer& source);
};

class LImgProFlipHorizontalAndVertical {
public:
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& buffer);
    template <class P>
    LProcessResult ProcessImage(LProcessInterface& job, LImageBuffer& destination, const LImageBuffer& source);
};
