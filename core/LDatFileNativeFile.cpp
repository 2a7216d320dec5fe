/*
 * Reads ini text into sections of entries, answers lookups and edits in memory, and writes the
 * whole set back through a temporary file. Load hands the bytes to LoadFromBuffer, which cuts them
 * into lines for IniReader; ToText turns the sections back into text for Save. Comments and
 * unreadable lines travel in the same lists as kept lines, which lookups skip. The changed flag
 * tells whether a Save is due, and unreadable bars Save after a Load that could not get the file's
 * content.
 */
#include "LDatFileNativeFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The destructor writes the changed files, so they reach the disk on a normal exit; a process
// ended by _exit or a killing signal skips it.
LDatFileNativeSystem gDatFileNativeSystem;

namespace {

constexpr int kLockWaitMs = 1000;
constexpr int kLockRetryMs = 10;
constexpr mode_t kNewFileMode = 0644;
constexpr const char* kLineEnd = "\r\n";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr std::size_t kUtf8BomBytes = 3;
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// Reads errno, so call it before another library call can overwrite the failure.
std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Takes a flock within timeMs; false (and no lock) when the wait runs out.
bool LockWithin(int fd, int operation, int timeMs)
{
    // flock has no time limit of its own, so a non-blocking try is repeated about every 10 ms. The
    // first try comes before the deadline is looked at, so a limit of 0 still tries once.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeMs);
    while (flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
    }
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    // write may take fewer bytes than asked, so the loop moves on by what was taken. A return of 0
    // counts as failure, as repeating it could loop without end.
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads the whole descriptor; false when it fails or exceeds maxBytes.
bool ReadAll(int fd, std::string& out, std::size_t maxBytes, bool& tooLarge)
{
    tooLarge = false;
    out.clear();
    char chunk[kReadChunkBytes];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // Tested before appending, so out holds at most maxBytes: with Load's limit a file of
        // 16777216 bytes passes and one byte more fails. tooLarge tells this case from a read
        // error.
        if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
            tooLarge = true;
            return false;
        }
        out.append(chunk, static_cast<std::size_t>(got));
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const char* begin, const char* end)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return std::string(begin, end);
}

// Editors put a byte order mark before the first line; one may also stand,
// among blanks, before a line that is kept as it stood. Neither counts.
const char* SkipBlanksAndByteOrderMarks(const char* begin, const char* end)
{
    for (;;) {
        if (begin < end && IsBlank(*begin))
            ++begin;
        else if (static_cast<std::size_t>(end - begin) >= kUtf8BomBytes &&
                 std::memcmp(begin, kUtf8Bom, kUtf8BomBytes) == 0)
            begin += kUtf8BomBytes;
        else
            return begin;
    }
}

bool SameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Text that reads back the same: no line break and no blank at either end.
bool IsStorable(const char* text)
{
    std::size_t length = std::strlen(text);
    if (std::strpbrk(text, "\r\n"))
        return false;
    return length == 0 || (!IsBlank(text[0]) && !IsBlank(text[length - 1]));
}

bool IsStorableSectionName(const char* name)
{
    return IsStorable(name) && !std::strchr(name, ']');
}

bool IsStorableEntryName(const char* name)
{
    // These tests follow the reading rules: the name ends at the first '=', a leading '[' starts a
    // header, and a leading ';' or '#' makes a comment. A value may hold '=': "a=b=c" reads as
    // name "a" and value "b=c".
    return name[0] != '\0' && IsStorable(name) && !std::strchr(name, '=') && name[0] != '[' && name[0] != ';' &&
           name[0] != '#';
}

// Splits ini text into sections, keeping every line it cannot read.
class IniReader {
public:
    explicit IniReader(std::vector<LDatFileSection>& sections) : sections(sections) {}

    void ReadLine(int lineNumber, const char* begin, const char* end)
    {
        std::string line(begin, end);
        // Classification and entries use the trimmed text, while kept lines store the full line,
        // byte order mark included, so that they are written back as they stood.
        std::string trimmed = Trim(SkipBlanksAndByteOrderMarks(begin, end), end);
        // Blank lines are dropped here; ToText sets its own after each section, so they do not
        // pile up over repeated loads and saves.
        if (trimmed.empty())
            return;
        // Lookups compare and return C strings, which would end at the NUL and lose the rest.
        if (line.find('\0') != std::string::npos)
            return Keep(lineNumber, line, "a NUL byte in the line");
        if (trimmed[0] == ';' || trimmed[0] == '#')
            return Keep(lineNumber, line, nullptr);
        if (trimmed[0] == '[')
            return ReadHeader(lineNumber, line, trimmed);
        if (afterBadHeader) // the lines of a section whose header could not be read
            return Keep(lineNumber, line, nullptr);
        std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos)
            return Keep(lineNumber, line, "a line needs the form name=value");
        std::string name = Trim(trimmed.data(), trimmed.data() + equals);
        if (name.empty())
            return Keep(lineNumber, line, "an entry needs a name before '='");
        if (sections.empty() || !sections.back().hasHeader)
            return Keep(lineNumber, line, "an entry before the first section");
        sections.back().entries.push_back(
            {std::move(name), Trim(trimmed.data() + equals + 1, trimmed.data() + trimmed.size()), false});
    }

    const std::string& FirstError() const { return firstError; }

