#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LPixelFormatTags.h"

#include <cstdint>

// Runs a pixel effect over every pixel of a buffer of the tag's format, top
// row first, asking the job before each row whether to stop and reporting
// progress about every tenth of the rows. The effect supplies
// `void Process(Tag, uint8_t* pixel) const` for each format it covers.
// A buffer without pixels, or of another format, is left alone.
template <class PixelFormat, class Effect>
LProcessResult ProcessImagePixelEffect(const Effect& effect, LImageBuffer& buffer, LProcessInterface& job)
{
    if (!buffer.IsValid() || buffer.GetCode() != PixelFormat::kCode)
        return kProcessDone;

    const int32_t height = buffer.GetHeight();
    const int32_t width = buffer.GetWidth();
    job.SetProgress(0.0);
    int32_t mark = height / 10;
    for (int32_t row = 0; row < height; ++row) {
        if (job.IsToStop())
            return kProcessStopped;
        uint8_t* pixel = buffer.GetScreenRow(row);
        for (int32_t x = 0; x < width; ++x, pixel += PixelFormat::kBytesPerPixel)
            effect.Process(PixelFormat{}, pixel);
        const int32_t rowsDone = row + 1;
        if (rowsDone > mark) {
            job.SetProgress(double(rowsDone) / double(height));
            mark = height / 10 + rowsDone;
        }
    }
    return kProcessDone;
}

// Runs the effect's instance for the buffer's pixel format (B8G8R8A8,
// B8G8R8, B5G6R5, B5G5R5A1 or B5G5R5X1) with a job that never stops; other
// formats stay unchanged.
template <class Effect>
void LApplyImageProcess(LImageBuffer& buffer, Effect& effect)
{
    LProcessInterfaceVoid job;
    switch (buffer.GetCode()) {
    case kPixelFormatB8G8R8A8: ProcessImagePixelEffect<LPFB8G8R8A8>(effect, buffer, job); break;
    case kPixelFormatB8G8R8: ProcessImagePixelEffect<LPFB8G8R8>(effect, buffer, job); break;
    case kPixelFormatB5G6R5: ProcessImagePixelEffect<LPFB5G6R5>(effect, buffer, job); break;
    case kPixelFormatB5G5R5A1: ProcessImagePixelEffect<LPFB5G5R5A1>(effect, buffer, job); break;
    case kPixelFormatB5G5R5X1: ProcessImagePixelEffect<LPFB5G5R5X1>(effect, buffer, job); break;
    default: break;
    }
}
