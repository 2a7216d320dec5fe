// Formats fuzzed format texts with arguments of every kind through the three
// writers: nothing may be read or written outside its buffer, the fixed
// string keeps at most 259 characters, and each result is the start of the
// unbounded one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LString.h"

namespace {

// Builds up to kMaxArgs arguments from the bytes after the format.
constexpr std::size_t kMaxArgs = 12;

std::size_t MakeArguments(const std::uint8_t* data, std::size_t size, const char* text, LFormatArg (&args)[kMaxArgs])
{
    static int object;
    std::size_t count = 0;
    for (std::size_t i = 0; i < size && count < kMaxArgs; ++i) {
        const std::uint8_t v = data[i];
        switch (v % 9) {
        case 0: args[count++] = LFormatArg(static_cast<int>(v) - 128); break;
        case 1: args[count++] = LFormatArg(static_cast<long>(v) << 40); break;
        case 2: args[count++] = LFormatArg(static_cast<unsigned long long>(-static_cast<long long>(v))); break;
        case 3: args[count++] = LFormatArg(static_cast<double>(v) * 1e300); break;
        case 4: args[count++] = LFormatArg(static_cast<double>(v) / 7.0 - 10.0); break;
        case 5: args[count++] = LFormatArg(text); break;
        case 6: args[count++] = LFormatArg(static_cast<const char*>(nullptr)); break;
        case 7: args[count++] = LFormatArg(&object); break;
        default: args[count++] = LFormatArg(static_cast<char>(v)); break;
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The format runs up to the first NUL; the rest chooses the arguments.
    const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t formatBytes = end ? static_cast<std::size_t>(end - data) : size;
    std::string format(reinterpret_cast<const char*>(data), formatBytes);
    const std::uint8_t* rest = end ? end + 1 : data + size;
    const std::size_t restBytes = static_cast<std::size_t>(data + size - rest);

    LFormatArg args[kMaxArgs];
    const std::size_t count = MakeArguments(rest, restBytes, "some text", args);
    const LFormatArgs arguments{args, count};

    LStringLongTemplate<char> unbounded;
    unbounded.GrowToSize(LStringLongTemplate<char>::kFormatReserveBytes);
    LStringLongTemplateWriter<char> longWriter(unbounded);
    const int longLength = tplprintf(longWriter, format.c_str(), arguments);
    unbounded.SetLength(unbounded.GetLength());
    if (longLength != static_cast<int>(std::strlen(unbounded.c_str())))
        std::abort();

    char fixed[LStringShortTemplate<char>::kSizeBytes];
    LFixedLengthStringWriterTemplate<char> writer(fixed, LStringShortTemplate<char>::kMaxChars);
    const int fixedLength = tplprintf(writer, format.c_str(), arguments);
    writer.Terminate();
    if (fixedLength > static_cast<int>(LStringShortTemplate<char>::kMaxChars) || fixedLength != static_cast<int>(std::strlen(fixed)))
        std::abort();
    if (std::strncmp(fixed, unbounded.c_str(), static_cast<std::size_t>(fixedLength)) != 0)
        std::abort();

    LStringLongTemplate<char> appended("head");
    LStringLongTemplateAppender<char> appender(appended);
    tplprintf(appender, format.c_str(), arguments);
    appended.SetLength(appended.GetLength());
    if (std::strcmp(appended.c_str() + 4, unbounded.c_str()) != 0)
        std::abort();

    // The escaper over the same text, into a small buffer.
    char small[17];
    LFixedLengthStringWriterTemplate<char> escaper(small, 16);
    LHTMLEncodeToWriter(escaper, format.c_str());
    escaper.Terminate();
    return 0;
}
