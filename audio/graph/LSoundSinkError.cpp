/*
 * Reports 0 frames taken, so its written length stays 0.
 */
#include "LSoundSinkError.h"

#include "LSoundSourceBase.h"

LSoundSinkError::LSoundSinkError() : LSoundSinkBase(kDefaultSampleRateHz, 1)
{
    errorFlags |= kSinkErrorBit;
}

int LSoundSinkError::Write(const int*, int)
{
    return 0;
}
