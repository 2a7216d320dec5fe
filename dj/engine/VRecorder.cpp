#include "VRecorder.h"

#include "LMp3EncodeSinkPipe.h"
#include "LSPPeakLimit.h"
#include "LSRCCrossFade.h"
#include "LSinkConvertRate.h"
#include "VRecorderSource.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kRingChannels = 2;
}

VRecorder::VRecorder(int ringSamples, int backlogSamples)
    : ringSize(ringSamples + 1), backlog(backlogSamples)
{
}

void VRecorder::AllocateWorkBuffers()
{
    // As the ring: made on the main thread when first needed, never at the
    // start of a program that may not record.
    if (!blockBuffer.empty())
        return;
    blockBuffer.assign(kWorkSamples, 0);
    stereoBuffer.assign(kWorkSamples, 0);
    fadeBuffer.assign(kWorkSamples, 0);
    savedTail.assign(kWorkSamples, 0);
    sinkBuffer.assign(kWorkSamples * 2, 0);
}

VRecorder::~VRecorder()
{
    enabled = false;
    StopThreadAndWait();
}

bool VRecorder::SetRecordingSink(const LSoundSink& newSink)
{
    if (IsRunning())
        return false;
    LRecursiveMutexLocker lock(mutex);
    fileSink = newSink;
    sink = LSinkConvertRate(kMixRateHz).OpenSink(fileSink, false);
    framesToFile = 0;
    return true;
}

void VRecorder::SetRecordChannels(int left, int right)
{
    recordLeft = left;
    recordRight = right;
}

void VRecorder::Enable(bool on)
{
    if (on) {
        // Megabytes: allocated here, on the main thread, and only once a
        // recording is made; the feeder touches them only while enabled.
        if (ring.empty())
            ring.assign(static_cast<size_t>(ringSize), 0);
        AllocateWorkBuffers();
        // A seam of an earlier recording must not fade into this one.
        fadePending = false;
        recordedFrames = 0;
        lostFrames = 0;
        sinkFailed = false;
        enabled = true;
        Start(kRecorderPriority);
        return;
    }
    enabled = false;
    StopThreadAndWait();
}

int VRecorder::RingUsed() const
{
    const int used = writeIndex.load() - readIndex.load();
    return used < 0 ? used + ringSize : used;
}

void VRecorder::Write(const int* samples, int frames, unsigned char channels)
{
    if (channels == 0)
        return;
    if (!enabled.load()) {
        KeepLastFramesSeen(samples, frames, channels);
        return;
    }
    // A player may pull more than the work buffers hold at once: every frame counts.
    constexpr int kMostFrames = kWorkSamples / kRingChannels;
    for (int done = 0; done < frames; done += kMostFrames)
        WriteBlock(samples + static_cast<long>(done) * channels, std::min(kMostFrames, frames - done), channels);
}

void VRecorder::KeepLastFramesSeen(const int* samples, int frames, unsigned char channels)
{
    const int left = (recordLeft >= 0 && recordLeft < channels) ? recordLeft : 0;
    const int right = (recordRight >= 0 && recordRight < channels) ? recordRight : (channels > 1 ? 1 : 0);
    for (int f = std::max(0, frames - 2); f < frames; ++f) {
        lastSeen[0] = lastSeen[2];
        lastSeen[1] = lastSeen[3];
        lastSeen[2] = samples[f * channels + left];
        lastSeen[3] = samples[f * channels + right];
        seenFrames = std::min(seenFrames + 1, 2);
    }
}

