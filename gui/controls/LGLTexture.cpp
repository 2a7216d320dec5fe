/*
 * Puts a 32-bit picture into an OpenGL texture, either at its own size or in the corner of a
 * power-of-two square. Create has to succeed before LoadFromImageBuffer does anything, and it sets
 * which of the two layouts later loads use. The allocated size is kept apart from the picture's
 * size, so the next picture can reuse the storage and a drawer knows which part is filled.
 */
#include "LGLTexture.h"

#include "LGLContext.h"
#include "LImageBuffer.h"

#include <epoxy/gl.h>

uint32_t LGLTexturePowerOfTwoSide(int32_t width, int32_t height)
{
    const int32_t larger = width > height ? width : height;
    if (larger <= 0)
        return 0;
    uint32_t side = 1;
    // 640 x 480 gives 1024, and 512 x 512 stays 512. The largest int32_t needs 2^31, which fits
    // only because side is unsigned.
    while (side < uint32_t(larger))
        side <<= 1;
    return side;
}

LGLTexture::~LGLTexture()
{
    Destroy();
}

bool LGLTexture::Create(bool nonPowerOfTwo)
{
    Destroy();
    LGLCountCall();
    while (glGetError() != GL_NO_ERROR) { } // what an earlier step left is not ours
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // GL errors stay set until read, so this one check covers the calls since the loop above.
    if (name == 0 || glGetError() != GL_NO_ERROR) {
        if (name != 0)
            glDeleteTextures(1, &name);
        return false;
    }
    iName = name;
    bNonPowerOfTwo = nonPowerOfTwo;
    return true;
}

void LGLTexture::Bind() const
{
    LGLCountCall();
    glBindTexture(GL_TEXTURE_2D, iName);
}

void LGLTexture::UnBind() const
{
    LGLCountCall();
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool LGLTexture::LoadFromImageBuffer(const LImageBuffer& buffer)
{
    const pixelformat_t code = buffer.GetCode();
    if (iName == 0 || (code != kPixelFormatB8G8R8A8 && code != kPixelFormatR8G8B8A8) || !buffer.IsValid())
        return false;
    const uint8_t* pixels = buffer.GetPlaneData(0);
    const int32_t width = buffer.GetWidth();
    const int32_t height = buffer.GetHeight();
    const uint32_t stride = buffer.GetStride();
    // GL counts row length in whole pixels: a picture 100 wide needs a stride of at least 400, and
    // 402 is refused.
    if (pixels == nullptr || width <= 0 || height <= 0 || stride % 4 != 0 || stride / 4 < uint32_t(width))
        return false;
    GLint maxSide = 0;
    LGLCountCall();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const uint32_t side = bNonPowerOfTwo ? 0 : LGLTexturePowerOfTwoSide(width, height);
    const uint32_t wantWidth = bNonPowerOfTwo ? uint32_t(width) : side;
    const uint32_t wantHeight = bNonPowerOfTwo ? uint32_t(height) : side;
    if (maxSide > 0 && (wantWidth > uint32_t(maxSide) || wantHeight > uint32_t(maxSide)))
        return false;

    // B8G8R8A8 are the bytes B, G, R, A: BGRA with the reversed packed type
    // reads them alike on every byte order.
    const GLenum format = code == kPixelFormatB8G8R8A8 ? GL_BGRA : GL_RGBA;
    const GLenum type = code == kPixelFormatB8G8R8A8 ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
    glBindTexture(GL_TEXTURE_2D, iName);
    // In a square, going from 600 x 400 to 700 x 500 keeps the 1024 storage. The null data only
    // reserves texels; those beyond the picture stay undefined.
    if (wantWidth != iWidth || wantHeight != iHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(wantWidth), GLsizei(wantHeight), 0, format, type, nullptr);
        iWidth = wantWidth;
        iHeight = wantHeight;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(stride / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, pixels);
    // Unpack settings belong to the context, so a row length left here would skew the next upload
    // made by other code.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    iImageWidth = width;
    iImageHeight = height;
    bBottomUp = buffer.IsBottomUp();
    return true;
}

void LGLTexture::Destroy()
{
    if (iName != 0) {
        LGLCountCall();
        GLuint name = iName;
        glDeleteTextures(1, &name);
    }
    Forget();
}

void LGLTexture::Forget()
{
    iName = 0;
    // The sizes must go with the name: otherwise a new texture given a picture of the old size
    // would skip glTexImage2D and have no storage.
    iWidth = iHeight = 0;
    iImageWidth = iImageHeight = 0;
    bBottomUp = false;
}
