#include "LTypedClipboard.h"

#include "Clipboard.h"

#include <cstring>
#include <string>

namespace {

constexpr int kFirstItemId = 1;
constexpr int kMaxConformanceDepth = 8;

// Identifier -> its more general kind.
struct TypeParent {
    const char* type;
    const char* parent;
};
constexpr TypeParent kTypeParents[] = {
    {"public.utf8-plain-text", "public.plain-text"},
    {"public.plain-text", "public.text"},
    {"public.html", "public.text"},
    {"public.rtf", "public.text"},
    {"public.text", "public.data"},
    {"public.file-url", "public.url"},
    {"public.url", "public.data"},
    {"public.png", "public.image"},
    {"public.jpeg", "public.image"},
    {"public.tiff", "public.image"},
    {"public.image", "public.data"},
};

// Identifier <-> clipboard format; the first row of a type is what we put.
struct TypeFormat {
    const char* type;
    const char* format;
};
constexpr TypeFormat kTypeFormats[] = {
    {"public.utf8-plain-text", "text/plain;charset=utf-8"},
    {"public.utf8-plain-text", "UTF8_STRING"},
    {"public.plain-text", "text/plain"},
    {"public.plain-text", "STRING"},
    {"public.plain-text", "TEXT"},
    {"public.html", "text/html"},
    {"public.rtf", "text/rtf"},
    {"public.file-url", "text/uri-list"},
    {"public.png", "image/png"},
    {"public.jpeg", "image/jpeg"},
    {"public.tiff", "image/tiff"},
};

const char* ParentOf(const char* type)
{
    for (const TypeParent& row : kTypeParents)
        if (strcmp(row.type, type) == 0)
            return row.parent;
    return nullptr;
}

} // namespace

std::vector<const char*> LTypedClipboard::FormatsOfType(const char* type)
{
    std::vector<const char*> formats;
    for (const TypeFormat& row : kTypeFormats)
        if (strcmp(row.type, type) == 0)
            formats.push_back(row.format);
    if (formats.empty())
        formats.push_back(type); // a program's own type is its own format name
    return formats;
}

const char* LTypedClipboard::TypeOfFormat(const char* format)
{
    for (const TypeFormat& row : kTypeFormats)
        if (strcmp(row.format, format) == 0)
            return row.type;
    return format;
}

bool LTypedClipboard::TypeConformsTo(const char* type, const char* conformsTo)
{
    for (int depth = 0; type && depth < kMaxConformanceDepth; ++depth) {
        if (strcmp(type, conformsTo) == 0)
            return true;
        type = ParentOf(type);
    }
    return false;
}

bool LTypedClipboard::BindClipboard()
{
    m_held = platform::Clipboard::Available();
    if (!m_held)
        return false;
    m_itemId = kFirstItemId;
    return true;
}

bool LTypedClipboard::ClearClipboard()
{
    if (!m_held || !platform::Clipboard::Clear())
        return false;
    m_itemId = kFirstItemId;
    return true;
}

size_t LTypedClipboard::CopyFormat(const char* type, const void* bytes, size_t size)
{
    if (!type || !*type || !m_held || (size > 0 && !bytes))
        return 0;
    // Every format name of the type, so that other programs find it too.
    for (const char* format : FormatsOfType(type))
        if (!platform::Clipboard::Put(format, bytes, size))
            return 0;
    return size;
}

size_t LTypedClipboard::CopyFormat(const char* type, const std::vector<uint8_t>& bytes)
{
    return CopyFormat(type, bytes.data(), bytes.size());
}

bool LTypedClipboard::PasteFormat(const char* type, std::vector<uint8_t>* out)
{
    // The formats on offer.
    std::vector<std::string> formats;
    if (!type || !*type || !m_held || !platform::Clipboard::Targets(formats) || formats.empty())
        return false;
    // The first format, in the owner's order, that conforms to type.
    for (const std::string& format : formats) {
        if (!TypeConformsTo(TypeOfFormat(format.c_str()), type))
            continue;
        // Without an array, finding it is the answer.
        if (!out)
            return true;
        // With one, its data replace the array's contents.
        out->clear();
        if (platform::Clipboard::Get(format.c_str(), *out))
            return true;
        out->clear();
    }
    return false;
}
