/*
 * Starts a child with pipes on both its input and its output, and hands the descriptors and
 * process id to public members that the owner works with directly.
 */
#include "LPipeInOut.h"

#include "LBrokenPipes.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

LPipeInOut::~LPipeInOut()
{
    // The owner collects the child; the descriptors never outlive us.
    CloseWrite();
    CloseRead();
}

bool LPipeInOut::_Open(const char* commandLine, unsigned long, unsigned long)
{
    LChildArguments arguments = LChildArguments::FromCommandLine(commandLine);
    std::vector<char*> argv = arguments.Pointers();
    return _Open(argv.data());
}

bool LPipeInOut::_Open(const char* const* argv)
{
    LIgnoreBrokenPipes();
    LChildProcess child;
    if (!child.Start(argv, LChildProcess::kPipe, LChildProcess::kPipe))
        return false;
    m_read = child.ReleaseOutput();
    m_write = child.ReleaseInput();
    m_pid = child.Release();
    return true;
}

void LPipeInOut::CloseWrite()
{
    if (m_write >= 0)
        close(m_write);
    m_write = -1;
}

void LPipeInOut::CloseRead()
{
    if (m_read >= 0)
        close(m_read);
    m_read = -1;
}

int LPipeInOut::WaitForExit()
{
    if (m_pid <= 0)
        return -1;
    int status = -1;
    pid_t result;
    // A signal handled during the wait interrupts waitpid without the child having ended, so the
    // wait is repeated.
    do
        result = waitpid(m_pid, &status, 0);
    while (result < 0 && errno == EINTR);
    m_pid = -1;
    return result > 0 ? LChildProcess::ExitCode(status) : -1;
}

void LPipeInOut::Terminate()
{
    // The test matters: kill with -1 would signal every process we may signal. WaitForExit resets
    // m_pid, so an id already collected is not signalled again.
    if (m_pid > 0)
        kill(m_pid, SIGTERM);
    CloseWrite();
    CloseRead();
    WaitForExit();
}
