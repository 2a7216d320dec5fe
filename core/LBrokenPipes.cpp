/*
 * Ignores SIGPIPE at most once per process, and only while its action is the default.
 */
#include "LBrokenPipes.h"

#include <csignal>
#include <mutex>

void LIgnoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    });
}
