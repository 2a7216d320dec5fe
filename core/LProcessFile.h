#pragma once
// Whole-buffer reads and writes run as cancellable jobs: data move in blocks
// of 10,240 bytes, with a stop check before and a progress report after each
// block. Job is any job interface with IsToStop() and SetProgress(double)
// (LProcessInterface). Results: 0 done, 1 stopped, 2 failed; the bytes
// already moved stay moved. Blocks the calling thread.

#include "LReadFile.h"
#include "LWriteFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <unistd.h>

constexpr size_t kProcessFileBlockBytes = 10240;

constexpr int kProcessFileDone = 0;
constexpr int kProcessFileStopped = 1;
constexpr int kProcessFileFailed = 2;

namespace LProcessFileDetail {

template <class Transfer>
ssize_t Retry(Transfer transfer)
{
    for (;;) {
        ssize_t n = transfer();
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

} // namespace LProcessFileDetail

template <class Job>
int LProcessFileRead(Job& job, LReadFileRef& file, void* buffer, size_t count)
{
    char* bytes = static_cast<char*>(buffer);
    for (size_t done = 0; done < count;) {
        if (job.IsToStop())
            return kProcessFileStopped;
        size_t block = std::min(kProcessFileBlockBytes, count - done);
        if (!file.IsOpen())
            return kProcessFileFailed;
        ssize_t n = LProcessFileDetail::Retry([&] { return read(file.Descriptor(), bytes + done, block); });
        if (n < 0 || size_t(n) < block)
            return kProcessFileFailed;
        done += block;
        job.SetProgress(double(done) / double(count));
    }
    return kProcessFileDone;
}

template <class Job>
int LProcessFileWrite(Job& job, LWriteFileRef& file, const void* data, size_t count)
{
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < count;) {
        if (job.IsToStop())
            return kProcessFileStopped;
        size_t block = std::min(kProcessFileBlockBytes, count - done);
        if (!file.IsOpen())
            return kProcessFileFailed;
        ssize_t n = LProcessFileDetail::Retry([&] { return write(file.Descriptor(), bytes + done, block); });
        if (n < 0 || size_t(n) < block)
            return kProcessFileFailed;
        done += block;
        job.SetProgress(double(done) / double(count));
    }
    return kProcessFileDone;
}
