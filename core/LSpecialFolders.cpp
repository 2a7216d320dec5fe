// Special folders of the user and of the program, on the XDG layout:
//   user data     $XDG_DATA_HOME   (~/.local/share)   program data: .../vorn
//   user config   $XDG_CONFIG_HOME (~/.config)        program config: .../vorn
//   user cache    $XDG_CACHE_HOME  (~/.cache)         program cache: .../vorn
//   music, videos, downloads, documents: $XDG_MUSIC_DIR, $XDG_VIDEOS_DIR,
//     $XDG_DOWNLOAD_DIR, $XDG_DOCUMENTS_DIR, else user-dirs.dirs, else
//     ~/Music, ~/Videos, ~/Downloads, ~/Documents
//   temporary     ${TMPDIR:-/tmp}/vorn-<uid>, private (0700)
// Every one follows its environment variable, so tests run in a temporary
// HOME. Paths are cut at 259 characters.

#include "LFile.h"

#include "LAppFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kAppFolderName = "vorn";
constexpr const char* kAppKey = "Vorn";
constexpr const char* kSharedSubFolder = "Shared";
constexpr const char* kTempFolderPrefix = "vorn-";
constexpr const char* kPrivateTempFallbackSubFolder = "tmp";
constexpr const char* kDefaultTempBase = "/tmp";
constexpr const char* kUserDirsFile = "user-dirs.dirs";
constexpr const char* kUserApplicationsSubFolder = ".local/bin";
// Searched in this order, after the user's own folder, by GetInstalledApplicationExePath; the
// first entry also answers kFolderTypeApplications.
constexpr const char* kSystemApplicationsFolders[] = {"/usr/local/bin", "/usr/bin"};
constexpr const char* kInstalledHelpFolder = "/usr/share/vorndj/help/";
constexpr const char* kHelpSubFolder = "help/";

// out must have room for kMaxPathBytes. snprintf always writes the terminator, so a path that is
// too long is cut rather than overrunning the buffer.
void Store(char* out, const std::string& path)
{
    snprintf(out, kMaxPathBytes, "%s", path.c_str());
}

// A variable that is set, not empty and absolute (XDG ignores relative ones).
const char* AbsoluteEnv(const char* name)
{
    const char* value = getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

// The last source for a home folder, used when neither HOME nor the account database gives an
// absolute one. Empty when both variables are unset or empty.
std::string LoginName()
{
    for (const char* name : {"LOGNAME", "USER"}) {
        const char* value = getenv(name);
        if (value && *value)
            return value;
    }
    return "";
}

// Tries HOME, then the account database, then /home/ with the login name, and finally "/". The
// result is thus never empty and starts with a slash, which the callers that join names to it rely
// on.
std::string HomeFolder()
{
    if (const char* home = AbsoluteEnv("HOME"))
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    // getpwuid_r keeps the strings of entry in this buffer, so pw_dir is valid only while the
    // buffer lives; returning a std::string copies it in time.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    std::string login = LoginName();
    return login.empty() ? "/" : "/home/" + login;
}

// Adds a slash only where one is missing: "/tmp" and "x" give "/tmp/x", "/" and "x" give "/x". An
// empty folder returns name alone, and an empty name leaves a slash at the end.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// An XDG base folder, made private when missing.
std::string XdgBase(const char* variable, const char* defaultUnderHome)
{
    const char* value = AbsoluteEnv(variable);
    std::string folder = value ? value : Join(HomeFolder(), defaultUnderHome);
    // The mode applies only to a folder made here; an existing one keeps its permissions. The path
    // is returned whether or not the folder could be made.
    if (!LFile::IsFolder(folder.c_str()))
        LFile::CreateFolderTree(folder.c_str(), kPrivateFolderMode);
    return folder;
}

std::string DataHome()
{
    return XdgBase("XDG_DATA_HOME", ".local/share");
}

std::string ConfigHome()
{
    return XdgBase("XDG_CONFIG_HOME", ".config");
}

std::string CacheHome()
{
    return XdgBase("XDG_CACHE_HOME", ".cache");
}

// The value of key in user-dirs.dirs: lines such as XDG_MUSIC_DIR="$HOME/Music".
// Only "$HOME/..." and absolute values count; "$HOME/" alone means unset.
std::string UserDirsEntry(const char* key)
{
    // Resolved here rather than through ConfigHome, which would create the folder; looking up an
    // entry leaves the disk as it is.
    const char* configValue = AbsoluteEnv("XDG_CONFIG_HOME");
    std::string config = configValue ? configValue : Join(HomeFolder(), ".config");
    FILE* file = fopen(Join(config, kUserDirsFile).c_str(), "re");
    if (!file)
        return "";
    std::string result;
    char line[1024];
    size_t keyLength = strlen(key);
    // The last complete line for the key wins: if its value is not acceptable, it also clears a
    // good value from an earlier line.
    while (fgets(line, sizeof line, file)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        // The order of the tests matters: only after the whole key has matched is p[keyLength]
        // known to lie within the line, and only after '=' the character behind it.
        if (strncmp(p, key, keyLength) != 0 || p[keyLength] != '=' || p[keyLength + 1] != '"')
            continue;
        p += keyLength + 2;
        const char* end = strchr(p, '"');
        if (!end)
            continue;
        std::string value(p, end);
        // rfind with position 0 tests for a prefix. With the home folder /home/dj, "$HOME/Music"
        // becomes "/home/dj/Music"; "$HOME/" is exactly 6 characters long and gives an empty
        // value.
        if (value.rfind("$HOME/", 0) == 0)
            value = value.size() > 6 ? Join(HomeFolder(), value.substr(6)) : "";
        else if (value.empty() || value[0] != '/')
            value.clear();
        result = value;
    }
    fclose(file);
    return result;
}

// The environment comes before user-dirs.dirs, and the fixed name under the home folder is the
// last resort. Unlike XdgBase, this creates nothing, so the folder returned may not exist.
std::string UserDir(const char* key, const char* fallbackUnderHome)
{
    if (const char* value = AbsoluteEnv(key))
        return value;
    std::string entry = UserDirsEntry(key);
    return entry.empty() ? Join(HomeFolder(), fallbackUnderHome) : entry;
}

// A folder only we can enter: ours, a real folder (not a link), no access for
// others. Looser bits on our own folder are tightened.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    // lstat examines the name itself; stat would follow a link and accept the folder behind it.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    // 077 selects the group and other bits: a folder with mode 0755 has 055 left and is tightened,
    // one with 0700 needs no chmod.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), kPrivateFolderMode) != 0)
        return false;
    return true;
}

