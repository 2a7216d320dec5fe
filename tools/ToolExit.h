#pragma once
// The exit statuses every vorn-* tool uses, and how each answers "--help"
// and wrong arguments. The tools' manual page (share/man/man1/vorn-tools.1,
// EXIT STATUS) lists the same statuses; the install test reads the page and
// runs every installed tool against these values, so the two cannot drift.

#include <cstdio>
#include <cstring>

constexpr int kToolExitSuccess = 0;
constexpr int kToolExitFailure = 1; // the reason on standard error
constexpr int kToolExitUsage = 2;   // wrong arguments: the usage on standard error

// True, with the usage on standard output, when the only argument is
// "--help" or "-h" (never taken for a file name); the tool then exits with
// kToolExitSuccess.
inline bool ToolAnswersHelp(int argc, char** argv, const char* usage)
{
    if (argc != 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0))
        return false;
    std::fputs(usage, stdout);
    return true;
}

// The usage on standard error; the status for wrong arguments.
inline int ToolWrongArguments(const char* usage)
{
    std::fputs(usage, stderr);
    return kToolExitUsage;
}
