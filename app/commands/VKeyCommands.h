#pragma once
// The key and MIDI command rows: each ties a command id of the main window to
// a key, a MIDI word, the settings name the user's choice is stored under and
// the text the pages, menus and tips show. Two lists exist, the keyboard's
// (105 rows) and the MIDI controller's (113 rows); the keyboard list keeps a
// flat key-to-command map for the key handlers, rebuilt by its users whenever
// a key change cleared the built flag. Main thread only.

#include "LKey.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LUserSettingSnapshot;
class VKeyCommands;

// Where a row acts; the pages list rows by it.
enum VKeyDeck : int { kKeyDeckA = 0, kKeyDeckB = 1, kKeyDeckNone = 9, kKeyDeckSampler = 10 };

// A MIDI word names one control: status byte (kind and channel) in the low
// byte, note or controller number in the high byte; 0 is none.
constexpr uint16_t MidiWord(uint8_t status, uint8_t data1)
{
    return static_cast<uint16_t>(status | (data1 << 8));
}

class VKeyCommand {
public:
    static constexpr size_t kTextBytes = 260;
    // Settings sections of the user's keys and MIDI words (decimal text).
    static constexpr const char* kKeySection = "CustomKeyList";
    static constexpr const char* kMidiSection = "CustomMidiList";

    LKey key;        // current key; code 0 for none
    LKey defaultKey;
    int16_t command = 0;
    char name[kTextBytes] = {}; // the settings name
    char text[kTextBytes] = {}; // what the user reads
    int deck = kKeyDeckNone;
    uint16_t midiWord = 0;
    VKeyCommands* owner = nullptr;

    // Name and text, cut to 259 bytes on a character; the key stored under
    // the name (the default when nothing is stored, none when "0" or not a
    // number) and the MIDI word stored under it (0 likewise).
    void SetKeyValues(const char* name, const char* text);
    // The same, with the key and word looked up in settings read beforehand.
    void SetKeyValues(const char* name, const char* text, const LUserSettingSnapshot& stored);
};

class VKeyCommands {
public:
    VKeyCommands() = default;
    VKeyCommands(const VKeyCommands&) = delete;
    VKeyCommands& operator=(const VKeyCommands&) = delete;

    // Takes the row at the end of the list and becomes its owner.
    VKeyCommand& Append(std::unique_ptr<VKeyCommand> row);
    size_t Count() const { return m_rows.size(); }
    VKeyCommand& Row(size_t index) { return *m_rows[index]; }
    const VKeyCommand& Row(size_t index) const { return *m_rows[index]; }

    // The first matching row in list order; null when none matches (a row of
    // command 0 is never handed out to run).
    const VKeyCommand* FindByName(const char* text, int deck) const; // compares the display text
    const VKeyCommand* FindByMidiCommand(uint16_t word) const;
    const VKeyCommand* FindByKey(LKey key) const;
    const VKeyCommand* FindByCommand(int command) const;

    size_t GetSetKeyCount() const;
    // Current keys and MIDI words change only through these, so the map's
    // built flag stays honest.
    void SetKey(VKeyCommand& row, LKey key);
    void SetMidiWord(VKeyCommand& row, uint16_t word) { row.midiWord = word; }
    void ResetAllKeysToDefaults();
    void ClearAllKeys();
    void ClearAllMidis();
    void Clear(); // every row and the map

    // The flat map: one entry per row with a key, in list order.
    void BuildKeyToCommandMap();
    bool IsMapBuilt() const { return m_built; }
    void InvalidateMap() { m_built = false; }
    // Rebuilds first when the flag is clear, so map and count always agree.
    const LKeyToCommandMap* Map(size_t& count);

private:
    std::vector<std::unique_ptr<VKeyCommand>> m_rows;
    std::vector<LKeyToCommandMap> m_map;
    bool m_built = false;
};

// The program's two lists, made empty on first use.
class VKeyCommandsSingleton {
public:
    static VKeyCommands& Instance();
    static void DestroyInstance();
};
class VKeyCommandsMIDISingleton {
public:
    static VKeyCommands& Instance();
    static void DestroyInstance();
};

// The keys the desktop keeps for itself; the hot keys page refuses them.
std::vector<LKey>& SystemKeys();
bool IsSystemKey(LKey key);

// Fills the keyboard list, the MIDI list (each emptied first) and the
// reserved keys, reading the user's choices from the settings, and builds
// both maps.
void DefineKeyCommands(VKeyCommands& keys, VKeyCommands& midiKeys);

// A key as the menus and tips show it on this desktop: "Ctrl+Alt+S",
// "Shift+Up", "Space", "F12"; "" for no key.
std::string KeyShortcutText(LKey key);
// The shortcut of command id in the keyboard list; "" when it has no key.
std::string KeyShortcutTextForCommand(const VKeyCommands& keys, int command);
