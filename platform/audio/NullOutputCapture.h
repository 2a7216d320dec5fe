#pragma once
// VORN_NULL_OUTPUT_WAV=PATH: the whole program plays on the null output and
// what the first output unit renders is kept in PATH, a 16-bit PCM WAV file
// written under a temporary name beside it and renamed when the program
// ends, so a run can be checked end to end without a sound card. A file
// already there is replaced only when it is a regular file, and the program
// says so (on its standard error and in its window). The device
// thread only copies periods into a ring made up front; a writer thread
// does the file work.

#include <cstdint>

namespace platform {

class NullOutputCapture {
public:
    static constexpr const char* kVariable = "VORN_NULL_OUTPUT_WAV";

    // Whether the variable names a file.
    static bool IsEnabled();
    // The file named, or nullptr when not enabled.
    static const char* Path();
    // True when the capture was opened over a file that was already there.
    static bool ReplacesExistingFile();
    // Opens the file now, so a run that plays nothing still leaves an
    // (empty) WAV file; false when it is not enabled or cannot be written.
    static bool Start();
    // Called by a null output unit for each rendered period; the first unit
    // to call owns the file while it lives, and its format is the file's.
    static void Append(const void* unit, const int32_t* frames, int frameCount, int channels, int rate);
    // The unit is gone: another unit of the same format may continue.
    static void Release(const void* unit);
    // Writes the header, flushes and renames the file into place. Safe to
    // call more than once; runs at exit by itself.
    static bool Finish();
};

} // namespace platform
