/*
 * Serves several independent read positions from one track. A tap's Read goes to ReadAt, which
 * splits it into blocks and takes the turn mutex for each; ReadTurn copies what the ring of recent
 * audio holds and reads the rest from the track, seeking only when the track stands elsewhere. The
 * ring and the track's known place are shared by the taps, and after construction they are used
 * only under that mutex.
 */
#include "DJSharedTrack.h"

#include <algorithm>
#include <mutex>

DJTurnMutex::DJTurnMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Without the protocol (not supported here) it is a plain mutex.
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    // If the attributes are refused, a default mutex still gives the exclusion, without priority
    // inheritance.
    if (pthread_mutex_init(&mutex, &attributes) != 0)
        pthread_mutex_init(&mutex, nullptr);
    pthread_mutexattr_destroy(&attributes);
}

// One chain's view of the shared track: its own position, reads in turns.
class DJTrackTap : public LSoundSourceBase {
public:
    // The base class is initialised before the members, so owner is still valid for the three
    // getters when it is later moved into shared.
    explicit DJTrackTap(std::shared_ptr<DJSharedTrack> owner)
        : LSoundSourceBase(owner->track.GetSampleRate(), owner->track.GetChannels(), owner->track.GetPeakCeiling()),
          shared(std::move(owner))
    {
        status = shared->track.GetStatus();
    }

    // Feeder thread: waits at most for one turn of another tap.
    void Read(int* buffer, int frames) override
    {
        shared->ReadAt(position, buffer, frames);
        position = int(std::min<long long>((long long)position + frames, kEndlessFrame));
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return shared->track.GetEndSample(); }
    // Only remembered: the track is sought when this tap next reads.
    void Seek(int frame) override { position = frame; }
    bool ControlMessage(int code, long* value) override { return shared->Control(code, value); }
    int AdjustRelativeOffset(int offset, int at) override { return shared->track.AdjustRelativeOffset(offset, at); }
    bool IsStreaming() const override { return shared->track.IsStreaming(); }
    void WaitForStreamingData(int milliseconds) override { shared->track.WaitForStreamingData(milliseconds); }

private:
    std::shared_ptr<DJSharedTrack> shared;
    int position = 0;
};

std::shared_ptr<DJSharedTrack> DJSharedTrack::Share(const LSoundSource& track)
{
    // Made with new because make_shared cannot reach the private constructor; the shared_ptr must
    // exist before OpenTap can use shared_from_this.
    return std::shared_ptr<DJSharedTrack>(new DJSharedTrack(track));
}

LSoundSource DJSharedTrack::OpenTap()
{
    return LSoundSource(new DJTrackTap(shared_from_this()));
}

DJSharedTrack::DJSharedTrack(const LSoundSource& source) : track(source)
{
    const int channels = std::max(int(track.GetChannels()), 1);
    // Whole frames only: the 524288 samples hold 262144 stereo frames. Counting at least one
    // channel avoids a division by zero.
    recentFrames = kRecentSamples / channels;
    recent.assign(size_t(recentFrames) * size_t(channels), 0);
}

void DJSharedTrack::ReadAt(int position, int* buffer, int frames)
{
    const size_t channels = track.GetChannels();
    long long at = position;
    while (frames > 0) {
        const int n = std::min(frames, kTurnFrames);
        // Checked before each turn, because ReadTurn narrows the frame number to int for the seek.
        if (at + n > kEndlessFrame) {
            // Past the last frame a position can name: nothing more to hear.
            std::fill(buffer, buffer + size_t(frames) * channels, 0);
            return;
        }
        {
            // A request for 5000 frames takes three turns of 2048, 2048 and 904. Another tap may
            // move the track between them, so ReadTurn checks its place each time.
            std::lock_guard<DJTurnMutex> hold(turn);
            ReadTurn(at, buffer, n);
        }
        at += n;
        buffer += size_t(n) * channels;
        frames -= n;
    }
}

void DJSharedTrack::ReadTurn(long long at, int* buffer, int frames)
{
    // A growing file's frames past its end are silence now and audio later:
    // nothing of it is kept.
    const bool keep = !track.IsStreaming() && recentFrames > 0;
    // With frames 1000 to 5000 held, 2048 frames asked at 4000 take 1000 from the ring and the
    // other 1048 from the track at 5000.
    if (keep && at >= recentStart && at < recentEnd) {
        const int held = int(std::min<long long>(frames, recentEnd - at));
        CopyRecent(at, buffer, held);
        if (held == frames)
            return;
        at += held;
        buffer += size_t(held) * track.GetChannels();
        frames -= held;
    }
    if (!trackAtKnown || trackAt != at) {
        track.Seek(int(at));
        // The ring describes one unbroken stretch, so a jump empties it and starts a new stretch
        // here.
        recentStart = recentEnd = at;
    }
    track.Read(buffer, frames);
    trackAt = int(at + frames);
    trackAtKnown = true;
    if (!keep)
        return;
    // Blocks read while the track was streaming moved trackAt but not recentEnd. Once it stops
    // streaming the stretch has to restart here, or it would claim frames it does not hold.
    if (recentEnd != at)
        recentStart = recentEnd = at;
    KeepRecent(buffer, frames);
}

void DJSharedTrack::CopyRecent(long long at, int* buffer, int frames) const
{
    const size_t channels = track.GetChannels();
    // A stereo copy of 2048 frames from frame 261144 takes 1000 at the ring's end and 1048 at its
    // start. Adding recentFrames keeps the index of a negative frame in range.
    const size_t from = size_t(((at % recentFrames) + recentFrames) % recentFrames);
    const size_t first = std::min(size_t(frames), size_t(recentFrames) - from);
    std::copy_n(recent.data() + from * channels, first * channels, buffer);
    std::copy_n(recent.data(), (size_t(frames) - first) * channels, buffer + first * channels);
}

void DJSharedTrack::KeepRecent(const int* buffer, int frames)
{
    const size_t channels = track.GetChannels();
    const size_t to = size_t(((recentEnd % recentFrames) + recentFrames) % recentFrames);
    // One wrap is enough only while frames is at most recentFrames; a turn's 2048 fits even with
    // 255 channels, where the ring holds 2056 frames.
    const size_t first = std::min(size_t(frames), size_t(recentFrames) - to);
    std::copy_n(buffer, first * channels, recent.data() + to * channels);
    std::copy_n(buffer + first * channels, (size_t(frames) - first) * channels, recent.data());
    recentEnd += frames;
    // Frames just overwritten leave the range: in stereo, an end of 300000 moves the start up to
    // at least 37856.
    recentStart = std::max(recentStart, recentEnd - recentFrames);
}

bool DJSharedTrack::Control(int code, long* value)
{
    std::lock_guard<DJTurnMutex> hold(turn);
    // A stage below may move the track while answering.
    trackAtKnown = false;
    return track.ControlMessage(code, value);
}
