/*
 * Keeps one process-wide copy of the resampler's function pointers, null until set, without a
 * lock.
 */
#include "LSurroundResampler.h"

namespace {
LSurroundResampler gSurroundResampler;
}

void LSetSurroundResampler(const LSurroundResampler& resampler)
{
    gSurroundResampler = resampler;
}

const LSurroundResampler& LGetSurroundResampler()
{
    return gSurroundResampler;
}
