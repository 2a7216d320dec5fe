#include "CmdCounts.h"

#include "LFile.h"
#include "LFlockTimed.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kRecordBytes = 8;

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

size_t ReadUpTo(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace

CmdCounts& CmdCounts::Table()
{
    static CmdCounts table;
    return table;
}

CmdCounts::CmdCounts()
{
    Reset();
}

void CmdCounts::Reset()
{
    slots.assign(kInitialSlots, Slot{});
}

int CmdCounts::UsedSlots() const
{
    int used = 0;
    while (used < Capacity() && slots[used].command != 0)
        ++used;
    return used;
}

void CmdCounts::Count(int commandId)
{
    const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(commandId) & 0xFFFFu);
    if (value == 0)
        return;
    if (slots.empty())
        Reset();
    for (Slot& slot : slots) {
        if (slot.command == value || slot.command == 0) {
            slot.command = value;
            ++slot.count;
            return;
        }
    }
    // Full: twice the slots, the new one right after the old ones.
    const size_t oldCapacity = slots.size();
    slots.resize(oldCapacity * 2, Slot{});
    slots[oldCapacity] = Slot{ value, 1 };
}

bool CmdCounts::GetFilePath(char* out)
{
    char folder[kMaxPathBytes] = {};
    LFile::GetTempFolder(folder);
    if (folder[0] == 0) {
        out[0] = 0;
        return false;
    }
    std::snprintf(out, kMaxPathBytes, "%s/%s", folder, kFileName);
    return true;
}

bool CmdCounts::Read(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (flocktimed(fd, LOCK_SH | LOCK_NB, kReadLockWaitMs) != 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // The announced count, bounded by the limit and by what the file
    // really holds.
    uint32_t announced = 0;
    if (ReadUpTo(fd, &announced, kHeaderBytes) != kHeaderBytes || announced == 0) {
        ::close(fd);
        return false;
    }
    const uint32_t records = announced > kMaxFileRecords ? kMaxFileRecords : announced;
    const size_t present = (static_cast<size_t>(info.st_size) - kHeaderBytes) / kRecordBytes;
    const size_t readable = records < present ? records : present;
    std::vector<Slot> file(readable);
    const size_t got = ReadUpTo(fd, file.data(), readable * kRecordBytes) / kRecordBytes;
    ::close(fd);
    // The used run ends at the first empty slot; whatever follows it
    // would break the run, so it is dropped.
    Reset();
    if (records > slots.size())
        slots.resize(records, Slot{});
    for (size_t i = 0; i < got; ++i) {
        const int32_t command = static_cast<int32_t>(static_cast<uint32_t>(file[i].command) & 0xFFFFu);
        if (command == 0 || command != file[i].command)
            break;
        slots[i] = file[i];
    }
    return true;
}

bool CmdCounts::Write(const char* path) const
{
    // Another instance reading or writing the counts holds the lock: this
    // run's counts are dropped rather than waiting.
    const int existing = ::open(path, O_RDONLY | O_CLOEXEC);
    if (existing >= 0) {
        const bool locked = flock(existing, LOCK_EX | LOCK_NB) == 0;
        if (!locked) {
            ::close(existing);
            return false;
        }
    }
    const std::string temp = std::string(path) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    const int fd = mkostemp(name.data(), O_CLOEXEC); // 0600
    bool ok = fd >= 0;
    if (ok) {
        const uint32_t count = static_cast<uint32_t>(slots.size());
        ok = WriteAll(fd, &count, kHeaderBytes) && WriteAll(fd, slots.data(), slots.size() * kRecordBytes);
        ok = ::close(fd) == 0 && ok;
        if (ok)
            ok = ::rename(name.data(), path) == 0;
        if (!ok)
            ::unlink(name.data());
    }
    if (existing >= 0)
        ::close(existing);
    return ok;
}
