// Decodes fuzzed bytes as UTF-8 (and as UTF-16): no conversion may read past
// a terminator or write past its room, and what comes out is well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "LString.h"

namespace {

bool IsWellFormedUtf8(const char* text)
{
    const std::size_t bytes = std::strlen(text);
    std::vector<wchar_t> check(bytes + 2);
    return LCopyUTF32FromUTF8Native(check.data(), text, check.size()) == kUTFConvertedAll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes up to the first NUL, in a block of exactly that size.
    const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t bytes = end ? static_cast<std::size_t>(end - data) : size;
    std::unique_ptr<char[]> text(new char[bytes + 1]);
    std::memcpy(text.get(), data, bytes);
    text[bytes] = 0;
    const std::size_t room = 1 + (size ? data[size - 1] % 16 : 0);

    // Whole characters only, within the room, a prefix of the input.
    std::vector<char> copy(room);
    const std::size_t copied = utf8strlcpy(copy.data(), text.get(), room);
    if (copied > room - 1 || copied != std::strlen(copy.data()) || std::memcmp(copy.data(), text.get(), copied) != 0)
        std::abort();

    std::vector<wchar_t> utf32(room);
    const int result = LCopyUTF32FromUTF8Native(utf32.data(), text.get(), room);
    if (result < kUTFConvertedAll || result > kUTFIllFormed)
        std::abort();

    // UTF-8 -> UTF-16 -> UTF-8 gives back the well-formed start of the text.
    std::vector<unsigned short> utf16(bytes + 1);
    LCopyUnicodeFromUTF8(utf16.data(), text.get(), utf16.size());
    LStringLongTemplate<char> back;
    LCopyFromUnicode(back, utf16.data());
    if (!IsWellFormedUtf8(back.c_str()) || std::strncmp(back.c_str(), text.get(), back.GetLength()) != 0)
        std::abort();
    if (IsWellFormedUtf8(text.get()) && std::strcmp(back.c_str(), text.get()) != 0)
        std::abort();

    // The raw bytes taken as UTF-16 units always give well-formed UTF-8.
    std::vector<unsigned short> units(size / 2 + 1);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<unsigned short>(data[i] | (data[i + 1] << 8));
    std::vector<char> utf8(room * 3);
    LCopyUTF8FromUnicode(utf8.data(), units.data(), utf8.size());
    if (!IsWellFormedUtf8(utf8.data()))
        std::abort();

    LPlatformString held(text.get());
    char out[9];
    held.GetString(out, sizeof out);
    if (!IsWellFormedUtf8(out))
        std::abort();
    return 0;
}
