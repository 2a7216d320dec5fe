#include "LFileStoreListBase.h"

#include "LString.h"

#include "LAtomicFileWriter.h"
#include "LDataStoreRecordStore.h"
#include "LFileStoreDataStore.h"
#include "LFileUpdateLock.h"
#include "LFlockTimed.h"
#include "LTextHash.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kExtensionChars = 4;  // ".dat"
// A shortened name ends in "%Z" and 16 hexadecimal digits of the whole key's
// hash; escaping never makes "%Z", so it cannot meet an ordinary name.
constexpr const char* kHashMark = "%Z";
constexpr std::size_t kHashSuffixChars = 2 + 16;
constexpr std::uint64_t kMaxRecordFileBytes = 0xFFFFFFFFull;  // 4 GiB and more count as empty
constexpr unsigned kMaxNumberedKeys = 1000000;

bool PassesUnescaped(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '!' || c == '~';
}

// '+' is a blank, '%' and two characters one byte (anything but a hex digit
// counting as 0); a '%' without two characters after it ends the text; a
// decoded zero byte is dropped.
std::string Unescape(const char* begin, const char* end)
{
    std::string out;
    for (const char* p = begin; p < end; ++p) {
        char c = *p;
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            if (end - p < 3)
                break;
            c = static_cast<char>(std::max(0, LHexDigitValue(p[1])) * 16 + std::max(0, LHexDigitValue(p[2])));
            p += 2;
            if (c == 0)
                continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

LFileStoreListBase::LFileStoreListBase(const LFileStoreDataStore& dataStore, const char* listName, const char*)
{
    LFile::_MakeFilePath(m_folder, dataStore.GetFolder(), listName ? listName : "", "");
    // Records name the user's files (the BPM database keys are track paths):
    // the folder is the owner's alone, also when an earlier version made it.
    struct stat st;
    if (stat(m_folder, &st) != 0) {
        LFile::CreateFolderTree(m_folder, kPrivateFolderMode);
        chmod(m_folder, kPrivateFolderMode);
    } else if (S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077)) {
        chmod(m_folder, kPrivateFolderMode);
    }
}

std::string LFileStoreListBase::Escape(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        if (PassesUnescaped(*p)) {
            out.push_back(static_cast<char>(*p));
        } else {
            out.push_back('%');
            out.push_back(kHex[*p >> 4]);
            out.push_back(kHex[*p & 15]);
        }
    }
    return out;
}

bool LFileStoreListBase::MakeRecordPath(const char* key, char* out) const
{
    std::string name = Escape(key);
    // The name must fit both one file name and the 259-byte path.
    const std::size_t folderChars = std::strlen(m_folder) + 1;
    if (folderChars + kExtensionChars + kHashSuffixChars + 1 > kMaxPathChars)
        return false;
    std::size_t room = kMaxPathChars - folderChars;
    if (room > NAME_MAX)
        room = NAME_MAX;
    room -= kExtensionChars;
    if (name.size() > room) {
        std::size_t keep = room - kHashSuffixChars;
        // Never keep half of a %XX.
        if (keep >= 1 && name[keep - 1] == '%')
            keep -= 1;
        else if (keep >= 2 && name[keep - 2] == '%')
            keep -= 2;
        char suffix[kHashSuffixChars + 1];
        std::snprintf(suffix, sizeof suffix, "%s%016llx", kHashMark,
                      static_cast<unsigned long long>(LHashText64(key)));
        name = name.substr(0, keep) + suffix;
    }
    LFile::_MakeFilePath(out, m_folder, name.c_str(), kRecordExtension);
    return true;
}

void LFileStoreListBase::ParseBody(const char* text, LList<LRecordField>& fields)
{
    const char* p = text ? text : "";
    while (*p) {
        const char* nameEnd = p + std::strcspn(p, "=&");
        const char* valueBegin = nameEnd;
        const char* valueEnd = nameEnd;
        if (*nameEnd == '=') {
            valueBegin = nameEnd + 1;
            valueEnd = valueBegin + std::strcspn(valueBegin, "&");
        }
        const std::string name = Unescape(p, nameEnd);
        if (!name.empty())
            fields.Append(new LRecordField(name.c_str(), Unescape(valueBegin, valueEnd).c_str(), false));
        p = *valueEnd ? valueEnd + 1 : valueEnd;
    }
}

std::string LFileStoreListBase::BuildBody(LList<LRecordField>& fields)
{
    std::string body;
    for (LRecordField* field = fields.GetFirst(); field; field = field->next) {
        if (field != fields.GetFirst())
            body.push_back('&');
        body += Escape(field->name);
        body.push_back('=');
        body += Escape(field->value.c_str());
        field->modified = false;
    }
    return body;
}

bool LFileStoreListBase::IsBodyAsWritten(const char* text, std::size_t length)
{
    bool inValue = false;
    bool named = false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '&' || c == '=') {
            // A field has a name and one '='; '&' only between fields.
            if (!named || (c == '=') == inValue || (c == '&' && i + 1 == length))
                return false;
            inValue = c == '=';
            named = inValue;
            continue;
        }
        if (c == '%') {
            const int high = i + 2 < length ? LHexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < length ? LHexDigitValue(text[i + 2]) : -1;
            // Escape writes upper-case digits, and only for bytes it must.
            if (high < 0 || low < 0 || (text[i + 1] >= 'a' && text[i + 1] <= 'f') ||
                (text[i + 2] >= 'a' && text[i + 2] <= 'f') || PassesUnescaped(static_cast<unsigned char>(high * 16 + low)))
                return false;
            i += 2;
        } else if (!PassesUnescaped(c)) {
            return false;
        }
        named = true;
    }
    return length == 0 || inValue;
}

