#include "EngineDialogs.h"

#include "FileConversionUI.h"
#include "LAlert.h"
#include "LGenSourceOpeners.h"
#include "LGenSourceSupport.h"
#include "LProgressDialog.h"
#include "LRawSettingsDialog.h"

namespace {

LWindow* AsWindow(void* window)
{
    return static_cast<LWindow*>(window);
}

// A decode job of the open-any-file path under its progress dialog.
class DecodeDialog : public LProgressDialog {
public:
    DecodeDialog(const char* caption, const LGenSourceDecodeJob& decodeJob) : LProgressDialog(caption), job(decodeJob) { }
    bool MainFunction() override
    {
        result = job(*this);
        return true;
    }
    LProcessResult result = kProcessFailed;

private:
    const LGenSourceDecodeJob& job;
};

void ShowErrorBox(void* window, const char* text)
{
    PopupBoxError(AsWindow(window), text);
}

LProcessResult RunDecodeDialog(void* window, const char* caption, const LGenSourceDecodeJob& job)
{
    DecodeDialog dialog(caption, job);
    if (!dialog.Open(AsWindow(window)))
        return kProcessFailed;
    return dialog.result;
}

class ConversionDialogs : public FileConversionUI {
public:
    int RunAlert(LWindow* window, const char* title, const char* message, const char* checkBox,
                 const char* cancelButton, const char* continueButton, bool& checked) override
    {
        LAlertWithButtonTextAndCheckBox alert;
        alert.headline = title;
        alert.text = message;
        alert.checkText = checkBox;
        alert.cancelText = cancelButton;
        alert.okText = continueButton;
        alert.bChecked = checked;
        // A window that cannot be made lets the conversion go on, as the
        // warning alone never fails it.
        if (!alert.Run(window))
            return kAlertContinue;
        checked = alert.bChecked;
        return alert.result == 1 ? kAlertContinue : kAlertCancel;
    }

    LProcessResult RunCopyDialog(LWindow* window, const char* title, LPRSourceToSink& job) override
    {
        LProcessDialog<LPRSourceToSink> dialog(title, job);
        if (!dialog.Open(window))
            return kProcessFailed;
        return dialog.result;
    }

    bool PromptRawFormat(const char* path, LWindow* window) override
    {
        bool interactive = true;
        return LGenSourceOpenPrompt(path, interactive, window) == kProcessStopped;
    }
};

} // namespace

FileConversionUI& EngineDialogsConversionUI()
{
    static ConversionDialogs dialogs;
    return dialogs;
}

void EngineDialogsInstall()
{
    LGenSourceOpeners openers = LGenSourceGetOpeners();
    openers.showErrorBox = ShowErrorBox;
    openers.runDecodeDialog = RunDecodeDialog;
    openers.rawSettingsDialog = LRawSettingsDialogPrompt;
    LGenSourceSetOpeners(openers);
    FileConversionUI::Install(&EngineDialogsConversionUI());
}
