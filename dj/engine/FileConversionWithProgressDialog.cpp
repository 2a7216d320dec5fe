#include "FileConversionWithProgressDialog.h"

#include "LEngineOpenTrack.h"
#include "LProcessInterfaceVoid.h"

LProcessResult FileConversionWithProgressDialog::PrepareSoundSource(LSoundSource& source)
{
    if (!outer) {
        LProcessInterfaceVoid unwatched;
        return ProcessEngineOpenTrack(unwatched, sourcePath, source);
    }
    cancelled = FileConversionUI::Get().PromptRawFormat(sourcePath, window);
    if (cancelled)
        return kProcessStopped;
    return ProcessEngineOpenTrack(*outer, sourcePath, source);
}

LProcessResult FileConversionWithProgressDialog::ProcessSourceToSink(LPRSourceToSink& job)
{
    if (!outer)
        return FileConversionUI::Get().RunCopyDialog(window, kCachingStatus, job);
    outer->SetStatus(kCachingStatus, 0);
    return Process(*outer, job);
}
