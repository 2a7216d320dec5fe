// ".dat" files of the classic ini form: "[section]" lines, each followed by
// its "name=value" lines, every line ending in CR LF. Files kept in the
// registry gDatFileNativeSystem are written back at program exit when changed.
//
// Reading is forgiving and loses nothing: comment lines (';' or '#') and lines
// that cannot be read (reported through GetLastError) are kept as they stand
// and written back unchanged. Names of sections and entries compare without
// regard to ASCII case, as is usual for ini files; blanks around names and
// values are not part of them.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct LDatFileEntry {
    std::string name;
    std::string value; // for a kept line, the line as it stood
    bool keptLine = false; // a comment or a line that could not be read
};

struct LDatFileSection {
    std::string name;
    std::vector<LDatFileEntry> entries;
    bool hasHeader = true; // false only for the lines before the first section
};

class LDatFileNativeFile {
public:
    // Files larger than this are not read.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    explicit LDatFileNativeFile(std::string path);

    const std::string& GetPath() const { return path; }

    // Reads the file, replacing what this object holds. A missing file reads
    // as empty. False, with the first problem in GetLastError ("Ln %d: ..."),
    // when the file cannot be read or holds lines that are not ini lines;
    // everything readable is still loaded then.
    bool Load();
    bool LoadFromBuffer(const char* data, std::size_t size);

    // The first problem met by the last Load or Save, or "".
    const std::string& GetLastError() const { return lastError; }

    // The value of an entry, or def when the section or the entry is absent.
    const char* GetString(const char* section, const char* name, const char* def) const;

    // Sets an entry, adding the section and the entry when missing. False for
    // names and values that would not read back the same (line breaks, '='
    // or a leading '[', ';' or '#' in a name, ']' in a section name, blanks
    // at either end, an empty entry name).
    bool SetString(const char* section, const char* name, const char* value);

    // Removes the first entry of that name; false when it is absent.
    bool DeleteEntry(const char* section, const char* name);

    const std::vector<LDatFileSection>& GetSections() const { return sections; }

    // True when an entry was set or removed since the last Load or Save.
    bool IsChanged() const { return changed; }

    // True when the file's modification time or size differs from what was
    // seen after the last Load or Save.
    bool IsChangedOnDisk() const;

    // The file's text as Save writes it.
    std::string ToText() const;

    // Writes the file: to a temporary file in the same folder, renamed over the
    // old one, under an exclusive lock on the old one (taken within 1000 ms,
    // going on without it when another holder keeps it). On failure the old
    // file is kept, the changed flag stays set and false is returned.
    bool Save() const;

private:
    void RecordDiskState() const;
    LDatFileSection* FindSection(const char* name);
    const LDatFileSection* FindSection(const char* name) const;

    std::string path;
    std::vector<LDatFileSection> sections;
    mutable bool changed = false;
    bool unreadable = false; // the last Load could not read the file: Save must not replace it
    mutable std::time_t modifiedTime = 0; // as seen after the last Load or Save
    mutable long long sizeBytes = 0;
    mutable std::string lastError;
};

// The registry of ini files: those opened through it are written back, when
// changed, by its exit handler (its destructor, which runs at program exit).
class LDatFileNativeSystem {
public:
    LDatFileNativeSystem() = default;
    LDatFileNativeSystem(const LDatFileNativeSystem&) = delete;
    LDatFileNativeSystem& operator=(const LDatFileNativeSystem&) = delete;
    ~LDatFileNativeSystem() { SaveAndRemoveAll(); }

    // The registered file of that path, read from disk when first asked for.
    LDatFileNativeFile* Open(const char* path);

    // The exit handler: takes each file off the list in order, writes it when
    // changed and frees it.
    void SaveAndRemoveAll();

private:
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<LDatFileNativeFile>> files;
};

extern LDatFileNativeSystem gDatFileNativeSystem;
