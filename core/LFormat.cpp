#include "LFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "LStringLongTemplate.h"

namespace {

// Widths and precisions beyond this change nothing visible: one conversion
// yields at most kFormatScratchBytes - 1 characters anyway.
constexpr int kMaxWidthChars = 4096;
// Conversions handed to the platform's formatter with a typed value.
constexpr const char* kNumericConversions = "diuxXoeEfFgGaAcp";

// What one '%' directive holds once read.
struct Spec {
    char flags[5] = {};  // each of "-+#0" at most once, NUL-terminated
    int width = 0;
    int precision = -1;  // -1: none given
};

// No blank flag: "100% done" keeps its text instead of becoming a "% d"
// conversion.
bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == '#' || c == '0';
}

bool IsLengthModifier(char c)
{
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void AddFlag(Spec& spec, char flag)
{
    const std::size_t n = std::strlen(spec.flags);
    if (!std::memchr(spec.flags, flag, n) && n + 1 < sizeof spec.flags)
        spec.flags[n] = flag;
}

// Reads digits as a number that saturates instead of overflowing.
int ReadNumber(const char*& p)
{
    int value = 0;
    for (; IsDigit(*p); ++p)
        value = value >= kMaxWidthChars ? kMaxWidthChars : value * 10 + (*p - '0');
    return value < kMaxWidthChars ? value : kMaxWidthChars;
}

// Step 1: flags, width, precision and length modifiers after the '%'.
Spec ReadDirective(const char*& p)
{
    Spec spec;
    for (; IsFlag(*p); ++p)
        AddFlag(spec, *p);
    spec.width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        spec.precision = ReadNumber(p);
    }
    while (IsLengthModifier(*p))
        ++p;
    return spec;
}

// Builds "%<flags>*.*<modifier><conversion>" (the precision part only when
// the conversion takes one).
void BuildFormat(char* out, const Spec& spec, bool withPrecision, const char* modifier, char conversion)
{
    std::snprintf(out, 16, "%%%s*%s%s%c", spec.flags, withPrecision ? ".*" : "", modifier, conversion);
}

std::int64_t ToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// An argument as a signed integer (addresses as their value).
std::int64_t AsSigned(const LFormatArg& arg)
{
    switch (arg.GetKind()) {
    case LFormatArg::Kind::Signed:
        return arg.GetSigned();
    case LFormatArg::Kind::Unsigned:
        return static_cast<std::int64_t>(arg.GetUnsigned());
    case LFormatArg::Kind::Double:
        return ToInteger(arg.GetDouble());
    case LFormatArg::Kind::String:
        return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(arg.GetText()));
    case LFormatArg::Kind::Pointer:
        return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(arg.GetPointer()));
    case LFormatArg::Kind::None:
        break;
    }
    return 0;
}

// An argument as an unsigned integer: a negative value of a type narrower
// than 64 bits wraps at its promoted width, as printf's %u and %x show it.
std::uint64_t AsUnsigned(const LFormatArg& arg)
{
    if (arg.GetKind() == LFormatArg::Kind::Signed && arg.GetBytes() <= 4)
        return static_cast<std::uint32_t>(arg.GetSigned());
    return static_cast<std::uint64_t>(AsSigned(arg));
}

double AsDouble(const LFormatArg& arg)
{
    switch (arg.GetKind()) {
    case LFormatArg::Kind::Double:
        return arg.GetDouble();
    case LFormatArg::Kind::Signed:
        return static_cast<double>(arg.GetSigned());
    case LFormatArg::Kind::Unsigned:
        return static_cast<double>(arg.GetUnsigned());
    default:
        return 0.0;
    }
}

bool IsNumber(const LFormatArg& arg)
{
    const auto kind = arg.GetKind();
    return kind == LFormatArg::Kind::Signed || kind == LFormatArg::Kind::Unsigned || kind == LFormatArg::Kind::Double;
}

