#pragma once

#include "LImageBuffer.h"
#include "LPaintContext.h"
#include "LPaintSurface.h"

#include <memory>

class DirectPainter;

// Draws into a B8G8R8A8 image buffer (straight alpha) through a working copy
// that is written back when the painter goes: the first memory row is y 0,
// integer coordinates are pixel centres, anti-aliasing is off. Pixels nothing
// was drawn on come back byte for byte. Any other format, or no memory for
// the copy, gives a context that draws nothing and leaves the buffer as it
// was.
class LImageBufferPainter : public LPaintSurface {
public:
    explicit LImageBufferPainter(LImageBuffer& target);
    ~LImageBufferPainter() override;
    LImageBufferPainter(const LImageBufferPainter&) = delete;
    LImageBufferPainter& operator=(const LImageBufferPainter&) = delete;

    LPaintContext& GetContext() { return *mContext; }

private:
    bool CopyTargetToWorking();
    void CopyWorkingToTarget();

    LImageBuffer& mTarget;
    LImageBuffer mWorking;
    std::unique_ptr<DirectPainter> mPainter;
    std::unique_ptr<LPaintContext> mContext;
};
