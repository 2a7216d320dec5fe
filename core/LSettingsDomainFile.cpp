#include "LSettingsDomainFile.h"

#include "LAtomicFileWriter.h"
#include "LCharSet.h"
#include "LFile.h"
#include "LFileUpdateLock.h"
#include "LString.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace {

constexpr const char* kDomainFileExtension = ".settings";
constexpr mode_t kSettingsFileMode = 0600;  // preferences are the user's alone
constexpr char kEscape = '%';
constexpr char kSeparator = '=';

bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == kEscape || c == kSeparator;
}

// Bytes that are not UTF-8 are escaped too: the file is text, and a raw byte
// that is no character can only have come from damage (see IsAsWritten).
void AppendEscaped(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t character = LWellFormedUTF8Bytes(text.data() + i, text.size() - i);
        if (NeedsEscape(c) || character == 0) {
            out.push_back(kEscape);
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
            ++i;
        } else {
            out.append(text, i, character);
            i += character;
        }
    }
}

int UpperHexDigitValue(char c)
{
    return c >= 'a' && c <= 'f' ? -1 : LHexDigitValue(c);
}

// Whether one key or value (begin..end, without its '=' or line feed) is as
// AppendEscaped writes it; its unescaped text in text.
bool IsEscapedAsWritten(const char* begin, const char* end, std::string& text)
{
    text.clear();
    for (const char* p = begin; p < end;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == kEscape) {
            const int high = end - p >= 3 ? UpperHexDigitValue(p[1]) : -1;
            const int low = end - p >= 3 ? UpperHexDigitValue(p[2]) : -1;
            if (high < 0 || low < 0)
                return false;
            const unsigned char byte = static_cast<unsigned char>(high * 16 + low);
            // An escape of a byte the writer leaves as it is.
            if (byte < 0x80 && !NeedsEscape(byte))
                return false;
            text.push_back(static_cast<char>(byte));
            p += 3;
            continue;
        }
        if (NeedsEscape(c))
            return false;
        const std::size_t character = LWellFormedUTF8Bytes(p, std::size_t(end - p));
        if (character == 0)
            return false;
        text.append(p, character);
        p += character;
    }
    return true;
}

