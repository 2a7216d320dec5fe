#pragma once

#include "LImageJob.h"

#include <cstdint>

// The row progress every decoder reports: it grows by 1 / rows after each
// row and is reported, after a stop test, whenever it has grown by a
// hundredth or more since the last report.
class LImageRowProgress {
public:
    static constexpr double kReportStep = 0.01;

    LImageRowProgress(LProcessInterface& job, int32_t rows)
        : mJob(job), fRowStep(rows > 0 ? 1.0 / double(rows) : 0.0)
    {
    }

    // Reports 0; false when the job asks to stop.
    bool Start()
    {
        mJob.SetProgress(0.0);
        return !mJob.IsToStop();
    }

    // After each row; false when the job asks to stop.
    bool Row() { return Set(fProgress + fRowStep); }

    // A progress computed by the caller, under the same rule.
    bool Set(double progress)
    {
        fProgress = progress;
        if (fProgress - fReported < kReportStep)
            return true;
        if (mJob.IsToStop())
            return false;
        mJob.SetProgress(fProgress);
        fReported = fProgress;
        return true;
    }

private:
    LProcessInterface& mJob;
    double fRowStep;
    double fProgress = 0.0;
    double fReported = 0.0;
};
