/*
 * Turns a Layer III stream into a seekable run of samples. The raw position is mCurrentFrame *
 * mSamplesPerFrame + mOffset, and mValid tells how many samples of mFrameBuffer belong to the
 * current frame. Open reads the stream header, sets the frame count and runs a few seeks; Read
 * then delivers decoded frames, and Seek restarts decoding some frames before its target. Both
 * decode through DecodeCounted, which corrects the position for frames passed over and passes
 * header positions to FrameFound. When decoding fails, mFrameCount is cut to the frames reached,
 * and Read fills the rest with zeros.
 */
#include "LMP3Source.h"

#include "LMP3LookupTables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

LMP3Source::LMP3Source(const char* path, bool scan, bool gapless)
    : LSoundSourceBase(kDefaultSampleRateHz, 1, kPeakCeiling), mGapless(gapless), mFile(path)
{
    Open(scan);
}

LMP3Source::LMP3Source(const unsigned char* image, int size, bool scan, bool gapless)
    : LSoundSourceBase(kDefaultSampleRateHz, 1, kPeakCeiling), mGapless(gapless), mFile(image, size)
{
    Open(scan);
}

LMP3Source::~LMP3Source()
{
    delete[] mFrameBuffer;
    delete mShared;
}

void LMP3Source::Open(bool scan)
{
    mFrameBuffer = new int[kMaxFrameSamples * 2]();
    GetMp3LookUpTable();
    // On failure mShared stays null, so Read and Seek must test status before they touch the
    // decoder state.
    if (!DecodeInitialHeader()) {
        status = mFile.IsOpen() ? kBadFormat : kNoFile;
        return;
    }
    sampleRate = mStreamHeader.SampleRate();
    channels = static_cast<unsigned char>(mStreamHeader.Channels());
    mStereo = channels == 2;
    mSamplesPerFrame = mStreamHeader.SamplesPerFrame();
    mFrameCount = ClampFrameCount(mFrameCount);

    if (!mVariableBitRate) {
        // For mVersion 0, 128000 bit/s at 44100 Hz gives 144 * 128000 / 44100, about 417.96 bytes.
        // Without padding every frame has the same whole length, here 417.
        const double exact = static_cast<double>(mStreamHeader.mBitRate) * (mStreamHeader.mVersion == 0 ? 144 : 72)
            / mStreamHeader.SampleRate();
        mBytesPerFrame = mPaddingSeen ? exact : std::floor(exact);
        mFrameCount = mBytesPerFrame > 0
            ? ClampFrameCount(static_cast<int>(std::lround((mFile.mDataEnd - mFile.mDataStart) / mBytesPerFrame))) : -1;
    }
    mNextRefinementFrame = mFrameCount / 50;
    if (mVariableBitRate) {
        const long samples = static_cast<long>(mFrameCount - mLeadFrames) * mSamplesPerFrame;
        // A header may claim any frame count; no more frames can be cached
        // than the data holds, so a small file never sets up millions of slots.
        const long framesInData = (static_cast<long>(mFile.mDataEnd) - mFile.mDataStart) / kSmallestFrameBytes + 1;
        const long mostSamples = std::max(framesInData, 1L) * mSamplesPerFrame;
        // An estimated count is doubled because FrameFound may raise it later; the data size and
        // INT_MAX still bound the result.
        mCache.Init(static_cast<int>(std::min<long>({mCountKnown ? samples : 2 * samples, mostSamples, INT_MAX})),
                    mSamplesPerFrame);
    }
    memset(mOverlap, 0, sizeof mOverlap);
    // These values would index past the 3 x 3 band tables, so the check must come before
    // BuildReorderTables.
    if (mStreamHeader.mVersion == 3 || mStreamHeader.mSampleRateIndex > 2) {
        status = kBadFormat;
        return;
    }
    BuildReorderTables();
    mShared = new LMP3SharedData();
    mShared->mHeader = mStreamHeader;

    // Walks all headers without decoding audio, so that the cache is filled and the frame count is
    // exact instead of estimated.
    if (scan && mVariableBitRate) {
        mFile.Seek(mFile.mDataStart);
        int frames = 0;
        while (DecodeHeader(mShared)) {
            FrameFound(frames, static_cast<unsigned>(mShared->mHeaderPosition),
                       static_cast<unsigned>(mShared->mNextFramePosition));
            mFile.Seek(mShared->mNextFramePosition);
            ++frames;
        }
        mFrameCount = mLeadFrames + frames;
        mCountKnown = true;
    }
    // The middle seek decodes the opening frames, which lets DecodeCounted settle mLeadFrames and
    // shorten a wrong frame count before the first Read. With 1152 samples per frame and no
    // encoder delay its target is 25344 + 529 = 25873, in frame 22; as that is less than
    // kPrimingFrames, decoding starts at frame 0.
    Seek(0);
    Seek(kOpenScanFrames * mSamplesPerFrame);
    Seek(0);
}

