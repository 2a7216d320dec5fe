/*
 * Keeps one table of command ids against the MIDI words of six controllers and turns each column,
 * at compile time, into a list of pairs ended by {0, 0}. Callers choose a map by index, or get the
 * index from a device name, and ApplyMidiMap writes it into a VKeyCommands list. IsMidiMapDefault
 * and MatchingMidiMap go the other way and tell whether a list equals a map, so they have to
 * follow the same first-row rule as ApplyMidiMap. The tables are constant; only the list passed in
 * changes. MidiWordText turns a stored word into text for display.
 */
#include "VMidiCommandMaps.h"

#include "CommandIds.h"
#include "VKeyCommands.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Two of the controllers' tables came with the message kind in the high byte
// (0x09 note, 0x0b controller) and the number in the low byte, with no
// channel: they are kept here on channel 1 in the list's layout. Words whose
// low byte is below 0x80 never match an incoming message.
constexpr uint16_t Kind(uint16_t kindAndNumber)
{
    // Kind(0x096a) moves 0x09 up to make status 0x90, whose four low zero bits mean channel 1, and
    // takes 0x6a as the note, so the stored word is 0x6a90.
    const uint8_t status = static_cast<uint8_t>((kindAndNumber >> 8) << 4);
    return MidiWord(status, static_cast<uint8_t>(kindAndNumber & 0xff));
}
// One table came with the whole status byte high and the number low.
constexpr uint16_t Swap(uint16_t statusAndNumber)
{
    // The channel is already in the status here: Swap(0x913c) is note 0x3c on channel 2, stored as
    // 0x3c91. Table entries without a helper, such as 0x1290, are in the stored layout already.
    return MidiWord(static_cast<uint8_t>(statusAndNumber >> 8), static_cast<uint8_t>(statusAndNumber & 0xff));
}

// The position in words is the map index used by every function below, so the column order must
// agree with kMaps, kPairCounts, kModels and kMidiMap4Set.
struct MapRow {
    int16_t command;
    uint16_t words[kMidiMapCount]; // 0: the map has no pair for the row
};

