/*
 * Manages a linked list of mixer inputs, found by the caller's id, and hands out summing sources
 * that walk the same list. Edits to the list, routes and sources take a recursive mutex, but the
 * summing sources read through GetFirstInput without it, so the caller's own lock must hold the
 * reader off. Whatever replaces or converts an input's source also drops the audio that input
 * kept, because replay positions belong to the old source. Apart from adding, calls with an
 * unknown id change nothing.
 */
#include "LAudioMixer.h"

#include <climits>

#include <algorithm>

#include "LAudioMixerSourceBase.h"
#include "LSPConvertSourceRateChannels.h"

LAudioMixer::LAudioMixer(bool shortest) : endAtShortest(shortest) {}

LAudioMixer::~LAudioMixer()
{
    while (inputs) {
        LAudioMixerSource* next = inputs->next;
        delete inputs;
        inputs = next;
    }
}

void LAudioMixer::SetOutputChannels(unsigned char count)
{
    LRecursiveMutexLocker lock(mutex);
    outputChannels = count;
}

LAudioMixerSource* LAudioMixer::FindInput(int id) const
{
    for (LAudioMixerSource* input = inputs; input; input = input->next)
        if (input->id == id)
            return input;
    return nullptr;
}

// The gain table is one flat array of 256 by 256, so an unchecked pair such as input 0, output 256
// would land on the entry of input 1, output 0.
bool LAudioMixer::ValidChannels(int inputChannel, int outputChannel)
{
    return inputChannel >= 0 && inputChannel < LAudioMixerSource::kMaxChannels && outputChannel >= 0 &&
           outputChannel < LAudioMixerSource::kMaxChannels;
}

void LAudioMixer::AddSource(LSoundSource& source, int id)
{
    LRecursiveMutexLocker lock(mutex);
    bool found = false;
    // The walk goes on after a match because UpdateSourceID can leave two inputs with one id; both
    // then take the source.
    for (LAudioMixerSource* input = inputs; input; input = input->next) {
        if (input->id == id) {
            input->SetSource(source);
            found = true;
        }
    }
    if (found)
        return;
    auto* input = new LAudioMixerSource(source, id);
    input->next = inputs;
    inputs = input;
}

std::unique_ptr<LAudioMixerSource> LAudioMixer::MakeInput(const LSoundSource& source, int id)
{
    return std::make_unique<LAudioMixerSource>(source, id);
}

void LAudioMixer::AddInput(std::unique_ptr<LAudioMixerSource> input)
{
    if (!input)
        return;
    LRecursiveMutexLocker lock(mutex);
    // The mutex is recursive, so AddSource can lock it again here, and the lookup and the linking
    // stay under one hold.
    if (FindInput(input->id)) {
        AddSource(input->source, input->id);
        return;  // the made input is dropped here, as AddSource would not have made it
    }
    input->next = inputs;
    inputs = input.release();
}

void LAudioMixer::DeleteSource(int id)
{
    TakeInput(id);
}

std::unique_ptr<LAudioMixerSource> LAudioMixer::TakeInput(int id)
{
    LRecursiveMutexLocker lock(mutex);
    // link points at the pointer that leads to the input, either inputs itself or a next field, so
    // the head needs no case of its own.
    for (LAudioMixerSource** link = &inputs; *link; link = &(*link)->next) {
        if ((*link)->id == id) {
            LAudioMixerSource* gone = *link;
            *link = gone->next;
            gone->next = nullptr;
            return std::unique_ptr<LAudioMixerSource>(gone);
        }
    }
    return nullptr;
}

void LAudioMixer::ChangeSource(int id, LSoundSource& source)
{
    LRecursiveMutexLocker lock(mutex);
    if (LAudioMixerSource* input = FindInput(id))
        input->SetSource(source);
}

void LAudioMixer::UpdateSource(int id, LSoundSource& source)
{
    LRecursiveMutexLocker lock(mutex);
    if (LAudioMixerSource* input = FindInput(id)) {
        // The old position must be read before SetSource replaces the source. It allows for
        // replay: with the old source at 5000 and 1000 kept frames pending, the new one is sought
        // to 4000.
        source.Seek(input->GetPosition());
        input->SetSource(source);
    }
}

void LAudioMixer::UpdateSourceID(int id, int newId)
{
    LRecursiveMutexLocker lock(mutex);
    if (LAudioMixerSource* input = FindInput(id))
        input->id = newId;
}

int LAudioMixer::GetPositionSample(int id)
{
    LRecursiveMutexLocker lock(mutex);
    LAudioMixerSource* input = FindInput(id);
    return input ? input->GetPosition() : 0;
}

void LAudioMixer::AddChannelDesignation(int id, int inputChannel, int outputChannel)
{
    LRecursiveMutexLocker lock(mutex);
    LAudioMixerSource* input = FindInput(id);
    if (input && ValidChannels(inputChannel, outputChannel))
        input->AddRoute(inputChannel, outputChannel);
}

void LAudioMixer::RemoveChannelDesignation(int id, int inputChannel, int outputChannel)
{
    LRecursiveMutexLocker lock(mutex);
    LAudioMixerSource* input = FindInput(id);
    if (input && ValidChannels(inputChannel, outputChannel))
        input->RemoveRoute(inputChannel, outputChannel);
}

void LAudioMixer::SetChannelDesignationVolume(int id, int inputChannel, int outputChannel, LdB<signed char> gain)
{
    // No mutex: the list only changes while the caller holds the reader off, and
    // the gain itself is one atomic byte.
    LAudioMixerSource* input = FindInput(id);
    if (input && ValidChannels(inputChannel, outputChannel))
        input->SetGain(inputChannel, outputChannel, gain);
}

LSoundSource LAudioMixer::OpenSource()
{
    LRecursiveMutexLocker lock(mutex);
    for (LAudioMixerSource* input = inputs; input; input = input->next)
        if (input->source.GetSampleRate() != kMixRateHz)
        {
            LSPConvertSourceRateChannels(kMixRateHz, input->source.GetChannels(), input->source);
            // The kept audio and its positions count frames at the old rate, so they are dropped
            // once the source is converted.
            input->ForgetKept();
        }
    return LSoundSource(new LAudioMixerSourceBase(*this, kMixRateHz, outputChannels));
}

int LAudioMixer::GetPendingReplayFrames(int id) const
{
    const LAudioMixerSource* input = FindInput(id);
    return input ? input->GetPendingReplay() : 0;
}

int LAudioMixer::GetReplayableFrames() const
{
    int fewest = INT_MAX;
    // A mix seek moves all inputs by the same distance, so the one that kept least sets the limit:
    // 3000 and 500 frames allow 500.
    for (const LAudioMixerSource* input = inputs; input; input = input->next)
        fewest = std::min(fewest, input->GetReplayableFrames());
    return fewest;
}

int LAudioMixer::GetPendingReplayFrames() const
{
    int most = 0;
    for (const LAudioMixerSource* input = inputs; input; input = input->next)
        most = std::max(most, input->GetPendingReplay());
    return most;
}
