#include "VKeyCommands.h"

#include "LTextCopy.h"
#include "LUserSetting.h"
#include "VKeyCommandTables.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A stored decimal value; text that is not a whole number reads 0. Keys are
// written with "%d", so codes with the top bit set come back negative.
uint32_t ParseStoredNumber(const char* text)
{
    if (text[0] == 0)
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || value < INT32_MIN || value > UINT32_MAX)
        return 0;
    return static_cast<uint32_t>(value);
}

// The stored value of name in section, from the snapshot when there is one;
// false when none is stored (or it is empty).
bool ReadStored(const LUserSettingSnapshot* stored, const char* section, const char* name, uint32_t& value)
{
    char text[kSettingValueBytes] = {};
    if (stored != nullptr)
        stored->GetString(section, name, "", text);
    else
        _LUserSettingGetString(section, name, "", text);
    if (text[0] == 0)
        return false;
    value = ParseStoredNumber(text);
    return true;
}

std::unique_ptr<VKeyCommands>& KeysSlot()
{
    static std::unique_ptr<VKeyCommands> list;
    return list;
}

std::unique_ptr<VKeyCommands>& MidiSlot()
{
    static std::unique_ptr<VKeyCommands> list;
    return list;
}

void AppendRows(VKeyCommands& list, const VKeyCommandTableRow* rows, size_t count, const LUserSettingSnapshot& stored)
{
    for (size_t i = 0; i < count; ++i) {
        const VKeyCommandTableRow& r = rows[i];
        for (int n = 0; n < r.run; ++n) {
            auto row = std::make_unique<VKeyCommand>();
            row->defaultKey = LKey(r.defaultKey == 0 ? 0 : r.defaultKey + static_cast<uint32_t>(n));
            row->command = static_cast<int16_t>(r.command + n);
            row->deck = r.deck;
            char name[VKeyCommand::kTextBytes];
            char text[VKeyCommand::kTextBytes];
            if (r.run > 1) {
                std::snprintf(name, sizeof name, r.name, n + 1);
                std::snprintf(text, sizeof text, r.text, n + 1);
            } else {
                std::snprintf(name, sizeof name, "%s", r.name);
                std::snprintf(text, sizeof text, "%s", r.text);
            }
            row->SetKeyValues(name, text, stored);
            list.Append(std::move(row));
        }
    }
}

struct KeyName {
    unsigned code;
    const char* text;
};
constexpr KeyName kSpecialKeyNames[] = {
    { 0x24, "Return" },    { 0x30, "Tab" },       { 0x31, "Space" },      { 0x33, "Backspace" },
    { 0x35, "Escape" },    { 0x48, "Volume Up" }, { 0x49, "Volume Down" }, { 0x4A, "Mute" },
    { 0x4C, "Enter" },     { 0x60, "F5" },        { 0x61, "F6" },         { 0x62, "F7" },
    { 0x63, "F3" },        { 0x64, "F8" },        { 0x65, "F9" },         { 0x67, "F11" },
    { 0x69, "F13" },       { 0x6A, "F16" },       { 0x6B, "F14" },        { 0x6D, "F10" },
    { 0x6E, "Menu" },      { 0x6F, "F12" },       { 0x71, "F15" },        { 0x72, "Insert" },
    { 0x73, "Home" },      { 0x74, "Page Up" },   { 0x75, "Delete" },     { 0x76, "F4" },
    { 0x77, "End" },       { 0x78, "F2" },        { 0x79, "Page Down" },  { 0x7A, "F1" },
    { 0x7B, "Left" },      { 0x7C, "Right" },     { 0x7D, "Down" },       { 0x7E, "Up" },
    { 0x40, "F17" },       { 0x4F, "F18" },       { 0x50, "F19" },        { 0x5A, "F20" },
};

void AppendUtf8(std::string& out, char16_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

namespace {

void SetRowValues(VKeyCommand& row, const char* name, const char* text, const LUserSettingSnapshot* settings)
{
    CopyOnCharacterBoundary(row.name, sizeof row.name, name);
    CopyOnCharacterBoundary(row.text, sizeof row.text, text);
    uint32_t stored = 0;
    row.key = LKey(ReadStored(settings, VKeyCommand::kKeySection, row.name, stored) ? stored : row.defaultKey.code);
    row.midiWord = ReadStored(settings, VKeyCommand::kMidiSection, row.name, stored) ? static_cast<uint16_t>(stored) : 0;
}

} // namespace

void VKeyCommand::SetKeyValues(const char* newName, const char* newText)
{
    SetRowValues(*this, newName, newText, nullptr);
}

void VKeyCommand::SetKeyValues(const char* newName, const char* newText, const LUserSettingSnapshot& stored)
{
    SetRowValues(*this, newName, newText, &stored);
}

VKeyCommand& VKeyCommands::Append(std::unique_ptr<VKeyCommand> row)
{
    row->owner = this;
    m_rows.push_back(std::move(row));
    m_built = false;
    return *m_rows.back();
}

const VKeyCommand* VKeyCommands::FindByName(const char* text, int deck) const
{
    for (const auto& row : m_rows)
        if (row->deck == deck && std::strncmp(row->text, text, VKeyCommand::kTextBytes) == 0)
            return row.get();
    return nullptr;
}

const VKeyCommand* VKeyCommands::FindByMidiCommand(uint16_t word) const
{
    if (word == 0)
        return nullptr;
    for (const auto& row : m_rows)
        if (row->midiWord == word)
            return row.get();
    return nullptr;
}

const VKeyCommand* VKeyCommands::FindByKey(LKey key) const
{
    if (key.code == 0)
        return nullptr;
    for (const auto& row : m_rows)
        if (row->key.code == key.code)
            return row.get();
    return nullptr;
}

const VKeyCommand* VKeyCommands::FindByCommand(int command) const
{
    for (const auto& row : m_rows)
        if (row->command == command)
            return row.get();
    return nullptr;
}

size_t VKeyCommands::GetSetKeyCount() const
{
    return static_cast<size_t>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return row->key.code != 0; }));
}

