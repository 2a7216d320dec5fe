/*
 * Starts a child with its input on a pipe and wraps the writing end in a stdio stream.
 */
#include "LPipeOut.h"

#include "LBrokenPipes.h"

#include <unistd.h>

bool LPipeOut::_Open(const char* commandLine)
{
    LChildArguments arguments = LChildArguments::FromCommandLine(commandLine);
    std::vector<char*> argv = arguments.Pointers();
    return _Open(argv.data());
}

bool LPipeOut::_Open(const char* const* argv)
{
    Close();
    LIgnoreBrokenPipes();
    if (!m_child.Start(argv, LChildProcess::kPipe, LChildProcess::kInherit))
        return false;
    m_fd = m_child.ReleaseInput();
    m_stream = fdopen(m_fd, "w");
    return true;
}

int LPipeOut::Close()
{
    // Closing comes before the wait: fclose flushes buffered text, and a child reading to the end
    // of its input would otherwise never exit.
    if (m_stream)
        fclose(m_stream);
    else if (m_fd >= 0)
        close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
    int status;
    return m_child.Wait(status) ? LChildProcess::ExitCode(status) : -1;
}
