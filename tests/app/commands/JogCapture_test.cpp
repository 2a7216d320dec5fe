// Working out a jog wheel from a short clockwise turn: which word is the
// wheel, which ones touch and release it, and which direction coding it
// sends; and the capture that starts again when the turn is too long.

#include "LUserSetting.h"
#include "VJogCapture.h"
#include "VKeyCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds made-up MIDI events to AnalyseJogCapture and checks which words it takes for the wheel,
// the touch and the release, and which direction coding it finds. The results then go through
// ApplyJogCapture into a MIDI list, where a marker word shows which rows were left alone. The last
// test fills the capture buffer up to its limit. The words here are the input for all of these,
// and Ev splits them back into events.
constexpr uint16_t kTouch = MidiWord(0x90, 0x36);
constexpr uint16_t kRelease = MidiWord(0x80, 0x36);
constexpr uint16_t kJog = MidiWord(0xB0, 0x22);
constexpr uint16_t kOther = MidiWord(0xB0, 0x23);

// Splits a word into its bytes: status is the low byte and data1 the high one, so kTouch, 0x3690,
// gives status 0x90 and data1 0x36. The value is separate and plays no part in which word an event
// has.
LMidiEvent Ev(uint16_t word, uint8_t value = 0x01)
{
    LMidiEvent e;
    e.status = static_cast<uint8_t>(word & 0xff);
    e.data1 = static_cast<uint8_t>(word >> 8);
    e.data2 = value;
    return e;
}

// A word of 0 means that role is expected not to be found. coding is compared only when outcome is
// kOk, so in the other cases its 0 has no meaning.
struct Case {
    const char* name;
    std::vector<LMidiEvent> events;
    VJogCaptureResult::Outcome outcome;
    uint16_t jog, start, stop;
    int coding;
};

TEST(JogCapture, CapturesGiveTheirWordsAndCoding)
{
    // The coding comes from the rounded mean of the jog values after the first: up to 64 gives 1,
    // from 65 gives 0. In "mean 64 gives 1", (63 + 65 + 64) / 3 = 64; with the leading 127 counted
    // it would be 79.75 and give 0. In "mean 65 gives 0" the leading 0 would pull the mean down to
    // 48.75 and give 1.
    const Case cases[] = {
        { "touch, jog x3, release", { Ev(kTouch, 127), Ev(kJog), Ev(kJog), Ev(kJog), Ev(kRelease, 0) },
          VJogCaptureResult::kOk, kJog, kTouch, kRelease, 1 },
        { "touch, jog x3, touch", { Ev(kTouch, 127), Ev(kJog), Ev(kJog), Ev(kJog), Ev(kTouch, 0) },
          VJogCaptureResult::kOk, kJog, kTouch, kTouch, 1 },
        { "jog only", { Ev(kJog, 0x41), Ev(kJog, 0x42), Ev(kJog, 0x41), Ev(kJog, 0x43) },
          VJogCaptureResult::kOk, kJog, 0, 0, 0 },
        // The first event is not counted in the mean: 127 would lift it.
        { "mean 64 gives 1", { Ev(kJog, 127), Ev(kJog, 63), Ev(kJog, 65), Ev(kJog, 64) },
          VJogCaptureResult::kOk, kJog, 0, 0, 1 },
        { "mean 65 gives 0", { Ev(kJog, 0), Ev(kJog, 64), Ev(kJog, 66), Ev(kJog, 65) },
          VJogCaptureResult::kOk, kJog, 0, 0, 0 },
        { "mean 64.5 rounds up to 65", { Ev(kJog, 0), Ev(kJog, 64), Ev(kJog, 65) }, VJogCaptureResult::kOk, kJog, 0, 0, 0 },
        { "two jogs are not enough", { Ev(kTouch), Ev(kJog), Ev(kJog), Ev(kRelease) },
          VJogCaptureResult::kNotEnoughJog, 0, 0, 0, 0 },
        { "nothing", {}, VJogCaptureResult::kNotEnoughJog, 0, 0, 0, 0 },
        { "touch without release", { Ev(kTouch), Ev(kJog), Ev(kJog), Ev(kJog) }, VJogCaptureResult::kOnlyStart, kJog,
          kTouch, 0, 0 },
        { "release without touch", { Ev(kJog), Ev(kJog), Ev(kJog), Ev(kRelease) }, VJogCaptureResult::kOnlyStop, kJog, 0,
          kRelease, 0 },
        // Equal counts: the word that first came latest is the wheel.
        { "tie goes to the later word", { Ev(kOther), Ev(kOther), Ev(kOther), Ev(kJog), Ev(kJog), Ev(kJog) },
          VJogCaptureResult::kOnlyStart, kJog, kOther, 0, 0 },
    };
    for (const Case& c : cases) {
        const VJogCaptureResult r = AnalyseJogCapture(c.events.data(), c.events.size());
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.jog, c.jog) << c.name;
        EXPECT_EQ(r.start, c.start) << c.name;
        EXPECT_EQ(r.stop, c.stop) << c.name;
        if (c.outcome == VJogCaptureResult::kOk) {
            EXPECT_EQ(r.directionCoding, c.coding) << c.name;
        }
    }
}

