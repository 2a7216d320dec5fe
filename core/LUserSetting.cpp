/*
 * Reads and writes string settings kept in a domain file under one key made of section and name. A
 * read looks first at the changes held back in memory, then at the file; a set or delete is held
 * back while staging is on and otherwise goes to the file at once. One mutex guards the staging
 * state for all threads. Committing takes the held-back changes out of that state and applies them
 * in a single file update. A change counter moves along with these operations so that callers know
 * when to read again.
 */
#include "LUserSetting.h"

#include "LPlatformString.h"
#include "LSettingsDomainFile.h"
#include "LString.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>

const char* const kUserSettingsDomain = "com.orvsoftware.vorn";

namespace {

constexpr const char* kApplicationDomainFormat = "com.orvsoftware.%s";
constexpr const char* kCompanionNameFormat = "__%s";
constexpr std::size_t kSectionPrefixBytes = 260;

std::atomic<std::uint64_t> g_changes { 0 };

// The count also moves after a write that failed or found the value unchanged. A moved count
// therefore means "read again", not "something differs".
void NoteChange()
{
    g_changes.fetch_add(1, std::memory_order_relaxed);
}

// Null text gives an empty string. out must have room for kSettingValueBytes, as its size is not
// passed.
void CopyCut(char* out, const char* text)
{
    std::snprintf(out, kSettingValueBytes, "%s", text ? text : "");
}

// Values pass as well-formed UTF-8 (what the platform string keeps).
std::string AsStoredString(const char* value)
{
    LPlatformString held(value ? value : "");
    LStringLongTemplate<char> text;
    held.GetString(text);
    return text.c_str();
}

// "Vorn" gives "com.orvsoftware.vorn". The lowering runs over the whole formatted name, not just
// the application part.
std::string DomainOfApplication(const char* application)
{
    LStringShortTemplate<char> domain(LStringPrintFormatTemplate<char>(kApplicationDomainFormat),
                                      application ? application : "");
    strlwr(domain.GetBuffer());
    return domain.c_str();
}

// Writes straight to the file and ignores staging; a caller that must respect staging calls Stage
// first.
bool SetInDomain(const char* domain, const char* section, const char* name, const char* value)
{
    char key[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    const std::string stored = AsStoredString(value);
    LSettingsDomainFile file(domain);
    const bool written = file.Update([&](LSettingsDomainFile::Values& values) {
        // try_emplace leaves an existing entry alone, so its old value can still be compared here.
        // A newly added entry already holds the value and must skip the comparison, or it would
        // count as unchanged.
        auto [entry, added] = values.try_emplace(key, stored);
        if (!added && entry->second == stored)
            return false;  // unchanged: nothing to write
        entry->second = stored;
        return true;
    });
    NoteChange();  // after the write, so that a reader of the new count reads the new value
    return written;
}

// The held-back changes by key: a value, or none for a deleted setting.
// Other threads may read or write settings while the sheet is open.
struct Staging {
    // Guards both active and changes; they are read and changed together.
    std::mutex mutex;
    bool active = false;
    std::map<std::string, std::optional<std::string>> changes;
};

// Built on the first call, so settings can be used even while other statics are still being set
// up.
Staging& Staged()
{
    static Staging staging;
    return staging;
}

// The staged state of key: none when nothing is staged for it.
std::optional<std::optional<std::string>> StagedValue(const char* key)
{
    Staging& staging = Staged();
    std::lock_guard<std::mutex> lock(staging.mutex);
    if (!staging.active)
        return std::nullopt;
    auto found = staging.changes.find(key);
    if (found == staging.changes.end())
        return std::nullopt;
    // The outer optional is filled even when the inner one is empty. That is how a staged delete
    // differs from a key with nothing staged.
    return found->second;
}

// Holds the change back when staging is on; false when it is not.
bool Stage(const char* key, std::optional<std::string> value)
{
    Staging& staging = Staged();
    // The test and the store share one lock, so staging cannot end between them and strand the
    // change.
    std::lock_guard<std::mutex> lock(staging.mutex);
    if (!staging.active)
        return false;
    staging.changes[key] = std::move(value);
    NoteChange();
    return true;
}

}  // namespace

// "Audio" and "Rate" give "Audio/Rate", and so does "Audio/" with "Rate"; an empty section gives
// "/Rate". Names that differ only beyond the cut share one key.
void LSettingMakeKey(char (&key)[kSettingKeyChars + 1], const char* section, const char* name)
{
    section = section ? section : "";
    const std::size_t length = std::strlen(section);
    const bool hasSlash = length > 0 && section[length - 1] == '/';
    std::snprintf(key, sizeof key, hasSlash ? "%s%s" : "%s/%s", section, name ? name : "");
}

bool _LSettingGetString(LSettingsUser, const char* section, const char* name, const char* def, char* out)
{
    char key[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    std::string value;
    // Three cases: a staged value is used, a staged delete gives the default without asking the
    // file, and a key with nothing staged is looked up in the file.
    if (const std::optional<std::optional<std::string>> staged = StagedValue(key)) {
        if (!*staged) {
            CopyCut(out, def);
            return false;
        }
        value = **staged;
    } else if (!LSettingsDomainFile(kUserSettingsDomain).Get(key, value)) {
        CopyCut(out, def);
        return false;
    }
    LPlatformString(value.c_str()).GetString(out, kSettingValueBytes);
    return true;
}

// The file is read before the lock is taken, then staged sets and deletes are laid over the copy.
LUserSettingSnapshot::LUserSettingSnapshot() : m_values(LSettingsDomainFile(kUserSettingsDomain).Read())
{
    Staging& staging = Staged();
    std::lock_guard<std::mutex> lock(staging.mutex);
    if (!staging.active)
        return;
    for (const auto& [key, value] : staging.changes) {
        if (value)
            m_values[key] = *value;
        else
            m_values.erase(key);
    }
}

bool LUserSettingSnapshot::GetString(const char* section, const char* name, const char* def, char* out) const
{
    char key[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        CopyCut(out, def);
        return false;
    }
    LPlatformString(found->second.c_str()).GetString(out, kSettingValueBytes);
    return true;
}

bool _LSettingSetString(LSettingsUser, const char* section, const char* name, const char* value)
{
    char key[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    // The value is converted before it is staged, so reads during staging see the same text that a
    // commit would store. True here means held back; a failed write shows only at the commit.
    if (Stage(key, AsStoredString(value)))
        return true;
    return SetInDomain(kUserSettingsDomain, section, name, value);
}

bool _LSettingDeleteItem(LSettingsUser, const char* section, const char* name)
{
    char key[kSettingKeyChars + 1];
    char companionKey[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    // For the name "Volume" the companion is "__Volume" in the same section.
    LStringShortTemplate<char> companion(LStringPrintFormatTemplate<char>(kCompanionNameFormat), name ? name : "");
    LSettingMakeKey(companionKey, section, companion);
    if (Stage(key, std::nullopt)) {
        Stage(companionKey, std::nullopt);
        return true;
    }
    LSettingsDomainFile file(kUserSettingsDomain);
    const bool written = file.Update([&](LSettingsDomainFile::Values& values) {
        const bool removed = values.erase(key) > 0;
        // The erase stands to the left of || so that it runs even when the setting itself was
        // removed; the other way round the companion would stay behind.
        return values.erase(companionKey) > 0 || removed;
    });
    NoteChange();
    return written;
}

bool _LSettingDeleteSection(LSettingsUser, const char* section)
{
    char prefix[kSectionPrefixBytes];
    section = section ? section : "";
    const std::size_t length = std::strlen(section);
    // The closing slash keeps neighbours apart: "Audio" becomes "Audio/", which matches
    // "Audio/Rate" but not "AudioOut/Rate".
    std::snprintf(prefix, sizeof prefix, length > 0 && section[length - 1] == '/' ? "%s" : "%s/", section);
    const std::size_t prefixLength = std::strlen(prefix);
    const auto inSection = [&](const std::string& key) {
        return key.size() >= prefixLength && strncasecmp(key.c_str(), prefix, prefixLength) == 0;
    };
    if (LUserSettingIsStaging()) {
        // The file is read before the mutex is taken, so other threads' settings calls do not wait
        // on it. LUserSettingIsStaging has released the mutex by now; calling it under the lock
        // below would lock the same mutex twice.
        const LSettingsDomainFile::Values stored = LSettingsDomainFile(kUserSettingsDomain).Read();
        std::lock_guard<std::mutex> lock(Staged().mutex);
        for (const auto& [key, value] : stored)
            if (inSection(key))
                Staged().changes[key] = std::nullopt;
        // The loop above covers only keys in the file. This one also turns staged sets of settings
        // that were never stored into deletes.
        for (auto& [key, value] : Staged().changes)
            if (inSection(key))
                value = std::nullopt;
        NoteChange();
        return true;
    }
    LSettingsDomainFile file(kUserSettingsDomain);
    const bool written = file.Update([&](LSettingsDomainFile::Values& values) {
        bool removed = false;
        // erase returns the following entry, so the loop advances itself only when nothing was
        // removed.
        for (auto entry = values.begin(); entry != values.end();) {
            char key[kSectionPrefixBytes];
            std::snprintf(key, sizeof key, "%s", entry->first.c_str());
            if (std::strlen(key) >= prefixLength && strncasecmp(key, prefix, prefixLength) == 0) {
                entry = values.erase(entry);
                removed = true;
            } else {
                ++entry;
            }
        }
        return removed;
    });
    NoteChange();
    return written;
}

std::uint64_t LUserSettingChangeCount()
{
    return g_changes.load(std::memory_order_relaxed);
}

bool _LUserSettingGetString(const char* section, const char* name, const char* def, char* out)
{
    return _LSettingGetString(LSettingsUser::Current, section, name, def, out);
}

bool LUserSettingSetString(const char* section, const char* name, const char* value)
{
    return _LSettingSetString(LSettingsUser::Current, section, name, value);
}

bool LUserSettingDeleteItem(const char* section, const char* name)
{
    return _LSettingDeleteItem(LSettingsUser::Current, section, name);
}

bool LUserSettingDeleteSection(const char* section)
{
    return _LSettingDeleteSection(LSettingsUser::Current, section);
}

// Starting again while staging is on drops the changes held so far without writing them. The count
// stays put because no value in the file changed.
void LUserSettingBeginStaging()
{
    std::lock_guard<std::mutex> lock(Staged().mutex);
    Staged().changes.clear();
    Staged().active = true;
}

bool LUserSettingCommitStaging()
{
    std::map<std::string, std::optional<std::string>> changes;
    {
        Staging& staging = Staged();
        std::lock_guard<std::mutex> lock(staging.mutex);
        if (!staging.active)
            return true;
        // Staging ends before the write, and the changes move to a local map so that the file work
        // runs outside the lock. If the write fails they are gone, not staged again.
        staging.active = false;
        changes.swap(staging.changes);
    }
    if (changes.empty())
        return true;
    LSettingsDomainFile file(kUserSettingsDomain);
    const bool written = file.Update([&](LSettingsDomainFile::Values& values) {
        bool changed = false;
        for (const auto& [key, value] : changes) {
            if (!value) {
                // The erase comes first in the || so that it runs for each deleted key, even after
                // changed is already true.
                changed = values.erase(key) > 0 || changed;
                continue;
            }
            auto [entry, added] = values.try_emplace(key, *value);
            // A setting switched from "0" to "1" and back to "0" before the commit ends here and
            // does not by itself cause a write.
            if (!added && entry->second == *value)
                continue;
            entry->second = *value;
            changed = true;
        }
        return changed;
    });
    NoteChange();
    return written;
}

void LUserSettingDiscardStaging()
{
    std::lock_guard<std::mutex> lock(Staged().mutex);
    Staged().active = false;
    Staged().changes.clear();
    // Reads now fall back to the file, so a reader that remembered a staged value has to read
    // again.
    NoteChange();
}

bool LUserSettingSetStringNow(const char* section, const char* name, const char* value)
{
    char key[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    {
        // Without this, reads would keep returning the staged value and a later commit would
        // overwrite the one written now. Other staged changes stay held back.
        std::lock_guard<std::mutex> lock(Staged().mutex);
        Staged().changes.erase(key);
    }
    return SetInDomain(kUserSettingsDomain, section, name, value);
}

// m_staging records whether this batch began the staging itself. Only then may its Commit end it.
LUserSettingBatch::LUserSettingBatch() : m_staging(!LUserSettingIsStaging())
{
    if (m_staging)
        LUserSettingBeginStaging();
}

bool LUserSettingBatch::Commit()
{
    if (!m_staging)
        return true;
    // Cleared first, so the destructor's call after an explicit Commit does nothing. The
    // destructor drops the result, so a caller that needs to know about a failure calls Commit
    // itself.
    m_staging = false;
    return LUserSettingCommitStaging();
}

bool LUserSettingIsStaging()
{
    std::lock_guard<std::mutex> lock(Staged().mutex);
    return Staged().active;
}

bool _LSettingForApplicationSetString(LSettingsUser, const char* application, const char* section,
                                      const char* name, const char* value)
{
    // Not held back by staging, which covers only this program's own domain.
    return SetInDomain(DomainOfApplication(application).c_str(), section, name, value);
}

bool LSettingForApplicationSetBool(const char* application, const char* section, const char* name, bool value)
{
    return _LSettingForApplicationSetString(LSettingsUser::Current, application, section, name, value ? "1" : "0");
}
