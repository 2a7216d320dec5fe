#pragma once
// A file URL ("file:///path", percent-encoded) made from a POSIX path, and
// the way back from the URL to the file it names.

#include <cstddef>
#include <string>

class LFileURL
{
public:
    LFileURL() = default;

    // Replaces any URL held by the file URL of path (made absolute against
    // the working folder), ending in '/' when path names an existing folder.
    bool CreateFromFullPath(const char* path);
    void Release() { m_url.clear(); }
    // The URL text, or nullptr when none is held.
    const char* Get() const { return m_url.empty() ? nullptr : m_url.c_str(); }
    bool IsFolder() const { return !m_url.empty() && m_url.back() == '/'; }
    // The path of the existing file the URL names into out; false when it
    // names nothing on disk.
    bool GetFileReference(char* out, size_t size) const;

    // Path to URL path part and back; Decode fails on a malformed escape or
    // an encoded NUL.
    static std::string Encode(const std::string& path);
    static bool Decode(const std::string& text, std::string& path);

private:
    std::string m_url;
};
