#pragma once
// Asks the desktop's file manager to show files, over the session bus
// (org.freedesktop.FileManager1.ShowItems). No bus is started for this: when
// the session has none, or no file manager answers, the call fails and the
// caller falls back to opening the folder.

namespace platform {

class FileManager {
public:
    // uri: a file URL. True when a file manager accepted the request.
    static bool ShowItem(const char* uri);
};

} // namespace platform