// Step 2 for numeric conversions: the platform's formatter, with the value
// passed as the type the format names, into the scratch buffer.
void FormatNumber(char (&scratch)[kFormatScratchBytes], const Spec& spec, char conversion, const LFormatArg& arg)
{
    char format[16];
    scratch[0] = 0;
    switch (conversion) {
    case 'd':
    case 'i':
        BuildFormat(format, spec, true, "ll", conversion);
        std::snprintf(scratch, sizeof scratch, format, spec.width, spec.precision, static_cast<long long>(AsSigned(arg)));
        return;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        BuildFormat(format, spec, true, "ll", conversion);
        std::snprintf(scratch, sizeof scratch, format, spec.width, spec.precision,
                      static_cast<unsigned long long>(AsUnsigned(arg)));
        return;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        BuildFormat(format, spec, true, "", conversion);
        std::snprintf(scratch, sizeof scratch, format, spec.width, spec.precision, AsDouble(arg));
        return;
    case 'c':
        if (!IsNumber(arg))
            return;
        BuildFormat(format, spec, false, "", 'c');
        std::snprintf(scratch, sizeof scratch, format, spec.width, static_cast<int>(static_cast<unsigned char>(AsSigned(arg))));
        return;
    case 'p':
        BuildFormat(format, spec, false, "", 'p');
        std::snprintf(scratch, sizeof scratch, format, spec.width,
                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(AsSigned(arg))));
        return;
    default:
        return;
    }
}

template <class Writer>
void PutText(Writer& writer, const char* text)
{
    if (text)
        for (; *text; ++text)
            writer.Put(*text);
}

// 's': the string's characters, width and precision ignored; a null string
// puts nothing. A number passed for a string is shown in decimal.
template <class Writer>
void PutString(Writer& writer, const LFormatArg& arg)
{
    char scratch[kFormatScratchBytes];
    switch (arg.GetKind()) {
    case LFormatArg::Kind::String:
        PutText(writer, arg.GetText());
        return;
    case LFormatArg::Kind::Signed:
        std::snprintf(scratch, sizeof scratch, "%lld", static_cast<long long>(arg.GetSigned()));
        break;
    case LFormatArg::Kind::Unsigned:
        std::snprintf(scratch, sizeof scratch, "%llu", static_cast<unsigned long long>(arg.GetUnsigned()));
        break;
    case LFormatArg::Kind::Double:
        std::snprintf(scratch, sizeof scratch, "%g", arg.GetDouble());
        break;
    default:
        return;
    }
    PutText(writer, scratch);
}

}  // namespace

template <class Writer>
int tplprintf(Writer& writer, const char* format, LFormatArgs arguments)
{
    if (!format)
        return 0;
    std::size_t next = 0;
    const LFormatArg none{};
    auto takeArgument = [&]() -> const LFormatArg& {
        return next < arguments.count ? arguments.items[next++] : none;
    };

    for (const char* p = format; *p;) {
        const char c = *p++;
        if (c != '%') {
            writer.Put(c);
            continue;
        }
        const char* specStart = p;
        const Spec spec = ReadDirective(p);
        // Step 2: the conversion character.
        const char conversion = *p;
        if (!conversion)  // a lone '%' at the end puts nothing
            break;
        ++p;
        if (conversion == '%') {
            writer.Put('%');
        } else if (conversion == 's') {
            PutString(writer, takeArgument());
        } else if (conversion == 'n') {
            takeArgument();  // never written through
        } else {
            if (!std::strchr(kNumericConversions, conversion)) {
                // Not a conversion: shown as written, no argument taken.
                writer.Put('%');
                for (const char* q = specStart; q < p; ++q)
                    writer.Put(*q);
                continue;
            }
            const LFormatArg& arg = takeArgument();
            if (arg.GetKind() == LFormatArg::Kind::None)
                continue;  // missing argument: nothing
            char scratch[kFormatScratchBytes];
            FormatNumber(scratch, spec, conversion, arg);
            PutText(writer, scratch);
        }
    }
    return writer.Count();
}

template int tplprintf(LFixedLengthStringWriterTemplate<char>&, const char*, LFormatArgs);
template int tplprintf(LStringLongTemplateWriter<char>&, const char*, LFormatArgs);
template int tplprintf(LStringLongTemplateAppender<char>&, const char*, LFormatArgs);
