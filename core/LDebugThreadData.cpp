/*
 * Keeps a fixed table of named threads that can be searched without a lock, so a signal handler
 * can find the thread it interrupted. A thread claims an entry under the registry mutex, fills in
 * the texts itself and then stores its thread id, which makes the entry visible to lookups.
 * Snapshots join the calling thread's entry with the two command indicators. The locked and the
 * signal variant share the same lookup and fill code.
 */
#include "LDebugThreadData.h"

#include "LDebugThreadHooks.h"
#include "LRecursiveMutex.h"

#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

std::atomic<int32_t> gwDebugCurrentCommand { 1 };
std::atomic<int32_t> gwDebugLastCommand { 0 };

namespace {

// Both markers are negative, which no kernel thread id is, so a lookup by id cannot match a free
// or half-filled entry.
constexpr int32_t kEntryFree = -1;
constexpr int32_t kEntryBeingFilled = -2;
constexpr int kNamePrefixCharacters = 4;
constexpr int kNumberedNameModulus = 10000;

struct Entry {
    std::atomic<int32_t> thread { kEntryFree };
    char secondText[kDebugThreadSecondTextBytes] {};
    char shortName[kDebugThreadShortNameBytes] {};
};

Entry sEntries[kDebugThreadMaxEntries];
// Lookups scan only the entries below this count. It is raised under the registry mutex but read
// without it, hence atomic.
std::atomic<int> sUsedEntries { 0 };

// Never destroyed: threads may register while the process exits.
LRecursiveMutex& RegistryMutex()
{
    static LRecursiveMutex* mutex = new LRecursiveMutex;
    return *mutex;
}

// The kernel's thread id: a system call, so the crash handler may use it.
int32_t CurrentThreadId()
{
    return int32_t(syscall(SYS_gettid));
}

Entry* FindEntry(int32_t thread)
{
    const int used = sUsedEntries.load();
    for (int i = 0; i < used; ++i)
        if (sEntries[i].thread.load() == thread)
            return &sEntries[i];
    return nullptr;
}

Entry* ClaimEntry()
{
    // Serialises claims: without the lock two threads could read the same count and both take the
    // entry at that index.
    LRecursiveMutexLocker locker(RegistryMutex());
    const int used = sUsedEntries.load();
    for (int i = 0; i < used; ++i) {
        int32_t expected = kEntryFree;
        if (sEntries[i].thread.compare_exchange_strong(expected, kEntryBeingFilled))
            return &sEntries[i];
    }
    if (used >= kDebugThreadMaxEntries)
        return nullptr;
    // The entry is marked before the count is raised, so it is already taken when scans first
    // reach it.
    sEntries[used].thread.store(kEntryBeingFilled);
    sUsedEntries.store(used + 1);
    return &sEntries[used];
}

void CopyText(char* out, const char* text, size_t bytes)
{
    // The bound keeps one byte for the closing zero: with a 5-byte prefix buffer, "worker" becomes
    // "work". The size must be at least 1.
    size_t i = 0;
    for (; i + 1 < bytes && text[i] != 0; ++i)
        out[i] = text[i];
    out[i] = 0;
}

void FillSnapshot(LDebugThreadSnapshot& snapshot, const Entry* entry, int32_t thread)
{
    // Without an entry both texts come out empty, while the command indicators are filled in all
    // the same.
    snapshot.registered = entry != nullptr;
    CopyText(snapshot.shortName, entry ? entry->shortName : "", sizeof snapshot.shortName);
    CopyText(snapshot.secondText, entry ? entry->secondText : "", sizeof snapshot.secondText);
    // On Linux the main thread's id equals the process id.
    snapshot.onMainThread = thread == int32_t(getpid());
    snapshot.currentCommand = gwDebugCurrentCommand.load();
    snapshot.lastCommand = gwDebugLastCommand.load();
}

} // namespace

void LDebugThreadDataStartThread(const char* name)
{
    Entry* entry = ClaimEntry();
    if (entry == nullptr)
        return;
    const int32_t thread = CurrentThreadId();
    if (name != nullptr && name[0] != 0) {
        char prefix[kNamePrefixCharacters + 1];
        CopyText(prefix, name, sizeof prefix);
        snprintf(entry->shortName, sizeof entry->shortName, "%s", prefix);
    } else {
        // Thread id 120042 gives "0042". The leading digit is how LDebugFormatXIString recognises
        // a thread registered without a name.
        snprintf(entry->shortName, sizeof entry->shortName, "%.4d", int(thread % kNumberedNameModulus));
    }
    entry->secondText[0] = 0;
    // Must come last: whoever finds this id also sees the finished texts.
    entry->thread.store(thread);
}

void LDebugThreadSetName(const char* name)
{
    // Runs on the thread it names, during its start-up: no lock.
    const int32_t thread = CurrentThreadId();
    Entry* entry = FindEntry(thread);
    // Renaming never claims an entry, so an unregistered thread stays unregistered.
    if (entry == nullptr)
        return;
    char prefix[kNamePrefixCharacters + 1];
    CopyText(prefix, name ? name : "", sizeof prefix);
    const unsigned id = unsigned(thread);
    // For "worker" with id 1234567 this gives "work765": seven characters and the closing zero,
    // exactly the 8 bytes of the field.
    snprintf(entry->shortName, sizeof entry->shortName, "%s%u%u%u", prefix, id % 10, id / 10 % 10, id / 100 % 10);
}

void LDebugTakeThreadSnapshot(LDebugThreadSnapshot& snapshot)
{
    LRecursiveMutexLocker locker(RegistryMutex());
    const int32_t thread = CurrentThreadId();
    FillSnapshot(snapshot, FindEntry(thread), thread);
}

// Locking a mutex is not async-signal-safe, so this relies on the atomic id and count alone.
void LDebugTakeThreadSnapshotFromSignal(LDebugThreadSnapshot& snapshot)
{
    const int32_t thread = CurrentThreadId();
    FillSnapshot(snapshot, FindEntry(thread), thread);
}

void LDebugThreadInstallRegistryHooks()
{
    LDebugThreadHooks hooks;
    hooks.startThread = LDebugThreadDataStartThread;
    hooks.setName = LDebugThreadSetName;
    LDebugThreadInstallHooks(hooks);
}
