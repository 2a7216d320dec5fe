#include "LRelatedPrograms.h"

#include "LAlert.h"
#include "LComponentSignature.h"
#include "LFile.h"
#include "LHTTP.h"
#include "LLaunchKeys.h"
#include "LMakerServices.h"
#include "LProgramInstalled.h"
#include "LProgressDialog.h"
#include "LWindow.h"
#include "LUserSetting.h"
#include "LZipFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kDownloadFailed = "Download failed, please check your internet connection and try again";

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "<user data>/apps"; made (private) only when a program goes into it.
std::string AppsFolder()
{
    char data[kMaxPathBytes];
    LFile::GetUserDataFolder(data);
    return std::string(data) + "/apps";
}

bool MakeAppsFolder(const std::string& apps)
{
    return LFile::IsFolder(apps.c_str()) || LFile::CreateFolderTree(apps.c_str(), 0700);
}

bool WriteWholeFile(const std::string& path, const std::string& text, mode_t mode)
{
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// A desktop entry for the installed program in the user's applications
// folder (beside our own data folder); Exec holds a path without spaces or
// quotes only, as our folders are made of checked keys.
void WriteDesktopEntry(const std::string& applicationKey, const std::string& folder)
{
    char data[kMaxPathBytes];
    LFile::GetUserDataFolder(data);
    std::string applications(data);
    const std::size_t slash = applications.rfind('/');
    if (slash == std::string::npos)
        return;
    applications = applications.substr(0, slash) + "/applications";
    const std::string executable = folder + "/" + Lower(applicationKey);
    if (applications.find_first_of(" \"'\\%$`") != std::string::npos ||
        executable.find_first_of(" \"'\\%$`") != std::string::npos)
        return;
    if (!LFile::IsFolder(applications.c_str()) && !LFile::CreateFolderTree(applications.c_str(), 0700))
        return;
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + applicationKey + "\nExec=" + executable +
                              "\nPath=" + folder + "\nTerminal=false\n";
    WriteWholeFile(applications + "/vorn-" + Lower(applicationKey) + ".desktop", entry, 0644);
}

// Downloads archive and signature from one address; kProcessDone only with
// both files in place.
int DownloadPair(LProcessInterface& job, const std::string& url, const std::string& archive,
                 const std::string& signature)
{
    int result = ProcessHTTPDownloadFile(job, url.c_str(), archive.c_str(), false, kHTTPMaxInstallerBytes);
    if (result == kProcessDone)
        result = ProcessHTTPDownloadFile(job, (url + kComponentSignatureSuffix).c_str(), signature.c_str(), false,
                                         kComponentSignatureBytes);
    if (result != kProcessDone) {
        unlink(archive.c_str());
        unlink(signature.c_str());
    }
    return result;
}

} // namespace

int ProcessDownloadAndInstallApplicationFromServer(LProcessInterface& job, const char* host,
                                                   const LLaunchApplication& app)
{
    if (host == nullptr || host[0] == '\0' || app.key == nullptr)
        return kProcessFailed;
    const char* applicationKey = LLaunchGetApplicationKeyFromBuildKey(app.key);
    char zipKey[kMaxPathBytes], remoteFolder[kMaxPathBytes];
    LLaunchGetZipKeyFromApplicationKey(zipKey, applicationKey);
    LLaunchGetRemoteFolderFromApplicationKey(remoteFolder, applicationKey);
    if (!LLaunchIsValidKey(applicationKey) || !LLaunchIsValidKey(zipKey) || !LLaunchIsValidKey(remoteFolder)) {
        job.SetErrorF("\"%s\" is not a program name that can be installed", app.key);
        return kProcessFailed;
    }
    const std::string apps = AppsFolder();
    // A private work folder in the program's own data folder, on the same
    // disk as the programs' folder: the final move is a rename, and a
    // download that fails leaves no empty programs' folder behind.
    char own[kMaxPathBytes];
    LFile::GetUserDataFolderApp(own);
    std::string work = std::string(own) + "/.install-XXXXXX";
    if (mkdtemp(work.data()) == nullptr)
        return kProcessFailed;
    const std::string archiveName = Lower(zipKey) + "linux.zip";
    const std::string archive = work + "/" + archiveName;
    const std::string signature = archive + kComponentSignatureSuffix;
    std::string base(host);
    if (base.back() != '/')
        base += '/';

    int result = DownloadPair(job, base + "components/" + archiveName, archive, signature);
    if (result == kProcessFailed)
        result = DownloadPair(job, base + remoteFolder + "/" + archiveName, archive, signature);
    if (result == kProcessDone &&
        !LComponentVerifyArchiveSignature(archive.c_str(), signature.c_str(), applicationKey, kRelatedSignatureVersion)) {
        job.SetErrorF("The download of %s is not signed by the maker; nothing was installed.", applicationKey);
        result = kProcessFailed;
    }
    const std::string unpacked = work + "/unpacked";
    if (result == kProcessDone && !LZipFileExtractAllFiles(archive.c_str(), unpacked.c_str())) {
        job.SetErrorF("The download of %s could not be unpacked.", applicationKey);
        result = kProcessFailed;
    }
    if (result == kProcessDone) {
        chmod(unpacked.c_str(), 0755);
        const std::string target = apps + "/" + applicationKey;
        const std::string previous = work + "/previous";
        const bool hadOne = LFile::Exists(target.c_str());
        if (!MakeAppsFolder(apps)) {
            result = kProcessFailed;
        } else if (hadOne && rename(target.c_str(), previous.c_str()) != 0) {
            result = kProcessFailed;
        } else if (rename(unpacked.c_str(), target.c_str()) != 0) {
            if (hadOne)
                rename(previous.c_str(), target.c_str());
            result = kProcessFailed;
        } else {
            WriteDesktopEntry(applicationKey, target);
        }
        if (result != kProcessDone)
            job.SetErrorF("%s could not be put in place.", applicationKey);
    }
    LFile::DeleteFolderTree(work.c_str());
    return result;
}

