/*
 * Runs an external command on given input bytes and returns what it printed, and can look a
 * command up beforehand. Input and output pass through two temporary files instead of pipes, so
 * neither side can block on a full pipe. The call waits for the command to end, without a time
 * limit, and the files are removed on every return path.
 */
#include "PeerProgram.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A temporary file removed when it goes out of scope.
struct TempFile {
    TempFile()
    {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/vorn-peer-XXXXXX";
        // mkstemp replaces the X characters in place, so path then holds the real name. An empty
        // path marks failure.
        const int fd = ::mkstemp(path.data());
        if (fd >= 0)
            ::close(fd);
        else
            path.clear();
    }
    ~TempFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
    std::string path;
};

} // namespace

bool RunPeerProgram(const std::vector<std::string>& arguments, const std::string& input, std::string& output)
{
    TempFile in, out;
    if (in.path.empty() || out.path.empty())
        return false;
    // The temporary stream closes at the end of this statement, so the input is flushed before the
    // child opens it.
    std::ofstream(in.path, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A signal or a nonzero exit code counts as failure, and output is then left untouched.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;

    std::ifstream file(out.path, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool PeerProgramExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}
