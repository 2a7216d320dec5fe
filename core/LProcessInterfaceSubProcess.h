// Runs one job as a part of a bigger one: its progress fills the range
// [start, start + width] of the parent's, its status lines appear one line
// lower (the parent's line 0 stays the parent's) and it never switches the
// parent's progress display to indeterminate.
#pragma once

#include "LProcessInterfaceNested.h"

class LProcessInterfaceSubProcess : public LProcessInterfaceNested {
public:
    LProcessInterfaceSubProcess(LProcessInterface& parent, double progressStart, double progressWidth)
        : LProcessInterfaceNested(parent), m_progressStart(progressStart), m_progressWidth(progressWidth)
    {
    }

    void SetStatus(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void SetProgressIndeterminateOn() override { }
    void SetProgressIndeterminateOff() override { }

private:
    double m_progressStart;
    double m_progressWidth;
};
