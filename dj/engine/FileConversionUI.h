#pragma once
// What track conversion asks of the window layer: the low-disk alert, the
// modal progress dialog of a foreground copy and the raw-format prompt. The
// window layer installs its implementation at start-up; until then the
// headless one answers: the alert continues (a warning never fails a
// conversion by itself), the copy runs unwatched and raw files take their
// stored settings.

#include "LPRSourceToSink.h"
#include "LProcessInterface.h"

class LWindow;

class FileConversionUI {
public:
    static constexpr int kAlertContinue = 1; // the default button
    static constexpr int kAlertCancel = 2;

    virtual ~FileConversionUI() = default;

    // An alert over window with a check box and two buttons; kAlertContinue or
    // kAlertCancel, and the check box's state in checked.
    virtual int RunAlert(LWindow* window, const char* title, const char* message, const char* checkBox,
                         const char* cancelButton, const char* continueButton, bool& checked);
    // Runs the copy job under a modal progress dialog titled title and
    // returns its result (2 when the dialog ended without one).
    virtual LProcessResult RunCopyDialog(LWindow* window, const char* title, LPRSourceToSink& job);
    // The raw-format settings prompt for ".vox", ".raw" and ".snd" files;
    // true when the user cancelled.
    virtual bool PromptRawFormat(const char* path, LWindow* window);

    // The installed implementation (the headless one when none is).
    static FileConversionUI& Get();
    // Not owned; null restores the headless one.
    static void Install(FileConversionUI* ui);
};
