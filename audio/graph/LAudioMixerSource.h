#pragma once
#include "LSoundSource.h"
#include "LdB.h"

#include <atomic>
#include <memory>

// One input of LAudioMixer: a source under the caller's id, with a route table
// (which output channels each input channel feeds) and a gain per pair of input and
// output channel. Not a sound source itself.
class LAudioMixerSource {
public:
    static constexpr int kMaxChannels = 256;
    static constexpr int kNoRoute = -1;

    LAudioMixerSource(const LSoundSource& input, int inputId);
    virtual ~LAudioMixerSource() = default;
    LAudioMixerSource(const LAudioMixerSource&) = delete;
    LAudioMixerSource& operator=(const LAudioMixerSource&) = delete;

    virtual bool IsStreaming() const { return source.IsStreaming(); }
    virtual void WaitForStreamingData(int milliseconds) { source.WaitForStreamingData(milliseconds); }

    // Adds outputChannel to the routes of inputChannel once; a full row stays as it is.
    void AddRoute(int inputChannel, int outputChannel);
    // Deletes the route; those behind it move up so the row stays contiguous.
    void RemoveRoute(int inputChannel, int outputChannel);
    // The routes of an input channel, ending at the first kNoRoute (or after 256).
    const int* GetRoutes(int inputChannel) const { return routes.get() + inputChannel * kMaxChannels; }

    // Written by the main thread while the feeder reads: one relaxed byte each way.
    void SetGain(int inputChannel, int outputChannel, LdB<signed char> gain)
    {
        gains[inputChannel * kMaxChannels + outputChannel].store(gain.Get(), std::memory_order_relaxed);
    }
    LdB<signed char> GetGain(int inputChannel, int outputChannel) const
    {
        return LdB<signed char>(gains[inputChannel * kMaxChannels + outputChannel].load(std::memory_order_relaxed));
    }

    // Where the mix reads this input next: in the kept audio while it replays.
    int GetPosition() const;
    // Kept frames still to be replayed before the source is read again.
    int GetPendingReplay() const
    {
        return replaying && SourceStillAtKeptEnd() ? static_cast<int>(keptEnd - replayAt) : 0;
    }
    // How far back the mix can move this input by replaying what it kept,
    // without seeking its source (0 once the source moved otherwise).
    int GetReplayableFrames() const
    {
        return SourceStillAtKeptEnd() ? static_cast<int>(GetPosition() - keptStart) : 0;
    }
    // Feeder thread, under the player's lock: reads the next frames (kept
    // ones first while replaying) and keeps what the source delivered.
    void Read(int* buffer, int frames);
    // Moves to frame. With replay, a frame the kept audio still holds is read
    // from it instead of seeking the source: a gain change re-mixes what this
    // input already delivered without rendering its chain again.
    void Seek(int frame, bool replay);
    // The source was replaced or moved by its owner: what was kept is not its.
    void ForgetKept();
    // Replaces the source (and forgets what the old one delivered).
    void SetSource(const LSoundSource& input)
    {
        source = input;
        ForgetKept();
    }

    static constexpr int kKeptSamples = 1 << 17; // 1.5 s of stereo at 44.1 kHz

    LAudioMixerSource* next = nullptr;
    int id;
    LSoundSource source;

private:
    bool SourceStillAtKeptEnd() const { return source.GetPositionSample() == keptEnd; }
    void Keep(const int* buffer, int frames);

    // The frames [keptStart, keptEnd) the source delivered last, at their
    // position modulo keptFrames; the source stands at keptEnd.
    std::unique_ptr<int[]> kept;
    int keptFrames = 0;
    long long keptStart = 0;
    long long keptEnd = 0;
    long long replayAt = 0;
    bool replaying = false;

    std::unique_ptr<std::atomic<signed char>[]> gains;  // [input channel][output channel]
    std::unique_ptr<int[]> routes;                       // [input channel][route]
};