// Columns: BCD3000, MC6000, MC3000, 4SET, DDJ-SB, DDJ-WeGO2.
constexpr MapRow kRows[] = {
    { CommandId::kCmdIncreaseBeatLoopA, { 0x0590, Kind(0x096a), Kind(0x096a), 0, 0, 0 } },
    { CommandId::kCmdDecreaseBeatLoopA, { 0, Kind(0x0969), Kind(0x0969), 0, 0, 0 } },
    { CommandId::kCmdIncreaseBeatLoopB, { 0x0b90, 0, 0, 0, 0, 0 } },
    { CommandId::kCmdMasterEffects, { 0, Kind(0x094d), Kind(0x094d), 0, 0, 0 } },
    { CommandId::kCmdRecord, { 0, Kind(0x0965), Kind(0x0965), Swap(0x913c), 0, 0 } },
    { CommandId::kCmdPlayPauseA, { 0x1290, Kind(0x0943), Kind(0x0943), Swap(0x910e), 0x0b90, 0x0b90 } },
    { CommandId::kCmdPlayPauseB, { 0x1a90, 0, 0, Swap(0x912e), 0x0b91, 0x0b91 } },
    { CommandId::kFirstDeckCueA, { 0x1390, Kind(0x0917), Kind(0x0917), Swap(0x9101), 0, 0 } },
    { CommandId::kFirstDeckCueA + 1, { 0, Kind(0x0918), Kind(0x0918), Swap(0x9102), 0, 0 } },
    { CommandId::kFirstDeckCueA + 2, { 0, Kind(0x0919), Kind(0x0919), Swap(0x9103), 0, 0 } },
    { CommandId::kFirstDeckCueA + 3, { 0, Kind(0x0920), Kind(0x0920), Swap(0x9107), 0, 0 } },
    { CommandId::kFirstDeckCueA + 4, { 0, 0, Kind(0x0948), Swap(0x9108), 0, 0 } },
    { CommandId::kFirstDeckCueA + 5, { 0, 0, Kind(0x0949), Swap(0x9109), 0, 0 } },
    { CommandId::kFirstDeckCueA + 6, { 0, 0, Kind(0x094a), 0, 0, 0 } },
    { CommandId::kFirstDeckCueA + 7, { 0, 0, Kind(0x094b), 0, 0, 0 } },
    { CommandId::kFirstDeckCueB, { 0x1b90, 0, 0, Swap(0x9121), 0, 0 } },
    { CommandId::kFirstDeckCueB + 1, { 0, 0, 0, Swap(0x9122), 0, 0 } },
    { CommandId::kFirstDeckCueB + 2, { 0, 0, 0, Swap(0x9123), 0, 0 } },
    { CommandId::kFirstDeckCueB + 3, { 0, 0, 0, Swap(0x9127), 0, 0 } },
    { CommandId::kFirstDeckCueB + 4, { 0, 0, 0, Swap(0x9128), 0, 0 } },
    { CommandId::kFirstDeckCueB + 5, { 0, 0, 0, Swap(0x9129), 0, 0 } },
    { CommandId::kFirstCueBeatLoopA, { 0x0f90, 0, 0, 0, 0, 0 } },
    { CommandId::kFirstCueBeatLoopB, { 0x1790, 0, 0, 0, 0, 0 } },
    { CommandId::kSyncToA, { 0x1090, Kind(0x096b), Kind(0x096b), Swap(0x9111), 0x5890, 0x5890 } },
    { CommandId::kSyncToB, { 0x1890, 0, 0, Swap(0x9131), 0x5891, 0x5891 } },
    { CommandId::kCmdHeadphonesA, { 0, 0, 0, Swap(0x910f), 0, 0x5496 } },
    { CommandId::kCmdHeadphonesB, { 0, 0, 0, Swap(0x912f), 0, 0x5596 } },
    { CommandId::kCmdPitchLockA, { 0, 0, 0, 0, 0x1a90, 0 } },
    { CommandId::kCmdPitchLockB, { 0, 0, 0, 0, 0x1a91, 0 } },
    { CommandId::kCmdMasterVolumeSlider, { 0, 0, 0, Swap(0xb121), 0, 0 } },
    { CommandId::kCmdHeadphoneVolumeSlider, { 0, 0, 0, Swap(0xb104), 0, 0 } },
    { CommandId::kCmdVolumeSliderA, { 0x00b0, 0, Kind(0x0b01), Swap(0xb103), 0, 0x13b6 } },
    { CommandId::kCmdVolumeSliderB, { 0x02b0, 0, Kind(0x0b0c), Swap(0xb10b), 0, 0x15b6 } },
    { CommandId::kCmdCrossfadeSlider, { 0x01b0, Kind(0x0b16), 0, Swap(0xb122), 0x1fb6, 0x1fb6 } },
    { CommandId::kCmdPitchSliderA, { 0x0bb0, 0, 0, Swap(0xb105), 0x00b0, 0x00b0 } },
    { CommandId::kCmdPitchSliderB, { 0x0cb0, 0, 0, Swap(0xb10d), 0x00b1, 0x00b1 } },
    { CommandId::kCmdDragWaveformA, { 0x13b0, Kind(0x0b51), Kind(0x0b51), Swap(0xb101), 0x23b0, 0x22b0 } },
    { CommandId::kCmdDragWaveformB, { 0x12b0, 0, 0, Swap(0xb109), 0x23b1, 0x22b1 } },
    { CommandId::kCmdEqLowA, { 0x03b0, Kind(0x0b04), Kind(0x0b04), Swap(0xb108), 0x0fb0, 0x0fb6 } },
    { CommandId::kCmdEqLowB, { 0x07b0, Kind(0x0b0a), Kind(0x0b0f), Swap(0xb110), 0x0fb1, 0x10b6 } },
    { CommandId::kCmdEqMidA, { 0x04b0, Kind(0x0b03), Kind(0x0b03), Swap(0xb107), 0x0bb0, 0x0bb6 } },
    { CommandId::kCmdEqMidB, { 0x08b0, Kind(0x0b09), Kind(0x0b0e), Swap(0xb10f), 0x0bb1, 0x0cb6 } },
    { CommandId::kCmdEqHighA, { 0x05b0, Kind(0x0b02), Kind(0x0b02), Swap(0xb106), 0x07b0, 0x07b6 } },
    { CommandId::kCmdEqHighB, { 0x09b0, Kind(0x0b08), Kind(0x0b0d), Swap(0xb10e), 0x07b1, 0x08b6 } },
    { CommandId::kCmdKillEqLowA, { 0x0c90, 0, 0, 0, 0, 0 } },
    { CommandId::kCmdKillEqLowB, { 0x1490, 0, 0, 0, 0, 0 } },
    { CommandId::kCmdKillEqMidA, { 0x0d90, 0, 0, 0, 0, 0 } },
    { CommandId::kCmdKillEqMidB, { 0x1590, 0, 0, 0, 0, 0 } },
    { CommandId::kCmdKillEqHighA, { 0x0e90, 0, 0, 0, 0, 0 } },
    { CommandId::kCmdKillEqHighB, { 0x1690, 0, 0, 0, 0, 0 } },
    { CommandId::kCmdBendPlusA, { 0x0390, Kind(0x090c), Kind(0x090c), Swap(0x911e), 0, 0 } },
    { CommandId::kCmdBendPlusB, { 0x0990, 0, 0, Swap(0x9144), 0, 0 } },
    { CommandId::kCmdBendMinusA, { 0x0290, Kind(0x090d), Kind(0x090d), Swap(0x911d), 0, 0 } },
    { CommandId::kCmdBendMinusB, { 0x0890, 0, 0, Swap(0x9143), 0, 0 } },
    { CommandId::kCmdScratchModeA, { 0x1190, Kind(0x0951), Kind(0x0951), Swap(0x911a), 0, 0 } },
    { CommandId::kCmdScratchModeB, { 0x1990, 0, 0, Swap(0x913a), 0, 0 } },
    { CommandId::kCmdToggleScratchingA, { 0, 0, 0, 0, 0x3590, 0x3690 } },
    { CommandId::kCmdToggleScratchingB, { 0, 0, 0, 0, 0x3591, 0x3691 } },
    { CommandId::kFirstPlaySample, { 0, Kind(0x0921), 0, 0, 0, 0 } },
    { CommandId::kFirstPlaySample + 1, { 0, Kind(0x0922), 0, 0, 0, 0 } },
    { CommandId::kFirstPlaySample + 2, { 0, Kind(0x0923), 0, 0, 0, 0 } },
    { CommandId::kFirstPlaySample + 3, { 0, Kind(0x0924), 0, 0, 0, 0 } },
};

