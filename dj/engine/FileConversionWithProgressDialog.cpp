/*
 * Opens and copies in the foreground, taking progress and stop requests from the outer job when
 * there is one.
 */
#include "FileConversionWithProgressDialog.h"

#include "DJOpenTrack.h"
#include "LProcessInterfaceVoid.h"

LProcessResult FileConversionWithProgressDialog::PrepareSoundSource(LSoundSource& source)
{
    if (!outer) {
        LProcessInterfaceVoid unwatched;
        return DJOpenTrack(source, sourcePath, unwatched);
    }
    // Asked before opening; a cancelled prompt returns as stopped, so the file is never opened.
    cancelled = FileConversionUI::Get().PromptRawFormat(sourcePath, window);
    if (cancelled)
        return kProcessStopped;
    return DJOpenTrack(source, sourcePath, *outer);
}

LProcessResult FileConversionWithProgressDialog::ProcessSourceToSink(LPRSourceToSink& job)
{
    if (!outer)
        return FileConversionUI::Get().RunCopyDialog(window, kCachingStatus, job);
    outer->SetStatus(kCachingStatus, 0);
    return Process(*outer, job);
}
