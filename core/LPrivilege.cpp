/*
 * Runs a tool as administrator through a launcher, and answers whether the user belongs to an
 * administrator group. The command line form splits its text and calls the argument vector form,
 * which checks the tool's path, starts the launcher with the tool as its first argument, passes on
 * the output and turns the exit code into a result. The launcher's path is shared by the whole
 * process, and LSetPrivilegeLauncher changes it for later runs.
 */
#include "LPrivilege.h"

#include "LChildProcess.h"
#include "LCommandLineArgumentStringExpander.h"
#include "LFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kDefaultPrivilegeLauncher = "/usr/bin/pkexec";
// pkexec's own exit codes: the user dismissed the prompt / not authorised.
constexpr int kLauncherDismissed = 126;
constexpr const char* kAdministratorGroups[] = {"sudo", "wheel", "admin"};
constexpr size_t kEchoChunkBytes = 260;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

std::string& PrivilegeLauncher()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static std::string launcher = kDefaultPrivilegeLauncher;
    return launcher;
}

void CopyCut(char* out, const char* text)
{
    // Reads at most kMaxPathChars bytes of text and adds a terminator, so out must hold one byte
    // more than that.
    size_t n = strnlen(text, kMaxPathChars);
    memcpy(out, text, n);
    out[n] = '\0';
}

bool OwnedByRootAndClosed(const struct stat& st) { return st.st_uid == 0 && (st.st_mode & kWritableByOthers) == 0; }

// Copies (or, without echo, drains) the tool's output until it closes it.
void PassOutput(int fd, bool echo)
{
    char chunk[kEchoChunkBytes];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (echo) {
            ssize_t written = 0;
            while (written < n) {
                ssize_t w = write(STDOUT_FILENO, chunk + written, size_t(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                // A failed write gives up on this chunk only. Reading goes on, because a tool
                // whose pipe filled up would block and never exit.
                if (w <= 0)
                    break;
                written += w;
            }
        }
    }
}

} // namespace

void LSetPrivilegeLauncher(const char* path)
{
    PrivilegeLauncher() = path ? path : kDefaultPrivilegeLauncher;
}

bool LIsTrustedPrivilegedTool(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    char resolved[PATH_MAX];
    // Symbolic links are resolved first, so the checks below look at the real file and at the
    // folders that really contain it.
    if (!realpath(path, resolved))
        return false;
    struct stat st;
    if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode) || !OwnedByRootAndClosed(st))
        return false;
    // Every folder above the tool: otherwise another user could swap it.
    std::string folder = resolved;
    // "/usr/bin/tool" is checked as "/usr/bin", "/usr" and then "/": erasing from the last slash
    // leaves an empty text, which becomes the root, and its length of 1 ends the loop.
    while (folder.size() > 1) {
        folder.erase(folder.rfind('/'));
        if (folder.empty())
            folder = "/";
        if (stat(folder.c_str(), &st) != 0 || !OwnedByRootAndClosed(st))
            return false;
    }
    return true;
}

LProcessResult LRunCommandWithPrivilege(LProcessInterface&, const char* tool, const char* const* arguments, bool echo)
{
    // The tool: absolute and trusted, never found through PATH.
    char absolute[kMaxPathBytes] = "";
    // A relative or null tool leaves absolute empty, and the check below then refuses it.
    if (tool && tool[0] == '/')
        LUnixExecutableGetAbsolutePath(absolute, tool);
    if (!LIsTrustedPrivilegedTool(absolute))
        return kProcessFailed;

    // The launcher asks the user for an administrator's password and
    // runs the tool; its output comes back through a pipe.
    LChildArguments argv;
    argv.items.push_back(PrivilegeLauncher());
    argv.items.push_back(absolute);
    // The list ends at a null pointer; a null list means no arguments.
    for (; arguments && *arguments; ++arguments)
        argv.items.emplace_back(*arguments);
    LChildProcess child;
    if (!child.Start(argv, LChildProcess::kNull, LChildProcess::kPipe))
        return kProcessFailed;

    // Echo (or drain) everything the tool writes.
    PassOutput(child.OutputDescriptor(), echo);
    child.CloseOutput();

    // The outcome.
    int status;
    // Waiting comes after the output has been read to its end, since a child blocked on a full
    // pipe could not exit.
    if (!child.Wait(status))
        return kProcessFailed;
    int code = LChildProcess::ExitCode(status);
    if (code == 0)
        return kProcessDone;
    return code == kLauncherDismissed ? kProcessStopped : kProcessFailed;
}

LProcessResult LRunCommandWithPrivilege(LProcessInterface& job, const char* commandLine, bool echo)
{
    LChildArguments split = LChildArguments::FromCommandLine(commandLine);
    if (split.empty())
        return kProcessFailed;
    char tool[kMaxPathBytes];
    // "/usr/sbin/tool -a b" gives the tool "/usr/sbin/tool" and the arguments "-a", "b" and the
    // closing null. The pointers refer to strings in split, which must stay unchanged until the
    // call returns.
    CopyCut(tool, split.items[0].c_str());
    std::vector<const char*> arguments;
    for (size_t i = 1; i < split.items.size(); ++i)
        arguments.push_back(split.items[i].c_str());
    arguments.push_back(nullptr);
    return LRunCommandWithPrivilege(job, tool, arguments.data(), echo);
}

bool LIsUserAdministrator()
{
    if (getuid() == 0)
        return true;
    // One more than the limit on supplementary groups, because getgroups may also list the
    // effective group.
    std::vector<gid_t> groups(size_t(sysconf(_SC_NGROUPS_MAX)) + 1);
    int count = getgroups(int(groups.size()), groups.data());
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        struct group entry;
        struct group* found = nullptr;
        std::vector<char> buffer(16384);
        // A group id without a readable entry is skipped, so the remaining groups still count.
        if (getgrgid_r(groups[size_t(i)], &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
            continue;
        for (const char* name : kAdministratorGroups)
            if (strcmp(found->gr_name, name) == 0)
                return true;
    }
    return false;
}

void LUnixExecutableGetAbsolutePath(char* out, const char* name)
{
    out[0] = '\0';
    if (!name || !*name)
        return;
    if (name[0] == '/') {
        CopyCut(out, name);
        return;
    }
    // A name such as "bin/tool" is relative to the working folder and is not searched for; out
    // stays empty.
    if (strchr(name, '/'))
        return;
    const char* path = getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // With "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14 ends the loop after the
    // last entry has been tried.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue; // a relative PATH entry would depend on the working folder
        std::string candidate = folder + "/" + name;
        struct stat st;
        // A candidate too long for out is passed over, not cut, as a cut path would name another
        // file. The first executable regular file in PATH order wins.
        if (candidate.size() <= kMaxPathChars && stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            CopyCut(out, candidate.c_str());
            return;
        }
    }
}
