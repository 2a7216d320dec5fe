/*
 * Keeps one process-wide copy of the stages, which readers get by reference.
 */
#include "LCopyJobStages.h"

namespace {
LCopyJobStages gCopyJobStages;
}

void LSetCopyJobStages(const LCopyJobStages& stages)
{
    gCopyJobStages = stages;
}

const LCopyJobStages& LGetCopyJobStages()
{
    return gCopyJobStages;
}