// BuildMap takes its array size from this count, so both must leave out rows by the same test;
// otherwise the fill would not fit the size.
constexpr size_t PairCount(int map)
{
    size_t n = 0;
    for (const MapRow& row : kRows)
        n += row.words[map] != 0 ? 1 : 0;
    return n;
}

// Map is a template argument because the size of the returned array depends on it and has to be a
// constant. The pairs keep the order of kRows.
template <int Map>
constexpr auto BuildMap()
{
    // One entry more than there are pairs, for the end mark at which the loops over a map stop.
    std::array<MIDICommand, PairCount(Map) + 1> pairs {};
    size_t n = 0;
    for (const MapRow& row : kRows)
        if (row.words[Map] != 0)
            pairs[n++] = { row.command, row.words[Map] };
    pairs[n] = { 0, 0 };
    return pairs;
}

constexpr auto kBcd3000 = BuildMap<0>();
constexpr auto kMc6000 = BuildMap<1>();
constexpr auto kMc3000 = BuildMap<2>();
constexpr auto k4Set = BuildMap<3>();
constexpr auto kDdjSb = BuildMap<4>();
constexpr auto kDdjWego2 = BuildMap<5>();
// These sizes include the end mark, so 36 means 35 pairs. A word added to or removed from kRows
// changes its column's size, and the number here must follow.
static_assert(kBcd3000.size() == 36 && kMc6000.size() == 26 && kMc3000.size() == 27 && k4Set.size() == 41 &&
              kDdjSb.size() == 20 && kDdjWego2.size() == 22);

// The pointers lead into the constant arrays above, which last as long as the program, so a caller
// of MidiMap has nothing to free.
constexpr const MIDICommand* kMaps[kMidiMapCount] = { kBcd3000.data(), kMc6000.data(), kMc3000.data(),
                                                       k4Set.data(), kDdjSb.data(), kDdjWego2.data() };
constexpr size_t kPairCounts[kMidiMapCount] = { kBcd3000.size() - 1, kMc6000.size() - 1, kMc3000.size() - 1,
                                                 k4Set.size() - 1, kDdjSb.size() - 1, kDdjWego2.size() - 1 };
constexpr const char* kModels[kMidiMapCount] = { "BCD3000", "MC6000", "MC3000", "4SET", "DDJ-SB", "DDJ-WeGO2" };

// Gives the word of the first pair for command, or 0 when the map has none; map must not be null.
// ApplyMidiMap writes each pair in turn, so a command has to stand only once in a map for the two
// to agree.
uint16_t ExpectedWord(const MIDICommand* map, int command)
{
    // The walk ends only when both fields are zero, so a pair with just one zero field would not
    // cut the map short.
    for (const MIDICommand* p = map; p->command != 0 || p->word != 0; ++p)
        if (p->command == command)
            return p->word;
    return 0;
}

} // namespace

