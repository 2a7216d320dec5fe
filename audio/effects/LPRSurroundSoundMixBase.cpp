/*
 * Converts audio between speaker layouts block by block: integer samples from the upstream become
 * floats, pass through an installed resampler or the built-in matrix, and return as integers. The
 * constructor settles which of the two serves the stage and sets ready last, once the buffers and
 * the mixer exist. Read splits each request into blocks for MixBlock, and gives zeros while ready
 * is false.
 */
#include "LPRSurroundSoundMixBase.h"

#include "LConvertSamples.h"
#include "LSampleBuffer.h"
#include "LSurroundResampler.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Graph samples and the floats they stand for share one buffer layout.
LSFF32* AsStored(float* values)
{
    return reinterpret_cast<LSFF32*>(values);
}
} // namespace

LPRSurroundSoundMixBase::LPRSurroundSoundMixBase(LSoundSource& source, LSpeakerLayout from, LSpeakerLayout to)
    : LSoundProcessBase(source), inputChannels(source.GetChannels())
{
    peakCeiling = kPeakCeiling;
    const std::uint64_t inMask = LSpeakerLayoutMask(from);
    const std::uint64_t outMask = LSpeakerLayoutMask(to);
    const int outputChannels = LSpeakerLayoutChannels(outMask);
    // Kept at 1 or more so that silent reads still have a frame size; the test below uses
    // outputChannels, which still holds the 0.
    channels = static_cast<unsigned char>(outputChannels > 0 ? outputChannels : 1);
    if (Error())
        return;
    if (!inMask || !outputChannels || LSpeakerLayoutChannels(inMask) != inputChannels) {
        status = kSoundStatusBadFormat;
        return;
    }
    const std::size_t frames = static_cast<std::size_t>(kMaxReadFrames);
    block = LTryAllocateSamples(frames * inputChannels);
    inFloats.reset(new (std::nothrow) float[frames * inputChannels]);
    outFloats.reset(new (std::nothrow) float[frames * outputChannels]);
    if (!block || !inFloats || !outFloats) {
        status = kSoundStatusErrorSource;
        return;
    }
    // The installed resampler, or our own gains.
    const LSurroundResampler& installed = LGetSurroundResampler();
    if (installed.open && installed.convert && installed.close) {
        resampler = installed.open(inMask, outMask, sampleRate);
        // The copy lets the destructor close the context with the functions that opened it, even
        // if another resampler is installed meanwhile.
        if (resampler)
            library = installed;
    }
    if (!resampler) {
        matrix = std::make_unique<LSpeakerMixMatrix>();
        matrix->Build(inMask, outMask);
    }
    ready = true;
}

LPRSurroundSoundMixBase::~LPRSurroundSoundMixBase()
{
    if (resampler)
        library.close(resampler);
}

void LPRSurroundSoundMixBase::Read(int* buffer, int frames)
{
    if (!ready) {
        std::memset(buffer, 0, sizeof(int) * static_cast<std::size_t>(std::max(frames, 0)) * channels);
        return;
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kMaxReadFrames);
        // The offset counts samples, not frames: after 1000 stereo frames the next block starts at
        // buffer + 2000.
        MixBlock(buffer + static_cast<long>(done) * channels, n);
        done += n;
    }
}

void LPRSurroundSoundMixBase::MixBlock(int* out, int frames)
{
    upstream.Read(block.get(), frames);
    ConvertSamplesOut<LSFF32>(AsStored(inFloats.get()), block.get(), frames * inputChannels);
    if (resampler) {
        // A failed conversion silences this block only; the next one tries the resampler again.
        if (!library.convert(resampler, inFloats.get(), outFloats.get(), frames)) {
            std::memset(out, 0, sizeof(int) * static_cast<std::size_t>(frames) * channels);
            return;
        }
    } else {
        matrix->Mix(inFloats.get(), outFloats.get(), frames);
    }
    ConvertSamplesIn<LSFF32>(out, AsStored(outFloats.get()), frames * channels);
}
