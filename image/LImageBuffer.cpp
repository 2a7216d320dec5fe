/*
 * Manages the pixel memory of an image and finds planes and rows in it. Create and CreateIfChanged
 * go through Allocate, which reuses or replaces the store, while AdoptStore installs one made
 * elsewhere. The store mode decides how GetPlaneData reads the store's data, and GetScreenRow and
 * Clear build on that, so format, mode and store must change together.
 */
#include "LImageBuffer.h"

#include "LImageBufferStoreHeap.h"
#include "LImageIterator.h"

#include <cstring>

namespace {

// Sizes the 32-bit size field cannot carry, including its all-ones value.
constexpr uint64_t kLargestBufferBytes = 0xFFFFFFFEull;

} // namespace

void LImageBuffer::Reset()
{
    pStore.reset();
    mFormat = LImageFormat();
    // A plane-pointer mode left behind would make GetPlaneData read the next block's pixels as
    // pointers.
    iStoreMode = kImageStoreModeBlock;
}

bool LImageBuffer::IsValid() const
{
    if (!pStore || mFormat.code == kPixelFormatNone || mFormat.width <= 0 || mFormat.height <= 0 || mFormat.stride == 0)
        return false;
    // Chroma strides matter only to planar formats; others may leave them zero.
    if (LPixelFormatIsPlanar(mFormat.code) && (mFormat.strideU == 0 || mFormat.strideV == 0))
        return false;
    return true;
}

void LImageBuffer::Create(pixelformat_t code, int32_t width, int32_t height)
{
    Allocate(LImageFormat::WithDefaultAlignment(code, width, height));
}

void LImageBuffer::CreateIfChanged(pixelformat_t code, int32_t width, int32_t height)
{
    if (IsValid() && mFormat.code == code && mFormat.width == width && mFormat.height == height)
        return;
    Allocate(LImageFormat::WithDefaultAlignment(code, width, height));
}

void LImageBuffer::Allocate(const LImageFormat& format)
{
    // A store in another mode may hold an array of plane pointers, so it is never reused as pixel
    // memory.
    if (iStoreMode != kImageStoreModeBlock)
        Reset();
    mFormat = format;
    iStoreMode = kImageStoreModeBlock;

    const uint64_t size64 = mFormat.CalculateBufferSize64();
    // Checked in 64 bits before the 32-bit size is used: 40000 x 40000 pixels of 4 bytes need
    // 6,400,000,000 bytes. The format stays set but the store goes, so IsValid returns false.
    if (size64 > kLargestBufferBytes) {
        pStore.reset();
        return;
    }
    const uint32_t size = mFormat.CalculateBufferSize();
    if (pStore && pStore->IsCompatibleStore(kImageStoreHeap, size))
        return;

    // The old store is released only after the new one is built, so both take up memory for a
    // moment.
    auto store = std::make_unique<LImageBufferStoreHeap>(size);
    pStore = std::move(store);
    if (!pStore->GetData()) {
        // A zero size or a failed allocation: the empty buffer.
        Reset();
    }
}

void LImageBuffer::AdoptStore(std::unique_ptr<LImageBufferStore> store, int32_t storeMode, const LImageFormat& format)
{
    pStore = std::move(store);
    iStoreMode = storeMode;
    mFormat = format;
}

const uint8_t* LImageBuffer::GetPlaneData(int plane) const
{
    if (!pStore || plane < 0 || plane > 2)
        return nullptr;
    uint8_t* data = pStore->GetData();
    if (!data)
        return nullptr;
    // Here the data is an array of addresses, and the planes need not be adjacent.
    if (iStoreMode == kImageStoreModePlanePointers)
        return reinterpret_cast<uint8_t* const*>(data)[plane];
    if (plane == 0)
        return data;
    // Chroma planes follow the first one, U before V.
    const uint64_t lumaBytes = uint64_t(mFormat.height > 0 ? mFormat.height : 0) * mFormat.stride;
    // With height 4, stride 4, two chroma rows and strideU 2, U starts at byte 16 and V at 16 + 2
    // * 2 = 20. The 64-bit products keep large planes from overflowing.
    const uint64_t chromaRows = uint64_t(mFormat.ChromaRows() > 0 ? mFormat.ChromaRows() : 0);
    if (plane == 1)
        return data + lumaBytes;
    return data + lumaBytes + chromaRows * mFormat.strideU;
}

uint8_t* LImageBuffer::GetPlaneData(int plane)
{
    return const_cast<uint8_t*>(static_cast<const LImageBuffer*>(this)->GetPlaneData(plane));
}

const uint8_t* LImageBuffer::GetScreenRow(int32_t row) const
{
    const uint8_t* first = GetPlaneData(0);
    if (!first || row < 0 || row >= mFormat.height)
        return nullptr;
    // In a bottom-up buffer of height 3, screen row 0 is memory row 2.
    const int32_t memoryRow = mFormat.bottomUp ? mFormat.height - 1 - row : row;
    return first + uint64_t(memoryRow) * mFormat.stride;
}

uint8_t* LImageBuffer::GetScreenRow(int32_t row)
{
    return const_cast<uint8_t*>(static_cast<const LImageBuffer*>(this)->GetScreenRow(row));
}

LProcessResult LImageBuffer::Clear(LProcessInterface& job, LPixelColour colour)
{
    if (!IsValid())
        return kProcessDone;

    // Write the top row as seen on screen.
    LImageIterator top(*this, 0, 0, mFormat.width, 1, kScanRowsTopDown);
    if (!top.HasWriter()) {
        // No pixel writer for this format: copying an unwritten row over
        // the plane would only spread whatever was there.
        return kProcessDone;
    }
    for (; top.IsOnPixel(); ++top)
        top.Write(colour);

    // Copy its whole stride over every other row of the first plane.
    const uint8_t* source = GetScreenRow(0);
    for (int32_t row = 1; row < mFormat.height; ++row) {
        // A stop leaves this row and those below it with their old pixels.
        if (job.IsToStop())
            return kProcessStopped;
        std::memcpy(GetScreenRow(row), source, mFormat.stride);
    }
    return kProcessDone;
}

LProcessResult LImageBuffer::Clear(LPixelColour colour)
{
    LProcessInterfaceVoid job;
    return Clear(job, colour);
}