const char* MidiMapModel(int index)
{
    return index >= 0 && index < kMidiMapCount ? kModels[index] : "";
}

const MIDICommand* MidiMap(int index)
{
    return index >= 0 && index < kMidiMapCount ? kMaps[index] : nullptr;
}

size_t MidiMapPairCount(int index)
{
    return index >= 0 && index < kMidiMapCount ? kPairCounts[index] : 0;
}

// Looks for the model name anywhere in text, so "MC6000 MIDI 1" gives 1. If text holds several
// models the lowest index wins, and empty text gives -1.
int MidiMapIndexForName(const char* text)
{
    if (text == nullptr)
        return -1;
    for (int i = 0; i < kMidiMapCount; ++i)
        if (std::strstr(text, kModels[i]) != nullptr)
            return i;
    return -1;
}

// The index is not range checked: everything but kMidiMap4Set gives 1, including the -1 that
// MidiMapIndexForName returns for an unknown name.
int MidiMapJogCoding(int index)
{
    return index == kMidiMap4Set ? 0 : 1;
}

void ApplyMidiMap(VKeyCommands& list, const MIDICommand* map)
{
    // Clearing first leaves the rows that the map does not name without a word, which is what
    // IsMidiMapDefault expects of them. With a null map the clearing is all that happens.
    list.ClearAllMidis();
    if (map == nullptr)
        return;
    // A pair whose command has no row in this list is passed over. The cast is needed because
    // FindByCommand gives a const row while SetMidiWord takes a mutable one; list itself is not
    // const here.
    for (const MIDICommand* p = map; p->command != 0 || p->word != 0; ++p)
        if (const VKeyCommand* row = list.FindByCommand(p->command))
            list.SetMidiWord(const_cast<VKeyCommand&>(*row), p->word);
}

// Checks the unmapped rows too, so one extra, missing or changed word makes the result false.
// Pairs without a row in the list go unnoticed, just as ApplyMidiMap skips them. A list with no
// rows equals any map that is not null.
bool IsMidiMapDefault(const VKeyCommands& list, const MIDICommand* map)
{
    if (map == nullptr)
        return false;
    for (size_t i = 0; i < list.Count(); ++i) {
        const VKeyCommand& row = list.Row(i);
        // Only the first row of a command takes the map's word.
        const VKeyCommand* first = list.FindByCommand(row.command);
        // Rows are told apart by address, so Row and FindByCommand must refer to the same objects.
        // If two rows share a command, the later one is expected to hold 0 even when the map has a
        // word for it.
        const uint16_t expected = first == &row ? ExpectedWord(map, row.command) : 0;
        if (row.midiWord != expected)
            return false;
    }
    return true;
}

int MatchingMidiMap(const VKeyCommands& list)
{
    for (int i = 0; i < kMidiMapCount; ++i)
        if (IsMidiMapDefault(list, kMaps[i]))
            return i;
    return -1;
}

// Splits the word into status and data: 0x3c91 has status 0x91 and data 0x3c, and reads "Note 60,
// channel 2".
std::string MidiWordText(uint16_t word)
{
    if (word == 0)
        return {};
    // The low four status bits hold 0 to 15, while channels are shown as 1 to 16.
    const unsigned status = word & 0xffu, data = word >> 8, channel = (status & 0x0fu) + 1;
    // What the control is, as a DJ reads it off the controller's manual;
    // words that hold no status byte (some built-in maps) stay as stored.
    const char* kind = nullptr;
    // Channel pressure and pitch bend act on a whole channel, so their data byte is no control
    // number and is left out of the text.
    bool numbered = true;
    switch (status & 0xf0u) {
    case 0x80: kind = "Note off"; break;
    case 0x90: kind = "Note"; break;
    case 0xa0: kind = "Key pressure"; break;
    case 0xb0: kind = "Control"; break;
    case 0xc0: kind = "Program"; break;
    case 0xd0: kind = "Channel pressure"; numbered = false; break;
    case 0xe0: kind = "Pitch bend"; numbered = false; break;
    default: break;
    }
    char text[48];
    // Data bytes stop at 127 and channel statuses run from 0x80 to 0xef. A word outside those
    // limits is shown raw, so 0x9090 reads "0x9090".
    if (kind == nullptr || data > 0x7fu)
        std::snprintf(text, sizeof text, "0x%04x", word);
    else if (numbered)
        std::snprintf(text, sizeof text, "%s %u, channel %u", kind, data, channel);
    else
        std::snprintf(text, sizeof text, "%s, channel %u", kind, channel);
    return text;
}