private:
    // Example: after "[Deck" the line "Vol=5" is kept as text in a headerless section, so it does
    // not become an entry of the section above. The next header that can be read ends this.
    void ReadHeader(int lineNumber, const std::string& line, const std::string& trimmed)
    {
        std::size_t close = trimmed.find(']');
        const char* problem = nullptr;
        if (close == std::string::npos)
            problem = "a section name needs a closing ']'";
        else if (close + 1 != trimmed.size())
            problem = "text after the closing ']'";
        if (problem) {
            // The section's lines stay together with its header, out of every lookup.
            sections.push_back({{}, {}, false});
            afterBadHeader = true;
            return Keep(lineNumber, line, problem);
        }
        afterBadHeader = false;
        sections.push_back({Trim(trimmed.data() + 1, trimmed.data() + close), {}, true});
    }

    void Keep(int lineNumber, const std::string& line, const char* problem)
    {
        if (sections.empty())
            sections.push_back({{}, {}, false});
        sections.back().entries.push_back({{}, line, true});
        if (problem && firstError.empty()) {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "Ln %d: ", lineNumber);
            firstError = std::string(prefix) + problem;
        }
    }

    std::vector<LDatFileSection>& sections;
    bool afterBadHeader = false;
    std::string firstError;
};

} // namespace

LDatFileNativeFile::LDatFileNativeFile(std::string path) : path(std::move(path)) {}

// On an open or read failure the earlier sections stay as they were and unreadable blocks Save.
// Lines that merely could not be parsed also return false, but leave Save allowed, because they
// are kept as text.
bool LDatFileNativeFile::Load()
{
    lastError.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            lastError = ErrnoText("Cannot open", path);
            unreadable = true;
            return false;
        }
        sections.clear();
        changed = false;
        unreadable = false;
        RecordDiskState();
        return true;
    }
    LockWithin(fd, LOCK_SH, kLockWaitMs); // goes on without the lock when a writer keeps it
    std::string text;
    bool tooLarge = false;
    bool read = ReadAll(fd, text, kMaxFileBytes, tooLarge);
    int readErrno = errno;
    close(fd);
    if (!read) {
        errno = readErrno;
        // The 16 MiB in the message is kMaxFileBytes written out; change both together.
        lastError = tooLarge ? "The file " + path + " is larger than 16 MiB" : ErrnoText("Cannot read", path);
        unreadable = true; // never overwrite what could not be read
        return false;
    }
    unreadable = false;
    bool parsed = LoadFromBuffer(text.data(), text.size());
    RecordDiskState();
    return parsed;
}

bool LDatFileNativeFile::LoadFromBuffer(const char* data, std::size_t size)
{
    sections.clear();
    changed = false;
    lastError.clear();

    const char* pos = data;
    const char* end = data + size;

    IniReader reader(sections);
    int lineNumber = 0;
    while (pos < end) {
        const char* lineEnd = pos;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        reader.ReadLine(++lineNumber, pos, lineEnd);
        pos = lineEnd;
        if (pos < end) // CR LF, LF or a lone CR ends a line
            pos += (*pos == '\r' && pos + 1 < end && pos[1] == '\n') ? 2 : 1;
    }
    lastError = reader.FirstError();
    return lastError.empty();
}

// When a section name occurs twice, the first one wins and the entries under the second stay out
// of lookups, though ToText still writes them.
LDatFileSection* LDatFileNativeFile::FindSection(const char* name)
{
    for (LDatFileSection& section : sections) {
        if (section.hasHeader && SameName(section.name, name))
            return &section;
    }
    return nullptr;
}

const LDatFileSection* LDatFileNativeFile::FindSection(const char* name) const
{
    return const_cast<LDatFileNativeFile*>(this)->FindSection(name);
}

// The pointer belongs to the entry: setting or deleting entries or loading again can end its life,
// so copy the text to keep it. Null names give def, as absent ones do.
const char* LDatFileNativeFile::GetString(const char* section, const char* name, const char* def) const
{
    if (!section || !name)
        return def;
    const LDatFileSection* found = FindSection(section);
    if (!found)
        return def;
    for (const LDatFileEntry& entry : found->entries) {
        if (!entry.keptLine && SameName(entry.name, name))
            return entry.value.c_str();
    }
    return def;
}

