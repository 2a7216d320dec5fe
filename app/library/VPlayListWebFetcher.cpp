/*
 * Turns a web address into a local file and reports the path of that file. Fetch first asks,
 * through the replaceable callback or an alert, then makes sure the folder exists, reserves a
 * unique file name and downloads into it. The output path is written only after a complete
 * download.
 */
#include "VPlayListWebFetcher.h"

#include "LAlert.h"
#include "LFile.h"
#include "LHTTP.h"
#include "LProcessInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The address's extension (".mp3"), kept only when it is short and plain.
std::string ExtensionOf(const char* address)
{
    std::string path = address;
    const std::size_t end = path.find_first_of("?#");
    if (end != std::string::npos)
        path.erase(end);
    // The query is cut off first, so "song.mp3?id=5" gives ".mp3". The limit of 8 includes the
    // dot, and the loop starts at 1 to skip it.
    std::string extension = LPlayList::GetExtension(path.c_str());
    if (extension.size() > 8)
        return std::string();
    for (std::size_t i = 1; i < extension.size(); ++i) {
        const char c = extension[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::string();
    }
    return extension;
}

} // namespace

VPlayListWebFetcher::VPlayListWebFetcher(LWindow* parent) : m_parent(parent) { }

std::string VPlayListWebFetcher::DownloadFolder()
{
    char folder[kMaxPathBytes] = "";
    LFile::GetUserDataFolderAppSubFolder("Downloads", folder);
    return folder;
}

bool VPlayListWebFetcher::Fetch(LProcessInterface& job, const char* address, std::string& localPath)
{
    bool agreed = false;
    if (m_ask) {
        agreed = m_ask(address);
    } else {
        char text[LAlert::kTextBytes * 4];
        std::snprintf(text, sizeof text, kQuestion, address);
        LAlert question(m_parent, text, kCaption);
        question.type = LAlert::kCaution;
        std::strcpy(question.buttonText[0], "Download");
        std::strcpy(question.buttonText[1], "Skip");
        agreed = question._Run() == 1;
    }
    if (!agreed)
        return false;
    const std::string folder = m_folder.empty() ? DownloadFolder() : m_folder;
    if (access(folder.c_str(), F_OK) != 0 && !LFile::CreateFolderTree(folder.c_str()))
        return false;
    const std::string extension = ExtensionOf(address);
    // mkstemps needs the six X directly before the suffix, whose length it is told. It creates the
    // file, which claims the name until the download fills it.
    std::string name = folder + "/0XXXXXX" + extension;
    const int fd = mkstemps(name.data(), int(extension.size()));
    if (fd < 0)
        return false;
    close(fd);
    job.SetStatus(address, 0);
    if (ProcessHTTPDownloadFile(job, address, name.c_str(), true, m_maxBytes) != kProcessDone) {
        // The reserved file already exists, so a failed or stopped download must remove it.
        unlink(name.c_str());
        return false;
    }
    localPath = name;
    return true;
}
