/*
 * Loads an XML file into a tree of elements and writes the tree back as text. Loading checks that
 * the file exists and that memory suffices, reads the text and hands it to the loader, which fills
 * this document. Saving builds the whole text in memory before the file writer gets it.
 */
#include "LXMLDocument.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LProcessFacts.h"
#include "LProcessInterfaceVoid.h"
#include "LString.h"

#include <atomic>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kMissingFileMessage = "File does not exist: %s";
constexpr const char* kNoMemoryMessage = "Not enough memory available to load %s";
constexpr const char* kUnreadableMessage = "Cannot open xml file: %s";
constexpr std::uint64_t kMaxSizeBytes = 0xFFFFFFFFull;  // sizes beyond 32 bits count as 0

std::atomic<std::uint64_t (*)()> gFreeHeapQuery{nullptr};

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
    // Loaded once, so the pointer tested is the one called even if another thread replaces it
    // meanwhile.
    auto query = gFreeHeapQuery.load();
    return query ? query() : LMemoryGetFreeHeapSize();
}

void LXMLDocument::SetFreeHeapQuery(std::uint64_t (*query)())
{
    gFreeHeapQuery.store(query);
}

// The old content goes first, so a failed load leaves the document empty. True means the text was
// read and passed to the loader; the loader's own complaints appear only in error.
bool LXMLDocument::Load(const char* path, char* error, LProcessInterface* job)
{
    Children().Clear();
    Attributes().Clear();
    if (error)
        error[0] = 0;
    if (!path || !LFile::Exists(path)) {
        SetError(error, kMissingFileMessage, path ? path : "");
        return false;
    }
    // Needing exactly as much as is free is already refused.
    if (FileSize(path) * kLoadMemoryFactor >= FreeHeapBytes()) {
        SetError(error, kNoMemoryMessage, path);
        return false;
    }
    LStringLongTemplate<char> text;
    if (!LLoadTextAutoChar(path, text)) {
        SetError(error, kUnreadableMessage, path);
        return false;
    }
    // Gives the loader a job object when the caller has none.
    LProcessInterfaceVoid never;
    LoadText(text.c_str(), error, job ? job : &never);
    return true;
}

void LXMLDocument::LoadText(const char* text, char* error, LProcessInterface* job)
{
    // Gives the loader somewhere to write its message when the caller wants none; the text is then
    // lost. Nothing is cleared here, as Load does that beforehand.
    char scratch[LXMLLoader::kErrorBytes];
    LXMLLoader loader(text, error ? error : scratch, job);
    LoadData(loader);
}

void LXMLDocument::Save(LStringLongTemplate<char>& out) const
{
    // Only the top-level nodes are written, each at depth 0; the document adds no element of its
    // own.
    for (const LXMLElement* node = Children().GetFirst(); node; node = node->next)
        node->SaveToBuffer(out, 0);
}

bool LXMLDocument::SaveToFile(const char* path) const
{
    LStringLongTemplate<char> text;
    Save(text);
    return LAtomicFileWriter::WriteWholeFile(path, text.c_str(), text.GetLength());
}
