#include "LEffectUserPresets.h"

#include "LUserSetting.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

std::string LEffectUserPresets::CheckName(const char* typed, std::string& problem)
{
    problem.clear();
    std::string name(typed != nullptr ? typed : "");
    if (name.size() >= kNameBytes)
        name.resize(kNameBytes - 1);
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        problem = "Please enter a name for the preset.";
        return {};
    }
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    for (unsigned char c : name) {
        if (c == '\\' || c == '/' || c < 0x20 || c == 0x7F) {
            problem = "A preset name cannot contain '\\', '/' or control characters.";
            return {};
        }
    }
    return name;
}

bool LEffectUserPresets::SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

int LEffectUserPresets::ReadInt(const std::string& section, const char* key, int fallback) const
{
    char value[kSettingValueBytes] = {};
    if (!_LUserSettingGetString(section.c_str(), key, "", value))
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (end == value || errno != 0 || n < INT_MIN || n > INT_MAX)
        return fallback;
    return int(n);
}

bool LEffectUserPresets::WriteInt(const std::string& section, const char* key, int value) const
{
    return LUserSettingSetString(section.c_str(), key, std::to_string(value).c_str());
}

int LEffectUserPresets::Count() const
{
    return std::max(ReadInt(EffectSection(), "PresetCount", 0), 0);
}

std::vector<std::string> LEffectUserPresets::Names() const
{
    std::vector<std::string> names;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        char value[kSettingValueBytes] = {};
        _LUserSettingGetString(EffectSection().c_str(), std::to_string(i).c_str(), "", value);
        if (value[0] != '\0')
            names.emplace_back(value);
    }
    return names;
}

int LEffectUserPresets::Find(const std::string& name) const
{
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        char value[kSettingValueBytes] = {};
        _LUserSettingGetString(EffectSection().c_str(), std::to_string(i).c_str(), "", value);
        if (SameName(value, name))
            return i;
    }
    return -1;
}

bool LEffectUserPresets::Append(const std::string& name)
{
    const int count = Count();
    return LUserSettingSetString(EffectSection().c_str(), std::to_string(count).c_str(), name.c_str()) &&
           WriteInt(EffectSection(), "PresetCount", count + 1);
}

bool LEffectUserPresets::Delete(const std::string& name)
{
    const int count = Count();
    const int at = Find(name);
    if (count <= 0 || at < 0)
        return false;
    const std::string section = EffectSection();
    for (int i = at + 1; i < count; ++i) {
        char value[kSettingValueBytes] = {};
        _LUserSettingGetString(section.c_str(), std::to_string(i).c_str(), "", value);
        LUserSettingSetString(section.c_str(), std::to_string(i - 1).c_str(), value);
    }
    LUserSettingDeleteItem(section.c_str(), std::to_string(count - 1).c_str());
    WriteInt(section, "PresetCount", count - 1);
    // Only this preset's own keys: the section's keys end in '/' + key, and
    // no name holds a separator, so no other preset's section begins the same.
    return LUserSettingDeleteSection(PresetSection(name).c_str());
}

int LEffectUserPresets::ReadListCount(const std::string& name, const char* list) const
{
    return std::max(ReadInt(PresetSection(name), (std::string(list) + "_Count").c_str(), 0), 0);
}

std::vector<int> LEffectUserPresets::ReadList(const std::string& name, const char* list, size_t capacity,
                                              int fallback) const
{
    const size_t count = std::min(size_t(ReadListCount(name, list)), capacity);
    std::vector<int> values(count, fallback);
    for (size_t i = 0; i < count; ++i)
        values[i] = ReadInt(PresetSection(name), (std::string(list) + "_" + std::to_string(i)).c_str(), fallback);
    return values;
}

bool LEffectUserPresets::WriteList(const std::string& name, const char* list, const std::vector<int>& values) const
{
    const std::string section = PresetSection(name);
    bool ok = WriteInt(section, (std::string(list) + "_Count").c_str(), int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        ok = WriteInt(section, (std::string(list) + "_" + std::to_string(i)).c_str(), values[i]) && ok;
    return ok;
}
