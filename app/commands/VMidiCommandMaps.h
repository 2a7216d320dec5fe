#pragma once
// The built-in command maps of six DJ controllers: for each, the MIDI word of
// the rows it drives, by command id. Applying a map gives those rows its words
// and every other row none; a list "is" a map when every row has exactly the
// word the map gives it. Words are in the MIDI list's layout (status in the
// low byte, note or controller in the high byte).

#include <cstddef>
#include <cstdint>
#include <string>

class VKeyCommands;

// One pair of a map; a map ends with {0, 0}.
struct MIDICommand {
    int16_t command;
    uint16_t word;
};

constexpr int kMidiMapCount = 6;
// Index of the map whose controllers send direction coding 0 (clockwise
// 0x41-0x7F); the others send coding 1.
constexpr int kMidiMap4Set = 3;

// "BCD3000", "MC6000", "MC3000", "4SET", "DDJ-SB", "DDJ-WeGO2".
const char* MidiMapModel(int index);
// The map of index (0-5), ended by {0, 0}; null out of range.
const MIDICommand* MidiMap(int index);
size_t MidiMapPairCount(int index);

// The first model, in map order, whose name is in text (case-sensitive);
// -1 when none is.
int MidiMapIndexForName(const char* text);
// The jog-wheel direction coding a map's controller sends.
int MidiMapJogCoding(int index);

// Every row loses its word, then the first row of each pair's command gets
// the pair's word.
void ApplyMidiMap(VKeyCommands& list, const MIDICommand* map);
bool IsMidiMapDefault(const VKeyCommands& list, const MIDICommand* map);
// The first map, in order, that the list equals; -1 when none.
int MatchingMidiMap(const VKeyCommands& list);

// A word as the pages show it: "0x%04x", "" for none.
std::string MidiWordText(uint16_t word);