int Process(LProcessInterface& job, LDownloadAndInstallApplication& data)
{
    job.SetStatus("Download install-on-demand", 0);
    job.SetStatus(data.key != nullptr ? data.key : "", 1);
    if (LIsProgramInstalled(data.key))
        return kProcessDone;
    LLaunchApplication app;
    app.key = data.key;
    int result = kProcessFailed;
    char host[kMaxPathBytes];
    if (LMakerServiceGetHost(LMakerService::Download, host))
        result = ProcessDownloadAndInstallApplicationFromServer(job, host, app);
    if (result == kProcessFailed && LMakerServiceGetHost(LMakerService::SecondWebSite, host))
        result = ProcessDownloadAndInstallApplicationFromServer(job, host, app);
    if (result == kProcessFailed) {
        if (data.error != nullptr)
            *data.error = kDownloadFailed;
        else
            job.SetError(kDownloadFailed);
    }
    return result;
}

bool LRelatedProgramExecutable(const char* buildKey, std::string& path)
{
    const char* applicationKey = LLaunchGetApplicationKeyFromBuildKey(buildKey);
    char folder[kMaxPathBytes];
    if (!LProgramInstallFolder(applicationKey, folder))
        return false;
    const std::string name = Lower(applicationKey);
    const std::string own = std::string(folder) + "/" + name;
    if (access(own.c_str(), X_OK) == 0) {
        path = own;
        return true;
    }
    const char* searchPath = std::getenv("PATH");
    std::string all(searchPath != nullptr ? searchPath : "");
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string candidate = all.substr(start, end - start) + "/" + name;
        struct stat st {};
        if (end > start && stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            path = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool LRelatedStartProgram(const char* buildKey, const std::vector<std::string>& arguments, bool wait)
{
    std::string executable;
    if (!LRelatedProgramExecutable(buildKey, executable))
        return false;
    std::vector<char*> argv;
    argv.push_back(executable.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    if (!wait)
        return true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

bool LRelatedLaunchProgram(LWindow& window, const char* buildKey)
{
    if (!LIsProgramInstalled(buildKey)) {
        LDownloadAndInstallApplication data;
        data.key = buildKey;
        std::string error;
        data.error = &error; // told in the one box below
        LProcessDialog<LDownloadAndInstallApplication> dialog("Install Program", data);
        dialog.Open(&window);
        if (dialog.result == kProcessStopped)
            return false;
        if (dialog.result != kProcessDone || !LIsProgramInstalled(buildKey)) {
            char page[kMakerURLBytes] = {};
            LMakerServiceGetURL(LMakerService::WebSite, "software/index.html", page, sizeof page);
            std::string text = std::string("Vorn DJ could not download and install \"") + buildKey + "\"";
            text += error.empty() ? "." : ": " + error + ".";
            text += "\n\nCheck the internet connection and try again, or download it yourself from ";
            text += page[0] != '\0' ? page : "the maker's web site";
            text += ".";
            LAlert alert(&window, text.c_str(), "Install Program");
            alert.type = LAlert::kStop;
            if (page[0] != '\0') {
                std::snprintf(alert.buttonText[0], LAlert::kTextBytes, "%s", "Open Website");
                std::snprintf(alert.buttonText[1], LAlert::kTextBytes, "%s", "Close");
            }
            if (alert._Run() == 1 && page[0] != '\0')
                LMakerOpenPage(page);
            return false;
        }
    }
    return LRelatedStartProgram(buildKey, {}, false);
}

const LRelatedProgram kRelatedPrograms[] = {
    {"Tovik Audio Editor", "Tovik", "tovik/index",
     "Edit your recordings and mixes: cut, fade, normalise and restore sound files."},
    {"Quillet Audio Converter", "Quillet", "quillet/index",
     "Convert sound files between formats in batches, keeping their tags."},
    {nullptr, nullptr, nullptr, nullptr},
};

int LRelatedNumberNotInstalled()
{
    int count = 0;
    for (const LRelatedProgram* p = kRelatedPrograms; p->name != nullptr && count <= 3; ++p)
        if (!LIsProgramInstalled(p->buildKey))
            ++count;
    return count;
}

bool LRelatedRunsOnClose()
{
    char value[kSettingValueBytes];
    _LUserSettingGetString("Settings", "RelatedRuns", "", value);
    char* end = nullptr;
    const long runs = std::strtol(value, &end, 10);
    if (value[0] == '\0' || *end != '\0') {
        LUserSettingSetString("Settings", "RelatedRuns", "1");
        return false;
    }
    if (runs < 0 || runs > 3)
        return false;
    char next[16];
    std::snprintf(next, sizeof next, "%ld", runs + 1);
    LUserSettingSetString("Settings", "RelatedRuns", next);
    return runs == 3 && LRelatedNumberNotInstalled() > 0;
}

void LRelatedRunsAnswer(bool askAgainLater)
{
    LUserSettingSetString("Settings", "RelatedRuns", askAgainLater ? "0" : "-1");
}
