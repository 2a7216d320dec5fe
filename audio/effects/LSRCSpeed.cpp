/*
 * Read mixes heads A and B through the fade table until a grain is used up, then ReBuffer makes
 * the B stream the new A, moves the virtual position by one step and makes sure the buffer holds
 * what both heads need. The heads, the virtual position and fillIndex, the index at which the
 * upstream stands, share one coordinate system, so moving the buffer's contents means shifting all
 * of them. Each stretch played is also logged, so that output offsets can later be turned into
 * upstream offsets.
 */
#include "LSRCSpeed.h"

#include "LEffectMath.h"
#include "LSampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMillisecondsPerSecond = 1000;

// Rounds a sample step away from zero to whole frames, so that every head stays on
// the first channel of a frame.
int AlignToFrames(long long step, int k)
{
    // The remainder takes the sign of the step: with two channels 5 becomes 6 and -5 becomes -6.
    const long long r = step % k;
    if (r != 0)
        step += r > 0 ? k - r : -k - r;
    return LSaturateToInt(step);
}

} // namespace

LSRCSpeed::LSRCSpeed(LSoundSource& source, double speedFactor, double target, LSoundTime rampTime, bool flag)
    : LSoundProcessBase(source), k(std::max<int>(1, channels)), speed(speedFactor), positionsInOutput(flag)
{
    // At 44100 Hz a grain is 490 frames, or 980 stereo samples; speed 1.5 then gives a step of
    // 1470 samples.
    const int grainFrames = std::min(std::max(kMinGrainFrames, sampleRate / kGrainsPerSecondDivisor), kMaxGrainFrames);
    grain = grainFrames * k;
    step = AlignToFrames(LTruncToInt(speed * grain), k);
    targetStep = AlignToFrames(LTruncToInt(grain * target), k);
    const long long ms = std::max(0, rampTime.GetMilliseconds());
    // The ramp is counted in samples, like the grain: 1500 ms at 44100 Hz in stereo is 66150
    // frames, or 132300 samples.
    rampRemaining = (static_cast<long long>(sampleRate) * (ms / kMillisecondsPerSecond) +
                     static_cast<long long>(sampleRate) * (ms % kMillisecondsPerSecond) / kMillisecondsPerSecond) *
                    k;

    buffer = LTryAllocateSamples(static_cast<std::size_t>(BufferSamples()));
    fade = LTryAllocateSamples(static_cast<std::size_t>(grain));
    // Dropping the buffer when either allocation fails lets Read and Restart test that one
    // pointer.
    if (!buffer || !fade) {
        buffer.reset();
        status = kSoundStatusErrorSource;
        return;
    }
    // Raised-cosine fade: full weight for the first half, then down to 0.
    const int half = grain / 2;
    const int n = grain - half;
    for (int i = 0; i < half; ++i)
        fade[i] = kQ24One;
    for (int i = 0; i < n; ++i)
        fade[half + i] = static_cast<int>((0.5 * std::cos(M_PI * i / n) + 0.5) * kQ24OneDouble + 0.5);
    Restart();
}

void LSRCSpeed::SeekUpstreamBy(int samples)
{
    upstream.Seek(upstream.GetPositionSample() + samples / k);
}

void LSRCSpeed::ReadUpstream(int index, int samples)
{
    const int maxSamples = kMaxReadFrames * k;
    for (int done = 0; done < samples;) {
        const int n = std::min(samples - done, maxSamples);
        upstream.Read(buffer.get() + index + done, n / k);
        done += n;
    }
}

void LSRCSpeed::Restart()
{
    if (!buffer)
        return;
    fadePosition = grain;
    // Backwards, the buffer is loaded mostly with audio from before the current position, leaving
    // six grains in front of the heads; forwards, the heads start at its beginning.
    if (step < 0) {
        headA = BufferSamples() - 2 * grain;
        SeekUpstreamBy(-(headA + grain));
    } else {
        headA = 0;
    }
    historyCount = 0;
    fillIndex = 0;
    // Both heads start on the same audio, so the first grain plays unaltered whatever the fade
    // weights are.
    headB = virtualPosition = headA;
    ReadUpstream(0, BufferSamples());
    fillIndex = BufferSamples();
    filled = true;
    fadePosition = 0;
}

