#include "LUserSetting.h"

#include "LCFString.h"
#include "LSettingsDomainFile.h"
#include "LString.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

const char* const kUserSettingsDomain = "com.orvsoftware.vorn";

namespace {

constexpr const char* kApplicationDomainFormat = "com.orvsoftware.%s";
constexpr const char* kCompanionNameFormat = "__%s";
constexpr std::size_t kSectionPrefixBytes = 260;

void CopyCut(char* out, const char* text)
{
    std::snprintf(out, kSettingValueBytes, "%s", text ? text : "");
}

// Values pass as well-formed UTF-8 (what the platform string keeps).
std::string AsStoredString(const char* value)
{
    LCFString held(value ? value : "");
    LStringLongTemplate<char> text;
    held.GetString(text);
    return text.c_str();
}

std::string DomainOfApplication(const char* application)
{
    LStringShortTemplate<char> domain(LStringPrintFormatTemplate<char>(kApplicationDomainFormat),
                                      application ? application : "");
    strlwr(domain.GetBuffer());
    return domain.c_str();
}

bool SetInDomain(const char* domain, const char* section, const char* name, const char* value)
{
    char key[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    const std::string stored = AsStoredString(value);
    LSettingsDomainFile file(domain);
    return file.Update([&](LSettingsDomainFile::Values& values) {
        auto [entry, added] = values.try_emplace(key, stored);
        if (!added && entry->second == stored)
            return false;  // unchanged: nothing to write
        entry->second = stored;
        return true;
    });
}

}  // namespace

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
    if (!LSettingsDomainFile(kUserSettingsDomain).Get(key, value)) {
        CopyCut(out, def);
        return false;
    }
    LCFString(value.c_str()).GetString(out, kSettingValueBytes);
    return true;
}

bool _LSettingSetString(LSettingsUser, const char* section, const char* name, const char* value)
{
    return SetInDomain(kUserSettingsDomain, section, name, value);
}

bool _LSettingDeleteItem(LSettingsUser, const char* section, const char* name)
{
    char key[kSettingKeyChars + 1];
    char companionKey[kSettingKeyChars + 1];
    LSettingMakeKey(key, section, name);
    LStringShortTemplate<char> companion(LStringPrintFormatTemplate<char>(kCompanionNameFormat), name ? name : "");
    LSettingMakeKey(companionKey, section, companion);
    LSettingsDomainFile file(kUserSettingsDomain);
    return file.Update([&](LSettingsDomainFile::Values& values) {
        const bool removed = values.erase(key) > 0;
        return values.erase(companionKey) > 0 || removed;
    });
}

bool _LSettingDeleteSection(LSettingsUser, const char* section)
{
    char prefix[kSectionPrefixBytes];
    section = section ? section : "";
    const std::size_t length = std::strlen(section);
    std::snprintf(prefix, sizeof prefix, length > 0 && section[length - 1] == '/' ? "%s" : "%s/", section);
    const std::size_t prefixLength = std::strlen(prefix);
    LSettingsDomainFile file(kUserSettingsDomain);
    return file.Update([&](LSettingsDomainFile::Values& values) {
        bool removed = false;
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

bool _LSettingForApplicationSetString(LSettingsUser, const char* application, const char* section,
                                      const char* name, const char* value)
{
    return SetInDomain(DomainOfApplication(application).c_str(), section, name, value);
}

bool LSettingForApplicationSetBool(const char* application, const char* section, const char* name, bool value)
{
    return _LSettingForApplicationSetString(LSettingsUser::Current, application, section, name, value ? "1" : "0");
}
