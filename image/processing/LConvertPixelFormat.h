#pragma once

class LImageBuffer;

// A converter between two pixel formats: (destination, read-only source),
// true when it converted. It converts nothing and returns false unless both
// buffers carry its formats, have the same width and height and usable
// storage; it writes only the pixels (never row padding), rows in image
// order by each buffer's own bottom-up flag.
using LPFConvertFuncType = bool (*)(LImageBuffer& dst, const LImageBuffer& src);

constexpr int kPixelFormatCodeCount = 11;

// The converter of each pair, indexed by source code x 11 + destination
// code; null where a pair has no direct converter.
extern const LPFConvertFuncType LPFConvertFunc[kPixelFormatCodeCount * kPixelFormatCodeCount];

// Converts the pixels of `src` into `dst`, which the caller has prepared
// with its format (same width and height, any orientation) and storage; dst
// is never allocated or reformatted. Pairs without a direct converter go
// through a temporary B8G8R8A8 image. Returns true when dst was written;
// false leaves it unchanged (unknown codes, the 4-bit and I8 formats,
// different sizes, missing storage, no memory for the temporary).
bool LConvertPixelFormat(LImageBuffer& dst, const LImageBuffer& src);