std::string TempBase()
{
    const char* value = AbsoluteEnv("TMPDIR");
    return value ? value : kDefaultTempBase;
}

// Creates the folder with the default mode of CreateFolderTree, not the private one that XdgBase
// asks for. The path comes back even if creation failed.
std::string MakeAppFolder(const std::string& base, const char* name)
{
    std::string folder = Join(base, name);
    if (!LFile::IsFolder(folder.c_str()))
        LFile::CreateFolderTree(folder.c_str());
    return folder;
}

} // namespace

void GetUserSpecialFolder(char* out, uint32_t folderType, const char* fallback)
{
    switch (folderType) {
    case kFolderTypeApplicationSupport:
    case kFolderTypeSharedData:
        Store(out, DataHome());
        return;
    case kFolderTypeDocuments:
        Store(out, UserDir("XDG_DOCUMENTS_DIR", "Documents"));
        return;
    case kFolderTypeDownloads:
        Store(out, UserDir("XDG_DOWNLOAD_DIR", "Downloads"));
        return;
    case kFolderTypeMovies:
        Store(out, UserDir("XDG_VIDEOS_DIR", "Videos"));
        return;
    case kFolderTypeMusic:
        Store(out, UserDir("XDG_MUSIC_DIR", "Music"));
        return;
    case kFolderTypeCurrentUser:
        Store(out, HomeFolder());
        return;
    case kFolderTypeTemporaryItems:
        Store(out, TempBase());
        return;
    case kFolderTypeApplications:
        Store(out, kSystemApplicationsFolders[0]);
        return;
    default:
        // A type without a case of its own becomes fallback under the home folder. A null fallback
        // gives the home folder with a slash at its end, such as "/home/dj/".
        Store(out, Join(HomeFolder(), fallback ? fallback : ""));
        return;
    }
}

void LFile::GetUserFolder(char* out)
{
    Store(out, HomeFolder());
}

void LFile::GetUserApplicationsFolder(char* out)
{
    Store(out, Join(HomeFolder(), kUserApplicationsSubFolder));
}

void LFile::GetUserDataFolder(char* out)
{
    Store(out, DataHome());
}

void LFile::GetUserConfigFolder(char* out)
{
    Store(out, ConfigHome());
}

void LFile::GetUserCacheFolder(char* out)
{
    Store(out, CacheHome());
}

void LFile::GetUserDownloadFolder(char* out)
{
    GetUserSpecialFolder(out, kFolderTypeDownloads, "Downloads");
}

void LFile::GetUserVideoFolder(char* out)
{
    GetUserSpecialFolder(out, kFolderTypeMovies, "Videos");
}

void LFile::GetUserMusicFolder(char* out)
{
    GetUserSpecialFolder(out, kFolderTypeMusic, "Music");
}

// True means that this call created the folder, not that the call succeeded: a private folder left
// from an earlier run gives false, with its path in out all the same.
bool LFile::GetTempFolder(char* out)
{
    std::string folder = Join(TempBase(), kTempFolderPrefix + std::to_string(getuid()));
    // mkdir comes first, without a look beforehand, because it creates or refuses the name in a
    // single step, leaving no gap for another process. Only after a refusal is the existing entry
    // examined.
    bool made = mkdir(folder.c_str(), kPrivateFolderMode) == 0;
    if (!made && !IsPrivateFolder(folder)) {
        // Someone else made that name (or it is a link): never use it.
        folder = Join(Join(CacheHome(), kAppFolderName), kPrivateTempFallbackSubFolder);
        made = !IsFolder(folder.c_str()) && CreateFolderTree(folder.c_str(), kPrivateFolderMode);
        IsPrivateFolder(folder);
    }
    Store(out, folder);
    return made;
}

