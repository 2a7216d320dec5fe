// The built-in controller maps: their sizes, that every word is one a
// controller really sends, that applying a map makes the list equal it (and
// no other), and the choice of a map by a device's name.

#include "LUserSetting.h"
#include "VKeyCommands.h"
#include "VMidiCommandMaps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class MidiMaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
        DefineKeyCommands(keys, midi);
    }
    VKeyCommands keys, midi;
};

TEST_F(MidiMaps, EveryMapHasItsPairsOnceAndOnlyRealMessages)
{
    const size_t counts[kMidiMapCount] = { 35, 25, 26, 40, 19, 21 };
    for (int m = 0; m < kMidiMapCount; ++m) {
        EXPECT_EQ(MidiMapPairCount(m), counts[m]) << MidiMapModel(m);
        std::set<int> seen;
        size_t n = 0;
        for (const MIDICommand* p = MidiMap(m); p->command != 0; ++p, ++n) {
            EXPECT_TRUE(seen.insert(p->command).second) << MidiMapModel(m) << " " << p->command;
            // Status byte low: a note-on or controller message.
            const unsigned kind = p->word & 0xf0;
            EXPECT_TRUE(kind == 0x90 || kind == 0xb0) << MidiMapModel(m) << std::hex << " 0x" << p->word;
            EXPECT_LT(p->word >> 8, 0x80u) << MidiMapModel(m);
            EXPECT_NE(midi.FindByCommand(p->command), nullptr) << p->command;
        }
        EXPECT_EQ(n, counts[m]);
        EXPECT_EQ(MidiMap(m)[n].word, 0);
    }
}

TEST_F(MidiMaps, ConvertedWordsKeepTheirControls)
{
    struct Probe {
        int map;
        int command;
        uint16_t word;
    };
    const Probe probes[] = {
        { 1, 1219, 0x6a90 }, // kind and number: note 0x6a on channel 1
        { 2, 1600, 0 },      // not in the MC3000 map
        { 1, 1600, 0x16b0 }, // controller 0x16 on channel 1
        { 3, 1433, 0x0e91 }, // whole status high: note 0x0e on channel 2
        { 3, 1592, 0x21b1 },
        { 0, 1433, 0x1290 }, // already in the list's layout
        { 4, 1602, 0x00b1 },
    };
    for (const Probe& p : probes) {
        ApplyMidiMap(midi, MidiMap(p.map));
        EXPECT_EQ(midi.FindByCommand(p.command)->midiWord, p.word) << MidiMapModel(p.map) << " " << p.command;
    }
}

TEST_F(MidiMaps, ApplyingAMapMakesTheListThatMapAndNoOther)
{
    for (int m = 0; m < kMidiMapCount; ++m) {
        midi.SetMidiWord(midi.Row(0), 0x4242); // left over from before
        ApplyMidiMap(midi, MidiMap(m));
        EXPECT_TRUE(IsMidiMapDefault(midi, MidiMap(m))) << MidiMapModel(m);
        EXPECT_EQ(MatchingMidiMap(midi), m);
        for (int other = 0; other < kMidiMapCount; ++other)
            if (other != m) {
                EXPECT_FALSE(IsMidiMapDefault(midi, MidiMap(other))) << MidiMapModel(m) << " vs " << MidiMapModel(other);
            }
    }
    // One more word is no map any longer.
    ApplyMidiMap(midi, MidiMap(4));
    midi.SetMidiWord(const_cast<VKeyCommand&>(*midi.FindByCommand(1374)), 0x3c90);
    EXPECT_EQ(MatchingMidiMap(midi), -1);
}

TEST(MidiMapNames, TheFirstModelInMapOrderNamesTheMap)
{
    struct Name {
        const char* device;
        int map;
    };
    const Name names[] = {
        { "Pioneer DDJ-SB MIDI 1", 4 },  { "DDJ-WeGO2", 5 },       { "Numark MC6000 4SET", 1 },
        { "Denon MC3000", 2 },           { "Reloop 4SET", 3 },     { "BCD3000 Deck", 0 },
        { "ddj-sb", -1 },                { "USB MIDI Keyboard", -1 }, { "", -1 },
    };
    for (const Name& n : names)
        EXPECT_EQ(MidiMapIndexForName(n.device), n.map) << n.device;
    for (int m = 0; m < kMidiMapCount; ++m)
        EXPECT_EQ(MidiMapJogCoding(m), m == kMidiMap4Set ? 0 : 1);
}

} // namespace

TEST(MidiWordNames, AControlReadsAsItsKindNumberAndChannel)
{
    const struct {
        uint16_t word;
        const char* text;
    } rows[] = {
        { 0, "" },
        { 0x3c90, "Note 60, channel 1" },
        { 0x3c80, "Note off 60, channel 1" },
        { 0x0bb1, "Control 11, channel 2" },
        { 0x05cf, "Program 5, channel 16" },
        { 0x40a3, "Key pressure 64, channel 4" },
        { 0x00d0, "Channel pressure, channel 1" },
        { 0x00e9, "Pitch bend, channel 10" },
        { 0x090c, "0x090c" }, // a built-in map word with no status byte stays as stored
        { 0x9190, "0x9190" }, // a data byte above 127 is no MIDI control
    };
    for (const auto& row : rows)
        EXPECT_EQ(MidiWordText(row.word), row.text) << std::hex << row.word;
}
