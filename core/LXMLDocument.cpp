#include "LXMLDocument.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LString.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysinfo.h>

namespace {

constexpr const char* kMissingFileMessage = "File does not exist: %s";
constexpr const char* kNoMemoryMessage = "Not enough memory available to load %s";
constexpr const char* kUnreadableMessage = "Cannot open xml file: %s";
constexpr std::uint64_t kMaxSizeBytes = 0xFFFFFFFFull;  // sizes beyond 32 bits count as 0

std::atomic<std::uint64_t (*)()> gFreeHeapQuery{nullptr};

// Available memory as the kernel estimates it (page cache that can be
// dropped included), else free RAM.
std::uint64_t SystemFreeHeapBytes()
{
    if (FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, meminfo))
            found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(meminfo);
        if (found)
            return std::uint64_t(kib) * 1024;
    }
    struct sysinfo info {};
    if (sysinfo(&info) == 0)
        return std::uint64_t(info.freeram) * info.mem_unit;
    return 0;
}

void SetError(char* error, const char* format, const char* path)
{
    if (!error)
        return;
    LStringShortTemplate<char> text(LStringPrintFormatTemplate<char>(format), path);
    std::memcpy(error, text.c_str(), text.GetLength() + 1);
}

std::uint64_t FileSize(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || st.st_size < 0 || std::uint64_t(st.st_size) > kMaxSizeBytes)
        return 0;
    return std::uint64_t(st.st_size);
}

}  // namespace

LXMLDocument::LXMLDocument(const char* path, char* error)
{
    Load(path, error);
}

std::uint64_t LXMLDocument::FreeHeapBytes()
{
    auto query = gFreeHeapQuery.load();
    return query ? query() : SystemFreeHeapBytes();
}

void LXMLDocument::SetFreeHeapQuery(std::uint64_t (*query)())
{
    gFreeHeapQuery.store(query);
}

bool LXMLDocument::Load(const char* path, char* error, LXMLLoader::StopTest stopTest)
{
    Children().Clear();
    Attributes().Clear();
    if (error)
        error[0] = 0;
    if (!path || !LFile::Exists(path)) {
        SetError(error, kMissingFileMessage, path ? path : "");
        return false;
    }
    if (FileSize(path) * kLoadMemoryFactor >= FreeHeapBytes()) {
        SetError(error, kNoMemoryMessage, path);
        return false;
    }
    LStringLongTemplate<char> text;
    if (!LLoadTextAutoChar(path, text)) {
        SetError(error, kUnreadableMessage, path);
        return false;
    }
    LoadText(text.c_str(), error, std::move(stopTest));
    return true;
}

void LXMLDocument::LoadText(const char* text, char* error, LXMLLoader::StopTest stopTest)
{
    char scratch[LXMLLoader::kErrorBytes];
    LXMLLoader loader(text, error ? error : scratch, std::move(stopTest));
    LoadData(loader);
}

void LXMLDocument::Save(LStringLongTemplate<char>& out) const
{
    for (const LXMLElement* node = Children().GetFirst(); node; node = node->next)
        node->SaveToBuffer(out, 0);
}

bool LXMLDocument::SaveToFile(const char* path) const
{
    LStringLongTemplate<char> text;
    Save(text);
    return LAtomicFileWriter::WriteWholeFile(path, text.c_str(), text.GetLength());
}
