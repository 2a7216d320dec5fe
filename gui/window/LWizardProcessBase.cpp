/*
 * Runs a job inside a wizard page on the main thread. Activate arms a timer, EvTimer passes it to
 * RunJob, and RunJob calls Start. The job reports through SetStatus and the progress calls and
 * asks IsToStop, all of which pump window events. Activate, Deactivate and CmCancel can therefore
 * be entered while Start is still on the stack, so they only set flags, and RunJob acts on those
 * flags once Start has returned.
 */
#include "LWizardProcessBase.h"

#include "LErrorNotice.h"
#include "LWizard.h"

#include <gtk/gtk.h>

namespace {

constexpr int kDefaultStatusIds[LWizardProcessBase::kStatusLines] = {
    LWizardProcessBase::kIdStatus0, LWizardProcessBase::kIdStatus1, LWizardProcessBase::kIdStatus2
};
constexpr unsigned kPulseEveryMs = 100;
constexpr int kStatusLineStepPixels = 22;

} // namespace

LWizardProcessBase::LWizardProcessBase(int status0, int status1, int status2, int progress)
    : events(*this), progressId(progress != -1 ? progress : kIdProgress)
{
    const int given[kStatusLines] = { status0, status1, status2 };
    for (int line = 0; line < kStatusLines; ++line)
        statusIds[line] = given[line] != -1 ? given[line] : kDefaultStatusIds[line];
}

void LWizardProcessBase::AddStatusLinesAndProgress(int x, int y, int width)
{
    for (int line = 0; line < kStatusLines; ++line)
        AddStatic(statusIds[line], "", x, y + line * kStatusLineStepPixels, width);
    // With three lines of 22 pixels and a gap of 4, the bar sits 70 pixels below y.
    _AddProgressBar(progressId, x, y + kStatusLines * kStatusLineStepPixels + 4, width);
}

void LWizardProcessBase::InitDialog()
{
    for (int id : statusIds) {
        SetStaticText(id, "");
        EnableControlById(*this, id, false);
    }
}

void LWizardProcessBase::DestroyDialog()
{
    // Not TimerDestroy: the wizard may be opened again with this page.
    TimerReset(kTimerStart);
    TimerReset(kTimerPulse);
}

void LWizardProcessBase::Activate()
{
    if (bRunning) {
        // Back here before the stopped job has unwound: start it once more
        // when it has.
        bStartAgain = true;
        return;
    }
    // Deactivate and CmCancel leave bStop set, so without this the new job would be told to stop
    // at its first check.
    bStop = false;
    TimerSet(kTimerStart, 0);
}

void LWizardProcessBase::Deactivate()
{
    bStop = true;
    bStartAgain = false;
    // A page left before its timer fired must not start its job afterwards.
    TimerReset(kTimerStart);
}

bool LWizardProcessBase::CmCancel()
{
    bStop = true;
    if (!bRunning)
        return true;
    // The job is still on the stack, inside one of this page's pumps:
    // closing now would destroy the controls it reports to.
    bCloseWhenDone = true;
    return false;
}

void LWizardProcessBase::EvTimer(int id)
{
    if (id == kTimerStart) {
        RunJob();
    } else if (id == kTimerPulse) {
        if (GtkWidget* bar = FindControl(progressId)) {
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
            // Each pulse arms the next one, so the movement ends when the timer is reset or the
            // bar is gone.
            TimerSet(kTimerPulse, kPulseEveryMs);
        }
    }
}

void LWizardProcessBase::RunJob()
{
    // The job pumps events, so a start timer can fire inside it; this keeps a second Start from
    // nesting in the first.
    if (bRunning)
        return;
    bRunning = true;
    Start();
    bRunning = false;
    // A job may return without switching the indeterminate mode off.
    TimerReset(kTimerPulse);
    // Tested before bStartAgain, so a pending cancel wins over a restart. bRunning is already
    // false, so CmCancel would now allow the close.
    if (bCloseWhenDone) {
        bCloseWhenDone = false;
        if (pWizard != nullptr && pWizard->HasWindow())
            pWizard->Close(kCmdCancel);
        return;
    }
    if (bStartAgain && pWizard != nullptr && pWizard->GetPage(pWizard->GetCurrentPage()) == this) {
        bStartAgain = false;
        bStop = false;
        TimerSet(kTimerStart, 0);
    }
}

bool LWizardProcessBase::IsProcessEventHandlerToStop() const
{
    return bStop || !HasWindow();
}

void LWizardProcessBase::PumpEvents()
{
    // The window's own pump: the toolkit's turns included, never inside
    // itself.
    LWindow::IsToStop();
}

bool LWizardProcessBase::IsToStop()
{
    // Pumping comes first so that a Cancel click still waiting in the queue counts in this very
    // answer.
    PumpEvents();
    return IsProcessEventHandlerToStop();
}

int LWizardProcessBase::ProcessWait(unsigned ms)
{
    return events.ProcessWaitAndProcessEvents(ms);
}

int LWizardProcessBase::ProcessWaitSignal(LSignalObjectRef ref, unsigned ms)
{
    return events.ProcessWaitSignalAndProcessEvents(ref, ms);
}

int LWizardProcessBase::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    return events.ProcessWaitSignalObjectGroupAndProcessEvents(group, ms);
}

void LWizardProcessBase::SetError(const char* text)
{
    LErrorNoticeShow(this, text);
}

void LWizardProcessBase::SetStatus(const char* text, int line)
{
    // Text for a line outside 0..2 or for a closed window is dropped, yet events are still pumped.
    // The first text also enables the control that InitDialog disabled.
    if (line >= 0 && line < kStatusLines && HasWindow()) {
        SetStaticText(statusIds[line], text != nullptr ? text : "");
        EnableControlById(*this, statusIds[line], true);
    }
    PumpEvents();
}

void LWizardProcessBase::SetProgress(double fraction)
{
    _PBSetProgress(FindControl(progressId), fraction);
    PumpEvents();
}

void LWizardProcessBase::SetProgressIndeterminateOn()
{
    if (FindControl(progressId) != nullptr)
        TimerSet(kTimerPulse, 0);
    PumpEvents();
}

void LWizardProcessBase::SetProgressIndeterminateOff()
{
    // Stopped before the bar is set to zero, or a pending pulse would move it again.
    TimerReset(kTimerPulse);
    _PBSetProgress(FindControl(progressId), 0.0);
    PumpEvents();
}
