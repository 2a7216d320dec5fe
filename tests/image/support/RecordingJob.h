#pragma once

#include "LImageJob.h"

#include <string>
#include <utility>
#include <vector>

// A job interface that records every report and can ask the job to stop
// from the n-th stop test on.
class RecordingJob : public LProcessInterfaceVoid {
public:
    explicit RecordingJob(int stopAtTest = 0)
        : iStopAtTest(stopAtTest)
    {
    }

    bool IsToStop() override
    {
        ++iStopTests;
        return iStopAtTest > 0 && iStopTests >= iStopAtTest;
    }
    void SetError(const char* text) override { lErrors.emplace_back(text); }
    void SetStatus(const char* text, int line) override { lStatus.emplace_back(text, line); }
    void SetProgress(double fraction) override { lProgress.push_back(fraction); }

    int iStopAtTest;
    int iStopTests = 0;
    std::vector<std::string> lErrors;
    std::vector<std::pair<std::string, int>> lStatus;
    std::vector<double> lProgress;
};
