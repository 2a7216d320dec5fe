/*
 * Holds the descriptor, frame size and length of a source that plays uncompressed samples straight
 * from a file. The constructor takes the descriptor over and fixes the length when the data size
 * is known; otherwise end stays -1 and GetEndSample works the length out again on each call, until
 * the size field holds a final value. Seek clamps through GetEndSample, so a seek can be the call
 * that fixes the length.
 */
#include "LSRCPCMFileBase.h"

#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"

#include <algorithm>
#include <unistd.h>

namespace {
constexpr std::uint32_t kSizeFieldBytes = 4;  // the data chunk's size just before the data
}

LSRCPCMFileBase::LSRCPCMFileBase(LReadFile& file, int rate, unsigned char channelCount, int ceiling,
                                 unsigned long bytesPerSample, unsigned long dataBytes)
    : LSoundSourceBase(rate, channelCount, ceiling)
{
    fd = file.Detach();
    if (fd < 0)
        status = kSoundStatusCannotOpen;
    dataOffset = LFormatFilePosition32(fd);
    frameBytes = static_cast<std::uint32_t>(bytesPerSample * channelCount);
    if (frameBytes == 0) {
        status = kSoundStatusBadFormat;
        // Length and seek arithmetic still get a nonzero frame size, though the status already
        // reports the bad format.
        frameBytes = 2;
    }
    if (dataBytes < kFirstUnknownDataBytes || !LWaveDataStillBeingWritten(std::uint32_t(dataBytes)))
        end = static_cast<int>(LFormatDataFrames(fd, dataOffset, std::uint32_t(dataBytes), frameBytes));
}

LSRCPCMFileBase::~LSRCPCMFileBase()
{
    if (fd >= 0)
        close(fd);
}

int LSRCPCMFileBase::GetEndSample() const
{
    if (end >= 0)
        return end;
    // Kept when the field cannot be read, so the size then counts as one from the unknown range.
    std::uint32_t stored = 0xFFFFFFFFu;
    unsigned char field[kSizeFieldBytes];
    // pread leaves the read position alone.
    if (fd >= 0 && dataOffset >= kSizeFieldBytes &&
        pread(fd, field, kSizeFieldBytes, dataOffset - kSizeFieldBytes) == static_cast<ssize_t>(kSizeFieldBytes))
        stored = LFormatGetLE32(field);
    if (stored < kFirstUnknownDataBytes || !LWaveDataStillBeingWritten(stored)) {
        end = static_cast<int>(LFormatDataFrames(fd, dataOffset, stored, frameBytes));
        return end;
    }
    // The whole file counts, beyond 4 GiB too: a recording longer than the
    // 32-bit size field reaches is read to its end.
    return static_cast<int>(LFormatDataFrames(fd, dataOffset, stored, frameBytes));
}

void LSRCPCMFileBase::Seek(int frame)
{
    // The position keeps the frame asked for, even a negative one or one past the end; only the
    // file offset is clamped. With data at byte 44 and 4-byte frames, frame 10 lies at byte 84.
    position = frame;
    const std::int64_t within = frame > 0 ? std::min(frame, GetEndSample()) : 0;
    LFormatSeekTo(fd, off_t(dataOffset) + off_t(within) * frameBytes);
}
