#pragma once
// A JACK server with the dummy driver for tests that play through PortAudio on
// machines without a sound card. Each test program runs a server of its own
// name, so programs running at the same time never share or stop each other's.
// The test set-up installs jackd, so a server that does not come up is a
// failure with jackd's own words, never a quiet skip.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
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
        const char* tmp = getenv("TMPDIR");
        mLogPath = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + ".log";
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        mPid = Spawn({"jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "256"}, mLogPath);
        if (mPid <= 0) {
            mFailure = "jackd could not be started (is the jackd2 package installed?)";
            return;
        }
        const pid_t waiter = Spawn({"jack_wait", "-s", name, "-w", "-t", "10"}, "/dev/null");
        mReady = waiter > 0 && WaitExit(waiter) == 0;
        if (!mReady)
            mFailure = "jackd with the dummy driver did not come up within 10 s; it said:\n" + ReadLog();
    }
    ~JackTestServer()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            WaitExit(mPid);
        }
        unlink(mLogPath.c_str());
    }
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    bool Ready() const { return mReady; }
    // Why the server is not ready, for the failure message.
    const std::string& Failure() const { return mFailure; }

private:
    static pid_t Spawn(std::vector<std::string> args, const std::string& output)
    {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    static int WaitExit(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string ReadLog() const
    {
        std::ifstream in(mLogPath);
        std::stringstream text;
        text << in.rdbuf();
        std::string all = text.str();
        constexpr size_t kTailBytes = 2000;
        return all.size() > kTailBytes ? all.substr(all.size() - kTailBytes) : all;
    }

    pid_t mPid = -1;
    bool mReady = false;
    std::string mLogPath;
    std::string mFailure;
};
