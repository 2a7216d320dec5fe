// The preferences of one domain ("com.orvsoftware.vorn"): string values by
// key ("section/name") in a file of the user's configuration folder,
// "<domain>.settings". One line per key, "key=value", keys in byte order;
// '%', '=', and control bytes are written as %XX so that any value survives.
// Every change is one read-modify-write under the domain's lock, written to a
// temporary file and renamed, so two processes changing different keys both
// keep their change and a crash never leaves a half-written file.
// The first load of a file in a process also looks at it more closely (see
// IsAsWritten): a file whose bytes changed on the disk is told once and kept
// beside it byte for byte before a change writes it anew; its values are
// used as they read.
// Reads are answered from a parsed copy kept in memory for as long as one
// stat shows the same file (device, inode, size, change and modification
// times) and its modification is old enough for a later one to show; this
// process's own writes keep the copy current, and a change by anyone else
// (another process, a test writing the file) is read again from the file.
#pragma once

#include "LSettingsProblem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class LSettingsDomainFile {
public:
    using Values = std::map<std::string, std::string>;

    explicit LSettingsDomainFile(const char* domain);

    // Whether the domain can name a file: not empty, no '/', not "." or "..".
    static bool IsValidDomain(const char* domain);
    bool IsValid() const { return !m_path.empty(); }
    const char* Path() const { return m_path.c_str(); }

    // The values as last written (empty when there is no file, or it cannot
    // be read or parsed); from the kept copy while the file is unchanged.
    Values Read() const;
    // The values and how the file's load went, read from the file itself.
    LSettingsFileState Load(Values& values, int& error) const;
    // The value of key; false when absent. From the kept copy while the file
    // is unchanged.
    bool Get(const char* key, std::string& value) const;

    // How many times a settings file has been read and parsed, and
    // written, in this process (start-up reports them).
    static unsigned long LoadCount();
    static unsigned long WriteCount();

    // Runs change on the current values under the lock; when it returns
    // true the result is written. False when the lock could not be had, the
    // existing file could not be read or parsed whole (the write is refused
    // and reported, see LSettingsProblem.h), or the file could not be
    // written (the old file then stays as it was).
    bool Update(const std::function<bool(Values&)>& change);

    // The file's text form, exposed for tests and fuzzing.
    static std::string Format(const Values& values);
    static Values Parse(const char* text);
    // Strict form: false for a file that Format cannot have written (a NUL,
    // a line without '=', a last line without its line feed).
    static bool Parse(const char* text, size_t length, Values& values);
    // Stricter still, for a file that parses: false, with the key of the
    // first such line, when a line holds what Format never writes (a byte
    // it escapes left raw, an escape it would not write, bytes that are no
    // UTF-8, a second '='). A bit flipped on the disk mostly gives one of
    // these; a flip that makes another plain character cannot be seen.
    static bool IsAsWritten(const char* text, size_t length, std::string& key);


private:
    // The values, from the kept copy when it still describes the file.
    std::shared_ptr<const Values> Current() const;

    std::string m_path;
};
