/*
 * Turns the text of one load into characters, names, attribute values and entity bytes for the
 * element parser. All reading goes through GetChar, which folds line breaks and keeps the line and
 * column for messages. Names and values share ReadToken, which hands references to ReadEntity. The
 * first error stays in the caller's buffer, and the stop flag, once set, stays set and ends the
 * parser's loops.
 */
#include "LXMLLoader.h"

#include "LProcessInterface.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kErrorPositionFormat = "Ln %d, Col %d: %s";
constexpr const char* kAmpersandMessage =
    "Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the '&' with "
    "'&amp;' or add a ';' at the end of the control string.";
// An entity name is read up to this many characters before its ';'.
constexpr std::size_t kMaxEntityNameChars = 23;
constexpr std::size_t kCommentMarkChars = 3;      // "!--"
constexpr std::size_t kDeclarationMarkChars = 8;  // "!DOCTYPE", "![CDATA["
constexpr unsigned long kMaxCodePoint = 0x10FFFF;
constexpr unsigned long kReplacementCharacter = 0xFFFD;

bool IsNameEnd(char c)
{
    // CR is not listed because GetChar has already turned it into LF.
    return c == '\t' || c == '\n' || c == ' ' || c == '/' || c == '=' || c == '>';
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A character reference as UTF-8: the text is UTF-8, so a reference names a
// character, never a byte. 0 stays one NUL byte; what is no character
// becomes U+FFFD.
void AppendCodePoint(std::string& out, unsigned long code)
{
    if (code > kMaxCodePoint || (code >= 0xD800 && code <= 0xDFFF))
        code = kReplacementCharacter;
    // The lead byte tells the length and each following byte carries six bits: 0xE9 becomes C3 A9,
    // 0x20AC becomes E2 82 AC, and 0x1F600 becomes F0 9F 98 80.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// "#x..." : the hexadecimal digits, other characters skipped.
unsigned long HexReference(const char* digits)
{
    unsigned long value = 0;
    for (; *digits; ++digits) {
        const int d = HexDigitValue(*digits);
        if (d < 0)
            continue;
        // "41" gives 4 * 16 + 1 = 65. Without any digit the value stays 0, which AppendCodePoint
        // writes as a NUL byte.
        value = value * 16 + static_cast<unsigned long>(d);
        if (value > kMaxCodePoint)
            return kMaxCodePoint + 1;  // stays out of range, never wraps
    }
    return value;
}

// "#..." : base 10 as strtol reads it.
unsigned long DecimalReference(const char* digits)
{
    // strtol sets errno only on failure, so an old ERANGE would otherwise be taken for one of this
    // call.
    errno = 0;
    const long value = std::strtol(digits, nullptr, 10);
    // Negative and overflowing numbers become one value past the range, which AppendCodePoint
    // replaces by U+FFFD.
    if (value < 0 || errno == ERANGE)
        return kMaxCodePoint + 1;
    return static_cast<unsigned long>(value);
}

}  // namespace

LXMLLoader::LXMLLoader(const char* text, char* error, LProcessInterface* job)
    : m_text(text ? text : ""), m_error(error), m_job(job)
{
    // An empty buffer means that no error was recorded, so it must be cleared before reading
    // starts.
    if (m_error)
        m_error[0] = 0;
}

char LXMLLoader::GetChar()
{
    const char c = m_text[m_position];
    // The position does not move past the terminator, so further calls keep returning 0 and
    // callers may read again after the end.
    if (c == 0)
        return 0;
    ++m_position;
    if (c == '\r' || c == '\n') {
        const char other = c == '\r' ? '\n' : '\r';
        // Only the other break character completes a pair: CR LF counts as one line, LF LF as two.
        if (m_text[m_position] == other)
            ++m_position;
        ++m_line;
        m_column = 1;
        return '\n';
    }
    // Columns count bytes, so a character of two UTF-8 bytes advances the column by 2.
    ++m_column;
    return c;
}

char LXMLLoader::PeekChar() const
{
    const char c = m_text[m_position];
    return c == '\r' ? '\n' : c;
}

void LXMLLoader::RecordError(const char* message)
{
    if (!m_error || m_error[0])
        return;
    // The position is where reading stands now, which is usually behind the start of the faulty
    // construct.
    LStringShortTemplate<char> text(LStringPrintFormatTemplate<char>(kErrorPositionFormat), m_line, m_column,
                                    message);
    // The extra byte is the terminator. The formatted text must fit the kErrorBytes buffer.
    std::memcpy(m_error, text.c_str(), text.GetLength() + 1);
}

void LXMLLoader::ReadEntity(std::string& out)
{
    char name[kMaxEntityNameChars + 1];
    std::size_t length = 0;
    for (;;) {
        const char c = GetChar();
        if (c == ';')
            break;
        // The ';' is tested before the length, so a name of exactly 23 characters is still
        // accepted. The characters read so far are consumed, not given back as text.
        if (c == ' ' || c == '\t' || c == '\n' || c == 0 || length == kMaxEntityNameChars) {
            RecordError(kAmpersandMessage);
            // In "a&b c" the blank ends the reference, the collected text becomes "a", NUL, "c",
            // and only "a" is stored.
            out.push_back(0);
            return;
        }
        name[length++] = c;
    }
    name[length] = 0;
    static const struct {
        const char* name;
        char value;
    } kPredefined[] = {{"amp", '&'}, {"gt", '>'}, {"lt", '<'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entity : kPredefined) {
        if (std::strcmp(name, entity.name) == 0) {
            out.push_back(entity.value);
            return;
        }
    }
    // Must precede the decimal case, since "#x" begins with '#' as well.
    if (name[0] == '#' && name[1] == 'x') {
        AppendCodePoint(out, HexReference(name + 2));
        return;
    }
    if (name[0] == '#') {
        AppendCodePoint(out, DecimalReference(name + 1));
        return;
    }
    // Any other entity (external ones included) is never resolved.
    out.push_back('&');
}

template <class Store>
char LXMLLoader::ReadToken(Store&& store, std::size_t limit, bool isName, char* nameBuffer)
{
    std::size_t stored = 0;
    char quote = 0;
    std::string entity;
    for (;;) {
        const char c = GetChar();
        if (c == 0)
            return 0;
        // Inside quotes the ending characters are ordinary, so "a > b" is one value. The quotes
        // themselves are not stored, and the other kind of quote inside them is.
        if (!quote) {
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            if (IsNameEnd(c))
                return c;
        } else if (c == quote) {
            quote = 0;
            continue;
        }
        // A reference may give several bytes, so plain characters take the same path. Decoded
        // bytes are not tested as quotes or endings: &quot; does not close a value.
        entity.clear();
        if (c == '&')
            ReadEntity(entity);
        else
            entity.push_back(c);
        for (char byte : entity) {
            // Bytes over the limit are dropped, but the token is still read to its end so that the
            // position is right for what follows.
            if (stored >= limit)
                break;
            store(byte);
            ++stored;
            if (!isName)
                continue;
            // Comments and declarations end their name at the mark itself,
            // whatever follows.
            if (stored == kCommentMarkChars && std::memcmp(nameBuffer, "!--", kCommentMarkChars) == 0)
                return nameBuffer[kCommentMarkChars - 1];
            if (stored == kDeclarationMarkChars && (std::memcmp(nameBuffer, "!DOCTYPE", kDeclarationMarkChars) == 0 ||
                                                    std::memcmp(nameBuffer, "![CDATA[", kDeclarationMarkChars) == 0))
                return nameBuffer[kDeclarationMarkChars - 1];
        }
    }
}

char LXMLLoader::ReadName(char* name)
{
    std::size_t length = 0;
    // The zeros provide the terminator, since ReadToken stores at most kNameBytes - 1 bytes and
    // adds none itself.
    std::memset(name, 0, kNameBytes);
    return ReadToken([&](char byte) { name[length++] = byte; }, kNameBytes - 1, true, name);
}

char LXMLLoader::ReadAttributeValue(std::string& value)
{
    value.clear();
    if (PeekChar() == ' ')
        GetChar();
    // The null buffer is never read, because the mark tests run only for names.
    return ReadToken([&](char byte) { value.push_back(byte); }, SIZE_MAX, false, nullptr);
}

bool LXMLLoader::IsToStop(std::size_t& checkPoint)
{
    if (m_stopped)
        return true;
    // Each LoadData call has its own checkPoint, while the position also advances through
    // children, so the job may be asked right after a long child.
    if (m_position - checkPoint >= kStopCheckIntervalChars) {
        checkPoint = m_position;
        if (m_job && m_job->IsToStop())
            m_stopped = true;
    }
    return m_stopped;
}

bool LXMLLoader::EnterElement()
{
    // The root is not counted, so 256 nested elements are accepted and the next one is refused.
    if (m_depth >= kMaxNestingDepth) {
        RecordErrorFormat("Elements are nested more than %d deep; the rest of the file is not read.",
                          kMaxNestingDepth);
        // The flag ends the loops of all enclosing elements too, as each of them tests it.
        m_stopped = true;
        return false;
    }
    ++m_depth;
    return true;
}
