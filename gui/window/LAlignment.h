#pragma once
// Horizontal alignment of text, shared by the text edits and the paint
// surface.

#include <cstdint>

enum LAlignmentX : int32_t { kAlignLeft = 0, kAlignCentreX = 1, kAlignRight = 2 };
