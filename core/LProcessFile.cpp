/*
 * Moves a buffer block by block to or from a file descriptor, and treats a block that moves only
 * in part as a failure; a count of 0 is done at once, with no look at the job or the file.
 */
#include "LProcessFile.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

template <class Transfer>
ssize_t Retry(Transfer transfer)
{
    for (;;) {
        ssize_t n = transfer();
        // A signal can interrupt the call before it moves anything; only that error is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

} // namespace

LProcessResult LProcessFileRead(LProcessInterface& job, LReadFileRef& file, void* buffer, size_t count)
{
    char* bytes = static_cast<char*>(buffer);
    for (size_t done = 0; done < count;) {
        if (job.IsToStop())
            return kProcessStopped;
        // 25,000 bytes go as 10,240, 10,240 and 4,520; progress reads 0.4096, 0.8192 and 1.
        size_t block = std::min(kProcessFileBlockBytes, count - done);
        if (!file.IsOpen())
            return kProcessFailed;
        ssize_t n = Retry([&] { return read(file.Descriptor(), bytes + done, block); });
        // Reaching the end of the file early is a failure too, not a short success.
        if (n < 0 || size_t(n) < block)
            return kProcessFailed;
        done += block;
        job.SetProgress(double(done) / double(count));
    }
    return kProcessDone;
}

LProcessResult LProcessFileWrite(LProcessInterface& job, LWriteFileRef& file, const void* data, size_t count)
{
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < count;) {
        if (job.IsToStop())
            return kProcessStopped;
        size_t block = std::min(kProcessFileBlockBytes, count - done);
        if (!file.IsOpen())
            return kProcessFailed;
        ssize_t n = Retry([&] { return write(file.Descriptor(), bytes + done, block); });
        if (n < 0 || size_t(n) < block)
            return kProcessFailed;
        done += block;
        job.SetProgress(double(done) / double(count));
    }
    return kProcessDone;
}
