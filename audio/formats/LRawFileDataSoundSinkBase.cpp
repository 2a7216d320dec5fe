/*
 * Writes blocks of converted samples behind a header whose layout is left to a callback. The
 * constructor opens the file and has a first header written, the derived class passes each block
 * through RoomFor and then WriteBlock, and the destructor has the header rewritten for the final
 * count. The frame count and the header length together give the offset at which good data end,
 * which both Seek and the recovery from a failed write rely on.
 */
#include "LRawFileDataSoundSinkBase.h"

#include "LFileOpen.h"
#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

LRawFileDataSoundSinkBase::LRawFileDataSoundSinkBase(const char* path, int rate, unsigned char channelCount,
                                                     int startFrames, unsigned long bytesPerSample,
                                                     LRawFileHeaderCallback callback)
    : LSoundSinkBase(rate, channelCount), headerCallback(callback)
{
    fd = LOpenFileForWriting(path);
    if (fd < 0)
        errorFlags |= kSinkErrorBit;
    // Frame bytes before the first header, which the callback may read.
    frameBytes = static_cast<std::uint32_t>(bytesPerSample * channels);
    // The length returned here is the base of the later offsets, so the header must come before
    // any sample. The callback may use only this base part of the sink, as the derived constructor
    // has not run yet.
    headerLength = headerCallback(this, false);
    framesWritten = std::max(startFrames, 0);
    if (framesWritten > 0) {
        const off_t wanted = off_t(headerLength) + off_t(framesWritten) * frameBytes;
        LFormatSeekTo(fd, std::min<off_t>(LFormatFileSize32(fd), wanted));
    }
}

LRawFileDataSoundSinkBase::~LRawFileDataSoundSinkBase()
{
    if (fd < 0)
        return;
    if (LFormatSeekTo(fd, 0))
        headerCallback(this, true);
    close(fd);
}

bool LRawFileDataSoundSinkBase::WriteHeaderBytes(const void* data, size_t count)
{
    if (fd < 0)
        return false;
    if (LFormatWriteFully(fd, data, count))
        return true;
    errorFlags |= kSinkErrorBit;
    return false;
}

bool LRawFileDataSoundSinkBase::WriteBytesAt(const void* data, size_t count, long long offset)
{
    if (fd < 0)
        return false;
    // pwrite leaves the file position where it was, so a callback can go on writing in sequence
    // afterwards. A short write counts as a failure.
    if (pwrite(fd, data, count, off_t(offset)) == static_cast<ssize_t>(count))
        return true;
    errorFlags |= kSinkErrorBit;
    return false;
}

bool LRawFileDataSoundSinkBase::RoomFor(int frames)
{
    // Added in 64 bits, since one frame more than 2147483647 would overflow an int; here the sum
    // is 2147483648 and is refused.
    const std::uint64_t total = std::uint64_t(framesWritten) + std::uint64_t(frames);
    if (total <= std::uint64_t(INT_MAX) && headerLength + total * frameBytes <= kLargestFileBytes)
        return true;
    errorFlags |= kSinkErrorBit;
    return false;
}

bool LRawFileDataSoundSinkBase::WriteBlock(const void* data, int frames)
{
    if (LFormatWriteFully(fd, data, size_t(frames) * frameBytes)) {
        framesWritten += frames;
        return true;
    }
    errorFlags |= kSinkErrorBit;
    // With a 50-byte header and 1000 good frames of 4 bytes this is 4050.
    const off_t good = off_t(headerLength) + off_t(framesWritten) * frameBytes;
    // Drop the part of the block that did reach the disk; the error is set already.
    if (LFormatSeekTo(fd, good)) {
        [[maybe_unused]] const int cut = ftruncate(fd, good);
    }
    return false;
}

void LRawFileDataSoundSinkBase::Seek(int frame)
{
    if (frame > framesWritten)
        return;
    // A negative frame counts as 0 and leaves just the header.
    framesWritten = std::max(frame, 0);
    const off_t cut = off_t(headerLength) + off_t(framesWritten) * frameBytes;
    if (LFormatSeekTo(fd, cut) && ftruncate(fd, cut) != 0)
        errorFlags |= kSinkErrorBit;
}
