#pragma once

#include "LImageBufferStore.h"
#include "LImageFormat.h"
#include "LImageJob.h"
#include "LPixelColour.h"

#include <cstdint>
#include <memory>

// How a store's data pointer is read.
constexpr int32_t kImageStoreModeBlock = 0;         // one block holds every plane
constexpr int32_t kImageStoreModePlanePointers = 1; // an array of plane pointers

// Pixels in a given format with their owned store. A buffer is born empty,
// becomes valid through Create or CreateIfChanged and is never shared.
class LImageBuffer {
public:
    LImageBuffer() = default;
    LImageBuffer(const LImageBuffer&) = delete;
    LImageBuffer& operator=(const LImageBuffer&) = delete;
    LImageBuffer(LImageBuffer&&) noexcept = default;
    LImageBuffer& operator=(LImageBuffer&&) noexcept = default;

    // Releases the store and returns to the empty buffer.
    void Reset();

    // Applies a new format (default alignment, no resolution, top-down) and
    // gives the buffer pixel memory, reusing a compatible store; old pixels
    // are not cleared. Afterwards the buffer is valid, or has the format but
    // no store.
    void Create(pixelformat_t code, int32_t width, int32_t height);
    // As Create, but a valid buffer of the same code and size is left alone
    // (stride, bottom-up flag and resolution included).
    void CreateIfChanged(pixelformat_t code, int32_t width, int32_t height);

    // Installs a store brought from outside (a decoder's frame) together
    // with the format that describes it.
    void AdoptStore(std::unique_ptr<LImageBufferStore> store, int32_t storeMode, const LImageFormat& format);

    bool IsValid() const;

    const LImageFormat& GetFormat() const { return mFormat; }
    pixelformat_t GetCode() const { return mFormat.code; }
    int32_t GetWidth() const { return mFormat.width; }
    int32_t GetHeight() const { return mFormat.height; }
    uint32_t GetStride() const { return mFormat.stride; }
    bool IsBottomUp() const { return mFormat.bottomUp; }
    void SetBottomUp(bool bottomUp) { mFormat.bottomUp = bottomUp; }
    void SetResolution(int32_t x, int32_t y)
    {
        mFormat.resolutionX = x;
        mFormat.resolutionY = y;
    }

    int32_t GetStoreMode() const { return iStoreMode; }
    const LImageBufferStore* GetStore() const { return pStore.get(); }

    // Start of plane 0, 1 or 2; null without a store.
    uint8_t* GetPlaneData(int plane);
    const uint8_t* GetPlaneData(int plane) const;

    // Row `row` of the first plane as seen on screen (0 the top row),
    // honouring the bottom-up flag; null outside the buffer.
    uint8_t* GetScreenRow(int32_t row);
    const uint8_t* GetScreenRow(int32_t row) const;

    // Fills every pixel with one colour: the top row through a pixel writer,
    // the others as row copies, asking the job before each copy whether to
    // stop. Formats without a pixel writer are left as they are.
    LProcessResult Clear(LProcessInterface& job, LPixelColour colour);
    LProcessResult Clear(LPixelColour colour);

private:
    void Allocate(const LImageFormat& format);

    LImageFormat mFormat;
    int32_t iStoreMode = kImageStoreModeBlock;
    std::unique_ptr<LImageBufferStore> pStore;
};
