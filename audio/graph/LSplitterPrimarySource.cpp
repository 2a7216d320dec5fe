/*
 * Serves two outputs from one upstream, each read at its own pace. A read is answered from the
 * output's own ring; when that holds too little, the upstream is read once and the frames are
 * routed into both rings, so the other output finds its share waiting. The upstream and both rings
 * are shared state, used for reads, seeks and positions under the shared mutex.
 */
#include "LSplitterPrimarySource.h"

#include <algorithm>

// The highest destination decides the count: destinations 0 and 3 need 4 channels, and two
// unrouted ones (-1) give 0.
unsigned char LSplitterPrimarySource::OutputChannels(int left, int right)
{
    return static_cast<unsigned char>(std::clamp(std::max(left, right) + 1, 0, 255));
}

LSplitterPrimarySource::LSplitterPrimarySource(const LSoundSource& source, LSplitterRing& ringA,
                                               LSplitterRing& ringB, std::mutex& sharedMutex,
                                               const int destinations[4])
    : LSplitterPrimarySource(source, ringA, ringB, sharedMutex, destinations, false)
{
}

LSplitterPrimarySource::LSplitterPrimarySource(const LSoundSource& source, LSplitterRing& ringA,
                                               LSplitterRing& ringB, std::mutex& sharedMutex,
                                               const int destinations[4], bool secondary)
    : LSoundSourceBase(source.GetSampleRate(), OutputChannels(destinations[secondary ? 2 : 0], destinations[secondary ? 3 : 1]),
                       source.GetPeakCeiling()),
      upstream(source), ringPrimary(ringA), ringSecondary(ringB),
      primaryDest{destinations[0], destinations[1]}, secondaryDest{destinations[2], destinations[3]},
      // Room for the largest feeder read, so that reading never allocates.
      readBufferFrames(std::max(2 * (source.GetSampleRate() / kBufferSecondsDivisor), kMaxReadFrames)),
      mutex(sharedMutex), secondaryChannels(OutputChannels(destinations[2], destinations[3])),
      primaryChannels(OutputChannels(destinations[0], destinations[1])), isSecondary(secondary)
{
    // Allocated in the body because readBuffer is declared before readBufferFrames, so an
    // initialiser would use the size before it is set.
    readBuffer.reset(new int[static_cast<long>(readBufferFrames) * upstream.GetChannels()]);
    std::lock_guard<std::mutex> lock(mutex);
    // Setting the frame size also empties the ring, so constructing either output discards what
    // both rings held. The minimum of 1 matters because the frame size is used as a divisor.
    ringPrimary.SetFrameValues(std::max<int>(1, primaryChannels));
    ringSecondary.SetFrameValues(std::max<int>(1, secondaryChannels));
}

// The caller holds the mutex and keeps frames within readBufferFrames.
void LSplitterPrimarySource::Pull(int frames)
{
    upstream.Read(readBuffer.get(), frames);
    ringPrimary.AppendRouted(readBuffer.get(), frames, upstream.GetChannels(), 0, primaryDest);
    ringSecondary.AppendRouted(readBuffer.get(), frames, upstream.GetChannels(), 2, secondaryDest);
}

void LSplitterPrimarySource::ReadPiece(int* buffer, int frames)
{
    LSplitterRing& ring = OwnRing();
    const int wanted = frames * ring.GetFrameValues();
    std::lock_guard<std::mutex> lock(mutex);
    // The whole request is pulled, not just the shortfall: with 100 values held and 512 wanted,
    // 512 are added and 100 stay for the next read.
    if (ring.GetHeldValues() < wanted)
        Pull(frames);
    const int taken = ring.Take(buffer, wanted);
    std::fill(buffer + taken, buffer + wanted, 0);  // only a ring smaller than one read
}

void LSplitterPrimarySource::Read(int* buffer, int frames)
{
    // Requests beyond the read buffer are served in pieces.
    while (frames > 0) {
        const int n = std::min(frames, readBufferFrames);
        // The mutex is taken anew for each piece, so the other output may pull in between.
        ReadPiece(buffer, n);
        buffer += static_cast<long>(n) * channels;
        frames -= n;
    }
}

int LSplitterPrimarySource::GetPositionSample() const
{
    std::lock_guard<std::mutex> lock(mutex);
    const LSplitterRing& ring = OwnRing();
    // The upstream runs ahead of this output by the frames still in its ring: at 1000 with 512
    // stereo values held, the position is 744.
    return upstream.GetPositionSample() - ring.GetHeldValues() / ring.GetFrameValues();
}

int LSplitterPrimarySource::GetEndSample() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return upstream.GetEndSample();
}

bool LSplitterPrimarySource::IsStreaming() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return upstream.IsStreaming();
}

void LSplitterPrimarySource::Seek(int frame)
{
    std::lock_guard<std::mutex> lock(mutex);
    upstream.Seek(frame);
    // Cleared under the same lock as the seek; otherwise either output would still play frames
    // from the old place.
    ringPrimary.Clear();
    ringSecondary.Clear();
}