// Checks everything before touching the list, so a refused call adds no empty section. New
// sections and entries go to the end of their list.
bool LDatFileNativeFile::SetString(const char* section, const char* name, const char* value)
{
    if (!section || !name || !value || !IsStorableSectionName(section) || !IsStorableEntryName(name) ||
        !IsStorable(value))
        return false;
    LDatFileSection* found = FindSection(section);
    if (!found) {
        sections.push_back({section, {}, true});
        found = &sections.back();
    }
    for (LDatFileEntry& entry : found->entries) {
        if (!entry.keptLine && SameName(entry.name, name)) {
            if (entry.value != value) {
                entry.value = value;
                changed = true;
            }
            return true;
        }
    }
    found->entries.push_back({name, value, false});
    changed = true;
    return true;
}

bool LDatFileNativeFile::DeleteEntry(const char* section, const char* name)
{
    if (!section || !name)
        return false;
    LDatFileSection* found = FindSection(section);
    if (!found)
        return false;
    for (auto it = found->entries.begin(); it != found->entries.end(); ++it) {
        if (!it->keptLine && SameName(it->name, name)) {
            // A later entry of the same name becomes the one GetString finds. The erase
            // invalidates the iterator, so the search ends here.
            found->entries.erase(it);
            changed = true;
            return true;
        }
    }
    return false;
}

// Example: section "A" with x set to 1 gives "[A]", "x=1" and an empty line, each ended by CR LF.
// Headerless sections write just their kept lines, which returns a bad header to its place.
std::string LDatFileNativeFile::ToText() const
{
    std::string text;
    for (const LDatFileSection& section : sections) {
        if (section.hasHeader)
            text += "[" + section.name + "]" + kLineEnd;
        for (const LDatFileEntry& entry : section.entries) {
            if (entry.keptLine)
                text += entry.value;
            else
                text += entry.name + "=" + entry.value;
            text += kLineEnd;
        }
        text += kLineEnd;
    }
    return text;
}

bool LDatFileNativeFile::Save() const
{
    lastError.clear();
    if (unreadable) {
        lastError = "Not saving " + path + ": the file could not be read, and writing would lose it";
        return false;
    }

    // Lock the file being replaced, so that writers take turns.
    int lockFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // mkostemp gives access to the owner only, so the old file's permission bits, or 0644 for a
    // new file, are set through fchmod below.
    mode_t mode = kNewFileMode;
    struct stat old{};
    if (lockFd >= 0) {
        LockWithin(lockFd, LOCK_EX, kLockWaitMs); // goes on without the lock when the wait runs out
        if (fstat(lockFd, &old) == 0)
            mode = old.st_mode & 0777;
    }

    // Write every section to a temporary file beside it.
    std::string tempPath = path + ".XXXXXX";
    // mkostemp fills the six X in place, so tempPath holds the real name from here on. The same
    // folder normally means the same file system, which rename needs.
    int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    bool written = false;
    if (fd >= 0) {
        std::string text = ToText();
        // fsync comes before the rename, so that a system crash does not leave the file's name on
        // content that had not reached the disk.
        written = fchmod(fd, mode) == 0 && WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
        written = close(fd) == 0 && written;
    }

    // Put it in place of the old file.
    if (written && rename(tempPath.c_str(), path.c_str()) != 0)
        written = false;
    if (!written) {
        lastError = ErrnoText("Cannot write", path);
        if (fd >= 0)
            unlink(tempPath.c_str());
    }
    if (lockFd >= 0)
        close(lockFd);
    if (!written)
        return false;

    // Remember what the file looks like now.
    RecordDiskState();
    changed = false;
    return true;
}

void LDatFileNativeFile::RecordDiskState() const
{
    struct stat st{};
    // A missing file is recorded as 0 and 0. IsChangedOnDisk reads that pair as absent, so a file
    // that is still missing counts as unchanged.
    if (stat(path.c_str(), &st) != 0) {
        modifiedTime = 0;
        sizeBytes = 0;
        return;
    }
    modifiedTime = st.st_mtime;
    sizeBytes = static_cast<long long>(st.st_size);
}

bool LDatFileNativeFile::IsChangedOnDisk() const
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return modifiedTime != 0 || sizeBytes != 0;
    return st.st_mtime != modifiedTime || static_cast<long long>(st.st_size) != sizeBytes;
}

// Paths are compared as written: "a.dat" and "./a.dat" give two objects for one file. The mutex
// covers the list, not later calls on the returned file.
LDatFileNativeFile* LDatFileNativeSystem::Open(const char* path)
{
    if (!path || !*path)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (const auto& file : files) {
        if (file->GetPath() == path)
            return file.get();
    }
    auto file = std::make_unique<LDatFileNativeFile>(path);
    file->Load(); // problems stay readable through GetLastError
    files.push_back(std::move(file));
    // Each file lives behind its own unique_ptr, so returned pointers stay valid while the vector
    // grows, until SaveAndRemoveAll frees the files.
    return files.back().get();
}

void LDatFileNativeSystem::SaveAndRemoveAll()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    while (!files.empty()) {
        std::unique_ptr<LDatFileNativeFile> file = std::move(files.front());
        files.erase(files.begin());
        if (file->IsChanged())
            file->Save();
    }
}
