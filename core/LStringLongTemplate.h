// The growable heap string. Text is UTF-8. An empty string may have no buffer
// at all; readers treat that as the empty text (c_str() never returns null).
#pragma once

#include <cstdint>

#include "LFormat.h"

template <class C>
class LStringLongTemplate {
public:
    // Room reserved before formatting so that short texts never reallocate.
    static constexpr std::uint32_t kFormatReserveBytes = 260;

    LStringLongTemplate() = default;
    LStringLongTemplate(const C* text);
    LStringLongTemplate(const LStringLongTemplate& other);
    LStringLongTemplate(LStringLongTemplate&& other) noexcept;
    ~LStringLongTemplate();

    LStringLongTemplate& operator=(const C* text);
    LStringLongTemplate& operator=(const LStringLongTemplate& other);
    LStringLongTemplate& operator=(LStringLongTemplate&& other) noexcept;

    // Makes room for size bytes (terminator included); never shrinks.
    void GrowToSize(std::uint32_t size);
    // Appends text, growing to exactly the needed size; returns the buffer.
    C* Append(const C* text);
    // The count characters of source from start, or empty with no buffer when
    // start is at or past the source's end or count is 0.
    void AssignSubString(const C* source, std::uint32_t start, std::uint32_t count);

    // Replaces the text by the formatted one; returns the new length.
    template <class... A>
    int sprintf(const C* format, const A&... arguments);
    // Appends the formatted text; returns the new total length.
    template <class... A>
    int tsprintfappend(const C* format, const A&... arguments);

    // Length 0, keeping the buffer (when there is one).
    void Empty();
    // Frees the buffer: empty with no buffer.
    void Free();
    // Sets the length after the buffer was written directly and stores the
    // terminator there; length must be below the capacity.
    void SetLength(std::uint32_t length);
    // Takes over a buffer allocated with new C[capacity] that holds length
    // characters and a terminator.
    void Adopt(C* buffer, std::uint32_t length, std::uint32_t capacity);

    C* GetBuffer() const { return m_buffer; }
    std::uint32_t GetLength() const { return m_length; }
    std::uint32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }
    const C* c_str() const;
    operator const C*() const { return c_str(); }

private:
    C* m_buffer = nullptr;
    std::uint32_t m_length = 0;
    std::uint32_t m_capacity = 0;

    template <class>
    friend class LStringLongTemplateWriter;
    template <class>
    friend class LStringLongTemplateAppender;
    void PutChar(C c);
};

// Writer for formatting that replaces a long string's text; the calling
// function stores the terminator. The buffer quadruples when full.
template <class C>
class LStringLongTemplateWriter {
public:
    explicit LStringLongTemplateWriter(LStringLongTemplate<C>& target) : m_target(target) {}
    void Put(C c) { m_target.PutChar(c); }
    int Count() const { return static_cast<int>(m_target.GetLength()); }

private:
    LStringLongTemplate<C>& m_target;
};

// Writer for formatting that appends to a long string's text.
template <class C>
class LStringLongTemplateAppender {
public:
    explicit LStringLongTemplateAppender(LStringLongTemplate<C>& target) : m_target(target) {}
    void Put(C c) { m_target.PutChar(c); }
    int Count() const { return static_cast<int>(m_target.GetLength()); }

private:
    LStringLongTemplate<C>& m_target;
};

template <class C>
template <class... A>
int LStringLongTemplate<C>::sprintf(const C* format, const A&... arguments)
{
    GrowToSize(kFormatReserveBytes);
    m_length = 0;
    LStringLongTemplateWriter<C> writer(*this);
    LFormatToWriter(writer, format, arguments...);
    m_buffer[m_length] = 0;
    return static_cast<int>(m_length);
}

template <class C>
template <class... A>
int LStringLongTemplate<C>::tsprintfappend(const C* format, const A&... arguments)
{
    GrowToSize(kFormatReserveBytes);
    LStringLongTemplateAppender<C> appender(*this);
    LFormatToWriter(appender, format, arguments...);
    m_buffer[m_length] = 0;
    return static_cast<int>(m_length);
}

// Same as the member sprintf.
template <class... A>
int sprintf(LStringLongTemplate<char>& target, const char* format, const A&... arguments)
{
    return target.sprintf(format, arguments...);
}

extern template class LStringLongTemplate<char>;
