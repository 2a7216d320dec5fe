/*
 * Gives callers a Cairo drawing context over a pixel buffer by working on a private copy. The
 * constructor copies the pixels into mWorking, lays a DirectPainter over them and wraps its Cairo
 * context for GetContext; the destructor takes these down in reverse and copies the rows back. A
 * null mPainter marks a failed start, and then nothing is written back. The target is held by
 * reference and must outlive the painter.
 */
#include "LImageBufferPainter.h"

#include "DirectPainter.h"

#include <cairo.h>

#include <cstring>
#include <limits>

namespace {

constexpr size_t kBytesPerPixel = 4;

// The buffer's rows can be addressed without overflow.
bool FitsInMemory(int32_t width, int32_t height, size_t stride)
{
    if (width < 1 || height < 1)
        return false;
    const size_t rowBytes = size_t(width) * kBytesPerPixel;
    // Stride is tested first: it is then at least 4, so the division cannot be by zero. The last
    // test keeps width * 4 within an int.
    return stride >= rowBytes && size_t(height) <= std::numeric_limits<size_t>::max() / stride &&
           size_t(width) <= size_t(std::numeric_limits<int>::max()) / kBytesPerPixel;
}

} // namespace

LImageBufferPainter::LImageBufferPainter(LImageBuffer& target) : mTarget(target)
{
    cairo_t* cr = nullptr;
    if (CopyTargetToWorking()) {
        mPainter = std::make_unique<DirectPainter>(mWorking.GetPlaneData(0), mWorking.GetWidth(),
                                                   mWorking.GetHeight(), mWorking.GetStride());
        cr = mPainter->GetContext();
        if (!cr)
            mPainter.reset();
    }
    mContext = std::make_unique<LPaintContext>(cr, nullptr, 0.0f, 0.0f, float(mWorking.GetWidth()),
                                               float(mWorking.GetHeight()));
    if (cr) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        mContext->mBaseTransform = {float(m.xx), float(m.yx), float(m.xy), float(m.yy), float(m.x0), float(m.y0)};
    }
}

LImageBufferPainter::~LImageBufferPainter()
{
    // mContext holds the Cairo context obtained from mPainter, so it goes first.
    mContext.reset();
    if (!mPainter)
        return;
    mPainter.reset(); // back to straight alpha
    CopyWorkingToTarget();
}

bool LImageBufferPainter::CopyTargetToWorking()
{
    if (!mTarget.IsValid() || mTarget.GetCode() != kPixelFormatB8G8R8A8 ||
        !FitsInMemory(mTarget.GetWidth(), mTarget.GetHeight(), mTarget.GetStride()))
        return false;
    mWorking.Create(kPixelFormatB8G8R8A8, mTarget.GetWidth(), mTarget.GetHeight());
    if (!mWorking.IsValid() || !FitsInMemory(mWorking.GetWidth(), mWorking.GetHeight(), mWorking.GetStride()))
        return false;
    // Row by row, since the two strides may differ; padding after width * 4 bytes is not copied.
    const size_t rowBytes = size_t(mTarget.GetWidth()) * kBytesPerPixel;
    for (int32_t y = 0; y < mTarget.GetHeight(); ++y)
        std::memcpy(mWorking.GetPlaneData(0) + size_t(y) * mWorking.GetStride(),
                    mTarget.GetPlaneData(0) + size_t(y) * mTarget.GetStride(), rowBytes);
    return true;
}

void LImageBufferPainter::CopyWorkingToTarget()
{
    const size_t rowBytes = size_t(mTarget.GetWidth()) * kBytesPerPixel;
    for (int32_t y = 0; y < mTarget.GetHeight(); ++y)
        std::memcpy(mTarget.GetPlaneData(0) + size_t(y) * mTarget.GetStride(),
                    mWorking.GetPlaneData(0) + size_t(y) * mWorking.GetStride(), rowBytes);
}