TEST(JogCapture, AnEmptyRecordEndsTheCapture)
{
    // Four jog events would be enough for a wheel, but only the two before the empty record count,
    // and three are needed.
    std::vector<LMidiEvent> events = { Ev(kJog), Ev(kJog), LMidiEvent {}, Ev(kJog), Ev(kJog) };
    EXPECT_EQ(AnalyseJogCapture(events.data(), events.size()).outcome, VJogCaptureResult::kNotEnoughJog);
}

class JogCaptureRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
        DefineKeyCommands(keys, midi);
        // Ties each role of the capture to the command whose row takes its word; drag is the wheel
        // itself.
        scratch.start = 1647;
        scratch.drag = 1607;
        scratch.stop = 1653;
        scratch.toggle = 1659;
        // A marker that none of the events carry, so an untouched row can be told both from a row
        // given a captured word and from one set to 0.
        for (int command : { 1647, 1607, 1653, 1659 })
            Set(command, 0x7777);
    }
    void Set(int command, uint16_t word)
    {
        // FindByCommand hands out a const row, while SetMidiWord wants a writable one. The list
        // itself is not const, so the cast is allowed; the command must have a row, as the result
        // is dereferenced.
        midi.SetMidiWord(const_cast<VKeyCommand&>(*midi.FindByCommand(command)), word);
    }
    uint16_t Word(int command) const { return midi.FindByCommand(command)->midiWord; }
    VKeyCommands keys, midi;
    VMidiMonitor::VMIDIScratch scratch;
};

TEST_F(JogCaptureRows, TouchAndReleaseSetStartJogAndStop)
{
    const std::vector<LMidiEvent> ev = { Ev(kTouch), Ev(kJog), Ev(kJog), Ev(kJog), Ev(kRelease) };
    ApplyJogCapture(midi, scratch, AnalyseJogCapture(ev.data(), ev.size()));
    EXPECT_EQ(Word(1647), kTouch);
    EXPECT_EQ(Word(1607), kJog);
    EXPECT_EQ(Word(1653), kRelease);
    EXPECT_EQ(Word(1659), 0x7777);
}

// When the same word opens and closes the turn, it goes to the toggle row, and the separate start
// and stop rows keep what they had.
TEST_F(JogCaptureRows, OneWordAtBothEndsSetsTheToggleRowOnly)
{
    const std::vector<LMidiEvent> ev = { Ev(kTouch), Ev(kJog), Ev(kJog), Ev(kJog), Ev(kTouch) };
    ApplyJogCapture(midi, scratch, AnalyseJogCapture(ev.data(), ev.size()));
    EXPECT_EQ(Word(1659), kTouch);
    EXPECT_EQ(Word(1607), kJog);
    EXPECT_EQ(Word(1647), 0x7777);
    EXPECT_EQ(Word(1653), 0x7777);
}

TEST_F(JogCaptureRows, JogOnlySetsTheJogRowAndSaysNeitherEndWasFound)
{
    const std::vector<LMidiEvent> ev = { Ev(kJog), Ev(kJog), Ev(kJog) };
    const VJogCaptureResult r = AnalyseJogCapture(ev.data(), ev.size());
    // A wheel without touch or release still counts as a good capture, so the jog row is written;
    // this flag is how a caller learns that both ends are absent.
    EXPECT_TRUE(r.NeitherStartNorStop());
    ApplyJogCapture(midi, scratch, r);
    EXPECT_EQ(Word(1607), kJog);
    for (int command : { 1647, 1653, 1659 })
        EXPECT_EQ(Word(command), 0x7777) << command;
}

// The analysis does find a jog and a start word here, but its outcome is kOnlyStart, and then not
// even those two are written.
TEST_F(JogCaptureRows, AFailedCaptureChangesNoRow)
{
    const std::vector<LMidiEvent> ev = { Ev(kTouch), Ev(kJog), Ev(kJog), Ev(kJog) };
    ApplyJogCapture(midi, scratch, AnalyseJogCapture(ev.data(), ev.size()));
    for (int command : { 1647, 1607, 1653, 1659 })
        EXPECT_EQ(Word(command), 0x7777) << command;
}

TEST(JogCaptureBuffer, TheThreeHundredthEventStartsAFreshCapture)
{
    VJogCaptureBuffer buffer;
    // 299 events fit. The 300th is not stored and empties the buffer as well, so the count falls
    // to 0 and the next event lands in the first slot.
    for (int i = 0; i < 299; ++i)
        ASSERT_EQ(buffer.Add(Ev(kJog)), VJogCaptureBuffer::kStored) << i;
    EXPECT_EQ(buffer.Count(), 299u);
    EXPECT_EQ(buffer.Add(Ev(kJog)), VJogCaptureBuffer::kTooLarge);
    EXPECT_EQ(buffer.Count(), 0u);
    EXPECT_EQ(buffer.Add(Ev(kTouch)), VJogCaptureBuffer::kStored);
    EXPECT_EQ(buffer.Events()[0].MidiWord(), kTouch);
}

} // namespace
