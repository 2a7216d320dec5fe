#include "LStockLibrary.h"

#include "LFile.h"
#include "LHTTP.h"
#include "LLicenseTermsAndCredits.h"
#include "LMakerServices.h"
#include "LUserSetting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kStockTerms =
    "Stock sounds: the sounds of the stock sound library may be used in your own mixes and "
    "productions; they may not be sold or passed on as sounds on their own.";

const bool kTermsRegistered = [] {
    LInstallLicenseTermsAndCredits(kStockTerms, nullptr);
    return true;
}();

std::string Setting(const char* section, const char* name, const char* def)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(section, name, def, value);
    return value;
}

// mkdir of each level below base, private.
bool MakeLevels(const std::string& base, const std::string& folder)
{
    std::string path = base;
    std::size_t start = 0;
    while (start < folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        path += "/" + folder.substr(start, end - start);
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        start = end + 1;
    }
    return LFile::IsFolder(path.c_str());
}

bool Download(LProcessInterface& job, const std::string& url, const std::string& path)
{
    if (url.empty() || path.empty())
        return false;
    // An index is a few kilobytes of text: a server sending more, or taking
    // longer than a short reply may, is refused.
    return ProcessHTTPDownloadFile(job, url.c_str(), path.c_str(), false, kHTTPMaxIndexBytes,
                                   LHTTPGetLimits().requestDeadlineMs) != kProcessFailed;
}

} // namespace

LStockFormat LStockGetFormat()
{
    LStockFormat format;
    const std::string header = Setting(kMakerServicesSection, "StockHeaderBytes", "");
    const std::string mask = Setting(kMakerServicesSection, "StockMask", "");
    char* end = nullptr;
    if (!header.empty()) {
        const unsigned long v = std::strtoul(header.c_str(), &end, 10);
        if (*end == '\0' && v <= 4096)
            format.headerBytes = static_cast<unsigned>(v);
    }
    if (!mask.empty()) {
        const unsigned long v = std::strtoul(mask.c_str(), &end, 0);
        if (*end == '\0' && v <= 255)
            format.mask = static_cast<unsigned char>(v);
    }
    return format;
}

bool LStockIsSafeName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.size() > 200)
        return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '/' || c == '\\')
            return false;
    return true;
}

