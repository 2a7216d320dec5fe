#pragma once
// How the system opens files. Every descriptor is close-on-exec from the
// start, so child programs never inherit one. Locks are whole-file BSD
// advisory locks (one per open file description, released on close); a
// refused lock fails the open with errno EWOULDBLOCK. All return a descriptor
// or -1.

// Audio and other media files: read-only, no lock, regular files only (a
// pipe or a device is refused, never waited on: platform/loop/RegularFile.h).
int LOpenFileForReading(const char* path);
// The system's own data files: read-only with a shared lock taken at once;
// fails while another process holds an exclusive lock.
int LOpenFileForReadingShared(const char* path);
// The same, waiting up to timeoutMs for the shared lock.
int LOpenFileForReadingSharedTimed(const char* path, unsigned timeoutMs);
// Written from the start: read-write, created 0644 when missing, locked
// exclusively at once and only then truncated, so a file that another
// process holds is never destroyed.
int LOpenFileForWriting(const char* path);
// Updated in place: read-write, created 0644 when missing, not truncated,
// locked exclusively within timeoutMs.
int LOpenFileForUpdate(const char* path, unsigned timeoutMs);
