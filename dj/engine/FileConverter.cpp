/*
 * Runs one deck conversion at a time on its own thread, and foreground ones directly on the
 * caller's. A non-null job marks the converter as busy, from the accepted request until the job is
 * deleted. The mutex guards that pointer but is not held during the conversion, so other threads
 * can stop or redirect it meanwhile.
 */
#include "FileConverter.h"

#include "FileConversionWithProgressDialog.h"

#include <cstdio>

FileConverter::FileConverter() : LThread("Converter") {}

FileConverter::~FileConverter()
{
    StopConverting();
    // Waits without the mutex, because the ending thread needs it to delete its job.
    StopThreadAndWait();
    LRecursiveMutexLocker lock(mutex);
    delete job;
    job = nullptr;
}

bool FileConverter::IsBusy()
{
    LRecursiveMutexLocker lock(mutex);
    return job != nullptr;
}

bool FileConverter::ConvertFileForDeck(const char* path, LQueuedNotifyDataHandler& handler, DJDeckPosition deck,
                                       int itemId, LWindow* window)
{
    FileConversionForDeck* started = nullptr;
    {
        LRecursiveMutexLocker lock(mutex);
        if (job)
            return false;
        // Claims the converter before the cache check, which may wait for the user; a second
        // request meanwhile gets false.
        job = started = new FileConversionForDeck(path, handler, deck, itemId);
    }
    bool cancelled = false;
    if (started->CheckCache(window, cancelled) || cancelled) {
        // A cached copy has already been reported by CheckCache, so only a cancel is reported
        // here.
        if (cancelled)
            started->ConversionComplete(kProcessStopped);
        LRecursiveMutexLocker lock(mutex);
        delete job;
        job = nullptr;
        return true;
    }
    // A previous job's thread may still be on its way out.
    StopThreadAndWait();
    if (!Start(kPriorityBackground)) {
        started->ConversionComplete(kProcessFailed);
        LRecursiveMutexLocker lock(mutex);
        delete job;
        job = nullptr;
    }
    return true;
}

LProcessResult FileConverter::ConvertWithProgressDialog(LWindow* window, const char* path,
                                                        LProcessInterface* outer)
{
    FileConversionWithProgressDialog conversion(path, window, outer);
    bool cancelled = false;
    if (conversion.CheckCache(window, cancelled))
        return kProcessDone;
    if (cancelled)
        return kProcessStopped;
    return conversion.Convert();
}

void FileConverter::StopConverting()
{
    LRecursiveMutexLocker lock(mutex);
    if (job)
        job->Stop();
}

void FileConverter::SetDeck(DJDeckPosition deck)
{
    LRecursiveMutexLocker lock(mutex);
    if (job)
        job->SetDeck(deck);
}

void FileConverter::GetCachePath(char* out)
{
    LRecursiveMutexLocker lock(mutex);
    std::snprintf(out, kMaxPathBytes, "%s", job ? job->GetCachePath() : "");
}

void FileConverter::ThreadFunction()
{
    FileConversionForDeck* current = nullptr;
    {
        LRecursiveMutexLocker lock(mutex);
        current = job;
    }
    if (!current)
        return;
    // Reports its result before the job is cleared, so a request made straight from that
    // notification can still be refused as busy.
    current->Convert();
    LRecursiveMutexLocker lock(mutex);
    delete job;
    job = nullptr;
}
