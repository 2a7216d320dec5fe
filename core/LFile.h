#pragma once
// Paths, single files and folders. Every path is UTF-8 text in a caller's
// 260-byte buffer (at most 259 characters and a NUL); functions that produce
// a path cut what does not fit instead of failing. When a path is taken apart,
// both '/' and '\' count as separators; when one is built, '/' is inserted.

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <sys/types.h>
#include <vector>

constexpr size_t kMaxPathBytes = 260;
constexpr size_t kMaxPathChars = kMaxPathBytes - 1;

// Permission bits of what the system creates. Nothing it makes is ever
// group- or world-writable; private folders (temporary files, XDG bases) are
// the owner's alone.
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kPrivateFileMode = 0600;

class LWindow;
struct LBrowseFolderFlags;

class LFile
{
public:
    // ---- path grammar (out: a 260-byte buffer; out may alias no input
    // unless stated) ----

    // Folder part of path: "/a/b/" gives "/a/b", "/file" gives "/", "file" "".
    static size_t _GetFolderFromPath(char* out, const char* path);
    // File name with its extension.
    static size_t _GetFileFromPath(char* out, const char* path);
    // File name without its extension; a hidden file keeps its leading dot.
    static void _GetFileNameFromPath(char* out, const char* path);
    // Extension with its dot, or "".
    static void _GetFileExtensionFromPath(char* out, const char* path);
    // path with its extension replaced by extension (given with its dot).
    static size_t _ApplyNewFileExtension(char* out, const char* path, const char* extension);
    // folder + '/' + name + extension; out may be folder's own buffer. Returns
    // the length of name and extension together.
    static size_t _MakeFilePath(char* out, const char* folder, const char* name, const char* extension);
    // Resolves relative ("./", "../") against folder; an absolute name or one
    // whose first component holds ':' comes back unchanged.
    static void MakeAbsoluteFilePath(char* out, const char* folder, const char* relative, const char* extension);
    // Backslash before each character special inside shell double quotes.
    static void EscapeFilePath(const char* path, char* out);
    // Drops control characters and " * / : < > ? \ | from a user-typed name.
    static bool PreprocessName(const char* name, char* out);

    // ---- single files ----

    // The existence test used throughout: access(F_OK), or failing that an
    // entry by that name (a dangling link still names an entry).
    static bool Exists(const char* path);
    static bool IsFolder(const char* path);     // follows links
    static bool IsRegularFile(const char* path); // follows links
    static bool IsErrorAlreadyExists();
    // True when another process holds a lock on the file.
    static bool TestFileShareWriteBlocked(const char* path);
    // Copies one file (a link as a link), replacing destination only once the
    // copy is complete, with the source's permission bits (never group- or
    // world-writable) and modification time. A link at destination is
    // replaced, never written through.
    static bool CopyFile(const char* source, const char* destination);

    // ---- folders ----

    class FolderIterator;
    class FolderIteratorAllFiles;

    // '?' any one character, '*' any run; the whole name must match.
    template <class C>
    static bool IsMatch(const C* pattern, const C* name);

    // Makes path and its missing parents. False when path already existed or
    // could not be made; callers that only need the folder ignore the result.
    static bool CreateFolderTree(const char* path, mode_t mode = kFolderMode);
    // Deletes the folder's files (not its subfolders), then the folder.
    static bool DeleteFolderAndFiles(const char* path);
    // Deletes a whole tree. Links are deleted, never followed.
    static bool DeleteFolderTree(const char* path);
    // As DeleteFolderTree, also clearing immutable/append-only flags and
    // giving the owner write access to folders first.
    static bool DeleteFolderTreeAlways(const char* path);
    // Copies source's tree into destination. Links are copied as links;
    // copying a folder into itself ends. Failures of single entries are
    // ignored.
    static void CopyFolderFiles(const char* source, const char* destination);
    // Opens a tree for reading and running by everybody (folders and
    // executables 0755, other files 0644); links are not followed.
    static void SetFolderSecurityAllAccess(const char* path);
    static int RemoveFileAttributeQuarantine(const char* path);

    // ---- special folders (out: a 260-byte buffer) ----

    static void GetUserFolder(char* out);
    static void GetUserApplicationsFolder(char* out);
    static void GetUserDataFolder(char* out);
    static void GetUserConfigFolder(char* out);
    static void GetUserCacheFolder(char* out);
    static void GetUserDownloadFolder(char* out);
    static void GetUserVideoFolder(char* out);
    static void GetUserMusicFolder(char* out);
    // The program's private (0700) temporary folder; true when it had to be
    // made.
    static bool GetTempFolder(char* out);
    // Creates a new file (mode 0600, close-on-exec) in the temporary folder,
    // named from name, whose trailing "XXXXXX" becomes unique characters,
    // followed by extension (may be empty). Returns its descriptor and its
    // path in out, or -1 with out empty.
    static int CreateUniqueTempFile(char* out, const char* name, const char* extension);
    static void GetUserDataFolderApp(char* out, const char* name);
    static void GetUserDataFolderApp(char* out);
    static void GetUserDataFolderAppSubFolder(const char* name, char* out);
    static void GetUserConfigFolderApp(char* out);
    static void GetUserCacheFolderApp(char* out);
    static void GetSharedDataFolder(char* out);
    static void GetSharedDataFolderApp(char* out);
    static bool GetInstalledApplicationExePath(char* out, const char* bundleName);
    static void GetHelpFolder(char* out);

