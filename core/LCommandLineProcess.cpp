/*
 * Runs a program and reports either its success or the text it printed. The command-line forms
 * split their text into arguments and call the vector forms; of these, one waits on an
 * LChildProcess and the other reads an LPipeIn chunk by chunk.
 */
#include "LCommandLineProcess.h"

#include "LChildProcess.h"
#include "LPipeIn.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t kOutputChunkBytes = 259;

} // namespace

bool RunCommandLineProcess(const char* commandLine)
{
    LChildArguments arguments = LChildArguments::FromCommandLine(commandLine);
    // argv points into the strings of arguments, which must therefore live until the call below
    // returns.
    std::vector<char*> argv = arguments.Pointers();
    return RunCommandLineProcess(argv.data());
}

bool RunCommandLineProcess(const char* const* argv)
{
    LChildProcess child;
    int status;
    return child.Start(argv) && child.Wait(status) && LChildProcess::ExitCode(status) == 0;
}

void LRunCommandAndGetOutputAsString(LStringLongTemplate<char>& out, const char* commandLine)
{
    LChildArguments arguments = LChildArguments::FromCommandLine(commandLine);
    std::vector<char*> argv = arguments.Pointers();
    LRunCommandAndGetOutputAsString(out, argv.data());
}

void LRunCommandAndGetOutputAsString(LStringLongTemplate<char>& out, const char* const* argv)
{
    out.Empty();
    LPipeIn pipe;
    if (!pipe._Open(argv))
        return;
    char chunk[kOutputChunkBytes + 1];
    for (;;) {
        // Reading at most 259 bytes leaves chunk[259] free for the terminator.
        ssize_t n = read(pipe.GetDescriptor(), chunk, kOutputChunkBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        chunk[n] = '\0'; // a chunk counts up to its first NUL
        out.Append(chunk);
    }
    pipe.Close();
}
