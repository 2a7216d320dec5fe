/*
 * Starts a child with its output on a pipe and wraps the reading end in a stdio stream.
 */
#include "LPipeIn.h"

#include <unistd.h>

bool LPipeIn::_Open(const char* commandLine)
{
    LChildArguments arguments = LChildArguments::FromCommandLine(commandLine);
    std::vector<char*> argv = arguments.Pointers();
    return _Open(argv.data());
}

bool LPipeIn::_Open(const char* const* argv)
{
    Close();
    if (!m_child.Start(argv, LChildProcess::kInherit, LChildProcess::kPipe))
        return false;
    m_fd = m_child.ReleaseOutput();
    m_stream = fdopen(m_fd, "r");
    return true;
}

int LPipeIn::Close()
{
    // After fdopen the stream owns the descriptor, so just one of the two is closed; m_fd alone
    // remains when fdopen failed.
    if (m_stream)
        fclose(m_stream);
    else if (m_fd >= 0)
        close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
    int status;
    return m_child.Wait(status) ? LChildProcess::ExitCode(status) : -1;
}
