#include "VJogCapture.h"

#include "VKeyCommands.h"

#include <vector>

namespace {

void SetFirstRow(VKeyCommands& list, int command, uint16_t word)
{
    if (const VKeyCommand* row = list.FindByCommand(command))
        list.SetMidiWord(const_cast<VKeyCommand&>(*row), word);
}

} // namespace

VJogCaptureResult AnalyseJogCapture(const LMidiEvent* events, size_t count)
{
    VJogCaptureResult result;
    size_t n = 0;
    while (n < count && !(events[n].status == 0 && events[n].data1 == 0))
        ++n;

    // The jog word: the most frequent, at least three times; among equal
    // counts the one that first came latest.
    struct Tally {
        uint16_t word;
        size_t first;
        size_t count;
    };
    std::vector<Tally> tallies;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t word = events[i].MidiWord();
        bool known = false;
        for (Tally& t : tallies)
            if (t.word == word) {
                ++t.count;
                known = true;
            }
        if (!known)
            tallies.push_back({ word, i, 1 });
    }
    const Tally* best = nullptr;
    for (const Tally& t : tallies)
        if (best == nullptr || t.count > best->count || (t.count == best->count && t.first > best->first))
            best = &t;
    if (best == nullptr || best->count < 3)
        return result;
    const uint16_t jog = best->word;
    result.jog = jog;

    // The start word: just before the first jog from position 1 on.
    for (size_t i = 1; i < n; ++i)
        if (events[i].MidiWord() == jog) {
            if (const uint16_t before = events[i - 1].MidiWord(); before != jog)
                result.start = before;
            break;
        }
    // The stop word: just after the last jog.
    size_t last = 0;
    for (size_t i = 0; i < n; ++i)
        if (events[i].MidiWord() == jog)
            last = i;
    if (last + 1 < n)
        result.stop = events[last + 1].MidiWord();

    // One end alone is a broken capture.
    if ((result.start != 0) != (result.stop != 0)) {
        result.outcome = result.start != 0 ? VJogCaptureResult::kOnlyStart : VJogCaptureResult::kOnlyStop;
        return result;
    }

    // The coding from the mean value of the turning (the first event may
    // be the touch's echo, so it is left out), halves rounded up.
    unsigned sum = 0, values = 0;
    for (size_t i = 1; i < n; ++i)
        if (events[i].MidiWord() == jog) {
            sum += events[i].data2;
            ++values;
        }
    const unsigned mean = values != 0 ? (2 * sum + values) / (2 * values) : 0;
    result.directionCoding = mean < 65 ? 1 : 0;
    result.outcome = VJogCaptureResult::kOk;
    return result;
}

void ApplyJogCapture(VKeyCommands& list, const VMidiMonitor::VMIDIScratch& scratch, const VJogCaptureResult& result)
{
    if (result.outcome != VJogCaptureResult::kOk)
        return;
    if (result.start != 0 && result.stop != 0) {
        if (result.start != result.stop) {
            SetFirstRow(list, scratch.start, result.start);
            SetFirstRow(list, scratch.stop, result.stop);
        } else {
            SetFirstRow(list, scratch.toggle, result.start);
        }
    }
    SetFirstRow(list, scratch.drag, result.jog);
}

VJogCaptureBuffer::AddResult VJogCaptureBuffer::Add(const LMidiEvent& event)
{
    if (m_count + 1 >= kCapacity) {
        m_count = 0;
        return kTooLarge;
    }
    m_events[m_count++] = event;
    return kStored;
}
