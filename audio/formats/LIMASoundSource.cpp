/*
 * Decodes mono IMA ADPCM blocks from a file descriptor as playback asks for samples. Opening
 * derives the length from the data and block sizes; Read then fills the buffer through Decode,
 * with silence before sample 0 and after the data. The file offset, predictor, step index,
 * samplesLeft and pending nibble form one decoding state and must move together. Seek rebuilds
 * that state from a block header, the one place where decoding needs no earlier samples.
 */
#include "LIMASoundSource.h"

#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"

#include <algorithm>
#include <unistd.h>

const int LIMAStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int LIMAIndexTab4[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

namespace {
constexpr int kLargestStepIndex = 88;
constexpr std::uint32_t kBlockHeaderBytes = 4;
constexpr int kReadPieceBytes = 512;
constexpr int kSeekScratchSamples = 8192;
constexpr int kOutputShift = 4;  // 16-bit values into the graph's scale
// The highest 16-bit sample after the shift: 32767 * 16 = 0x7FFF0.
constexpr int kImaCeiling = 0x7FFF0;
constexpr std::uint32_t kDataToEndOfFile = 0xFFFFFFFFu;
}

LIMASoundSource::LIMASoundSource(LReadFile& file, unsigned int dataBytes, int rate, unsigned int blockAlign)
    : LSoundSourceBase(rate, 1, kImaCeiling)
{
    fd = file.Detach();
    if (fd < 0)
        status = kSoundStatusCannotOpen;
    dataOffset = LFormatFilePosition32(fd);
    if (dataBytes == kDataToEndOfFile) {
        const std::uint32_t size = LFormatFileSize32(fd);
        dataBytes = size > dataOffset ? size - dataOffset : 0;
    }
    blockBytes = std::clamp(blockAlign, kMinBlockBytes, kMaxBlockBytes);
    // The 4-byte header holds one whole sample and each later byte two, so 1 + 2 * (bytes - 4):
    // 505 samples for 256 bytes, 1 for the smallest block.
    samplesPerBlock = static_cast<int>(2 * blockBytes - 7);
    std::int64_t samples = std::int64_t(dataBytes / blockBytes) * samplesPerBlock;
    const std::uint32_t rest = dataBytes % blockBytes;
    // A cut last block counts once its header is complete: 600 bytes in blocks of 256 give 2 * 505
    // + (2 * 88 - 7) = 1179 samples.
    if (rest >= kBlockHeaderBytes)
        samples += 2 * std::int64_t(rest) - 7;
    end = static_cast<int>(std::min(samples, kLargestEndFrame));
}

LIMASoundSource::~LIMASoundSource()
{
    if (fd >= 0)
        close(fd);
}

// The low three bits add step, step/2 and step/4 to a base of step/8; bit 3 makes the sum
// negative. From predictor 0 and index 0 (step 7), code 7 gives 0 + 7 + 3 + 1 = 11, returned as
// 176, and moves the index to 8.
int LIMASoundSource::DecodeCode(int code)
{
    const int step = LIMAStepTable[stepIndex];
    int difference = step >> 3;
    if (code & 4)
        difference += step;
    if (code & 2)
        difference += step >> 1;
    if (code & 1)
        difference += step >> 2;
    predictor = std::clamp(code & 8 ? predictor - difference : predictor + difference, -32768, 32767);
    stepIndex = std::clamp(stepIndex + LIMAIndexTab4[code], 0, kLargestStepIndex);
    return predictor * (1 << kOutputShift);
}

int LIMASoundSource::Decode(int* out, int count)
{
    unsigned char bytes[kReadPieceBytes];
    int done = 0;
    while (done < count) {
        if (samplesLeft == 0) {
            unsigned char header[kBlockHeaderBytes];
            if (LFormatReadFully(fd, header, sizeof header) != sizeof header)
                break;
            predictor = static_cast<std::int16_t>(LFormatGetLE16(header));
            // The byte can hold up to 255, but the step table ends at index 88.
            stepIndex = std::min<int>(header[2], kLargestStepIndex);
            samplesLeft = samplesPerBlock - 1;
            pending = 0;
            out[done++] = predictor * (1 << kOutputShift);
            continue;
        }
        if (pending) {
            out[done++] = DecodeCode(pendingByte >> 4);
            pending = 0;
            --samplesLeft;
            continue;
        }
        // An odd request leaves its last sample to the single-byte path below. samplesLeft is even
        // here: the header leaves an even number, and a pending high nibble has already been used
        // up above.
        const int pairs = std::min({(count - done) / 2, samplesLeft / 2, kReadPieceBytes});
        if (pairs > 0) {
            const int got = static_cast<int>(LFormatReadFully(fd, bytes, size_t(pairs)));
            for (int i = 0; i < got; ++i) {
                out[done++] = DecodeCode(bytes[i] & 0x0F);
                out[done++] = DecodeCode(bytes[i] >> 4);
            }
            samplesLeft -= 2 * got;
            if (got < pairs)
                break;
            continue;
        }
        // One sample wanted and a new byte needed: keep its high nibble for later.
        if (LFormatReadFully(fd, bytes, 1) != 1)
            break;
        out[done++] = DecodeCode(bytes[0] & 0x0F);
        pendingByte = bytes[0];
        pending = 1;
        --samplesLeft;
    }
    return done;
}

void LIMASoundSource::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    const int old = position;
    // Moves on by the full request, even where the file falls short, and stops at 0x7FFFFFFF
    // instead of overflowing.
    position = old > 0x7FFFFFFF - frames ? 0x7FFFFFFF : old + frames;
    if (position <= 0) {
        std::fill_n(buffer, frames, 0);
        return;
    }
    const int lead = old < 0 ? -old : 0;
    std::fill_n(buffer, lead, 0);
    const int from = std::max(old, 0);
    const int wanted = std::max(0, std::min(frames - lead, end - from));
    const int decoded = Decode(buffer + lead, wanted);
    std::fill_n(buffer + lead + decoded, frames - lead - decoded, 0);
}

void LIMASoundSource::Seek(int sample)
{
    // With no samples left, the next Decode starts by reading a block header.
    samplesLeft = 0;
    pending = 0;
    if (sample <= 0 || sample >= end) {
        LFormatSeekTo(fd, dataOffset);
        position = sample;
        return;
    }
    // With 505 samples per block, sample 1200 lies in block 2: decoding restarts at sample 1010
    // and throws away 190 samples to bring the predictor and step index up to date.
    const int block = sample / samplesPerBlock;
    LFormatSeekTo(fd, off_t(dataOffset) + off_t(block) * blockBytes);
    position = block * samplesPerBlock;
    // Decode from the block's start up to the sample, in scratch-sized passes.
    int scratch[kSeekScratchSamples];
    while (position < sample) {
        const int pass = std::min(sample - position, kSeekScratchSamples);
        const int decoded = Decode(scratch, pass);
        position += pass;
        if (decoded < pass)
            break;
    }
}

LSoundSource LIMAWaveOpenSource(LReadFile& file, unsigned int dataBytes, int rate, unsigned char channels,
                                unsigned int blockAlign)
{
    // Checked before the constructor runs, so a refused file keeps its descriptor.
    if (channels != 1)
        return LSoundSource(kSoundStatusUnsupported);
    return LSoundSource(new LIMASoundSource(file, dataBytes, rate, blockAlign));
}
