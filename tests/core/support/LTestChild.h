#pragma once
// Lets a test program act as the child program of its own tests: when
// VORN_TEST_CHILD is set in its environment it does that job before any test
// runs and exits.
//   args  writes each argument after the program name, NUL-terminated, to
//         the file VORN_TEST_ARGS_FILE (or standard output), then exits with
//         VORN_TEST_EXIT (default 0)
//   cat   copies standard input to standard output
//   sleep writes its pid to VORN_TEST_ARGS_FILE (when set) and sleeps until
//         killed

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorn_test {

inline void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

inline int ChildMain()
{
    const char* mode = getenv("VORN_TEST_CHILD");
    if (!mode)
        return 0;
    if (strcmp(mode, "args") == 0) {
        std::string arguments;
        int fd = STDOUT_FILENO;
        if (const char* file = getenv("VORN_TEST_ARGS_FILE"))
            fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The arguments as the kernel holds them (main's argv is gtest's).
        char buffer[8192];
        FILE* cmdline = fopen("/proc/self/cmdline", "rb");
        if (cmdline) {
            size_t got;
            std::string all;
            while ((got = fread(buffer, 1, sizeof buffer, cmdline)) > 0)
                all.append(buffer, got);
            fclose(cmdline);
            size_t first = all.find('\0');
            if (first != std::string::npos)
                arguments = all.substr(first + 1);
        }
        WriteAll(fd, arguments.data(), arguments.size());
        const char* code = getenv("VORN_TEST_EXIT");
        _exit(code ? atoi(code) : 0);
    }
    if (strcmp(mode, "cat") == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
            WriteAll(STDOUT_FILENO, buffer, size_t(n));
        _exit(0);
    }
    if (strcmp(mode, "sleep") == 0) {
        if (const char* file = getenv("VORN_TEST_ARGS_FILE")) {
            std::string pid = std::to_string(getpid());
            int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            WriteAll(fd, pid.data(), pid.size());
            close(fd);
        }
        for (;;)
            pause();
    }
    _exit(99);
}

inline const int kChildMainRan = ChildMain();

} // namespace vorn_test

// Sets the child's mode for the programs started while it lives.
class LTestChildMode {
public:
    explicit LTestChildMode(const char* mode, const char* argsFile = nullptr, int exitCode = 0)
    {
        setenv("VORN_TEST_CHILD", mode, 1);
        if (argsFile)
            setenv("VORN_TEST_ARGS_FILE", argsFile, 1);
        setenv("VORN_TEST_EXIT", std::to_string(exitCode).c_str(), 1);
    }
    ~LTestChildMode()
    {
        unsetenv("VORN_TEST_CHILD");
        unsetenv("VORN_TEST_ARGS_FILE");
        unsetenv("VORN_TEST_EXIT");
    }
};

// Splits what an "args" child wrote back into its arguments.
inline std::vector<std::string> SplitChildArguments(const std::string& data)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos)
            end = data.size();
        out.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
