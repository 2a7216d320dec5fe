#pragma once
// Runs a peer program (sox, lame) that makes a benchmark's input file; its
// output is thrown away. True when it exited with 0.
#include "LChildProcess.h"

#include <string>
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

} // namespace benchprogram