    // ---- choosing files and folders (LFileNavigationDialog.cpp) ----
    // True when the user confirmed a choice; on Cancel, or when no chooser
    // can be shown, every output is left as it was. window may be null.
    // filter is the pair list of LFileNavigationDialog::SetFileTypeFilter;
    // filterNumber (may be null) is the 1-based filter to preselect and
    // receives the one selected at confirmation. Texts are UTF-8.

    // Every entry fits a 260-byte buffer (the chooser refuses longer ones).
    using BrowseMultiplePaths = std::vector<std::string>;

    // path in: a file whose folder to start in (else folder); out: the file.
    static bool BrowseReadFilePath(LWindow* window, char* path, const char* title, char* folder,
                                   const char* filter, const char* defaultExtension, const char* message,
                                   int* filterNumber = nullptr, const char* spare = nullptr);
    // paths receives every chosen file; folder the first one's folder.
    static bool BrowseMultipleReadFiles(LWindow* window, BrowseMultiplePaths& paths, const char* title,
                                        char* folder, const char* filter, const char* defaultExtension,
                                        const char* message, int* filterNumber = nullptr,
                                        const char* spare = nullptr);
    // path in: the suggested name (its name part); out: the whole path. The
    // user confirms replacing an existing file.
    static bool BrowseSaveFilePathOverwrite(LWindow* window, char* path, const char* title, char* folder,
                                            const char* filter, const char* defaultExtension, int* filterNumber);
    static bool BrowseSaveFilePathOverwrite(LWindow* window, char* path, const char* title, char* folder,
                                            const char* filter, const char* defaultExtension);
    static bool BrowseFolder(LWindow* window, char* folder, const char* title, const LBrowseFolderFlags& flags,
                             const char* message);
    static bool BrowseFolder(LWindow* window, char* folder, const char* title, const char* message);
};

// Iterates a folder's entries whose names match a pattern (case-insensitive),
// skipping hidden names and "__MACOSX". Given the path of an existing file it
// yields only that file.
class LFile::FolderIterator
{
public:
    explicit FolderIterator(const char* path);
    FolderIterator(const FolderIterator&) = delete;
    FolderIterator& operator=(const FolderIterator&) = delete;
    virtual ~FolderIterator();

    bool Next();
    // The current entry's name, "" when standing on nothing.
    const char* Name() const { return m_name; }
    const char* Folder() const { return m_folder; }
    // folder + '/' + current name.
    void GetPath(char* out) const;
    // The current entry is a folder (links followed).
    bool IsFolder() const;

protected:
    struct AllFiles {};
    FolderIterator(const char* path, AllFiles);
    virtual bool _Matches(const char* name) const;
    void Start(const char* path);

private:
    DIR* m_stream = nullptr;
    char m_name[256] = {};
    char m_folder[kMaxPathBytes] = {};
    char m_pattern[kMaxPathBytes] = {};
};

// Every entry, ".", ".." and hidden names included.
class LFile::FolderIteratorAllFiles : public LFile::FolderIterator
{
public:
    explicit FolderIteratorAllFiles(const char* path);

protected:
    bool _Matches(const char* name) const override;
};

template <class C>
bool LFile::IsMatch(const C* pattern, const C* name)
{
    // Backtracking over the last '*' only: linear in practice and never
    // exponential, with the same answers as trying every suffix.
    const C* starPattern = nullptr;
    const C* starName = nullptr;
    while (*name) {
        if (*pattern == C('*')) {
            while (*pattern == C('*'))
                ++pattern;
            if (!*pattern)
                return true;
            starPattern = pattern;
            starName = name;
        } else if (*pattern && (*pattern == C('?') || *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == C('*'))
        ++pattern;
    return !*pattern;
}

// Four-character folder types of the special-folder lookup.
constexpr uint32_t LFolderType(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}
constexpr uint32_t kFolderTypeApplicationSupport = LFolderType('a', 's', 'u', 'p');
constexpr uint32_t kFolderTypeDocuments = LFolderType('d', 'o', 'c', 's');
constexpr uint32_t kFolderTypeDownloads = LFolderType('d', 'o', 'w', 'n');
constexpr uint32_t kFolderTypeMovies = LFolderType('m', 'd', 'o', 'c');
constexpr uint32_t kFolderTypeMusic = LFolderType('\xB5', 'd', 'o', 'c');
constexpr uint32_t kFolderTypeCurrentUser = LFolderType('c', 'u', 's', 'r');
constexpr uint32_t kFolderTypeTemporaryItems = LFolderType('u', 't', 'm', 'p');
constexpr uint32_t kFolderTypeSharedData = LFolderType('s', 'd', 'a', 't');
constexpr uint32_t kFolderTypeApplications = LFolderType('a', 'p', 'p', 's');

// The folder of a type for the current user (see LSpecialFolders.cpp for the
// XDG mapping); unknown types give home + '/' + fallback.
void GetUserSpecialFolder(char* out, uint32_t folderType, const char* fallback);
// The shared settings folder of earlier versions; never created.
void GetOldSharedDataFolderAppWithNoCreation(char* out);
// True for keys of older products whose data lie in a maker-named folder. The
// first answer is kept for the rest of the run.
bool LApplicationIsOldApplicationDataLocation(const char* key);