void LMP3Source::BuildReorderTables()
{
    const int v = mStreamHeader.mVersion;
    const int r = mStreamHeader.mSampleRateIndex;
    const short* shortStart = sfb_start_short[v][r];
    for (int i = 0; i < 576; ++i)
        mReorder[0][i] = static_cast<short>(i);
    auto fillShort = [&](short* table, int firstBand, int index) {
        for (int b = firstBand; b < 13; ++b) {
            // Each band is listed window by window, while its lines are interleaved by window. A
            // band of 12 lines from 0 has width 4 and gives 0, 3, 6, 9, then 1, 4, 7, 10, then 2,
            // 5, 8, 11.
            const int width = (shortStart[b + 1] - shortStart[b]) / 3;
            for (int w = 0; w < 3; ++w)
                for (int l = 0; l < width; ++l)
                    table[index++] = static_cast<short>(shortStart[b] + 3 * l + w);
        }
    };
    fillShort(mReorder[1], 0, 0);
    // A mixed block keeps its order below short band 3 and is reordered from there on.
    for (int i = 0; i < shortStart[3]; ++i)
        mReorder[2][i] = static_cast<short>(i);
    fillShort(mReorder[2], 3, shortStart[3]);
}

// Drops everything carried from frame to frame, including the claim that mFrameBuffer is valid.
// The caller must set mCurrentFrame and the file position itself.
void LMP3Source::ResetDecoder()
{
    mOffset = 0;
    mValid = 0;
    memset(mOverlap, 0, sizeof mOverlap);
    mSynth.Reset();
    mShared->mReservoirLength = 0;
    mShared->mBitPosition = 0;
}

int LMP3Source::ClampFrameCount(int frames)
{
    // kMaxFrames is 1864071, so at 1152 samples per frame the end is 2147409792, still within an
    // int. Negative counts pass unchanged.
    return std::min(frames, kMaxFrames);
}

int LMP3Source::GetPositionSample() const
{
    // Negative until the delays have passed: raw position 0 with an encoder delay of 576 is sample
    // -1105.
    return static_cast<int>(RawPosition()) - kDecoderDelaySamples - (mGapless ? mEncoderDelay : 0);
}

int LMP3Source::GetEndSample() const
{
    if (status != kOk)
        return 0;
    return (mFrameCount - mLeadFrames) * mSamplesPerFrame - (mGapless ? mEncoderDelay + mEncoderPadding : 0);
}

void LMP3Source::FrameFound(int frame, unsigned int headerOffset, unsigned int nextFramePosition)
{
    if (!mVariableBitRate)
        return;
    if (!mCache.Store(frame, headerOffset))
        return;
    if (mCountKnown || frame < mNextRefinementFrame)
        return;
    const int dataStart = mFile.mDataStart;
    const int next = static_cast<int>(nextFramePosition);
    // The average covers all frames up to and including this one. If frame 99 ends 41800 bytes
    // into the data with no lead frames, that is 418 bytes each; 376200 bytes left make 900 more
    // frames, a count of 1000 and the next refinement at frame 99 + 18 = 117.
    if (next != dataStart)
        mBytesPerFrame = static_cast<double>(next - dataStart) / (frame + mLeadFrames + 1);
    if (mBytesPerFrame <= 0)
        return;
    int rest = static_cast<int>((mFile.mDataEnd - next) / mBytesPerFrame);
    // While data remains, at least one more frame is assumed, so that Read does not stop early.
    if (next != mFile.mDataEnd)
        rest = std::max(rest, 1);
    mFrameCount = ClampFrameCount(rest + frame + mLeadFrames + 1);
    mNextRefinementFrame = frame + rest / 50;
}

