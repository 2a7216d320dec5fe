#pragma once
// An effect's user presets in the user settings. The effect's section
// "EffectPresets\<effect>" holds "PresetCount" and the names under "0",
// "1", ... in the order they were added; each preset's values live in its own
// section "EffectPresets\<effect>\<name>", a list as "<list>_Count" and
// "<list>_<i>". Names become parts of setting keys, so they are trimmed and
// may hold no '\', '/' or control character, and they are compared without
// regard to case (the store's keys are). Main thread.

#include <string>
#include <vector>

class LEffectUserPresets {
public:
    static constexpr size_t kNameBytes = 260;

    explicit LEffectUserPresets(std::string effect) : mEffect(std::move(effect)) { }

    // The trimmed name, or empty with the reason in problem.
    static std::string CheckName(const char* typed, std::string& problem);
    static bool SameName(const std::string& a, const std::string& b);

    std::string EffectSection() const { return "EffectPresets\\" + mEffect; }
    std::string PresetSection(const std::string& name) const { return EffectSection() + "\\" + name; }

    int Count() const;
    // The stored names, empty ones left out, in index order.
    std::vector<std::string> Names() const;
    // The index of the stored name equal to name (any case), or -1.
    int Find(const std::string& name) const;
    // Adds name at the end; false when the settings could not be written.
    bool Append(const std::string& name);
    // Removes name from the list (later names move down) and its own section
    // only; false when it is not stored.
    bool Delete(const std::string& name);

    int ReadInt(const std::string& section, const char* key, int fallback) const;
    bool WriteInt(const std::string& section, const char* key, int value) const;
    // A list of preset name: at most capacity entries, absent ones fallback.
    std::vector<int> ReadList(const std::string& name, const char* list, size_t capacity, int fallback = 0) const;
    // The stored count of a list (0 when absent).
    int ReadListCount(const std::string& name, const char* list) const;
    bool WriteList(const std::string& name, const char* list, const std::vector<int>& values) const;

private:
    std::string mEffect;
};
