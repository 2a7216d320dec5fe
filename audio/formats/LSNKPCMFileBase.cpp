/*
 * Writes a WAV file as a fixed-size header followed by converted sample blocks. The constructor
 * writes the header with placeholder sizes and cuts off whatever lies behind the starting
 * position, the derived class passes each block through RoomFor and then WriteBlock, and the
 * destructor rewrites the header from framesWritten. That count must match the data on disk, so
 * Seek and a failed block both cut the file to it.
 */
#include "LSNKPCMFileBase.h"

#include "LFileOpen.h"
#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {
constexpr std::uint32_t kProvisionalRiffBytes = 0xFFFFFFFFu;
// Exactly 38 below the provisional RIFF size, so the two placeholders keep the same distance as
// the final sizes.
constexpr std::uint32_t kProvisionalDataBytes = 0xFFFFFFD9u;  // -39
// 4 for "WAVE", 8 + 18 for the fmt chunk and 8 for the data chunk header make 38; "RIFF" and its
// size field add the 8 that complete kHeaderBytes.
constexpr std::uint32_t kRiffBytesBeforeData = 38;          // "WAVE", fmt chunk, data chunk header
constexpr std::uint32_t kFmtChunkBytes = 18;
constexpr unsigned kBitsPerByte = 8;
}

LSNKPCMFileBase::LSNKPCMFileBase(const char* path, int rate, unsigned char channelCount,
                                 unsigned long bytesPerSampleValue, int startFrames, unsigned short tag)
    : LSoundSinkBase(rate, channelCount), formatTag(tag)
{
    fd = LOpenFileForUpdate(path, 0);
    if (fd < 0)
        errorFlags |= kSinkErrorBit;
    bytesPerSample = static_cast<std::uint32_t>(bytesPerSampleValue);
    frameBytes = bytesPerSample * channels;
    framesWritten = std::max(startFrames, 0);
    if (fd >= 0 && !WriteRIFF(false))
        errorFlags |= kSinkErrorBit;
    // Continues an existing recording: 1000 frames of 4 bytes put the position at 4046, but not
    // past the end of a shorter file.
    if (framesWritten > 0) {
        const off_t wanted = off_t(kHeaderBytes) + off_t(framesWritten) * frameBytes;
        LFormatSeekTo(fd, std::min<off_t>(LFormatFileSize32(fd), wanted));
    }
    // Cuts at the current position, so it has to follow the seek above. When starting from 0 the
    // position is 46, right behind the new header, and older samples are dropped.
    if (fd < 0 || ftruncate(fd, lseek(fd, 0, SEEK_CUR)) != 0)
        errorFlags |= kSinkErrorBit;
}

LSNKPCMFileBase::~LSNKPCMFileBase()
{
    if (fd < 0)
        return;
    // The header has the same length in both forms, so the rewrite covers the provisional one
    // without touching samples.
    if (LFormatSeekTo(fd, 0))
        WriteRIFF(true);
    close(fd);
}

bool LSNKPCMFileBase::WriteRIFF(bool final)
{
    const std::uint32_t dataBytes = std::uint32_t(framesWritten) * frameBytes;
    const unsigned bits = kBitsPerByte * bytesPerSample;
    unsigned char h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    LFormatPutLE32(h + 4, final ? dataBytes + kRiffBytesBeforeData : kProvisionalRiffBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    LFormatPutLE32(h + 16, kFmtChunkBytes);
    LFormatPutLE16(h + 20, formatTag);
    LFormatPutLE16(h + 22, channels);
    LFormatPutLE32(h + 24, std::uint32_t(sampleRate));
    // Bytes per second: 44100 Hz, 2 channels and 16 bits give 176400.
    LFormatPutLE32(h + 28, std::uint32_t(sampleRate) * channels * bits / kBitsPerByte);
    LFormatPutLE16(h + 32, channels * (bits / kBitsPerByte));
    LFormatPutLE16(h + 34, bits);
    // The size of the format extension, which is none; this field is why the fmt chunk has 18
    // bytes and not 16.
    LFormatPutLE16(h + 36, 0);
    std::memcpy(h + 38, "data", 4);
    LFormatPutLE32(h + 42, final ? dataBytes : kProvisionalDataBytes);
    return LFormatWriteFully(fd, h, sizeof h);
}

bool LSNKPCMFileBase::RoomFor(int frames)
{
    // The sum is taken in 64 bits because two int counts could overflow before the comparison.
    const std::uint64_t total = std::uint64_t(framesWritten) + std::uint64_t(frames);
    if (total <= std::uint64_t(INT_MAX) && kHeaderBytes + total * frameBytes <= kLargestFileBytes)
        return true;
    errorFlags |= kSinkErrorBit;
    return false;
}

bool LSNKPCMFileBase::WriteBlock(const void* data, int frames)
{
    if (LFormatWriteFully(fd, data, size_t(frames) * frameBytes)) {
        framesWritten += frames;
        return true;
    }
    errorFlags |= kSinkErrorBit;
    // framesWritten was not advanced for the failed block, so this is the end of the last complete
    // one.
    const off_t good = off_t(kHeaderBytes) + off_t(framesWritten) * frameBytes;
    // Drop the part of the block that did reach the disk; the error is set already.
    if (LFormatSeekTo(fd, good)) {
        [[maybe_unused]] const int cut = ftruncate(fd, good);
    }
    return false;
}

void LSNKPCMFileBase::Seek(int frame)
{
    // Seeking can only shorten the file; a later frame would leave a gap that was never recorded.
    if (frame > framesWritten)
        return;
    framesWritten = std::max(frame, 0);
    const off_t cut = off_t(kHeaderBytes) + off_t(framesWritten) * frameBytes;
    if (LFormatSeekTo(fd, cut) && ftruncate(fd, cut) != 0)
        errorFlags |= kSinkErrorBit;
}
