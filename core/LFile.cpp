/*
 * Takes paths apart, puts them together, and queries or copies single files. The path functions
 * rest on helpers that find a separator or dot as an index, or -1, and that copy or append text up
 * to a limit. Several build the result in a local buffer and copy it out last, which keeps their
 * inputs readable until the end. CopyFile hands a link to CopyLink and sends other data through
 * CopyData into an LAtomicFileWriter, in the order Begin, writing, Commit.
 */
#include "LFile.h"

#include "LAtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Copies at most max characters of text and a NUL; returns the count copied.
size_t CopyCut(char* out, const char* text, size_t max)
{
    size_t n = 0;
    while (n < max && text[n]) {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
    return n;
}

// Appends text behind out[length] without passing kMaxPathChars.
size_t AppendCut(char* out, size_t length, const char* text)
{
    while (length < kMaxPathChars && *text)
        out[length++] = *text++;
    out[length] = '\0';
    return length;
}

// Index of the last separator, or -1.
long LastSeparator(const char* text)
{
    long last = -1;
    for (long i = 0; text[i]; ++i)
        if (IsSeparator(text[i]))
            last = i;
    return last;
}

// Index of the last '.' after the last separator, or -1.
long LastExtensionDot(const char* text)
{
    // A separator resets the find, so a dot in a folder name does not count: "a.b/c" gives -1,
    // "a.b/c.d" gives 5.
    long dot = -1;
    for (long i = 0; text[i]; ++i) {
        if (IsSeparator(text[i]))
            dot = -1;
        else if (text[i] == '.')
            dot = i;
    }
    return dot;
}

// Cuts folder to its parent: just before the separator that precedes its last
// component, a separator at its very end not counting. A separator at the
// start gives the root; no separator leaves folder unchanged.
void CutToParentFolder(char* folder)
{
    long length = long(strlen(folder));
    // Starting one before the last character passes over a trailing separator: "/a/b/" has length
    // 5, the search starts at 3, stops at the separator at 2 and leaves "/a". Texts of one or no
    // character start below 0 and stay as they are.
    long i = length - 2;
    while (i >= 0 && !IsSeparator(folder[i]))
        --i;
    if (i < 0)
        return;
    if (i == 0) {
        folder[0] = '/';
        folder[1] = '\0';
        return;
    }
    folder[i] = '\0';
}

bool FirstComponentHasColon(const char* text)
{
    for (; *text && !IsSeparator(*text); ++text)
        if (*text == ':')
            return true;
    return false;
}

} // namespace

size_t LFile::_GetFolderFromPath(char* out, const char* path)
{
    char copy[kMaxPathBytes];
    CopyCut(copy, path, kMaxPathChars);
    long last = LastSeparator(copy);
    if (last > 0) {
        copy[last] = '\0';
        return CopyCut(out, copy, kMaxPathChars);
    }
    return CopyCut(out, copy[0] == '/' ? "/" : "", kMaxPathChars);
}

size_t LFile::_GetFileFromPath(char* out, const char* path)
{
    long last = LastSeparator(path);
    return CopyCut(out, path + last + 1, kMaxPathChars);
}

void LFile::_GetFileNameFromPath(char* out, const char* path)
{
    size_t length = _GetFileFromPath(out, path);
    // Stops before index 0, so a leading dot is not taken for an extension: ".profile" stays
    // whole, "a.tar.gz" becomes "a.tar".
    for (size_t i = length; i > 1; --i) {
        if (out[i - 1] == '.') {
            out[i - 1] = '\0';
            return;
        }
    }
}

void LFile::_GetFileExtensionFromPath(char* out, const char* path)
{
    long dot = LastExtensionDot(path);
    CopyCut(out, dot < 0 ? "" : path + dot, kMaxPathChars);
}

size_t LFile::_ApplyNewFileExtension(char* out, const char* path, const char* extension)
{
    char copy[kMaxPathBytes];
    size_t length = CopyCut(copy, path, kMaxPathChars);
    long dot = LastExtensionDot(copy);
    if (dot > 0) {
        copy[dot] = '\0';
        length = size_t(dot);
    }
    length = AppendCut(copy, length, extension);
    memcpy(out, copy, length + 1);
    return length;
}

size_t LFile::_MakeFilePath(char* out, const char* folder, const char* name, const char* extension)
{
    char result[kMaxPathBytes];
    // One character below the limit leaves room for the separator: 258 characters and '/' make
    // 259, and the NUL takes the last byte. An empty folder gets no separator.
    size_t length = CopyCut(result, folder, kMaxPathChars - 1);
    if (length > 0 && !IsSeparator(result[length - 1])) {
        result[length++] = '/';
        result[length] = '\0';
    }
    size_t nameStart = length;
    length = AppendCut(result, length, name);
    length = AppendCut(result, length, extension);
    memcpy(out, result, length + 1);
    return length - nameStart;
}

