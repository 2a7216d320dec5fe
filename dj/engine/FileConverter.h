#pragma once
// One background converter of the main window: a thread doing one
// conversion at a time. Requests while it is busy are refused (the caller
// tries again later); results arrive as the job's queued notifications.

#include "DJDeckPosition.h"
#include "FileConversionForDeck.h"
#include "LRecursiveMutex.h"
#include "LThread.h"

class FileConverter : public LThread {
public:
    FileConverter();
    ~FileConverter() override;

    // Starts converting path for deck; false while a conversion runs. An
    // already cached track, or a request the user cancels at the low-disk
    // warning, is reported at once and starts no thread.
    bool ConvertFileForDeck(const char* path, LQueuedNotifyDataHandler& handler, DJDeckPosition deck, int itemId,
                            LWindow* window);
    // A conversion in the foreground (inside job, or under its own dialog
    // when job is null); 0 also when the copy was cached already, 1 when the
    // user cancelled.
    static LProcessResult ConvertWithProgressDialog(LWindow* window, const char* path,
                                                    LProcessInterface* job);
    // Asks the running conversion to stop; it reports result 1.
    void StopConverting();
    // Sends the running conversion's further reports to another deck.
    void SetDeck(DJDeckPosition deck);
    // out: the running conversion's cache path, or "" when idle (260 bytes).
    void GetCachePath(char* out);
    bool IsBusy();

protected:
    void ThreadFunction() override;

private:
    FileConversionForDeck* job = nullptr; // owned
    LRecursiveMutex mutex;
};
