#include "LAudioMixerSource.h"

#include <algorithm>

LAudioMixerSource::LAudioMixerSource(const LSoundSource& input, int inputId)
    : id(inputId), source(input), gains(new std::atomic<signed char>[kMaxChannels * kMaxChannels]),
      routes(new int[kMaxChannels * kMaxChannels])
{
    for (int i = 0; i < kMaxChannels * kMaxChannels; ++i)
        gains[i].store(0, std::memory_order_relaxed);
    std::fill(routes.get(), routes.get() + kMaxChannels * kMaxChannels, kNoRoute);
}

void LAudioMixerSource::AddRoute(int inputChannel, int outputChannel)
{
    int* row = routes.get() + inputChannel * kMaxChannels;
    for (int i = 0; i < kMaxChannels; ++i) {
        if (row[i] == outputChannel)
            return;
        if (row[i] == kNoRoute) {
            row[i] = outputChannel;
            return;
        }
    }
}

void LAudioMixerSource::RemoveRoute(int inputChannel, int outputChannel)
{
    int* row = routes.get() + inputChannel * kMaxChannels;
    for (int i = 0; i < kMaxChannels && row[i] != kNoRoute; ++i) {
        if (row[i] != outputChannel)
            continue;
        std::copy(row + i + 1, row + kMaxChannels, row + i);
        row[kMaxChannels - 1] = kNoRoute;
        return;
    }
}