void LFile::MakeAbsoluteFilePath(char* out, const char* folder, const char* relative, const char* extension)
{
    // Such a name ignores folder but still gets extension appended. A colon behind the first
    // separator, as in "a/b:c", does not count.
    if (IsSeparator(relative[0]) || FirstComponentHasColon(relative)) {
        char result[kMaxPathBytes];
        size_t length = CopyCut(result, relative, kMaxPathChars);
        length = AppendCut(result, length, extension);
        memcpy(out, result, length + 1);
        return;
    }
    char base[kMaxPathBytes];
    CopyCut(base, folder, kMaxPathChars);
    for (;;) {
        // Only leading steps are resolved; a "../" further inside stays in the text. Folder
        // "/a/b", relative "../c" and extension ".d" give base "/a" and the result "/a/c.d".
        if (relative[0] == '.' && IsSeparator(relative[1])) {
            relative += 2;
        } else if (relative[0] == '.' && relative[1] == '.' && IsSeparator(relative[2])) {
            if (strlen(base) < 2)
                break;
            relative += 3;
            CutToParentFolder(base);
        } else {
            break;
        }
    }
    _MakeFilePath(out, base, relative, extension);
}

void LFile::EscapeFilePath(const char* path, char* out)
{
    // An escape and its character are written together or not at all: a lone
    // backslash at the end would escape the closing quote of the argument.
    size_t length = 0;
    // Once a character did not fit, all later ones are dropped too. Otherwise, at length 258, a
    // '$' needing two bytes would be left out and an 'a' after it still written, leaving a gap
    // inside the path.
    bool full = false;
    for (; *path; ++path) {
        char c = *path;
        bool special = c == '"' || c == '`' || c == '$' || c == '\\';
        size_t need = special ? 2 : 1;
        if (full || length + need > kMaxPathChars) {
            full = true;
            continue;
        }
        if (special)
            out[length++] = '\\';
        out[length++] = c;
    }
    out[length] = '\0';
}

bool LFile::PreprocessName(const char* name, char* out)
{
    size_t length = 0;
    for (; *name && length < kMaxPathChars; ++name) {
        // Bytes of UTF-8 characters beyond ASCII are 128 or more; as signed char they would be
        // negative and pass for control characters.
        unsigned char c = static_cast<unsigned char>(*name);
        if (c < 32 || strchr("\"*/:<>?\\|", c))
            continue;
        out[length++] = char(c);
    }
    out[length] = '\0';
    // "." and ".." would name the folder itself or its parent, not a file.
    if (strcmp(out, ".") == 0 || strcmp(out, "..") == 0) {
        out[0] = '\0';
        length = 0;
    }
    return length > 0;
}

bool LFile::Exists(const char* path)
{
    struct stat st;
    return access(path, F_OK) == 0 || lstat(path, &st) == 0;
}

bool LFile::IsFolder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LFile::IsRegularFile(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool LFile::IsErrorAlreadyExists()
{
    // errno belongs to the last failure, so ask right after the failed call, before another one
    // changes it.
    return errno == EEXIST;
}

bool LFile::TestFileShareWriteBlocked(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Tries for an exclusive lock without waiting. Only EWOULDBLOCK means that a lock is held;
    // other errors count as not blocked. A lock gained by the try ends with the close.
    bool blocked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return blocked;
}

namespace {

bool CopyLink(const char* source, const char* destination)
{
    char target[4096];
    ssize_t n = readlink(source, target, sizeof target - 1);
    // readlink adds no NUL and does not report a cut. A target that fills all 4095 bytes may be
    // incomplete, so it is refused.
    if (n < 0 || size_t(n) >= sizeof target - 1)
        return false;
    target[n] = '\0';
    return LAtomicFileWriter::ReplaceWithLink(destination, target);
}

bool CopyData(int from, int to)
{
    for (;;) {
        // With null offsets both file positions move along, so after a failure midway the plain
        // copy goes on where this one stopped.
        ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        break; // not supported between these file systems: plain copy
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

} // namespace

bool LFile::CopyFile(const char* source, const char* destination)
{
    struct stat st;
    if (lstat(source, &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return CopyLink(source, destination);
    int from = open(source, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    // Asked again through the descriptor, so that the mode and times used below belong to the file
    // really opened, even if the name was given to another one after lstat.
    if (fstat(from, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(from);
        return false;
    }
    LAtomicFileWriter writer;
    // The mask takes write permission from group and others: 0775 becomes 0755, 0664 becomes 0644.
    bool ok = writer.Begin(destination, st.st_mode & 0755, LAtomicFileWriter::ModeGiven, LAtomicFileWriter::ReplaceLink) &&
              CopyData(from, writer.Descriptor());
    if (ok) {
        // Set after the data, because writing moves the modification time to now. A failure here
        // does not fail the copy.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(writer.Descriptor(), times);
    }
    close(from);
    return ok && writer.Commit();
}
