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

    LAudioMixerSource* next = nullptr;
    int id;
    LSoundSource source;

private:
    std::unique_ptr<std::atomic<signed char>[]> gains;  // [input channel][output channel]
    std::unique_ptr<int[]> routes;                       // [input channel][route]
};