// Expects mCurrentFrame to be the frame about to be decoded, and leaves stepping to the next one
// to the caller. Three headers read at frame 10 mean two were passed over, so the decoded frame
// becomes 12.
bool LMP3Source::DecodeCounted(int* out)
{
    if (!DecodeFrame(out))
        return false;
    const int passedOver = mShared->mHeadersRead - 1;
    if (passedOver > 0) {
        if (RawPosition() > kDecoderDelaySamples)
            mCurrentFrame += passedOver;  // damaged frames are left out of the audio
        else
            mLeadFrames = passedOver;     // undecodable frames at the start
    }
    // Must follow the correction above, since the cache files the header position under
    // mCurrentFrame.
    FrameFound(mCurrentFrame, static_cast<unsigned>(mShared->mHeaderPosition),
               static_cast<unsigned>(mShared->mNextFramePosition));
    return true;
}

void LMP3Source::Read(int* buffer, int frames)
{
    if (status != kOk || frames <= 0) {
        if (frames > 0)
            memset(buffer, 0, sizeof(int) * static_cast<size_t>(frames) * channels);
        return;
    }
    const int spf = mSamplesPerFrame;
    int done = 0;
    // Moves the position without decoding, so that silence before the start and past the end still
    // counts as time.
    auto advance = [&](int samples) {
        const long raw = static_cast<long>(RawPosition()) + samples;
        mCurrentFrame = static_cast<int>(raw / spf);
        mOffset = static_cast<int>(raw % spf);
    };

    const int position = GetPositionSample();
    if (position < 0) {
        const int zeros = std::min(frames, -position);
        memset(buffer, 0, sizeof(int) * static_cast<size_t>(zeros) * channels);
        done = zeros;
        advance(zeros);
    }
    // Skipped silence can end inside a frame that has not been decoded yet. If decoding fails, the
    // shortened count leaves nothing remaining and the loop below stops at once.
    if (done < frames && mCurrentFrame >= 0 && mCurrentFrame < mFrameCount - mLeadFrames && mOffset >= mValid) {
        if (DecodeCounted(mFrameBuffer))
            mValid = spf;
        else
            mFrameCount = mLeadFrames + mCurrentFrame;
    }
    // The remainder is worked out anew each round because DecodeCounted can change the frame
    // counters. From a frame start with 1152 samples per frame, a request for 3000 copies 1152
    // from mFrameBuffer, decodes 1152 straight into the caller's buffer, then copies 696 of a
    // third frame and leaves mOffset at 696.
    for (;;) {
        const int wanted = frames - done;
        // Up to the gapless end: the encoder's padding is not delivered.
        const long remaining = std::min(static_cast<long>(mFrameCount - mLeadFrames - mCurrentFrame) * spf - mOffset,
                                        static_cast<long>(GetEndSample()) - GetPositionSample());
        if (wanted <= 0 || remaining <= 0)
            break;
        if (mOffset < mValid) {
            const int n = static_cast<int>(std::min<long>({wanted, remaining, mValid - mOffset}));
            memcpy(buffer + done * channels, mFrameBuffer + mOffset * channels,
                   sizeof(int) * static_cast<size_t>(n) * channels);
            done += n;
            mOffset += n;
            if (mOffset >= spf) {
                ++mCurrentFrame;
                mOffset = 0;
                mValid = 0;
            }
        } else if (mOffset == 0 && std::min<long>(wanted, remaining) >= spf) {
            // Decoding writes a whole frame, so the caller's buffer is used directly only when a
            // full frame is still wanted and available.
            if (!DecodeCounted(buffer + done * channels)) {
                mFrameCount = mLeadFrames + mCurrentFrame;
                break;
            }
            done += spf;
            ++mCurrentFrame;
            mValid = 0;
        } else {
            if (!DecodeCounted(mFrameBuffer)) {
                mFrameCount = mLeadFrames + mCurrentFrame;
                break;
            }
            mValid = spf;
            mOffset = std::max(mOffset, 0);
        }
    }
    if (done < frames) {
        memset(buffer + done * channels, 0, sizeof(int) * static_cast<size_t>(frames - done) * channels);
        advance(frames - done);
    }
}

