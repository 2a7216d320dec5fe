/*
 * Shifts reports into the parent's lines and range.
 */
#include "LProcessInterfaceSubProcess.h"

void LProcessInterfaceSubProcess::SetStatus(const char* text, int line)
{
    m_inner->SetStatus(text, line + 1);
}

void LProcessInterfaceSubProcess::SetProgress(double fraction)
{
    // With start 0.5 and width 0.2, a fraction of 0.5 arrives as 0.6.
    m_inner->SetProgress(fraction * m_progressWidth + m_progressStart);
}
