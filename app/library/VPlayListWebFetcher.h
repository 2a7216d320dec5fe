#pragma once
// How a web entry of an M3U playlist ("http://" or "https://" line) becomes
// a track: only after the user agrees, downloaded with a size cap into a
// folder of the user's data ("Downloads" in the application's data folder,
// which outlives the session, unlike the temporary folder) under a new unique
// name with the address's extension. A refused, failed or stopped download
// skips the entry.

#include "LPlayList.h"

#include <cstdint>
#include <functional>
#include <string>

class LWindow;

class VPlayListWebFetcher : public LPlayListWebFetcher {
public:
    static constexpr uint64_t kMaxDownloadBytes = uint64_t(1) << 30;
    static constexpr const char* kCaption = "Download Web Entry";
    static constexpr const char* kQuestion =
        "The playlist lists a file on the web:\n%s\nDo you want to download it and add it to the library?";

    // parent: the alert's window (may be null).
    explicit VPlayListWebFetcher(LWindow* parent);

    bool Fetch(LProcessInterface& job, const char* address, std::string& localPath) override;

    // Where downloads go; made when missing.
    static std::string DownloadFolder();

    // Replaces the question (tests); null restores the alert.
    void SetAsk(std::function<bool(const char* address)> ask) { m_ask = std::move(ask); }
    void SetFolder(const std::string& folder) { m_folder = folder; }
    void SetMaxBytes(uint64_t bytes) { m_maxBytes = bytes; }

private:
    LWindow* m_parent;
    std::function<bool(const char*)> m_ask;
    std::string m_folder;
    uint64_t m_maxBytes = kMaxDownloadBytes;
};