bool LFileStoreListBase::ReadFields(const char* path, LList<LRecordField>& fields, bool& missing,
                                    bool* asWritten) const
{
    missing = false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return missing;
    }
    // Writers replace the file whole, so the lock only keeps company with
    // older writers; a reader goes on without it when the wait runs out.
    flocktimed(fd, LOCK_SH | LOCK_NB, kLockWaitMs);
    struct stat st;
    std::uint64_t size = 0;
    if (fstat(fd, &st) == 0 && st.st_size > 0 && std::uint64_t(st.st_size) < kMaxRecordFileBytes)
        size = std::uint64_t(st.st_size);
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, text.data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    close(fd);
    text.resize(got);
    ParseBody(text.c_str(), fields);
    if (asWritten != nullptr)
        *asWritten = got == size && IsBodyAsWritten(text.data(), text.size());
    return true;
}

bool LFileStoreListBase::Load(const char* key, LRecord& record, bool* asWritten) const
{
    char path[kMaxPathBytes];
    LList<LRecordField> fields;
    bool missing = false;
    if (!MakeRecordPath(key, path) || !ReadFields(path, fields, missing, asWritten) || missing)
        return false;
    record.Fields() = std::move(fields);
    return true;
}

bool LFileStoreListBase::Open(LRecord& record, const char* key, bool* asWritten) const
{
    record.Invalidate();
    if (!Load(key, record, asWritten)) {
        record.Invalidate();
        return false;
    }
    record.Attach(new LDataStoreRecordStore<LFileStoreListBase>(*this));
    record.SetKey(key);
    record.SetStoredKey(key);
    return true;
}

void LFileStoreListBase::CreateNewRecord(LRecord& record, const char* key) const
{
    record.Invalidate();
    if (!key || !key[0])
        return;
    record.Attach(new LDataStoreRecordStore<LFileStoreListBase>(*this));
    record.SetKey(key);
}

bool LFileStoreListBase::TestRecordExists(const char* key) const
{
    char path[kMaxPathBytes];
    return MakeRecordPath(key, path) && LFile::Exists(path);
}

bool LFileStoreListBase::Delete(const char* key) const
{
    char path[kMaxPathBytes];
    return MakeRecordPath(key, path) && unlink(path) == 0;
}

bool LFileStoreListBase::RenameRecordFile(const char* from, const char* to) const
{
    char fromPath[kMaxPathBytes];
    char toPath[kMaxPathBytes];
    if (!to[0] || !MakeRecordPath(from, fromPath) || !MakeRecordPath(to, toPath))
        return false;
    // Never replaces a record that exists under the new key.
    if (renameat2(AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return !LFile::Exists(toPath) && rename(fromPath, toPath) == 0;
}

bool LFileStoreListBase::CreateNumberedRecord(LRecord& record, char* path) const
{
    for (unsigned n = 1; n <= kMaxNumberedKeys; ++n) {
        const std::string key = std::to_string(n);
        if (!MakeRecordPath(key.c_str(), path))
            return false;
        const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
        if (fd >= 0) {
            close(fd);
            record.SetKey(key.c_str());
            record.SetStoredKey(key.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool LFileStoreListBase::WriteRecord(const char* path, LRecord& record) const
{
    const std::string body = BuildBody(record.Fields());
    LAtomicFileWriter writer;
    return writer.Begin(path, kPrivateFileMode, LAtomicFileWriter::ModeGiven) &&
           writer.Write(body.data(), body.size()) && writer.Commit();
}

bool LFileStoreListBase::Save(LRecord& record) const
{
    // A record whose key changed moves its file, unless the new key's
    // file exists: then it is saved under its old key this time.
    std::string saveKey = record.GetKey();
    const std::string storedKey = record.GetStoredKey();
    if (!storedKey.empty() && storedKey != saveKey) {
        if (RenameRecordFile(storedKey.c_str(), saveKey.c_str()))
            record.SetStoredKey(saveKey.c_str());
        else
            saveKey = storedKey;
    }

    char path[kMaxPathBytes];
    LFileUpdateLock lock;
    if (saveKey.empty()) {
        // A record without a key takes the first free number.
        if (!CreateNumberedRecord(record, path) || !lock.Lock(path, kLockWaitMs))
            return false;
        return WriteRecord(path, record);
    }

    // Merge with what is stored now, under the record's lock.
    if (!MakeRecordPath(saveKey.c_str(), path) || !lock.Lock(path, kLockWaitMs))
        return false;
    LList<LRecordField> stored;
    bool missing = false;
    if (!ReadFields(path, stored, missing))
        return false;
    for (const LRecordField* field = stored.GetFirst(); field; field = field->next) {
        if (LRecordField* own = record.FindField(field->name)) {
            if (!own->modified)
                own->value = field->value;
        } else {
            record.Fields().Append(new LRecordField(field->name, field->value.c_str(), false));
        }
    }
    if (storedKey.empty())
        record.SetStoredKey(saveKey.c_str());

    // 4-5. The body in the record's field order, written whole.
    return WriteRecord(path, record);
}