void LSRCSpeed::ReBuffer()
{
    const int size = BufferSamples();
    // Head B has just played a whole grain, so continuing from it as A leaves no jump at the grain
    // boundary.
    headA = headB;
    virtualPosition += step;
    const int lo = std::min(headA, virtualPosition);
    // The virtual position needs two grains: one to fade in as B now, and one to carry on as A
    // next time.
    const int hi = std::max(headA + grain, virtualPosition + 2 * grain);
    // Forwards the span is the step plus one grain, so steps of seven grains or more end up here.
    if (hi - lo >= size || lo < -2 * grain) {
        // Too wide a jump for the buffer: two fresh grains where they cannot clash with A.
        SeekUpstreamBy(virtualPosition - fillIndex);
        virtualPosition = headA < 2 * grain ? headA + grain : 0;
        ReadUpstream(virtualPosition, 2 * grain);
        // The buffer now holds separate islands of audio, so the next narrow step must reload it
        // whole instead of shifting it.
        filled = false;
        fillIndex = virtualPosition + 2 * grain;
    } else if (!filled) {
        const int from = step < 0 ? hi - size : lo;
        SeekUpstreamBy(from - fillIndex);
        headA -= from;
        virtualPosition -= from;
        ReadUpstream(0, size);
        filled = true;
        fillIndex = size;
    } else if (lo < 0) {
        // Backwards past the start: keep what is there and read in front of it.
        const int s = size - hi;
        std::memmove(buffer.get() + s, buffer.get(), sizeof(int) * static_cast<std::size_t>(size - s));
        headA += s;
        virtualPosition += s;
        // Index 0 lies fillIndex samples behind the upstream, and the new audio starts s samples
        // before that.
        SeekUpstreamBy(-fillIndex - s);
        ReadUpstream(0, s);
        fillIndex = s;
    } else if (hi > size) {
        // With a 980-sample grain and a step of 1470, the fifth call has A at 6860 and V at 7350.
        // The last 980 samples move to the front, A becomes 0, V becomes 490, and 6860 samples are
        // read behind them.
        std::memmove(buffer.get(), buffer.get() + lo, sizeof(int) * static_cast<std::size_t>(size - lo));
        headA -= lo;
        virtualPosition -= lo;
        // A backward refill leaves the upstream just after the part it read, so it must first
        // return to the buffer's end.
        if (fillIndex != size)
            SeekUpstreamBy(size - fillIndex);
        ReadUpstream(size - lo, lo);
        fillIndex = size;
    }
    headB = virtualPosition;
    StepRamp();
    fadePosition = 0;
}

void LSRCSpeed::StepRamp()
{
    if (rampRemaining <= 0)
        return;
    // Each grain takes its share of the remaining difference, so rounding does not build up. From
    // 980 toward 1960 with 132300 samples left, the first share is 7, and 987 is aligned to 988.
    // The new step takes effect at the next ReBuffer.
    step = AlignToFrames(step + (static_cast<long long>(targetStep) - step) * grain / rampRemaining, k);
    rampRemaining -= grain;
    if (rampRemaining < 1)
        step = targetStep;
}

void LSRCSpeed::RecordChunk(int outputFrames)
{
    const long long scaled = static_cast<long long>(outputFrames) * step;
    // Adding half a grain with the matching sign rounds to nearest in both directions; 490 frames
    // at step 1470 and grain 980 are logged as 735.
    const long long half = scaled < 0 ? -(grain / 2) : grain / 2;
    historyNewest = (historyNewest + 1) % kHistoryChunks;
    history[historyNewest] = {outputFrames, LSaturateToInt((scaled + half) / grain)};
    historyCount = std::min(historyCount + 1, kHistoryChunks);
}

const LSRCSpeed::HistoryChunk& LSRCSpeed::Chunk(int age) const
{
    // Adding the ring size keeps the index from going negative: newest 2 and age 5 give 4093.
    return history[(historyNewest - age + kHistoryChunks) % kHistoryChunks];
}

void LSRCSpeed::Read(int* out, int frames)
{
    const long total = static_cast<long>(frames) * k;
    if (!buffer || frames <= 0) {
        std::fill(out, out + std::max(0L, static_cast<long>(frames) * channels), 0);
        return;
    }
    for (long written = 0; written < total;) {
        if (fadePosition >= grain)
            ReBuffer();
        const int n = static_cast<int>(std::min<long>(grain - fadePosition, total - written));
        RecordChunk(n / k);
        const int* a = buffer.get() + headA;
        const int* b = buffer.get() + headB;
        const int* w = fade.get() + fadePosition;
        // Through the first half of the grain the weight is one, so B is silent; it then takes
        // over as A fades.
        for (int i = 0; i < n; ++i)
            out[written + i] = LQ24Product(w[i], a[i]) + LQ24Product(kQ24One - w[i], b[i]);
        headA += n;
        headB += n;
        fadePosition += n;
        written += n;
    }
}

