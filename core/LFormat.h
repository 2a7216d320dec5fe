// The printf-style formatter of the string classes.
//
// Arguments are captured with their real type (LFormatArg) before the format
// is read, so a `long`, a `size_t` or a pointer is never read with the wrong
// width. The grammar is printf's: '%', flags ("-+#0"), a width, a '.' and a
// precision, length modifiers (accepted and ignored, the argument's own type
// decides), then the conversion character. 's' ignores width and precision;
// a character that is no conversion is put as written with its
// directive, taking no argument; 'n' takes one and writes nothing. A
// conversion of one argument yields at most kFormatScratchBytes - 1
// characters; writers drop what passes their own limit.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Room of the scratch buffer one numeric conversion is formatted into.
inline constexpr std::size_t kFormatScratchBytes = 260;

// One formatter argument together with the type it was passed as.
class LFormatArg {
public:
    enum class Kind : std::uint8_t { None, Signed, Unsigned, Double, String, Pointer };

    constexpr LFormatArg() = default;

    template <std::integral T>
    constexpr LFormatArg(T value)
        : m_kind(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned), m_bytes(sizeof(T))
    {
        if constexpr (std::is_signed_v<T>)
            m_signed = value;
        else
            m_unsigned = value;
    }

    template <class E>
        requires std::is_enum_v<E>
    constexpr LFormatArg(E value) : LFormatArg(static_cast<std::underlying_type_t<E>>(value))
    {
    }

    constexpr LFormatArg(double value) : m_kind(Kind::Double), m_double(value) {}
    constexpr LFormatArg(float value) : m_kind(Kind::Double), m_double(value) {}
    constexpr LFormatArg(long double value) : m_kind(Kind::Double), m_double(static_cast<double>(value)) {}

    constexpr LFormatArg(const char* text) : m_kind(Kind::String), m_text(text) {}
    constexpr LFormatArg(char* text) : m_kind(Kind::String), m_text(text) {}
    constexpr LFormatArg(std::nullptr_t) : m_kind(Kind::Pointer), m_pointer(nullptr) {}

    template <class T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    constexpr LFormatArg(T* pointer) : m_kind(Kind::Pointer), m_pointer(pointer)
    {
    }

    // Any string object with c_str() (our string classes, std::string).
    template <class T>
        requires requires(const T& t) {
            { t.c_str() } -> std::convertible_to<const char*>;
        }
    LFormatArg(const T& text) : m_kind(Kind::String), m_text(text.c_str())
    {
    }

    Kind GetKind() const { return m_kind; }
    // Size in bytes of the integer type the value was passed as.
    unsigned GetBytes() const { return m_bytes; }
    std::int64_t GetSigned() const { return m_signed; }
    std::uint64_t GetUnsigned() const { return m_unsigned; }
    double GetDouble() const { return m_double; }
    const char* GetText() const { return m_text; }
    const void* GetPointer() const { return m_pointer; }

private:
    Kind m_kind = Kind::None;
    std::uint8_t m_bytes = 0;
    union {
        std::int64_t m_signed = 0;
        std::uint64_t m_unsigned;
        double m_double;
        const char* m_text;
        const void* m_pointer;
    };
};

// The argument list of one formatting call.
struct LFormatArgs {
    const LFormatArg* items = nullptr;
    std::size_t count = 0;
};

// Writes into a caller's buffer of at least limit + 1 characters. Characters
// past the limit are dropped; the writer never stores a terminator, its
// maker does (usually with Terminate()).
template <class C>
struct LFixedLengthStringWriterTemplate {
    C* buffer;
    std::uint32_t position;
    std::uint32_t limit;

    LFixedLengthStringWriterTemplate(C* target, std::uint32_t maxChars, std::uint32_t start = 0)
        : buffer(target), position(start), limit(maxChars)
    {
    }
    void Put(C c)
    {
        if (position < limit)
            buffer[position++] = c;
    }
    void Terminate() { buffer[position] = 0; }
    int Count() const { return static_cast<int>(position); }
};

// The engine: formats onto any writer (fixed-length, long-string writer or
// appender). A null format produces nothing and returns 0; otherwise returns
// the writer's count afterwards (the long string's length, or the fixed
// writer's position).
template <class Writer>
int tplprintf(Writer& writer, const char* format, LFormatArgs arguments);

// Captures the arguments with their types and runs the engine.
template <class Writer, class... A>
int LFormatToWriter(Writer& writer, const char* format, const A&... arguments)
{
    const LFormatArg items[sizeof...(A) + 1] = {LFormatArg(arguments)..., LFormatArg()};
    return tplprintf(writer, format, LFormatArgs{items, sizeof...(A)});
}

// Formats onto a fixed-length writer at its current position, so several
// calls append to one buffer; no terminator is written.
template <class... A>
int tplwprintf(LFixedLengthStringWriterTemplate<char>& writer, const char* format, const A&... arguments)
{
    return LFormatToWriter(writer, format, arguments...);
}