// name must end in six X characters, which mkostemps replaces to make the file unique. On success
// the caller owns the open descriptor and must close it; on failure the result is -1 and out is an
// empty string.
int LFile::CreateUniqueTempFile(char* out, const char* name, const char* extension)
{
    out[0] = '\0';
    char folder[kMaxPathBytes] = {};
    GetTempFolder(folder);
    const std::string suffix = extension ? extension : "";
    std::string path = std::string(folder) + "/" + name + suffix;
    // A path that is too long is refused here rather than cut as Store would do, since a cut could
    // remove the extension or the X characters. The limit leaves room for the terminator.
    if (!folder[0] || path.size() >= kMaxPathBytes)
        return -1;
    // The suffix length tells mkostemps which characters at the end to leave alone: "takeXXXXXX"
    // with ".wav" passes 4. It writes the chosen name into path, which is why out is filled only
    // afterwards.
    const int fd = mkostemps(path.data(), int(suffix.size()), O_CLOEXEC);
    if (fd >= 0)
        std::memcpy(out, path.c_str(), path.size() + 1);
    return fd;
}

// The folder name lies directly in the data folder, or one level deeper when the program's key
// counts as an old one. Each missing level is created on the way.
void LFile::GetUserDataFolderApp(char* out, const char* name)
{
    std::string base = DataHome();
    if (LApplicationIsOldApplicationDataLocation(kAppKey))
        base = MakeAppFolder(base, "ORV Software");
    Store(out, MakeAppFolder(base, name));
}

void LFile::GetUserDataFolderApp(char* out)
{
    GetUserDataFolderApp(out, kAppFolderName);
}

// Makes the program's data folder first and then name inside it. Here out is the last parameter,
// unlike in GetUserDataFolderApp.
void LFile::GetUserDataFolderAppSubFolder(const char* name, char* out)
{
    char app[kMaxPathBytes];
    GetUserDataFolderApp(app);
    Store(out, MakeAppFolder(app, name));
}

void LFile::GetUserConfigFolderApp(char* out)
{
    Store(out, MakeAppFolder(ConfigHome(), kAppFolderName));
}

void LFile::GetUserCacheFolderApp(char* out)
{
    Store(out, MakeAppFolder(CacheHome(), kAppFolderName));
}

void LFile::GetSharedDataFolder(char* out)
{
    // One user's programs share their data under the XDG data folder; a
    // folder writable by every user of the machine is never used.
    Store(out, DataHome());
}

void LFile::GetSharedDataFolderApp(char* out)
{
    GetUserDataFolderAppSubFolder(kSharedSubFolder, out);
}

void GetOldSharedDataFolderAppWithNoCreation(char* out)
{
    char shared[kMaxPathBytes];
    LFile::GetSharedDataFolder(shared);
    std::string folder = shared;
    if (LApplicationIsOldApplicationDataLocation(kAppKey))
        folder = Join(folder, "ORV Software");
    // The program's own folder is only named here, not made, unlike in GetUserDataFolderApp.
    Store(out, Join(folder, kAppFolderName));
}

// The user's own folder is searched before the system ones, so a user's copy wins. out serves as
// the scratch buffer for each candidate: after false it still holds the last path tried, so
// callers must go by the result.
bool LFile::GetInstalledApplicationExePath(char* out, const char* bundleName)
{
    char user[kMaxPathBytes];
    GetUserApplicationsFolder(user);
    _MakeFilePath(out, user, bundleName, "");
    if (Exists(out))
        return true;
    for (const char* folder : kSystemApplicationsFolders) {
        _MakeFilePath(out, folder, bundleName, "");
        if (Exists(out))
            return true;
    }
    return false;
}

void LFile::GetHelpFolder(char* out)
{
    char resources[kMaxPathBytes];
    // resources is read only when both calls succeed; in any other case the fixed system folder is
    // the answer.
    if (LHasApplicationResources() && LGetInstalledApplicationResourcesFolder(resources, sizeof resources)) {
        _MakeFilePath(out, resources, kHelpSubFolder, "");
        return;
    }
    Store(out, kInstalledHelpFolder);
}

bool LApplicationIsOldApplicationDataLocation(const char* key)
{
    // Keys of older products whose data lie in a maker-named folder; this
    // program's is not among them.
    static const char* const kOldKeys[] = {nullptr};
    // The answer is worked out under call_once, so first calls from several threads do not race;
    // later calls return the stored value.
    static bool answer = false;
    static std::once_flag once;
    std::call_once(once, [key] {
        // The list ends at its null entry. That is the first entry here, so the body does not run
        // and answer stays false.
        for (const char* const* old = kOldKeys; *old; ++old)
            if (key && strcmp(key, *old) == 0)
                answer = true;
    });
    return answer;
}
