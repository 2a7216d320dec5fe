/*
 * Tells the user about settings files that cannot be used and preserves the bytes of damaged ones.
 * Most reports pass through ReportOnce, which remembers a key per problem in gTold, and then
 * Report, which picks the installed reporter or standard error. LSettingsProblemsEnded forgets a
 * file's keys so that a returning problem is told again. A damaged file is either moved away when
 * a write is refused or copied while the original stays, both under the numbered names of
 * DamagedName. gMutex guards the reporter, the told keys and the pending texts.
 */
#include "LSettingsProblem.h"

#include <iterator>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kDamagedSuffix = ".damaged";
constexpr int kMaxDamagedCopies = 100;

constexpr std::size_t kMaxPendingTexts = 16;

// The reporter, the problems already told (a lasting one is told once, not
// at every write) and those told before any reporter was installed.
std::mutex gMutex;
LSettingsProblemReporter gReporter = nullptr;
std::set<std::string> gTold;
std::vector<std::string> gPending;

void Report(const std::string& text)
{
    // Copied under the lock but called after it is released: a reporter that reports something
    // itself would otherwise lock gMutex twice. Without a reporter the text is printed now and
    // also queued for a later one.
    LSettingsProblemReporter reporter = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        reporter = gReporter;
        if (!reporter && gPending.size() < kMaxPendingTexts)
            gPending.push_back(text);
    }
    if (reporter)
        reporter(text.c_str());
    else
        fprintf(stderr, "%s\n", text.c_str());
}

// One problem of one file, whether met by a read or a write.
std::string ProblemKey(const std::string& file, LSettingsFileState state)
{
    // The path must stay last, after a space, because LSettingsProblemsEnded finds keys by that
    // ending. An unreadable file gives "2 /tmp/a.settings".
    return std::to_string(int(state)) + " " + file;
}

// Reports text unless the problem named key was told already.
void ReportOnce(const std::string& key, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // The insert tests and marks in one step, so two threads meeting the same problem cannot
        // both tell it. The lock must end before Report, which takes gMutex itself.
        if (!gTold.insert(key).second)
            return;
    }
    Report(text);
}

std::string DamagedName(const std::string& path, int copy)
{
    // Copy 1 is "a.damaged" and copy 2 is "a.damaged-2"; there is no "-1".
    return path + kDamagedSuffix + (copy > 1 ? "-" + std::to_string(copy) : std::string());
}

// Moves path to the first free "path.damaged[-N]"; link() never replaces an
// existing name, so an earlier damaged copy is never lost.
bool MoveAside(const std::string& path, std::string& movedTo)
{
    for (int copy = 1; copy <= kMaxDamagedCopies; ++copy) {
        movedTo = DamagedName(path, copy);
        // The new name exists before the old one is removed, so an interruption between the two
        // steps leaves both names rather than none.
        if (link(path.c_str(), movedTo.c_str()) == 0)
            return unlink(path.c_str()) == 0;
        if (errno != EEXIST)
            break;
    }
    // A file system without hard links: a rename that replaces nothing.
    movedTo = path + kDamagedSuffix;
    // rename() would replace an existing target, so it is tried only when access() says ENOENT;
    // another error does not show that the name is free. With all the numbered names taken, this
    // test fails too.
    if (access(movedTo.c_str(), F_OK) != 0 && errno == ENOENT)
        return rename(path.c_str(), movedTo.c_str()) == 0;
    return false;
}

bool ReadWhole(const std::string& path, std::string& bytes)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, and O_NOFOLLOW refuses a
    // symbolic link as the last component. Other kinds of file are turned away by S_ISREG below.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes.clear();
    char buffer[4096];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& bytes)
{
    // write() may take only part: if 4096 of 10000 bytes go out, the next call starts at 4096 with
    // 5904 left.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

void LSettingsSetProblemReporter(LSettingsProblemReporter reporter)
{
    std::vector<std::string> pending;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gReporter = reporter;
        // Swapping empties the queue, so installing another reporter does not repeat old texts; a
        // null reporter leaves them queued. They are delivered outside the lock for the same
        // reason as in Report.
        if (reporter)
            pending.swap(gPending);
    }
    for (const std::string& text : pending)
        reporter(text.c_str());
}

void LSettingsProblemsEnded(const char* path)
{
    // Each key ends with the file it is about.
    const std::string suffix = " " + std::string(path ? path : "");
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto it = gTold.begin(); it != gTold.end();) {
        // The leading space makes the whole path match: "/tmp/a" does not end the problems of
        // "/home/tmp/a". The "altered" keys are cleared by the same test.
        const bool about =
            it->size() > suffix.size() && it->compare(it->size() - suffix.size(), suffix.size(), suffix) == 0;
        it = about ? gTold.erase(it) : std::next(it);
    }
}

