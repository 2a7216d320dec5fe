// The registry of named threads behind the crash diagnostics, and the
// indicator of the command that runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

// Kept by the window framework: 2 while the main window is initialised, 0
// while the application loop waits for input, the command id while a command
// runs, 3 once the main window has been torn down. The last command is noted
// when a command ends. Read from the crash handler, hence atomic.
extern std::atomic<int32_t> gwDebugCurrentCommand; // starts at 1
extern std::atomic<int32_t> gwDebugLastCommand;    // starts at 0

constexpr int kDebugThreadMaxEntries = 64;
constexpr int kDebugThreadShortNameBytes = 8;
constexpr int kDebugThreadSecondTextBytes = 32;

// Registers the calling thread under the first 4 characters of name (with no
// name, its thread id modulo 10,000 as four digits). A thread beyond the 64th
// is not registered.
void LDebugThreadDataStartThread(const char* name);
// Renames the calling thread's entry: the first 4 characters of name, then
// the units, tens and hundreds digits of its thread id.
void LDebugThreadSetName(const char* name);

// What the diagnostic text says about one thread.
struct LDebugThreadSnapshot {
    bool registered;
    char shortName[kDebugThreadShortNameBytes];
    char secondText[kDebugThreadSecondTextBytes];
    bool onMainThread;
    int32_t currentCommand;
    int32_t lastCommand;
};

// The calling thread's snapshot, read under the registry lock.
void LDebugTakeThreadSnapshot(LDebugThreadSnapshot& snapshot);
// The same without the lock and without library calls, for the crash handler.
void LDebugTakeThreadSnapshotFromSignal(LDebugThreadSnapshot& snapshot);

// Plugs the registry into the start-up's thread-naming hooks.
void LDebugThreadInstallRegistryHooks();