int LSRCSpeed::Lag() const
{
    // Head B runs forward within a grain even when the speed is negative, so backwards the virtual
    // position marks the progress instead.
    return (fillIndex - (speed < 0 ? virtualPosition : headB)) / k;
}

void LSRCSpeed::Seek(int position)
{
    // Output position 1000 means upstream frame 2000 at speed 2. At speed -2 it counts from the
    // end: with 10000 frames it is frame 7999.
    if (!positionsInOutput)
        upstream.Seek(position);
    else if (speed > 0)
        upstream.Seek(LTruncToInt(speed * position));
    else
        upstream.Seek(upstream.GetEndSample() - LTruncToInt(position * std::fabs(speed)) - 1);
    Restart();
}

int LSRCSpeed::GetPositionSample() const
{
    // The upstream frame the output has reached: the upstream's position less what the
    // buffer holds ahead of it. Both count upstream frames, so the speed scales both.
    const double reached = static_cast<double>(upstream.GetPositionSample()) - Lag();
    int position;
    if (!positionsInOutput || speed == 0)
        position = LTruncToInt(reached);
    else if (speed > 0)
        position = LTruncToInt(reached / speed);
    else
        position = LTruncToInt((upstream.GetEndSample() - reached - 1) / std::fabs(speed));
    return std::max(position, 0);
}

int LSRCSpeed::GetEndSample() const
{
    if (positionsInOutput)
        return LTruncToInt(upstream.GetEndSample() / std::fabs(speed));
    // Backwards the position falls toward 0, and doubling it makes the distance to the end equal
    // the frames left: at 3000 the end is 6000.
    if (step < 0)
        return LSaturateToInt(2LL * GetPositionSample());
    return upstream.GetEndSample();
}

int LSRCSpeed::AdjustOffsetFromPosition(int offset, int position) const
{
    if (offset >= 0)
        return offset;
    // Output frames played after position: their chunks (or the newest part of one)
    // are passed over first.
    int skip = std::max(0, GetPositionSample() - position);
    long long result = 0;
    for (int age = 0; offset < 0; ++age) {
        // Older than the history, the rest of the offset is converted by the constructor's speed,
        // without regard to the ramp.
        if (age >= historyCount)
            return LSaturateToInt(result + LTruncToInt(offset * speed));
        const HistoryChunk& chunk = Chunk(age);
        if (chunk.outputFrames == 0)
            continue;
        int o = chunk.outputFrames;
        long long u = chunk.upstreamFrames;
        if (skip >= o) {
            skip -= o;
            continue;
        }
        // Only the older part of a partly skipped chunk counts: skipping 100 of 490 output frames
        // scales 735 upstream frames to 585.
        if (skip > 0) {
            u = u * (o - skip) / o;
            o -= skip;
            skip = 0;
        }
        // For offset -600 over chunks of 490 output and 735 upstream frames, the first chunk gives
        // -735 and the remaining -110 gives -165, together -900.
        if (-offset < o)
            return LSaturateToInt(result + static_cast<long long>(offset) * u / o);
        result -= u;
        offset += o;
    }
    return LSaturateToInt(result);
}

int LSRCSpeed::AdjustRelativeOffset(int offset, int position)
{
    // The upstream gets its own position with the converted offset, so that a further stage can
    // convert in its own frames.
    return upstream.AdjustRelativeOffset(AdjustOffsetFromPosition(offset, position), upstream.GetPositionSample());
}

bool LSRCSpeed::ControlMessage(int code, long* value)
{
    if (code == kControlTranslateOffset) {
        *value = AdjustOffsetFromPosition(static_cast<int>(*value), GetPositionSample());
        upstream.ControlMessage(code, value);
        return true;
    }
    // The frames buffered here are taken off before the upstream applies its own correction to the
    // same value.
    if (code == kControlDelayCorrection) {
        *value -= Lag();
        upstream.ControlMessage(code, value);
        return true;
    }
    return upstream.ControlMessage(code, value);
}