void LMP3Source::Seek(int sample)
{
    if (status != kOk)
        return;
    // A failure below shortens mFrameCount and tries again against the new end. Only the first
    // attempt may return early, since later ones find the decoder already reset.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt == 0 && sample == GetPositionSample())
            return;
        if (mFrameCount <= 0)
            return;
        ResetDecoder();
        const int spf = mSamplesPerFrame;
        const long target = static_cast<long>(sample) + kDecoderDelaySamples + (mGapless ? mEncoderDelay : 0);
        const long end = static_cast<long>(mFrameCount - mLeadFrames) * spf;
        // Nothing is decoded outside the stream; Read delivers zeros there. At or before the start
        // the file is rewound, so that Read can later run into frame 0.
        if (target >= end || target <= 0) {
            mCurrentFrame = static_cast<int>(target / spf);
            mOffset = static_cast<int>(target % spf);
            if (target <= 0)
                mFile.Seek(mFile.mDataStart);
            return;
        }
        const int targetFrame = static_cast<int>(target / spf);
        // The bit reservoir, overlap and synthesis history come from earlier frames, so decoding
        // starts kPrimingFrames ahead. Sample 100000 without encoder delay is raw 100529: target
        // frame 87, start 64, offset 305.
        const int start = std::max(targetFrame - kPrimingFrames, 0);
        int frame = 0;
        mFile.Seek(mFile.mDataStart);
        if (start > 0) {
            if (mVariableBitRate) {
                int found = 0;
                unsigned int offset = 0;
                if (mCache.GetNearestPreviousFrame(start, found, offset)) {
                    frame = found;
                    mFile.Seek(static_cast<int>(offset));
                } else {
                    frame = -mLeadFrames;  // the header pass steps over the lead frames too
                }
            } else {
                // The product is truncated and moved back one byte, because starting just behind a
                // header would lose that frame. Frame 64 at 417.96 bytes gives 26749, then 26748.
                long byte = mFile.mDataStart + static_cast<long>((start + mLeadFrames) * mBytesPerFrame);
                if (byte > mFile.mDataStart)
                    --byte;
                mFile.Seek(static_cast<int>(std::min<long>(byte, mFile.mDataEnd)));
                frame = start;
            }
        }
        bool restart = false;
        // Steps by header from the cached frame to the start, adding cache entries on the way; at
        // a constant bit rate frame already equals start.
        while (frame < start) {
            if (!DecodeHeader(mShared)) {
                mFrameCount = mLeadFrames + std::max(frame, 0);
                restart = true;
                break;
            }
            FrameFound(frame, static_cast<unsigned>(mShared->mHeaderPosition),
                       static_cast<unsigned>(mShared->mNextFramePosition));
            mFile.Seek(mShared->mNextFramePosition);
            ++frame;
        }
        if (restart)
            continue;
        mCurrentFrame = frame;
        // The output of these frames is discarded; only the state they leave behind matters.
        // Passed-over frames can carry mCurrentFrame beyond the target.
        while (mCurrentFrame < targetFrame) {
            if (!DecodeCounted(mFrameBuffer)) {
                mFrameCount = mLeadFrames + mCurrentFrame;
                restart = true;
                break;
            }
            ++mCurrentFrame;
        }
        if (restart)
            continue;
        // The target frame stays in mFrameBuffer, so the next Read continues from mOffset without
        // decoding it again.
        if (DecodeCounted(mFrameBuffer)) {
            mValid = spf;
        } else {
            mFrameCount = mLeadFrames + mCurrentFrame;
            mValid = 0;
        }
        // Frames passed over while decoding the target move the current frame
        // beyond it; never index the buffer before its start.
        mOffset = static_cast<int>(std::max<long>(target - static_cast<long>(mCurrentFrame) * spf, 0));
        return;
    }
}
