#pragma once
// The text that tells the user why a file did not open, from the status of
// the failed source and the file's extension; it goes to the job's SetError.

#include "LProcessInterface.h"
#include "LSoundSource.h"

#include <string>

// The failure text of an open of path whose temporary file was tempPath
// (may be empty).
std::string LGenSourceFailureText(const LSoundSource& source, const char* path, const char* tempPath);

// The text of a file that opened but holds no frames to play.
std::string LGenSourceNoAudioText(const char* path);
// The text of a reader that knows why it failed (reason: one or more sentences).
std::string LGenSourceReaderText(const char* path, const char* reason);

// Passes that text to the job's SetError; returns 0.
LProcessResult ProcessGenSourceGetError(LProcessInterface& job, LSoundSource& source, const char* path,
                                        const char* tempPath);
