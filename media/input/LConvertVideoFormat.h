#pragma once
// A video source brought to a given format: display aspect, size and pixel
// format, in that order, each stage added only where the source differs.

#include "LVideoSource.h"

// The source itself when nothing differs; an error source (code 1) for a
// source in error. Sizes that cannot be reached by scaling with the
// proportions kept are centred on a canvas of the exact size.
LVideoSource LConvertVideoFormat(const LVideoSource& source, const LVideoFormat& format, bool useSwscale);
