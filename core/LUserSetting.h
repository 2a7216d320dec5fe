// The user's settings: string values addressed by section and name, read and
// written through at once (there is no cache). They live in the preferences
// domain "com.orvsoftware.vorn" of the current user, one key per setting,
// "section/name". Numbers are decimal text and booleans "1" or "0"; a list is
// a count entry "%s_Count" plus one entry per index (the callers' convention).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Whose preferences a general function works on. Only the current user's
// configuration folder is ours to write.
enum class LSettingsUser { Current };

// Value buffers hold this many bytes, terminator included.
constexpr std::size_t kSettingValueBytes = 260;
// A key ("section/name") is cut to this many bytes.
constexpr std::size_t kSettingKeyChars = 519;

// The domain of this program's own settings.
extern const char* const kUserSettingsDomain;

// The key of a setting: section and name joined by '/', no second '/' when
// the section already ends in one; cut to kSettingKeyChars bytes.
void LSettingMakeKey(char (&key)[kSettingKeyChars + 1], const char* section, const char* name);

// True and the stored value (cut at a whole UTF-8 character to 259 bytes)
// when the setting exists; otherwise false and the default (cut to 259
// bytes). out is a kSettingValueBytes buffer.
bool _LSettingGetString(LSettingsUser user, const char* section, const char* name, const char* def, char* out);
// Stores the value and writes the domain at once; false when it could not
// be written (the setting then keeps its former value).
bool _LSettingSetString(LSettingsUser user, const char* section, const char* name, const char* value);
// Removes the setting and its companion "__" + name; false when the change
// could not be written.
bool _LSettingDeleteItem(LSettingsUser user, const char* section, const char* name);
// Removes every setting whose key begins with section + '/', compared
// without regard to ASCII case.
bool _LSettingDeleteSection(LSettingsUser user, const char* section);

bool _LUserSettingGetString(const char* section, const char* name, const char* def, char* out);
bool LUserSettingSetString(const char* section, const char* name, const char* value);
bool LUserSettingDeleteItem(const char* section, const char* name);
bool LUserSettingDeleteSection(const char* section);

// Grows with every change this process makes to its settings (set, delete,
// staged changes committed or discarded). A reader that keeps a value in
// memory reads it again only when the count moved, instead of asking the
// settings file at every turn of the main loop.
std::uint64_t LUserSettingChangeCount();

// This program's settings as they stand, read from the file once (changes
// being staged included), for code that looks up hundreds of them together:
// each _LSettingGetString reads and parses the whole file again. Get answers
// as _LSettingGetString would have when the snapshot was taken.
class LUserSettingSnapshot {
public:
    LUserSettingSnapshot();
    bool GetString(const char* section, const char* name, const char* def, char* out) const;

private:
    std::map<std::string, std::string> m_values;
};

// Changes held back until the user confirms them (the preferences sheet):
// from Begin until Commit or Discard, the current user's sets and deletes
// of this program's settings are kept in memory, and reads see them there;
// Commit writes them all in one update of the file (false, and nothing
// written, when it cannot), Discard forgets them. Not nested. Main thread.
void LUserSettingBeginStaging();
bool LUserSettingCommitStaging();
void LUserSettingDiscardStaging();
bool LUserSettingIsStaging();
// Writes at once even while staging (an action the user asked for now, not
// a value of the sheet); a staged change of the same setting is dropped.
bool LUserSettingSetStringNow(const char* section, const char* name, const char* value);

// Several changes in one write of the file: staged from construction until
// Commit or the end of the scope. Within changes already being staged (the
// sheet is open) it does nothing and they stay with the sheet. Main thread.
class LUserSettingBatch {
public:
    LUserSettingBatch();
    ~LUserSettingBatch() { Commit(); }
    LUserSettingBatch(const LUserSettingBatch&) = delete;
    LUserSettingBatch& operator=(const LUserSettingBatch&) = delete;
    // False when the changes could not be written.
    bool Commit();

private:
    bool m_staging = false;
};

// Another program of the maker: written, never read, in the domain
// "com.orvsoftware." + the application's key, lower-cased as a whole.
bool _LSettingForApplicationSetString(LSettingsUser user, const char* application, const char* section,
                                      const char* name, const char* value);
bool LSettingForApplicationSetBool(const char* application, const char* section, const char* name, bool value);
