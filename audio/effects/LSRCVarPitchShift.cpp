/*
 * Moves a fractional input position on by a bounded ratio for every output frame. Construction
 * walks the ratios once to find the end, Read walks each span twice, first to learn how much input
 * it needs and then to interpolate, and Seek walks again from frame 0. These walks ask for the
 * ratio with the same frame and position, so a callback must answer the same way each time, or the
 * end and the buffered span no longer fit what is played.
 */
#include "LSRCVarPitchShift.h"

#include "LEffectMath.h"
#include "LSampleBuffer.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kNoPointsRatio = 1.0;
constexpr int kInterpolationFrames = 4;  // x-1, x0, x1, x2
} // namespace

LSRCVarPitchShift::LSRCVarPitchShift(LSoundSource& source, const std::vector<LPSPoint>& envelope, int envelopeStep)
    : LSoundProcessBase(source), points(envelope), step(envelopeStep), callback(&GetPitchChangeRatio),
      callbackData(this)
{
    Start();
}

LSRCVarPitchShift::LSRCVarPitchShift(LSoundSource& source, LPitchRatioCallback ratioCallback, void* data,
                                     const std::vector<LPSPoint>& envelope)
    : LSoundProcessBase(source), points(envelope), callback(ratioCallback), callbackData(data)
{
    Start();
}

void LSRCVarPitchShift::Start()
{
    frameBuffer = LTryAllocateSamples(static_cast<std::size_t>(kBufferFrames) * channels);
    // Without a buffer endSample stays 0, and Read gives only silence.
    if (!frameBuffer) {
        status = kSoundStatusErrorSource;
        return;
    }
    // The end: the first output frame whose input position reaches the upstream's end.
    const int upstreamEnd = upstream.GetEndSample();
    if (upstreamEnd >= kEndlessFrame) {
        endSample = kEndlessFrame;
        return;
    }
    double p = 0;
    int frame = 0;
    // An upstream of 10 frames at a constant ratio of 2 ends after 5 output frames. The frame
    // limit keeps a slow ratio from counting past kEndlessFrame.
    while (p < upstreamEnd && frame < kEndlessFrame) {
        p += Ratio(frame, p);
        ++frame;
    }
    endSample = frame;
}

double LSRCVarPitchShift::Ratio(int frame, double at)
{
    const double r = callback(frame, at, callbackData);
    if (!(r >= kLowestRatio))  // also NaN
        return kLowestRatio;
    return std::min(r, kHighestRatio);
}

double LSRCVarPitchShift::GetPitchChangeRatio(int, double x, void* data)
{
    auto* stage = static_cast<LSRCVarPitchShift*>(data);
    const std::vector<LPSPoint>& list = stage->points;
    if (list.empty())
        return kNoPointsRatio;
    // With a step of 100, positions from 200 up to 300 use the ratio at 200. The callback
    // constructor leaves step at 1, which keeps x as it is.
    if (stage->step > 1)
        x = stage->step * std::trunc(x / stage->step);
    if (x < list.front().position)
        return list.front().ratio;
    // Leaving here at or past the last point means the search below always finds a point i + 1,
    // and it also settles a list of one point.
    if (x >= list.back().position)
        return list.back().ratio;
    // Positions mostly rise from call to call: try the last segment first.
    std::size_t i = stage->segment < list.size() - 1 && list[stage->segment].position <= x ? stage->segment : 0;
    while (list[i + 1].position <= x)
        ++i;
    stage->segment = i;
    const LPSPoint& a = list[i];
    const LPSPoint& b = list[i + 1];
    // The search leaves a.position <= x < b.position, so the divisor is above 0 even where points
    // share a position. Ratios 1 at 0 and 2 at 100 give 1.25 at 25.
    return a.ratio + (b.ratio - a.ratio) * (x - a.position) / (b.position - a.position);
}

void LSRCVarPitchShift::FillBuffer(int first, int frames)
{
    // Buffer frame j holds input frame first - 1 + j.
    const int silent = std::clamp(1 - first, 0, frames);
    std::fill_n(frameBuffer.get(), static_cast<long>(silent) * channels, 0);
    upstream.Seek(std::max(first - 1, 0));
    for (int done = silent; done < frames;) {
        const int count = std::min(frames - done, kMaxReadFrames);
        upstream.Read(frameBuffer.get() + static_cast<long>(done) * channels, count);
        done += count;
    }
}

int LSRCVarPitchShift::Interpolate(const int* x, double t) const
{
    // x points at one channel's sample, so its neighbours lie a whole frame apart. The cubic
    // passes through the four samples at t = -1, 0, 1 and 2; samples 0, 10, 20, 30 with t = 0.5
    // give 15.
    const long stride = channels;
    const double xm1 = x[-stride];
    const double x0 = x[0];
    const double x1 = x[stride];
    const double x2 = x[2 * stride];
    const double c0 = x0;
    const double c1 = -xm1 / 3 - x0 / 2 + x1 - x2 / 6;
    const double c2 = xm1 / 2 - x0 + x1 / 2;
    const double c3 = -xm1 / 6 + x0 / 2 - x1 / 2 + x2 / 6;
    return LTruncToInt(((c3 * t + c2) * t + c1) * t + c0);
}

void LSRCVarPitchShift::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    int n = frameBuffer ? std::min(frames, endSample - outputPosition) : 0;
    int done = 0;
    while (done < n) {
        // The input span of as many frames as the buffer holds.
        const int i0 = static_cast<int>(inputPosition + Ratio(outputPosition, inputPosition));
        double p = inputPosition;
        int count = 0;
        // A trial run that leaves the members inputPosition and outputPosition alone. The first
        // frame always fits, because next then truncates to i0 and needs just four frames, so the
        // outer loop cannot stall.
        while (done + count < n) {
            const double next = p + Ratio(outputPosition + count, p);
            if (static_cast<long>(next) - i0 + kInterpolationFrames > kBufferFrames)
                break;
            p = next;
            ++count;
        }
        // The span runs from i0 - 1 to two frames past the last whole position, which is where the
        // four extra frames come from.
        FillBuffer(i0, static_cast<int>(static_cast<long>(p) - i0 + kInterpolationFrames));
        for (int f = 0; f < count; ++f) {
            inputPosition += Ratio(outputPosition, inputPosition);
            const double whole = std::trunc(inputPosition);
            const int b = static_cast<int>(whole) - i0 + 1;
            const double t = inputPosition - whole;
            const int* at = frameBuffer.get() + static_cast<long>(b) * channels;
            int* out = buffer + static_cast<long>(done + f) * channels;
            for (int c = 0; c < channels; ++c)
                out[c] = Interpolate(at + c, t);
            ++outputPosition;
        }
        done += count;
        // FillBuffer has read beyond the current position, so the upstream is put back to it.
        upstream.Seek(static_cast<int>(inputPosition));
    }
    // Past the end: silence, and the position still moves on.
    const int rest = frames - std::max(n, 0);
    std::fill_n(buffer + static_cast<long>(std::max(n, 0)) * channels, static_cast<long>(rest) * channels, 0);
    outputPosition += rest;
}

void LSRCVarPitchShift::Seek(int position)
{
    outputPosition = position;
    // Each ratio may depend on the position the earlier ones led to, so the position has to be
    // replayed from 0; the cost grows with the target frame.
    inputPosition = 0;
    for (int frame = 0; frame < position; ++frame)
        inputPosition += Ratio(frame, inputPosition);
    upstream.Seek(position > 0 ? static_cast<int>(inputPosition) : 0);
}
