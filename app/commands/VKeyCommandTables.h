#pragma once
// The rows DefineKeyCommands makes, in list order. A row with run 8 stands for
// eight rows numbered 1 to 8: its name and text hold one "%d", and its
// command id and key (when it has one) step by one from row to row.

#include <cstddef>
#include <cstdint>

struct VKeyCommandTableRow {
    const char* name;
    const char* text;
    int16_t command;
    int deck;
    uint32_t defaultKey; // 0: none
    int run;
};

extern const VKeyCommandTableRow kKeyboardCommandRows[];
extern const size_t kKeyboardCommandRowCount;
extern const VKeyCommandTableRow kMidiCommandRows[];
extern const size_t kMidiCommandRowCount;
extern const uint32_t kSystemKeyCodes[];
extern const size_t kSystemKeyCount;
