#pragma once
// The decoder programs behind the install-on-demand decoder components, and
// how one is run. Each Debian program has one argument template, with the
// input and output paths in the places the program expects; a component whose
// program is not installed falls back to the ffmpeg program where its output
// is a WAV file. Programs get an argument vector (no shell ever sees a
// path), their standard streams are /dev/null, their exit status decides
// the result, and a stopped program is killed and reaped.

#include "LChildProcess.h"
#include "LProcessInterface.h"

class LDecoderProgram {
public:
    // The component whose program is Debian's ffmpeg (the Windows Media decoder).
    static constexpr const char* kFFmpegComponent = "wmadec";
    static constexpr unsigned kPollMs = 20;

    // The program of the component and its arguments for input and output,
    // into arguments; false when neither the component's program nor (for a
    // WAV-writing component) ffmpeg is installed, or the component has no
    // template on this system.
    static bool BuildArguments(const char* component, const char* input, const char* output,
                               LChildArguments& arguments);
    // Whether the component has a template here (it is then worth looking
    // for its program).
    static bool IsKnown(const char* component);

    // Runs the program to its end while the job may stop it: 0 it exited
    // with status 0, 1 a stop was requested (the program is killed and
    // reaped), 2 it could not be started or failed.
    static LProcessResult Run(LProcessInterface& job, const LChildArguments& arguments);

    // Reserves a new empty file "0XXXXXX" + extension (six random
    // characters) in the temporary folder; false (and path empty) when none
    // could be made.
    static bool ReserveTempCopyName(char* path, const char* extension);
};
