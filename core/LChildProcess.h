#pragma once
// A child program started from an argument vector (posix_spawn): every
// element reaches the program as one argument, untouched by any shell. Its
// standard input and output are the parent's, /dev/null or a pipe; the
// parent's pipe ends are close-on-exec, so later children never inherit them.

#include <string>
#include <sys/types.h>
#include <vector>

// An argument vector owned as strings, handed out as a null-terminated array.
struct LChildArguments {
    std::vector<std::string> items;

    LChildArguments() = default;
    explicit LChildArguments(const char* const* argv);
    // Splits a command line with the command-line argument splitter (blanks
    // separate, double quotes group, backslash-blank is a blank).
    static LChildArguments FromCommandLine(const char* commandLine);
    // The array for exec; valid while items is unchanged.
    std::vector<char*> Pointers() const;
    bool empty() const { return items.empty(); }
};

class LChildProcess {
public:
    enum Stream { kInherit, kNull, kPipe };

    LChildProcess() = default;
    LChildProcess(const LChildProcess&) = delete;
    LChildProcess& operator=(const LChildProcess&) = delete;
    // Closes the parent's pipe ends; a child still running is neither waited
    // for nor stopped (Wait or Release decide that).
    ~LChildProcess();

    // argv[0] with a '/' runs that file; a bare name is looked up in PATH.
    // False (and errno set) when the program cannot be started, e.g. missing.
    // Standard error is inherited or /dev/null (a pipe is refused).
    bool Start(const char* const* argv, Stream input = kInherit, Stream output = kInherit,
               Stream error = kInherit);
    bool Start(const LChildArguments& arguments, Stream input = kInherit, Stream output = kInherit,
               Stream error = kInherit);

    pid_t Pid() const { return m_pid; }
    int InputDescriptor() const { return m_input; }   // write end of the child's standard input
    int OutputDescriptor() const { return m_output; } // read end of the child's standard output
    // Hands a pipe end over to the caller, who closes it.
    int ReleaseInput();
    int ReleaseOutput();
    void CloseInput();
    void CloseOutput();

    // Waits for the child to end (retrying after interruptions); status as
    // waitpid gives it. False when there is no child or the wait failed.
    bool Wait(int& status);
    // True when the child has ended; status then holds how (Wait gives the
    // same status afterwards).
    bool HasEnded(int& status);
    bool Kill(int signal);
    // Forgets the child without waiting (whoever reaps it is the caller's).
    pid_t Release();
    // Lets the child run on by itself; a background thread collects its end
    // so that it never lingers as a zombie.
    void Detach();
    static void CollectInBackground(pid_t pid);

    // The exit code of a status, or -1 when the program did not exit normally.
    static int ExitCode(int status);

private:
    pid_t m_pid = -1;
    bool m_collected = false; // ended and collected by HasEnded
    int m_status = -1;
    int m_input = -1;
    int m_output = -1;
};