bool LStockIsSafeFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = folder.find('/', start);
        if (!LStockIsSafeName(folder.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

std::string LStockEscapeURL(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c != 0 && std::strchr("-_.!~\\/:", c) != nullptr)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string LStockCacheFolder()
{
    const std::string stored = Setting(kStockDataSection, kStockCacheLocationName, "");
    if (!stored.empty())
        return stored;
    char data[kMaxPathBytes];
    LFile::GetUserDataFolder(data);
    return std::string(data) + "/Stock/Audio";
}

std::string LStockURL(LStockFile kind, const std::string& folder, const std::string& name)
{
    char base[kMaxPathBytes];
    if (!LMakerServiceGetHost(LMakerService::StockLibrary, base))
        return {};
    std::string path = "stock/audio/";
    switch (kind) {
    case LStockFile::RootIndex:
        path += "index.csv";
        break;
    case LStockFile::FolderIndex:
        if (!LStockIsSafeFolder(folder))
            return {};
        path += folder + "/index.csv";
        break;
    case LStockFile::Preview:
    case LStockFile::Sound:
        if (!LStockIsSafeFolder(folder) || !LStockIsSafeName(name))
            return {};
        path += folder + (kind == LStockFile::Preview ? "/preview_" : "/") + name + ".ns";
        break;
    }
    return LStockEscapeURL(std::string(base) + path);
}

std::string LStockCachePath(LStockFile kind, const std::string& folder, const std::string& name)
{
    return LStockCachePathIn(LStockCacheFolder(), kind, folder, name);
}

std::string LStockCachePathIn(const std::string& cache, LStockFile kind, const std::string& folder,
                              const std::string& name)
{
    switch (kind) {
    case LStockFile::RootIndex:
        return cache + "/index.csv";
    case LStockFile::FolderIndex:
        return LStockIsSafeFolder(folder) ? cache + "/" + folder + "/index.csv" : std::string();
    case LStockFile::Preview:
    case LStockFile::Sound:
        if (!LStockIsSafeFolder(folder) || !LStockIsSafeName(name))
            return {};
        return cache + "/" + folder + (kind == LStockFile::Preview ? "/preview_" : "/") + name + ".ns";
    }
    return {};
}

std::string LStockPlayablePreviewPath(const std::string& folder, const std::string& name)
{
    if (!LStockIsSafeFolder(folder) || !LStockIsSafeName(name))
        return {};
    return LStockCacheFolder() + "/" + folder + "/preview_" + name + ".mp3";
}

std::string LStockPlayableSoundPath(const std::string& folder, const std::string& name)
{
    if (!LStockIsSafeFolder(folder) || !LStockIsSafeName(name))
        return {};
    return LStockCacheFolder() + "/" + folder + "/" + name + ".wav";
}

bool LStockReadIndex(const std::string& path, LStockIndex& index, std::string& error)
{
    index = LStockIndex{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The stock library index \"" + path + "\" cannot be read.";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 259)
            line.resize(259);
        if (line.empty())
            continue;
        // A folder line: a path whose last component's stem is "index".
        const std::size_t slash = line.rfind('/');
        const std::string last = line.substr(slash == std::string::npos ? 0 : slash + 1);
        if (last.substr(0, last.find('.')) == "index" && line.find(',') == std::string::npos) {
            const std::string folder = slash == std::string::npos ? std::string() : line.substr(0, slash);
            // A sub-folder is one level below the index that names it.
            if (LStockIsSafeName(folder))
                index.folders.push_back(folder);
            else
                ++index.refused;
            continue;
        }
        LStockSound sound;
        std::string* fields[] = {&sound.name, &sound.length, &sound.size, &sound.composer, &sound.publisher};
        std::size_t start = 0;
        for (std::string* f : fields) {
            if (start > line.size())
                break;
            const std::size_t comma = line.find(',', start);
            *f = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            start = comma == std::string::npos ? line.size() + 1 : comma + 1;
        }
        if (LStockIsSafeName(sound.name))
            index.sounds.push_back(sound);
        else
            ++index.refused;
    }
    if (in.bad()) {
        error = "The stock library index \"" + path + "\" cannot be read.";
        return false;
    }
    return true;
}

bool LStockDownloadRootIndex(LProcessInterface& job, bool force)
{
    const std::string cache = LStockCacheFolder();
    if (!LFile::IsFolder(cache.c_str()) && !LFile::CreateFolderTree(cache.c_str(), 0700))
        return false;
    const std::string path = LStockCachePath(LStockFile::RootIndex);
    if (!force && LFile::Exists(path.c_str()))
        return true;
    return Download(job, LStockURL(LStockFile::RootIndex), path);
}

bool LStockDownloadFolderIndex(LProcessInterface& job, const std::string& folder)
{
    if (!LStockIsSafeFolder(folder))
        return false;
    const std::string cache = LStockCacheFolder();
    if (!MakeLevels(cache, folder))
        return false;
    const std::string path = LStockCachePath(LStockFile::FolderIndex, folder);
    if (LFile::Exists(path.c_str()))
        return true;
    return Download(job, LStockURL(LStockFile::FolderIndex, folder), path);
}

bool LStockDecryptFile(const std::string& output, const std::string& input, std::string& error)
{
    const LStockFormat format = LStockGetFormat();
    const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "The stock sound \"" + input + "\" cannot be opened: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(in, &st) != 0 || st.st_size <= static_cast<off_t>(format.headerBytes) ||
        lseek(in, format.headerBytes, SEEK_SET) < 0) {
        error = "The stock sound \"" + input + "\" holds no sound.";
        close(in);
        return false;
    }
    const std::string temporary = output + ".part";
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        error = "\"" + output + "\" cannot be written: " + std::strerror(errno);
        close(in);
        return false;
    }
    unsigned char block[1000];
    bool ok = true;
    while (ok) {
        const ssize_t got = read(in, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "The stock sound \"" + input + "\" cannot be read: " + std::strerror(errno);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            block[i] ^= format.mask;
        if (write(out, block, static_cast<std::size_t>(got)) != got) {
            error = "\"" + output + "\" cannot be written: " + std::strerror(errno);
            ok = false;
        }
    }
    close(in);
    if (close(out) != 0 && ok) {
        error = "\"" + output + "\" cannot be written: " + std::strerror(errno);
        ok = false;
    }
    if (ok && rename(temporary.c_str(), output.c_str()) != 0) {
        error = "\"" + output + "\" cannot be written: " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

int Process(LProcessInterface& job, LDownloadProcessData& data)
{
    job.SetStatusF(0, "Downloading %s..", data.name.c_str());
    if (data.url.empty() || data.destination.empty())
        return kProcessFailed;
    const uint64_t maxBytes = data.maxBytes ? data.maxBytes : kStockMaxSoundBytes;
    const int result = ProcessHTTPDownloadFile(job, data.url.c_str(), data.destination.c_str(), false, maxBytes);
    if (result != kProcessDone)
        unlink(data.destination.c_str());
    return result;
}

uint64_t LStockSoundMaxBytes(const std::string& listedMegabytes)
{
    char* end = nullptr;
    const double megabytes = std::strtod(listedMegabytes.c_str(), &end);
    if (end == listedMegabytes.c_str() || *end != '\0' || !(megabytes > 0) || megabytes > kStockMaxSoundBytes / 1e6)
        return kStockMaxSoundBytes;
    // The listing is rounded; the scrambled file carries its header too.
    return uint64_t(megabytes * 1.25 * 1024 * 1024) + kStockSoundSlackBytes;
}

void LCommaSeparatedListAppend(std::string& list, const char* item)
{
    if (!list.empty())
        list += ',';
    list += '"';
    for (const char* p = item != nullptr ? item : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"')
            list += "\"\"";
        else
            list += c < 32 ? ' ' : static_cast<char>(c);
    }
    list += '"';
}
