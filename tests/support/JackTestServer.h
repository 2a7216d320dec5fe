#pragma once
// A JACK server with the dummy driver for tests that play through PortAudio on
// machines without a sound card. Each test program runs a server of its own
// name, so programs running at the same time never share or stop each other's.

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class JackTestServer {
public:
    JackTestServer()
    {
        const std::string name = "vorn-test-" + std::to_string(getpid());
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        mPid = Spawn({"jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "256"});
        if (mPid > 0) {
            const pid_t waiter = Spawn({"jack_wait", "-s", name, "-w", "-t", "10"});
            mReady = waiter > 0 && WaitExit(waiter) == 0;
        }
    }
    ~JackTestServer()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            WaitExit(mPid);
        }
    }
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    // False when jackd could not start here; the test then skips.
    bool Ready() const { return mReady; }

private:
    static pid_t Spawn(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        return pid;
    }

    static int WaitExit(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t mPid = -1;
    bool mReady = false;
};