void VRecorder::WriteBlock(const int* samples, int frames, unsigned char channels)
{
    if (channels != kRingChannels) {
        // A wider mix (headphones on the same device): pick the master's two channels.
        const int left = (recordLeft >= 0 && recordLeft < channels) ? recordLeft : 0;
        const int right = (recordRight >= 0 && recordRight < channels) ? recordRight : (channels > 1 ? 1 : 0);
        for (int f = 0; f < frames; ++f) {
            stereoBuffer[f * 2] = samples[f * channels + left];
            stereoBuffer[f * 2 + 1] = samples[f * channels + right];
        }
        samples = stereoBuffer.data();
    }
    if (fadePending) {
        // The player's seam, value for value (LSRCCrossFade): from the
        // taken-back audio into the new; less taken back than the shortest
        // fade, the step left where it ends dies away over the rest; nothing
        // taken back, from the last frame recorded carried on along its slope.
        const int taken = tailSamples / kRingChannels;
        const int fadeFrames = LSRCCrossFade::FadeFrames(frames, taken);
        for (int f = 0; f < fadeFrames; ++f) {
            const int gain = LSRCCrossFade::NewGain(f, fadeFrames);
            for (int c = 0; c < kRingChannels; ++c) {
                const int i = f * kRingChannels + c;
                const int v = samples[i];
                if (f < taken) {
                    if (f == taken - 1) {
                        junctionOld[c] = savedTail[i];
                        junctionNew[c] = v;
                    }
                    fadeBuffer[i] = LSRCCrossFade::Fade(savedTail[i], v, gain);
                    continue;
                }
                if (f == 0) {
                    junctionOld[c] = predictedOld[c];
                    junctionNew[c] = v;
                }
                fadeBuffer[i] = LSRCCrossFade::Carry(v, junctionOld[c], junctionNew[c], gain);
            }
        }
        std::copy(samples + fadeFrames * kRingChannels, samples + frames * kRingChannels,
                  fadeBuffer.begin() + fadeFrames * kRingChannels);
        samples = fadeBuffer.data();
        fadePending = false;
    }
    dataRead.Reset();
    const int total = frames * kRingChannels;
    int free = readIndex.load() - writeIndex.load() - 1;
    if (free < 0)
        free += ringSize;
    if (total >= free) {
        // The writer has been stalled for longer than the ring holds: the block is
        // lost, and the console tells the user how much.
        lostFrames.fetch_add(frames);
        return;
    }
    int w = writeIndex.load();
    const int first = std::min(total, ringSize - w);
    std::memcpy(ring.data() + w, samples, sizeof(int) * first);
    std::memcpy(ring.data(), samples + first, sizeof(int) * (total - first));
    w += total;
    if (w >= ringSize)
        w -= ringSize;
    recordedFrames += frames;
    writeIndex.store(w);
    dataWritten.Set();
}

void VRecorder::Resync(int frames)
{
    LRecursiveMutexLocker lock(mutex);
    // Never take back more than the file has not yet received.
    const int n = std::min(std::max(frames, 0) * kRingChannels, RingUsed());
    int w = writeIndex.load() - n;
    if (w < 0)
        w += ringSize;
    writeIndex.store(w);
    recordedFrames -= n / kRingChannels;
    if (!enabled.load())
        return;
    if (n == 0) {
        // The player dropped nothing (its feeder fell behind): it fades from
        // the last frame played carried on, which the ring holds with the one
        // before it (in its memory, should the writer have taken them already).
        // A recording that begins at such a seam fades from the last frames
        // the tap passed before it began. A seam already pending still fades
        // from what was taken back before.
        if (frames <= 0 && !fadePending && recordedFrames + seenFrames >= 2) {
            fadePending = true;
            tailSamples = 0;
            // The frame `back` frames before the new audio, channel c.
            auto before = [&](int back, int c) {
                if (back <= recordedFrames)
                    return ring[(w + ringSize - back * kRingChannels + c) % ringSize];
                return lastSeen[(2 - (back - int(recordedFrames))) * kRingChannels + c];
            };
            for (int c = 0; c < kRingChannels; ++c)
                predictedOld[c] = LSRCCrossFade::PredictNext(before(1, c), before(2, c));
        }
        return;
    }
    // Taken back again before anything was written: the seam fades from all
    // of it, which the ring still holds past the new write index.
    const int taken = std::min(n + (fadePending ? tailSamples : 0), kTailSamples);
    fadePending = true;
    tailSamples = taken;
    for (int i = 0; i < kTailSamples; ++i)
        savedTail[i] = i < taken ? ring[(w + i) % ringSize] : 0;
}

