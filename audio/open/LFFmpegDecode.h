#pragma once
// Opening a file through FFmpeg's decoders (LFFmpegDecodeSoundSourceBase), also
// on a thread of its own so that the caller can keep watching for a stop.

#include "LSignalObject.h"
#include "LSoundSource.h"
#include "LThread.h"

#include <string>

class LFFmpegDecode {
public:
    // A source over the file's first sound stream; status 0, 2 or 3 (see
    // LFFmpegDecodeSoundSourceBase). A stop of `stopper` gives up the open.
    static LSoundSource OpenSource(const char* path, LProcessInterface* stopper = nullptr);

    // Runs OpenSource on its own thread and sets the completion signal when
    // the result is there. A stop request (StopThreadSoon/StopThreadAndWait)
    // makes FFmpeg give up at its next read; the destructor waits for the
    // thread, so the path, result and signal live as long as it runs.
    class OpenSourceThread : public LThread {
    public:
        explicit OpenSourceThread(const char* path);
        ~OpenSourceThread() override;

        LSignalObjectRef GetCompletionSignal() const { return m_done; }
        // Read only once the completion signal is set.
        const LSoundSource& GetResult() const { return m_result; }

    protected:
        void ThreadFunction() override;

    private:
        LSoundSource m_result;
        std::string m_path;
        LSignalObject m_done;
    };
};
