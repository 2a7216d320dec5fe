#pragma once
// Runs a geometry kernel of image/processing on a frame's pixels, chosen by
// pixel format. Both buffers must be valid first; R8G8B8A8 frames are moved
// as the 4-byte pixels they are, like B8G8R8A8 (the kernels never read what
// the channels mean), so they never come out unwritten.

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LImgProRotoClip.h"
#include "LImgProRotoClipYUV420P.h"
#include "LImgProScaleBi.h"
#include "LImgProScaleBiFast.h"

// Bytes per pixel of the packed codes the turn-and-clip kernel handles
// (0-5); 0 for any other code.
unsigned long LRotoClipPixelBytes(pixelformat_t code);

// Turns and clips `in` into `out`; does nothing unless both are valid and
// of a packed code 0-5.
void LApplyImageProcess(LImageBuffer& out, const LImageBuffer& in, LImgProRotoClip& op);
// The same with a result: 2 (not handled) for any other code or an invalid
// buffer.
LProcessResult LApplyImageProcess(LImageBuffer& out, const LImageBuffer& in, LImgProRotoClip& op,
                                  LProcessInterface& job);
// The turn-and-clip of a geometry source: the YUV 4:2:0 operation when it
// has one, else the packed one; false when neither handles the frame.
bool LApplyRotoClip(LImageBuffer& out, const LImageBuffer& in, LImgProRotoClip* packed,
                    const LImgProRotoClipYUV420P* yuv, LProcessInterface& job);
// Bilinear scaling of packed codes 0-5; does nothing for others or invalid
// buffers.
void LApplyImageProcess(LImageBuffer& out, const LImageBuffer& in, LImgProScaleBi& scaler);
// The fast B8G8R8A8 scaler, which also takes R8G8B8A8.
void LApplyScaleBiFast(LImageBuffer& out, const LImageBuffer& in, const LImgProScaleBiFast& scaler);
