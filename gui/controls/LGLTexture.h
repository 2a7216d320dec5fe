#pragma once
// A texture that takes a 32-bit image buffer (B8G8R8A8 or R8G8B8A8), row by
// row at the buffer's own stride, so padded rows are never read as pixels
// and a buffer of another depth is refused rather than read past its end.
// Calls need the owning context current (main thread).

#include <cstdint>

class LImageBuffer;

// The side of the square power-of-two texture that holds width x height:
// the smallest power of two not below the larger of the two (0 when empty).
uint32_t LGLTexturePowerOfTwoSide(int32_t width, int32_t height);

class LGLTexture {
public:
    LGLTexture() = default;
    ~LGLTexture();
    LGLTexture(const LGLTexture&) = delete;
    LGLTexture& operator=(const LGLTexture&) = delete;

    // A new name, linear filtering, clamped edges. nonPowerOfTwo: the
    // renderer takes textures of any size (each picture gets its own size);
    // otherwise pictures go into power-of-two squares.
    bool Create(bool nonPowerOfTwo);
    void Bind() const;
    void UnBind() const;
    // Uploads the first plane. The storage is allocated again only when the
    // picture's size changes; otherwise one sub-image upload. False for a
    // buffer without a store, of another code, or with a stride that is not
    // whole pixels.
    bool LoadFromImageBuffer(const LImageBuffer& buffer);
    // Deletes the name (context current) and returns to the fresh state.
    void Destroy();
    // Forgets the name without a GL call: its context is already gone.
    void Forget();

    uint32_t GetName() const { return iName; }
    // Allocated size in texels.
    uint32_t GetWidth() const { return iWidth; }
    uint32_t GetHeight() const { return iHeight; }
    // The picture last uploaded, in texels from 0, 0.
    int32_t GetImageWidth() const { return iImageWidth; }
    int32_t GetImageHeight() const { return iImageHeight; }
    // The last picture's first row in memory is its bottom row.
    bool IsBottomUp() const { return bBottomUp; }

private:
    uint32_t iName = 0;
    bool bNonPowerOfTwo = false;
    uint32_t iWidth = 0, iHeight = 0;
    int32_t iImageWidth = 0, iImageHeight = 0;
    bool bBottomUp = false;
};