void LSettingsReportUnusable(const char* path, LSettingsFileState state, int error)
{
    const std::string file = path ? path : "";
    const std::string key = ProblemKey(file, state);
    switch (state) {
    case LSettingsFileState::Missing:
    case LSettingsFileState::Loaded:
        return;
    case LSettingsFileState::Unreadable:
        // An error of 0 is shown as EIO, since strerror(0) would describe a success.
        ReportOnce(key, "The settings file \"" + file + "\" cannot be read (" + strerror(error ? error : EIO) +
                            "); the default settings are used.");
        return;
    case LSettingsFileState::TooLarge:
        ReportOnce(key, "The settings file \"" + file + "\" is too large to be loaded; the default settings are used.");
        return;
    case LSettingsFileState::Damaged:
        ReportOnce(key, "The settings file \"" + file +
                            "\" is damaged: what cannot be read from it takes its default value, and the next "
                            "change of a setting keeps the damaged file aside.");
        return;
    }
}

bool LSettingsKeepCopy(const char* path, std::string& keptAs)
{
    const std::string file = path ? path : "";
    std::string bytes;
    if (file.empty() || !ReadWhole(file, bytes))
        return false;
    // A copy kept before with these very bytes is the copy (a file told
    // again at a later start is not copied again).
    for (int copy = 1; copy <= kMaxDamagedCopies; ++copy) {
        std::string held;
        keptAs = DamagedName(file, copy);
        // The search stops at the first name not found, so copies numbered after a gap are not
        // compared.
        if (access(keptAs.c_str(), F_OK) != 0)
            break;
        if (ReadWhole(keptAs, held) && held == bytes)
            return true;
    }
    // Written whole under a name of its own, then linked to the first free
    // name: link() never replaces a copy that is there.
    std::string temporary = file + ".damaged.tmp-XXXXXX";
    // mkostemp() writes the name it chose into the string, which the link and unlink below rely
    // on. The file lies beside the original because link() and rename() cannot cross file systems.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The data is synced before a final name is given, so a name ending in ".damaged" is not
    // linked to bytes still unwritten.
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    // close() stands first so that it runs even when an earlier step failed.
    ok = close(fd) == 0 && ok;
    for (int copy = 1; ok && copy <= kMaxDamagedCopies; ++copy) {
        keptAs = DamagedName(file, copy);
        if (link(temporary.c_str(), keptAs.c_str()) == 0)
            break;
        // A file system without hard links: a rename that replaces nothing.
        if (errno != EEXIST) {
            ok = access(keptAs.c_str(), F_OK) != 0 && errno == ENOENT && rename(temporary.c_str(), keptAs.c_str()) == 0;
            break;
        }
        // A taken name moves on to the next number, but at copy 100 this turns false; otherwise
        // the loop would end reporting success with nothing kept.
        ok = copy < kMaxDamagedCopies;
    }
    // After a link this removes only the extra name and the copy stays; after a rename the name is
    // already gone and the call does nothing.
    unlink(temporary.c_str());
    return ok;
}

void LSettingsReportAltered(const char* path, const char* key, const char* keptAs)
{
    const std::string file = path ? path : "";
    // Keyed by file alone, so a second altered setting in the same file is not told until the
    // file's problems are ended.
    ReportOnce("altered " + file, "The settings file \"" + file + "\" holds a damaged value (at the setting \"" +
                                      std::string(key ? key : "") + "\"), so that setting may read wrong; the file "
                                      "as it was is kept in \"" + std::string(keptAs ? keptAs : "") + "\".");
}

void LReportKeptFileProblem(const std::string& key, const std::string& text)
{
    ReportOnce(key, text);
}

bool LSettingsRefuseWrite(const char* path, LSettingsFileState state, int error)
{
    const std::string file = path ? path : "";
    switch (state) {
    case LSettingsFileState::Missing:
    case LSettingsFileState::Loaded:
        return true;
    case LSettingsFileState::Unreadable:
        ReportOnce(ProblemKey(file, state), "The settings file \"" + file + "\" cannot be read (" + strerror(error ? error : EIO) +
               "); the setting was not saved and the file was left as it is.");
        return true;
    case LSettingsFileState::TooLarge:
        ReportOnce(ProblemKey(file, state), "The settings file \"" + file +
               "\" is too large to be loaded; the setting was not saved and the file was left as it is.");
        return true;
    case LSettingsFileState::Damaged: {
        std::string movedTo;
        if (!MoveAside(file, movedTo)) {
            ReportOnce(ProblemKey(file, state), "The settings file \"" + file +
                   "\" is damaged and could not be moved aside; the setting was not saved.");
            return false;
        }
        // Not limited to once, because each successful move creates a copy the user has to be told
        // the name of. True means only that the refusal was dealt with; the setting is still
        // unsaved, and Update returns false whatever comes back.
        Report("The settings file \"" + file + "\" was damaged; it was kept as \"" + movedTo +
               "\" and a new one is started. The setting was not saved.");
        return true;
    }
    }
    return true;
}
