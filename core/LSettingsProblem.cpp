#include "LSettingsProblem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kDamagedSuffix = ".damaged";
constexpr int kMaxDamagedCopies = 100;

std::atomic<LSettingsProblemReporter> gReporter {nullptr};

void Report(const std::string& text)
{
    if (LSettingsProblemReporter reporter = gReporter.load())
        reporter(text.c_str());
    else
        fprintf(stderr, "%s\n", text.c_str());
}

// Moves path to the first free "path.damaged[-N]"; link() never replaces an
// existing name, so an earlier damaged copy is never lost.
bool MoveAside(const std::string& path, std::string& movedTo)
{
    for (int copy = 1; copy <= kMaxDamagedCopies; ++copy) {
        movedTo = path + kDamagedSuffix;
        if (copy > 1)
            movedTo += "-" + std::to_string(copy);
        if (link(path.c_str(), movedTo.c_str()) == 0)
            return unlink(path.c_str()) == 0;
        if (errno != EEXIST)
            break;
    }
    // A file system without hard links: a rename that replaces nothing.
    movedTo = path + kDamagedSuffix;
    if (access(movedTo.c_str(), F_OK) != 0 && errno == ENOENT)
        return rename(path.c_str(), movedTo.c_str()) == 0;
    return false;
}

} // namespace

void LSettingsSetProblemReporter(LSettingsProblemReporter reporter)
{
    gReporter = reporter;
}

bool LSettingsRefuseWrite(const char* path, LSettingsFileState state, int error)
{
    const std::string file = path ? path : "";
    switch (state) {
    case LSettingsFileState::Missing:
    case LSettingsFileState::Loaded:
        return true;
    case LSettingsFileState::Unreadable:
        Report("The settings file \"" + file + "\" cannot be read (" + strerror(error ? error : EIO) +
               "); the setting was not saved and the file was left as it is.");
        return true;
    case LSettingsFileState::TooLarge:
        Report("The settings file \"" + file +
               "\" is too large to be loaded; the setting was not saved and the file was left as it is.");
        return true;
    case LSettingsFileState::Damaged: {
        std::string movedTo;
        if (!MoveAside(file, movedTo)) {
            Report("The settings file \"" + file +
                   "\" is damaged and could not be moved aside; the setting was not saved.");
            return false;
        }
        Report("The settings file \"" + file + "\" was damaged; it was kept as \"" + movedTo +
               "\" and a new one is started. The setting was not saved.");
        return true;
    }
    }
    return true;
}
