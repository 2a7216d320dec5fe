/*
 * Decodes 4-bit codes to samples, two per byte. Each code changes the step index and the
 * predictor, so codes have to pass through DecodeCode in file order. Read pads with zeros around
 * what Decode delivers, and a request that ends in mid-byte leaves the low nibble pending for the
 * next Read; Seek drops that nibble or sets up a new one.
 */
#include "LSRCVOX.h"

#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"
#include "LVox.h"

#include <algorithm>
#include <unistd.h>

namespace {
constexpr int kLeakShift = 64;  // the predictor falls back toward 0 by 1/64 per sample
constexpr int kLowNibble = 0x0F;
}

LSRCVOX::LSRCVOX(LReadFile& file, int rate) : LSoundSourceBase(rate, 1, kVoxCeiling)
{
    fd = file.Detach();
    if (fd < 0) {
        status = kSoundStatusCannotOpen;
        return;
    }
    end = static_cast<int>(std::min<std::int64_t>(std::int64_t(LFormatFileSize32(fd)) * 2, kLargestEndFrame));
}

LSRCVOX::~LSRCVOX()
{
    if (fd >= 0)
        close(fd);
}

int LSRCVOX::DecodeCode(int code)
{
    // The adjustment below may leave the index outside the table, so it is clamped here before
    // each lookup.
    stepIndex = std::clamp(stepIndex, 0, LVox::kStepCount - 1);
    // The division truncates toward 0: a predictor of 640 loses 10, one below 64 in magnitude
    // loses nothing.
    predictor = predictor + LVox::StepTable[stepIndex] * LVox::CodeTable[code] - predictor / kLeakShift;
    stepIndex += LVox::StepAdjustTable[code];
    return predictor;
}

int LSRCVOX::Decode(int* out, int count)
{
    int done = 0;
    if (halfBytePending && count > 0) {
        out[done++] = DecodeCode(pendingByte & kLowNibble);
        halfBytePending = 0;
    }
    unsigned char bytes[kReadBufferBytes];
    while (done < count) {
        // Rounded up, so 5 samples take 3 bytes and the last low nibble becomes the pending one.
        const int wanted = std::min((count - done + 1) / 2, kReadBufferBytes);
        const int got = static_cast<int>(LFormatReadFully(fd, bytes, size_t(wanted)));
        for (int i = 0; i < got; ++i) {
            out[done++] = DecodeCode(bytes[i] >> 4);
            if (done == count) {  // the request ends after a high nibble
                pendingByte = bytes[i];
                halfBytePending = 1;
                break;
            }
            out[done++] = DecodeCode(bytes[i] & kLowNibble);
        }
        if (got < wanted)
            break;
    }
    return done;
}

void LSRCVOX::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    const int old = position;
    position = old > 0x7FFFFFFF - frames ? 0x7FFFFFFF : old + frames;
    // From position -3 a request for 10 frames gives 3 zeros, then 7 samples from the start of the
    // file.
    const int lead = old < 0 ? static_cast<int>(std::min<std::int64_t>(-std::int64_t(old), frames)) : 0;
    std::fill_n(buffer, lead, 0);
    const int from = std::max(old, 0);
    const int wanted = std::max(0, std::min(frames - lead, end - from));
    const int decoded = Decode(buffer + lead, wanted);
    std::fill_n(buffer + lead + decoded, frames - lead - decoded, 0);
}

void LSRCVOX::Seek(int sample)
{
    position = sample;
    halfBytePending = 0;
    const int from = std::clamp(sample, 0, end);
    LFormatSeekTo(fd, off_t(from / 2));
    // Sample 7 is the low nibble of byte 3. The high nibble is decoded only for its effect on the
    // decoder state, and its sample is dropped.
    if (from % 2 == 1 && from < end && LFormatReadFully(fd, &pendingByte, 1) == 1) {
        DecodeCode(pendingByte >> 4);
        halfBytePending = 1;
    }
}
