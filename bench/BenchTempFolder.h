#pragma once
// The private folder a benchmark program keeps its input files in: made under
// $TMPDIR (default /tmp) on first use with a unique name, and removed with
// everything in it when the program ends.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace benchtemp {

class TempFolder {
public:
    explicit TempFolder(const char* stem)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + stem + "-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The program's folder. A function-local static: it is destroyed after every
// static made later (those that name files in it), so the removal sees the
// folder's name intact.
inline const std::string& Folder(const char* stem = "vorn-bench")
{
    static const TempFolder folder(stem);
    if (folder.Path().empty()) {
        std::fprintf(stderr, "cannot make a temporary folder under $TMPDIR\n");
        std::exit(1);
    }
    return folder.Path();
}

} // namespace benchtemp
