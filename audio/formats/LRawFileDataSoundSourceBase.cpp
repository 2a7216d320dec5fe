/*
 * Holds the descriptor, the data offset and the frame size that the typed sources read with. The
 * constructor takes the descriptor over from the reader and works out the length, Seek places
 * position and descriptor together, and the derived Read moves both on from there.
 */
#include "LRawFileDataSoundSourceBase.h"

#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"

#include <algorithm>
#include <unistd.h>

LRawFileDataSoundSourceBase::LRawFileDataSoundSourceBase(LReadFile& file, int rate, unsigned char channelCount,
                                                         int ceiling, unsigned long bytesPerSample,
                                                         unsigned long dataBytes)
    : LSoundSourceBase(rate, channelCount, ceiling)
{
    fd = file.Detach();
    if (fd < 0)
        status = kSoundStatusCannotOpen;
    // The reader's current position becomes frame 0, so a caller must have consumed any header
    // before constructing the source.
    dataOffset = LFormatFilePosition32(fd);
    // A frame holds as many samples as the source hands out per frame: a
    // channel count of 0 was corrected to 1 by the base (and marked bad).
    frameBytes = static_cast<std::uint32_t>(bytesPerSample * channels);
    if (channelCount == 0)
        status = kSoundStatusBadFormat;
    if (frameBytes == 0) {
        status = kSoundStatusBadFormat;
        frameBytes = 2;
    }
    if (dataBytes < kFirstUnknownDataBytes)
        end = static_cast<int>(LFormatDataFrames(fd, dataOffset, std::uint32_t(dataBytes), frameBytes));
}

LRawFileDataSoundSourceBase::~LRawFileDataSoundSourceBase()
{
    if (fd >= 0)
        close(fd);
}

int LRawFileDataSoundSourceBase::GetEndSample() const
{
    if (end >= 0)
        return end;
    return static_cast<int>(LFormatDataFrames(fd, dataOffset, kFirstUnknownDataBytes, frameBytes));
}

void LRawFileDataSoundSourceBase::Seek(int frame)
{
    // The position keeps the requested frame while the descriptor stays within the data. With 100
    // frames, Seek(150) stores 150 but goes to frame 100; Seek(-10) goes to frame 0, and the next
    // read starts with 10 silent frames.
    position = frame;
    const std::int64_t within = frame > 0 ? std::min(frame, GetEndSample()) : 0;
    LFormatSeekTo(fd, off_t(dataOffset) + off_t(within) * frameBytes);
}