std::string Unescape(const char* begin, const char* end)
{
    std::string out;
    for (const char* p = begin; p < end; ++p) {
        if (*p == kEscape && end - p >= 3 && LHexDigitValue(p[1]) >= 0 && LHexDigitValue(p[2]) >= 0) {
            out.push_back(static_cast<char>(LHexDigitValue(p[1]) * 16 + LHexDigitValue(p[2])));
            p += 2;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

std::atomic<unsigned long> g_loads { 0 };
std::atomic<unsigned long> g_writes { 0 };

// What one stat tells of a settings file. Two equal identities mean the same
// contents: every writer of ours renames a new file into place, and a change
// made in place shows in the size or the times unless it came within the
// same timestamp tick (see IsSettled).
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    bool operator==(const FileIdentity& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// False when the file is neither there nor a plain file that stat can see
// (such a file is read every time, as it always was).
bool Identify(const std::string& path, FileIdentity& identity)
{
    identity = FileIdentity {};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    identity.changed = info.st_ctim;
    return true;
}

long long Nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// Whether a file last changed this long ago can be trusted to show its next
// change in its times: a file changed in place again within the same tick
// of the file system's clock would keep every field of its stat (file
// systems with fine-grained times never do that). Whole seconds are a
// coarse file system's times.
bool IsSettled(const FileIdentity& identity)
{
    if (!identity.exists)
        return true;
    constexpr long long kFineTickSlackNs = 50000000LL;
    constexpr long long kCoarseTickSlackNs = 2000000000LL;
    const long long slack = identity.modified.tv_nsec == 0 ? kCoarseTickSlackNs : kFineTickSlackNs;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long latest = std::max(Nanoseconds(identity.modified), Nanoseconds(identity.changed));
    return Nanoseconds(now) - latest > slack;
}

// The parsed copy of the settings file read last. Any thread reads
// settings; the lock is held only to compare and swap, never across I/O.
struct KeptCopy {
    std::mutex mutex;
    std::string path;
    FileIdentity identity;
    bool settled = false;
    // Written by this process: what it holds is known without reading it
    // back; it is read once more when its tick is over (see KeptValues).
    bool written = false;
    std::shared_ptr<const LSettingsDomainFile::Values> values;
};

KeptCopy& Kept()
{
    static KeptCopy* const kept = new KeptCopy;  // read by other statics' destructors too
    return *kept;
}

void Keep(const std::string& path, const FileIdentity& identity,
          std::shared_ptr<const LSettingsDomainFile::Values> values, bool written)
{
    const bool settled = IsSettled(identity);
    KeptCopy& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    kept.path = path;
    kept.identity = identity;
    kept.settled = settled;
    kept.written = written;
    kept.values = std::move(values);
}

// The kept values of path, or null when the file must be read.
std::shared_ptr<const LSettingsDomainFile::Values> KeptValues(const std::string& path, const FileIdentity& identity)
{
    KeptCopy& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (!kept.values || kept.path != path || !(kept.identity == identity))
        return nullptr;
    // A copy read while the file's tick may still run is read again until
    // the tick is over. A write of our own is answered from memory during
    // its tick (the start-up writes and then reads hundreds of settings)
    // and read back once after it, so that on a file system with coarse
    // times a change made in place within that tick is seen a tick late
    // instead of never.
    if (!kept.settled && !(kept.written && !IsSettled(kept.identity)))
        return nullptr;
    return kept.values;
}

// A value changed on the disk reads without a word, and the next change of
// any setting writes the file anew: the first load in a process looks.
void CheckAsWrittenOnce(const std::string& path, const char* text, size_t length)
{
    static std::mutex mutex;
    static std::set<std::string> checked;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!checked.insert(path).second)
            return;
    }
    std::string key;
    if (LSettingsDomainFile::IsAsWritten(text, length, key))
        return;
    std::string keptAs;
    if (LSettingsKeepCopy(path.c_str(), keptAs))
        LSettingsReportAltered(path.c_str(), key.c_str(), keptAs.c_str());
}

}  // namespace

unsigned long LSettingsDomainFile::LoadCount()
{
    return g_loads.load(std::memory_order_relaxed);
}

unsigned long LSettingsDomainFile::WriteCount()
{
    return g_writes.load(std::memory_order_relaxed);
}

LSettingsDomainFile::LSettingsDomainFile(const char* domain)
{
    if (!IsValidDomain(domain))
        return;
    char folder[kMaxPathBytes];
    LFile::GetUserConfigFolderApp(folder);
    char path[kMaxPathBytes];
    LFile::_MakeFilePath(path, folder, domain, kDomainFileExtension);
    m_path = path;
}

bool LSettingsDomainFile::IsValidDomain(const char* domain)
{
    return domain && domain[0] && !std::strchr(domain, '/') && std::strcmp(domain, ".") != 0 &&
           std::strcmp(domain, "..") != 0;
}

std::string LSettingsDomainFile::Format(const Values& values)
{
    std::string text;
    for (const auto& [key, value] : values) {
        AppendEscaped(text, key);
        text.push_back(kSeparator);
        AppendEscaped(text, value);
        text.push_back('\n');
    }
    return text;
}

LSettingsDomainFile::Values LSettingsDomainFile::Parse(const char* text)
{
    Values values;
    Parse(text, text ? std::strlen(text) : 0, values);
    return values;
}

bool LSettingsDomainFile::Parse(const char* text, size_t length, Values& values)
{
    values.clear();
    bool whole = true;
    const char* const textEnd = text + length;
    for (const char* line = text; line && line < textEnd;) {
        const char* end = static_cast<const char*>(std::memchr(line, '\n', size_t(textEnd - line)));
        if (!end) {
            end = textEnd;
            whole = false;  // cut off after its last line feed
        }
        if (std::memchr(line, 0, size_t(end - line)))
            whole = false;
        const char* separator = static_cast<const char*>(std::memchr(line, kSeparator, size_t(end - line)));
        if (separator)
            values[Unescape(line, separator)] = Unescape(separator + 1, end);
        else if (end > line)
            whole = false;  // a line without '=' is no setting
        line = end < textEnd ? end + 1 : end;
    }
    return whole;
}

bool LSettingsDomainFile::IsAsWritten(const char* text, size_t length, std::string& key)
{
    key.clear();
    const char* const textEnd = text + length;
    for (const char* line = text; line < textEnd;) {
        const char* end = static_cast<const char*>(std::memchr(line, '\n', size_t(textEnd - line)));
        if (!end)
            end = textEnd;
        const char* separator = static_cast<const char*>(std::memchr(line, kSeparator, size_t(end - line)));
        std::string value;
        const bool written = separator != nullptr && IsEscapedAsWritten(line, separator, key) &&
                             IsEscapedAsWritten(separator + 1, end, value);
        if (!written) {
            // The key as far as it reads, to say which setting it is.
            key = Unescape(line, separator != nullptr ? separator : end);
            return false;
        }
        line = end + 1;
    }
    key.clear();
    return true;
}

LSettingsFileState LSettingsDomainFile::Load(Values& values, int& error) const
{
    values.clear();
    error = 0;
    LStringLongTemplate<char> text;
    if (m_path.empty())
        return LSettingsFileState::Missing;
    g_loads.fetch_add(1, std::memory_order_relaxed);
    if (!LLoadText(m_path.c_str(), text)) {
        error = errno;
        return error == ENOENT ? LSettingsFileState::Missing : LSettingsFileState::Unreadable;
    }
    if (!Parse(text.c_str(), text.GetLength(), values))
        return LSettingsFileState::Damaged;
    CheckAsWrittenOnce(m_path, text.c_str(), text.GetLength());
    return LSettingsFileState::Loaded;
}

std::shared_ptr<const LSettingsDomainFile::Values> LSettingsDomainFile::Current() const
{
    FileIdentity before;
    const bool known = !m_path.empty() && Identify(m_path, before);
    if (known)
        if (auto kept = KeptValues(m_path, before))
            return kept;
    auto values = std::make_shared<Values>();
    int error = 0;
    const LSettingsFileState state = Load(*values, error);  // a damaged file still gives what it holds
    const bool keepable = state == LSettingsFileState::Loaded || state == LSettingsFileState::Damaged ||
                          state == LSettingsFileState::Missing;
    // Kept only when nothing changed the file while it was being read.
    FileIdentity after;
    if (known && keepable && Identify(m_path, after) && after == before)
        Keep(m_path, after, values, false);
    return values;
}

LSettingsDomainFile::Values LSettingsDomainFile::Read() const
{
    return *Current();
}

bool LSettingsDomainFile::Get(const char* key, std::string& value) const
{
    const std::shared_ptr<const Values> values = Current();
    auto found = values->find(key);
    if (found == values->end())
        return false;
    value = found->second;
    return true;
}

bool LSettingsDomainFile::Update(const std::function<bool(Values&)>& change)
{
    if (m_path.empty())
        return false;
    LFileUpdateLock lock;
    if (!lock.Lock(m_path.c_str()))
        return false;
    Values values;
    int error = 0;
    const LSettingsFileState state = Load(values, error);
    if (state != LSettingsFileState::Loaded && state != LSettingsFileState::Missing) {
        // Writing now would replace every setting that could not be read
        // with the one being changed.
        LSettingsRefuseWrite(m_path.c_str(), state, error);
        return false;
    }
    if (!change(values))
        return true;
    const std::string text = Format(values);
    if (!LAtomicFileWriter::WriteWholeFile(m_path.c_str(), text.data(), text.size(), kSettingsFileMode))
        return false;
    g_writes.fetch_add(1, std::memory_order_relaxed);
    LSettingsProblemsEnded(m_path.c_str());
    // Still under the lock: no other writer of ours can have replaced it.
    FileIdentity written;
    if (Identify(m_path, written) && written.exists)
        Keep(m_path, written, std::make_shared<const Values>(std::move(values)), true);
    return true;
}