void VRecorder::ReadRing(int* buffer, int frames)
{
    const int wanted = frames * kRingChannels;
    dataWritten.Reset();
    const int take = std::min(wanted, RingUsed());
    int r = readIndex.load();
    const int first = std::min(take, ringSize - r);
    if (take > 0) {
        std::memcpy(buffer, ring.data() + r, sizeof(int) * first);
        std::memcpy(buffer + first, ring.data(), sizeof(int) * (take - first));
    }
    // An empty ring gives silence, never the buffer's stale contents.
    std::fill(buffer + take, buffer + wanted, 0);
    r += take;
    if (r >= ringSize)
        r -= ringSize;
    readIndex.store(r);
    dataRead.Set();
}

void VRecorder::MakeThreadSource()
{
    LSoundSource ringSource(new VRingBufferSource(this));
    source = LSPPeakLimit(kPeakCeiling16Bit).OpenSource(ringSource);
}

void VRecorder::ReadBlock(int frames)
{
    source.Read(blockBuffer.data(), frames);
}

void VRecorder::WriteBlockToSink(int frames)
{
    const int sinkChannels = sink.GetChannels();
    const int* out = blockBuffer.data();
    if (sinkChannels != kRingChannels) {
        // A sink set up for another channel count gets the mix in its own layout.
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < sinkChannels; ++c)
                sinkBuffer[f * sinkChannels + c] = sinkChannels == 1
                    ? static_cast<int>((static_cast<long>(blockBuffer[f * 2]) + blockBuffer[f * 2 + 1]) / 2)
                    : (c < kRingChannels ? blockBuffer[f * 2 + c] : 0);
        out = sinkBuffer.data();
    }
    sink.Write(out, frames);
    framesToFile += frames;
    if (sink.Error() || fileSink.Error())
        sinkFailed = true;
}

void VRecorder::ThreadFunction()
{
    {
        LRecursiveMutexLocker lock(mutex);
        MakeThreadSource();
    }
    while (!IsToStop()) {
        bool more = true;
        while (more && !IsToStop()) {
            {
                LRecursiveMutexLocker lock(mutex);
                dataWritten.Reset();
                more = RingUsed() > backlog + kWorkSamples;
                if (more)
                    ReadBlock(kFileBlockFrames);
            }
            // The sink may stall (a slow disk, a starved encoder): never while
            // holding the mutex, which a resync on the main thread takes.
            if (more)
                WriteBlockToSink(kFileBlockFrames);
        }
        ProcessWaitSignal(dataWritten, kIdleWaitMs);
    }
}

bool VRecorder::Stop()
{
    Enable(false);
    AllocateWorkBuffers(); // a stop without a recording still drains through them
    LRecursiveMutexLocker lock(mutex);
    if (source.Error() || source.GetChannels() != kRingChannels)
        MakeThreadSource();
    dataWritten.Reset();
    // What the ring holds, then what the limiter has read ahead of its output.
    long held = 0;
    source.ControlMessage(kControlFramesBuffered, &held);
    long remaining = RingUsed() / kRingChannels + std::max(0L, held);
    while (remaining > 0) {
        const int b = static_cast<int>(std::min<long>(remaining, kFileBlockFrames));
        ReadBlock(b);
        WriteBlockToSink(b);
        remaining -= b;
    }
    // A rate converter hands on what it still holds when it goes; then an MP3
    // sink learns, from the encoder, whether its file was written.
    sink.Close();
    const bool written = LMp3FinishSink(fileSink);
    fileSink.Close();
    readIndex.store(writeIndex.load());
    source.Close();
    return written;
}
