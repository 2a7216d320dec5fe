// The program's private runtime folder: lock files and other per-session
// files that no other user may see or replace.
#pragma once

// Writes the folder's path into folder (kPrivateRuntimeFolderBytes bytes):
// "$XDG_RUNTIME_DIR/vorn", or "/tmp/vorn-<uid>" without a runtime
// directory, made 0700 when missing. False when it cannot be made or is not
// a folder of the current user that only that user can enter.
constexpr int kPrivateRuntimeFolderBytes = 260;
bool LGetPrivateRuntimeFolder(char* folder);