void VKeyCommands::SetKey(VKeyCommand& row, LKey key)
{
    row.key = key;
    m_built = false;
}

void VKeyCommands::ResetAllKeysToDefaults()
{
    for (auto& row : m_rows)
        row->key = row->defaultKey;
    m_built = false;
}

void VKeyCommands::ClearAllKeys()
{
    for (auto& row : m_rows)
        row->key = LKey();
    m_built = false;
}

void VKeyCommands::ClearAllMidis()
{
    for (auto& row : m_rows)
        row->midiWord = 0;
}

void VKeyCommands::Clear()
{
    m_rows.clear();
    m_map.clear();
    m_built = false;
}

void VKeyCommands::BuildKeyToCommandMap()
{
    m_map.clear();
    m_map.reserve(GetSetKeyCount());
    for (const auto& row : m_rows)
        if (row->key.code != 0)
            m_map.push_back({ row->key, row->command });
    m_built = true;
}

const LKeyToCommandMap* VKeyCommands::Map(size_t& count)
{
    if (!m_built)
        BuildKeyToCommandMap();
    count = m_map.size();
    return m_map.data();
}

VKeyCommands& VKeyCommandsSingleton::Instance()
{
    if (!KeysSlot())
        KeysSlot() = std::make_unique<VKeyCommands>();
    return *KeysSlot();
}

void VKeyCommandsSingleton::DestroyInstance()
{
    KeysSlot().reset();
}

VKeyCommands& VKeyCommandsMIDISingleton::Instance()
{
    if (!MidiSlot())
        MidiSlot() = std::make_unique<VKeyCommands>();
    return *MidiSlot();
}

void VKeyCommandsMIDISingleton::DestroyInstance()
{
    MidiSlot().reset();
}

std::vector<LKey>& SystemKeys()
{
    static std::vector<LKey> keys;
    return keys;
}

bool IsSystemKey(LKey key)
{
    const auto& keys = SystemKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void DefineKeyCommands(VKeyCommands& keys, VKeyCommands& midiKeys)
{
    // One read of the settings for the few hundred rows.
    const LUserSettingSnapshot stored;
    keys.Clear();
    AppendRows(keys, kKeyboardCommandRows, kKeyboardCommandRowCount, stored);
    keys.BuildKeyToCommandMap();
    midiKeys.Clear();
    AppendRows(midiKeys, kMidiCommandRows, kMidiCommandRowCount, stored);
    midiKeys.BuildKeyToCommandMap();
    SystemKeys().clear();
    for (size_t i = 0; i < kSystemKeyCount; ++i)
        SystemKeys().push_back(LKey(kSystemKeyCodes[i]));
}

std::string KeyShortcutText(LKey key)
{
    if (key.code == 0)
        return {};
    std::string text;
    static constexpr std::pair<uint32_t, const char*> kModifiers[] = {
        { LKey::kModCtrl, "Ctrl+" }, { LKey::kModAlt, "Alt+" },
        { LKey::kModShift, "Shift+" }, { LKey::kModSuper, "Super+" } };
    for (const auto& [flag, name] : kModifiers)
        if (key.HasModifier(flag))
            text += name;
    if (const unsigned code = key.KeyCode(); code != 0) {
        const char* name = "Unknown";
        for (const KeyName& k : kSpecialKeyNames)
            if (k.code == code)
                name = k.text;
        return text + name;
    }
    const char16_t c = key.Character();
    if (c == 0) { // modifiers alone
        if (!text.empty())
            text.pop_back();
        return text;
    }
    if (c == u' ')
        return text + "Space";
    AppendUtf8(text, c);
    return text;
}

std::string KeyShortcutTextForCommand(const VKeyCommands& keys, int command)
{
    const VKeyCommand* row = keys.FindByCommand(command);
    return row != nullptr ? KeyShortcutText(row->key) : std::string();
}
