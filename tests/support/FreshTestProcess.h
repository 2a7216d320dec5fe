#pragma once
// Runs one case of this test program in a new process, for state that a
// process sets once and keeps (the locale, registered codecs): what an earlier
// case did cannot show there. The case is usually DISABLED_ so that it runs
// only when asked for here. Returns its exit status, or -1 when it did not run.

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// environment: the child's whole environment; empty keeps this process's.
inline int RunFreshTestProcess(const std::string& test, std::vector<std::string> environment = {})
{
    std::vector<std::string> arguments = { VORN_TEST_PROGRAM, "--gtest_also_run_disabled_tests",
        "--gtest_filter=" + test, "--gtest_brief=1" };
    std::vector<char*> argv, envp;
    for (std::string& text : arguments)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    fflush(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environment.empty() ? environ : envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
