/*
 * Sends audio as 16-bit samples to the standard input of a child program. The constructor starts
 * the program, Write converts and passes on blocks, and Finish closes the pipe and judges the exit
 * result. A failure at any of these steps sets the sink's error bit, which stays set.
 */
#include "LPipe16Sink.h"

#include "LConvertSamples.h"
#include "LFormatFileIO.h"
#include "LSoundSourceBase.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace {

// Writes with SIGPIPE held back on this thread, so that a program that has
// ended gives a failed write (EPIPE) and not the end of the whole process.
bool WriteWithoutSigpipe(int fd, const void* data, size_t bytes)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    // A SIGPIPE that was already waiting belongs to someone else and must not be swallowed below.
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    const bool written = LFormatWriteFully(fd, data, bytes);
    if (!written && !wasPending) {
        const timespec none = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);  // drop the SIGPIPE this write raised
    }
    // Restored last: unblocking with the new SIGPIPE still pending would deliver it.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

}

LPipe16Sink::LPipe16Sink(const LChildArguments& command, int rate, unsigned char channelCount)
    : LSoundSinkBase(rate, channelCount), samples(new LSF16[size_t(kMaxReadFrames) * channels])
{
    const std::vector<char*> argv = command.Pointers();
    open = !command.empty() && pipe._Open(argv.data());
    if (!open)
        errorFlags |= kSinkErrorBit;
}

LPipe16Sink::~LPipe16Sink() { Finish(); }

int LPipe16Sink::Write(const int* buffer, int frames)
{
    // The conversion buffer holds kMaxReadFrames frames; a longer request is taken in part, and
    // the return value tells the caller how much.
    frames = std::clamp(frames, 0, kMaxReadFrames);
    framesWritten += frames;
    const int count = frames * channels;
    ConvertSamplesOut(samples.get(), buffer, count);
    const size_t bytes = size_t(count) * sizeof(LSF16);
    if (!open || (bytes > 0 && !WriteWithoutSigpipe(pipe.GetDescriptor(), samples.get(), bytes)))
        errorFlags |= kSinkErrorBit;
    return frames;
}

bool LPipe16Sink::Finish()
{
    if (open) {
        // Cleared first, so that the destructor does not close the pipe again after an explicit
        // Finish.
        open = false;
        if (pipe.Close() != 0)
            errorFlags |= kSinkErrorBit;
    }
    return !Error();
}
