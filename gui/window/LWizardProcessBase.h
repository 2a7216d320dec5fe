#pragma once
// A wizard page that runs a job as soon as it is shown (timer 100 calls
// Start) and is itself the job's LProcessInterface: three status lines, a
// progress bar, waits that keep the window alive, and stop requests from
// Cancel, Back and Next. The job runs on the main thread.
//
// Cancel while the job runs only asks it to stop: the wizard closes once
// Start has returned, so the job never reports to controls that are gone.

#include "LProcessEventsHandler.h"
#include "LProcessInterface.h"
#include "LTimerHandler.h"
#include "LWizardPage.h"

class LWizardProcessBase : public LWizardPage, public LProcessInterface, public LTimerHandler {
public:
    static constexpr int kIdStatus0 = 23602;
    static constexpr int kIdStatus1 = 23603;
    static constexpr int kIdStatus2 = 23604;
    static constexpr int kIdProgress = 23605;
    static constexpr int kTimerStart = 100;
    static constexpr int kTimerPulse = 101;
    static constexpr int kStatusLines = 3;

    // -1 selects the default id of that control.
    explicit LWizardProcessBase(int status0 = -1, int status1 = -1, int status2 = -1, int progress = -1);

    // The job. It runs from the page's timer after Activate.
    virtual void Start() = 0;

    // The three status lines and the bar under them, in pane pixels, for a
    // page that builds its own controls.
    void AddStatusLinesAndProgress(int x, int y, int width);

    bool IsToStop() override;
    int ProcessWait(unsigned ms) override;
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override;
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
    void SetError(const char* text) override;
    void SetStatus(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void SetProgressIndeterminateOn() override;
    void SetProgressIndeterminateOff() override;
    void EvTimer(int id) override;
    bool IsProcessEventHandlerToStop() const;

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmCancel() override;
    void Activate() override;
    void Deactivate() override;

    bool IsJobRunning() const { return bRunning; }

private:
    // The waits end on a stop request or when the page's window goes.
    class Events : public LProcessEventsHandler {
    public:
        explicit Events(LWizardProcessBase& page) : LProcessEventsHandler(&page), m_page(page) { }
        bool IsProcessEventHandlerToStop() const override { return m_page.IsProcessEventHandlerToStop(); }

    private:
        LWizardProcessBase& m_page;
    };

    void PumpEvents();
    void RunJob();

    Events events;
    int statusIds[kStatusLines];
    int progressId;
    bool bStop = false;
    bool bRunning = false;
    bool bCloseWhenDone = false; // Cancel came while the job ran
    bool bStartAgain = false;    // shown again while the stopped job unwound
};
