/*
 * Makes the path absolute through a file URL, splits it at the last slash and stats the parent
 * folder, so the last component need not exist.
 */
#include "LToFSSpec.h"

#include "LCFURL.h"
#include "LFile.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Fills spec from the parent folder and the last component.
int Describe(const std::string& parent, const std::string& name, FSSpec& spec)
{
    struct stat folder;
    if (stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return kFSSpecFileNotFound;
    if (name.empty())
        return kFSSpecCannotMake;
    if (name.size() > kFSSpecNameMaxBytes)
        return kFSSpecFileNotFound;
    spec.vRefNum = int16_t(folder.st_dev);
    spec.parID = int32_t(folder.st_ino);
    // A 63-byte name fills the array to its end, leaving no NUL, so the length byte marks the end.
    spec.name[0] = static_cast<unsigned char>(name.size());
    memcpy(spec.name + 1, name.data(), name.size());
    return kFSSpecNoError;
}

} // namespace

int LToFSSpec::CStringToFSSpec(const char* path, FSSpec& spec)
{
    spec = FSSpec();
    // The path as a URL: also makes a relative path absolute.
    LCFURL url;
    std::string absolute;
    if (!path || !url.CreateFromFullPath(path) || !LCFURL::Decode(url.Get() + strlen("file://"), absolute))
        return kFSSpecCannotMake;
    // "/a/b/" becomes "/a/b", giving parent "/a" and name "b"; a lone "/" stays.
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    size_t slash = absolute.rfind('/');
    std::string parent = slash == 0 ? "/" : absolute.substr(0, slash);
    std::string name = absolute.substr(slash + 1);
    // Describe would refuse the root's empty name, so the root's own inode serves as parent id.
    if (absolute == "/") {
        struct stat root;
        if (stat("/", &root) != 0)
            return kFSSpecFileNotFound;
        spec.vRefNum = int16_t(root.st_dev);
        spec.parID = int32_t(root.st_ino);
        return kFSSpecNoError;
    }
    return Describe(parent, name, spec);
}
