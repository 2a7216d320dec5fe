#pragma once
// Runs a peer program (sox, lame) that makes a benchmark's input file; its
// output is thrown away. True when it exited with 0.
#include "LChildProcess.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace benchprogram {

inline bool RunProgram(const std::vector<std::string>& arguments)
{
    LChildArguments argv;
    argv.items = arguments;
    LChildProcess child;
    int status = 0;
    return child.Start(argv, LChildProcess::kNull, LChildProcess::kNull) && child.Wait(status) &&
           LChildProcess::ExitCode(status) == 0;
}

// The program of that name built beside the running bench (its name alone
// when the bench's own path cannot be read).
inline std::string ProgramBeside(const char* name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return name;
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

} // namespace benchprogram
