/*
 * Makes a uniquely named directory on construction and deletes the whole tree on destruction, so
 * files written through it last no longer than the object.
 */
#pragma once
// A private folder under $TMPDIR for one test, removed with everything in it.

#include "TempPath.h"

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

class LibraryTestFolder {
public:
    LibraryTestFolder()
    {
        // mkdtemp fills in the template in place, so pattern holds the real folder name only after
        // the call.
        std::string pattern = testsupport::TempPattern("vorn-library");
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~LibraryTestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    LibraryTestFolder(const LibraryTestFolder&) = delete;
    LibraryTestFolder& operator=(const LibraryTestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = File(name);
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};
