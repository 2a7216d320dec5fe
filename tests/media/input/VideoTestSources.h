#pragma once
// Sources of made-up frames for the processing-source tests: every byte a
// function of plane, row and column, in any format and orientation; frames
// 40 ms apart.

#include "LVideoSourceBase.h"

#include <cstdint>

namespace videotest {

// The byte of the pattern at a place of a plane (the row counted from the top
// as seen on screen).
inline uint8_t PatternByte(int plane, int row, int byteInRow, int frame)
{
    return uint8_t(plane * 71 + row * 13 + byteInRow * 7 + frame * 3);
}

class PatternSource : public LVideoSourceBase {
public:
    PatternSource(pixelformat_t code, int width, int height, int frames = 3, bool bottomUp = false)
        : iFrames(frames)
    {
        mFormat.image.code = code;
        mFormat.image.width = width;
        mFormat.image.height = height;
        mFormat.image.SetDefaultAlignment();
        mFormat.image.bottomUp = bottomUp;
        mFormat.frameRate = 25;
        iLength = frames * 40;
    }
    void SetAspect(LAspectRatio aspect) { mFormat.aspect = aspect; }

    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        if (iNext >= iFrames)
            return false;
        Fill(frame.image, iNext);
        frame.timeMs = iPosition = iNext * 40;
        ++iNext;
        return true;
    }
    bool Seek(int ms) override
    {
        iNext = ms / 40;
        return true;
    }
    bool IsEnd() override { return iNext >= iFrames; }

    // Frame `index` as this source delivers it.
    void Fill(LImageBuffer& image, int index) const
    {
        const LImageFormat& f = mFormat.image;
        image.Create(f.code, f.width, f.height);
        image.SetBottomUp(f.bottomUp);
        const int planes = LPixelFormatIsPlanar(f.code) ? 3 : 1;
        for (int p = 0; p < planes; ++p) {
            const int rows = p == 0 ? f.height : f.ChromaRows();
            const uint32_t stride = p == 0 ? f.stride : (p == 1 ? f.strideU : f.strideV);
            const int rowBytes = p == 0 ? int(LPlaneRowBytes(f)) : (f.width + 1) / 2;
            for (int y = 0; y < rows; ++y) {
                const int memoryRow = p == 0 && f.bottomUp ? rows - 1 - y : y;
                uint8_t* row = image.GetPlaneData(p) + size_t(memoryRow) * stride;
                for (int x = 0; x < rowBytes; ++x)
                    row[x] = PatternByte(p, y, x, index);
            }
        }
    }

    static uint64_t LPlaneRowBytes(const LImageFormat& f)
    {
        return LPixelFormatIsPlanar(f.code) ? uint64_t(f.width) : LPixelFormatRowBytes(f.code, f.width);
    }

private:
    int iFrames;
    int iNext = 0;
};

} // namespace videotest
