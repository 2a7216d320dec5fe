/*
 * Hands out numbers for cached audio file pairs, counts their holders and deletes a pair when its
 * last holder lets go. A number starts with TakeNewNumber at count 1, is shared through AddRef and
 * ends in DecRef, which removes the files before it frees the number. The folder must be set
 * first, as paths and deletions depend on it. The clean-up methods go the other way, from the
 * files found in the folder to the counters.
 */
#include "LAudioCutTank.h"

#include <algorithm>

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

LAudioCutTank gLAudioCutTank;

// Null counts as empty. Trailing slashes are dropped, but a lone "/" stays; mkdir makes just the
// last level, so the parent must exist.
void LAudioCutTank::SetWorkingFolder(const char* path)
{
    std::string wanted = path ? path : "";
    while (wanted.size() > 1 && wanted.back() == '/')
        wanted.pop_back();
    if (!wanted.empty())
        mkdir(wanted.c_str(), 0755);
    std::lock_guard<std::recursive_mutex> hold(lock);
    folder = wanted;
}

std::string LAudioCutTank::GetWorkingFolder() const
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    return folder;
}

std::string LAudioCutTank::GetFilePath(LAudioCutRef n, const char* ext) const
{
    const std::string base = GetWorkingFolder();
    if (n == kSilence || base.empty())
        return "";
    return base + "/" + std::to_string(n) + ext;
}

int LAudioCutTank::GetAudioNoFromPath(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (!dot || (strcasecmp(dot, ".aud") != 0 && strcasecmp(dot, ".grf") != 0))
        return -1;
    // Reading stops once n passes 65535, so a long run of digits cannot overflow: "123456789.aud"
    // gives 123456, which the caller has to reject by range.
    long n = 0;
    for (const char* c = name; c < dot && std::isdigit(static_cast<unsigned char>(*c)) && n <= 65535; ++c)
        n = n * 10 + (*c - '0');
    return int(n);
}

int LAudioCutTank::TakeNewNumber()
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    for (int n = lowestFree; n <= kLastNumber; ++n) {
        if (counts[n] == 0) {
            counts[n] = 1;
            lowestFree = n + 1;
            return n;
        }
    }
    // With all numbers taken, later calls skip the scan until DecRef lowers this mark again.
    lowestFree = kLastNumber + 1;
    return -1;
}

void LAudioCutTank::AddRef(LAudioCutRef n)
{
    if (n > kLastNumber)
        return;
    std::lock_guard<std::recursive_mutex> hold(lock);
    // A counter that reaches kSaturated stays there, and DecRef leaves it alone too, so its files
    // are kept rather than deleted under a holder the count has lost.
    if (counts[n] < kSaturated)
        ++counts[n];
}

void LAudioCutTank::DecRef(LAudioCutRef n)
{
    if (n > kLastNumber)
        return;
    std::string aud, grf;
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        // Without a folder the count is left as it is, since no file could be named for deletion.
        if (folder.empty() || counts[n] >= kSaturated)
            return;
        if (counts[n] >= 2) {
            --counts[n];
            return;
        }
        if (counts[n] == 0)
            return;
        // GetFilePath takes the lock again through GetWorkingFolder, which is why the mutex is
        // recursive.
        aud = GetFilePath(n, ".aud");
        grf = GetFilePath(n, ".grf");
    }
    // Only the last holder gets here, and the number stays taken until its
    // files are gone.
    unlink(aud.c_str());
    unlink(grf.c_str());
    std::lock_guard<std::recursive_mutex> hold(lock);
    // Freed and marked under one lock, so that no free number lies below lowestFree.
    counts[n] = 0;
    lowestFree = std::min<int>(lowestFree, n);
}

int LAudioCutTank::GetRefCount(LAudioCutRef n) const
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    return counts[n];
}

void LAudioCutTank::DeleteCachedFiles(const char* pattern)
{
    const std::string base = GetWorkingFolder();
    if (base.empty())
        return;
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return;
    // The names are gathered first, so the folder is not changed while it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (fnmatch(pattern, entry->d_name, 0) == 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        // A name without leading digits counts as number 0 and goes when 0 has no references.
        const int n = GetAudioNoFromPath(name.c_str());
        if (n < 0 || n > 65535)
            continue;
        // The lock covers both check and unlink, so TakeNewNumber cannot hand out the number in
        // between.
        std::lock_guard<std::recursive_mutex> hold(lock);
        if (counts[n] == 0)
            unlink((base + "/" + name).c_str());
    }
}

void LAudioCutTank::DeleteUnreferencedFiles()
{
    DeleteCachedFiles("*.aud");
    DeleteCachedFiles("*.grf");
}
