#pragma once
// The video player's repair of damaged videos: the loading job's conversion
// service, backed by the repair of LVideoFileRepair.h (AVI, settings section
// "VideoOutput"). The program installs it at start-up, after the writers.

#include "VVideoLoading.h"

class VVideoRepairService : public VVideoLoadServices {
public:
    LProcessResult Convert(LProcessInterface& job, const char* path, const char* target, char* out,
                           size_t bytes) override;
};

// Makes the repair the loading job's conversion for the rest of the run.
void VVideoRepairInstall();
