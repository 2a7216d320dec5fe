#pragma once
// Running a job on the main thread under a small modal window with two status
// lines, a progress bar and Cancel. The dialog is the job's LProcessInterface:
// it has no timer and no loop of its own, so the application's events are
// dispatched only inside the job's calls into it (stop test, status,
// progress, waits, errors). Cancel becomes the stop the job sees through
// IsToStop. Use it through LProcessDialog<T> (runs Process(job, data)) or
// directly with DirectOpen/DirectClose (LProcessDialogRunInterface).

#include "LDialog.h"
#include "LProcessEventsHandler.h"
#include "LProcessInterface.h"

class LProgressDialog : public LProcessInterface, public LDialog, public LProcessEventsHandler {
public:
    static constexpr int kWidthPixels = 440;
    static constexpr int kHeightPixels = 120;
    static constexpr int kHeightThirdLinePixels = 148;
    static constexpr int kIconId = 110;
    static constexpr int kStatusLine0Id = 101;
    static constexpr int kStatusLine1Id = 102;
    static constexpr int kProgressBarId = 104;
    static constexpr int kStatusLine2Id = 106;

    // caption is not copied: it outlives the dialog.
    explicit LProgressDialog(const char* caption);
    ~LProgressDialog() override;

    // Opens over parent (may be null), runs MainFunction and closes; what it
    // returned, or false when the window could not be made (nothing run).
    bool Open(LWindow* parent);
    // Opens and goes modal without running anything; false when the window
    // could not be made.
    bool DirectOpen(LWindow* parent);
    // Ends what DirectOpen began; safe twice and after a failed DirectOpen.
    void DirectClose();

    bool _Open(LWindow* parent, bool withThirdLine);
    bool CreateProgressDialog();
    bool RunModally();
    void CloseModalWindow();

    // The job interface.
    bool IsToStop() override;
    int ProcessWait(unsigned ms) override;
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override;
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
    // An alert with the caption and "Continue" over the dialog (without a
    // parent once the dialog's window is gone); the job goes on after it.
    void SetError(const char* text) override;
    void SetStatus(const char* text, int line) override; // lines 0 and 1; copied
    void SetProgress(double fraction) override;          // 0 to 1, shown in whole percent
    void SetProgressIndeterminateOn() override;
    void SetProgressIndeterminateOff() override;

    // The window's Cancel button and close request ask the job to stop; the
    // window stays until the job returns.
    void Close(int id) override;
    void Close() override;

    // Every job running under a box is asked to stop, as its Cancel would:
    // the system asked the program to quit, and the window they report to
    // is going.
    static void StopEveryJob();

    // Runs the job; supplied by the job template.
    virtual bool MainFunction() = 0;
    bool IsProcessEventHandlerToStop() const override { return bToStop; }

    bool bThirdLine = false;
    bool bToStop = false;
    const char* caption;

private:
    // Dispatches what waits without blocking, unless a dispatch is running
    // already (a report made from an event it dispatched).
    void DispatchWaiting();
    void RequestStop();
    void EnableParent(bool enable);

    LWindowHandle parentHandle = 0; // the window opened over; looked up each time
    bool parentDisabled = false;
    bool indeterminate = false;
    bool dispatching = false;
};

// A job of data type T run under the dialog: result is what Process(*this,
// data) returned, or 2 (failed) when the dialog could not open.
template <class T>
class LProcessDialog : public LProgressDialog {
public:
    LProcessDialog(const char* caption, T& jobData) : LProgressDialog(caption), data(jobData) { }

    bool MainFunction() override
    {
        result = static_cast<LProcessResult>(Process(*this, data));
        return true;
    }

    LProcessResult result = kProcessFailed;
    T& data;
};

// Direct use on the stack: DirectOpen, run code with it as the job
// interface, and let it go; Close and the destructor close the window.
class LProcessDialogRunInterface : public LProgressDialog {
public:
    explicit LProcessDialogRunInterface(const char* caption) : LProgressDialog(caption) { }
    ~LProcessDialogRunInterface() override { DirectClose(); }
    bool MainFunction() override { return false; }
    using LProgressDialog::Close;
    void Close() override { DirectClose(); }
};
