#pragma once
// Passes frames through unchanged and reports another display aspect ratio
// (0:0 makes a stream report square pixels).

#include "LVideoProcessSourceBase.h"

class LChangeAspectSource : public LVideoProcessSourceBase {
public:
    LChangeAspectSource(const LVideoSource& source, LAspectRatio aspect) : LVideoProcessSourceBase(source)
    {
        mFormat.aspect = aspect;
    }
};
