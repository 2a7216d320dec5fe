/*
 * Produces the mixed audio by pulling the same number of frames from every input and adding them
 * into a cleared buffer along the routes. Inputs may stand at different positions; the furthest
 * one counts as the position of the mix, and a seek moves them all by one distance, so their
 * offsets survive unless one is stopped at its end. The methods that walk the mixer's live list
 * take no lock, so the list must not change during a call.
 */
#include "LAudioMixerSourceBase.h"

#include "LAudioMixer.h"
#include "LAudioMixerSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

LAudioMixerSourceBase::LAudioMixerSourceBase(const LAudioMixer& owner, int rate, unsigned char outputChannels)
    : LSoundSourceBase(rate, outputChannels, kDefaultPeakCeiling), mixer(owner), scratch(new int[kScratchValues])
{
}

// Splits each factor into a high and a low part and adds 64-bit partial products. The product of
// the two low parts is left out and the cross products are rounded down separately, so the result
// can fall slightly below the exact one.
int LAudioMixerSourceBase::ScaleSample(int sample, int gainQ24)
{
    const std::int64_t sHigh = sample >> kGainSplitBits;
    const std::int64_t sLow = sample & kGainSplitMask;
    const std::int64_t gHigh = gainQ24 >> kGainSplitBits;
    const std::int64_t gLow = gainQ24 & kGainSplitMask;
    return static_cast<int>(sHigh * gHigh + ((sLow * gHigh) >> kGainSplitBits) + ((sHigh * gLow) >> kGainSplitBits));
}

namespace {

// Sums that leave the 32-bit range wrap instead of being undefined.
inline int AddWrapping(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

} // namespace

void LAudioMixerSourceBase::AddInput(LAudioMixerSource& input, int* out, int firstFrame, int frames)
{
    const int inputChannels = input.source.GetChannels();
    const int* in = scratch.get();
    const LdBTable& table = LdB<signed char>::GetTable();
    out += static_cast<long>(firstFrame) * channels;
    for (int r = 0; r < inputChannels; ++r) {
        const int* routes = input.GetRoutes(r);
        for (int i = 0; i < LAudioMixerSource::kMaxChannels && routes[i] != LAudioMixerSource::kNoRoute; ++i) {
            const int o = routes[i];
            if (o >= channels)
                continue;  // a route beyond this mix's channels
            // The gain is loaded once per route and piece, so a change from another thread starts
            // at the next piece rather than inside this one.
            const int gain = table.Amplitude(input.GetGain(r, o).Get());
            if (gain == kQ24Unity) {
                for (int f = 0; f < frames; ++f)
                    out[f * channels + o] = AddWrapping(out[f * channels + o], in[f * inputChannels + r]);
            } else {
                for (int f = 0; f < frames; ++f)
                    out[f * channels + o] =
                        AddWrapping(out[f * channels + o], ScaleSample(in[f * inputChannels + r], gain));
            }
        }
    }
}

void LAudioMixerSourceBase::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    // AddInput only adds, so the buffer must start at zero; a mix without inputs then reads as
    // silence.
    std::memset(buffer, 0, sizeof(int) * static_cast<size_t>(frames) * channels);
    // Every input is read, routed or not, so that all advance together.
    for (LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next) {
        const int pieceFrames = std::max(1, kScratchValues / std::max<int>(1, input->source.GetChannels()));
        for (int done = 0; done < frames;) {
            const int n = std::min(pieceFrames, frames - done);
            input->Read(scratch.get(), n);
            AddInput(*input, buffer, done, n);
            done += n;
        }
    }
}

int LAudioMixerSourceBase::GetPositionSample() const
{
    int position = 0;
    for (LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next)
        position = std::max(position, input->GetPosition());
    return position;
}

int LAudioMixerSourceBase::EndAtShortest() const
{
    const int position = GetPositionSample();
    const LAudioMixerSource* input = mixer.GetFirstInput();
    if (!input)
        return position - 1;  // counts as ended
    std::int64_t shortest = INT64_MAX;
    // With inputs at 1000 of 5000 and 200 of 3000, 4000 and 2800 frames remain, so the mix at
    // position 1000 ends at 3800.
    for (; input; input = input->next)
        shortest = std::min<std::int64_t>(shortest, static_cast<std::int64_t>(input->source.GetEndSample()) -
                                                        input->GetPosition());
    return static_cast<int>(std::min<std::int64_t>(position + shortest, kEndlessFrame));
}

int LAudioMixerSourceBase::EndAtLongest() const
{
    const LAudioMixerSource* picked = nullptr;
    std::int64_t end = 0, remaining = 0;
    for (const LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next) {
        const int e = input->source.GetEndSample();
        if (e == kEndlessFrame)
            return kEndlessFrame;
        const std::int64_t r = static_cast<std::int64_t>(e) - input->GetPosition();
        if (!picked || e > end || (e == end && r < remaining)) {
            picked = input;
            end = e;
            remaining = r;
        }
    }
    if (!picked)
        return 0;
    // Inputs that still have longer to play extend the mix by the difference.
    for (const LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next) {
        if (input == picked)
            continue;
        const std::int64_t r =
            static_cast<std::int64_t>(input->source.GetEndSample()) - input->GetPosition();
        // end minus remaining stays the picked input's position. An input at 4000 of 5000 is
        // picked over one at 0 of 3000; the latter has 3000 left against 1000, so the end grows by
        // 2000 to 7000.
        if (r > remaining) {
            end += r - remaining;
            remaining = r;
        }
    }
    return static_cast<int>(std::min<std::int64_t>(end, kEndlessFrame));
}

int LAudioMixerSourceBase::GetEndSample() const
{
    return mixer.GetEndAtShortest() ? EndAtShortest() : EndAtLongest();
}

void LAudioMixerSourceBase::Seek(int frame)
{
    // Taken before the loop, since moving an input can change GetPositionSample. With inputs at
    // 1000 and 400, a seek to 700 gives -300 and moves them to 700 and 100.
    const std::int64_t distance = static_cast<std::int64_t>(frame) - GetPositionSample();
    const bool replay = mixer.GetReplayOnSeek();
    for (LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next) {
        const std::int64_t target = input->GetPosition() + distance;
        const int end = input->source.GetEndSample();
        // Each target is capped at the input's own end, while negative targets pass through; the
        // lower limit only keeps the cast to int in range.
        input->Seek(target > end ? end : static_cast<int>(std::max<std::int64_t>(target, INT32_MIN)), replay);
    }
}

bool LAudioMixerSourceBase::ControlMessage(int code, long* value)
{
    // The first refusal stops the walk, when earlier inputs have already had the message. Without
    // inputs the answer is true.
    for (LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next)
        if (!input->source.ControlMessage(code, value))
            return false;
    return true;
}

bool LAudioMixerSourceBase::IsStreaming() const
{
    for (LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next)
        if (input->IsStreaming())
            return true;
    return false;
}

void LAudioMixerSourceBase::WaitForStreamingData(int milliseconds)
{
    // The streaming inputs are waited for one after another, each with the full time, so the waits
    // can add up.
    for (LAudioMixerSource* input = mixer.GetFirstInput(); input; input = input->next)
        if (input->IsStreaming())
            input->WaitForStreamingData(milliseconds);
}
