// One pass over a library file in the layout this program writes: no tree,
// so a large library loads at about the speed of reading the text. Whatever
// the pass does not know is left to the document reader.
#include "LPlayList.h"
#include "LProcessInterface.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxNameChars = 100;
constexpr std::size_t kStopCheckItems = 2048;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void SkipSpace(const char*& p)
{
    while (IsSpace(*p))
        ++p;
}

bool Take(const char*& p, const char* literal)
{
    const std::size_t length = std::strlen(literal);
    if (std::strncmp(p, literal, length) != 0)
        return false;
    p += length;
    return true;
}

bool IsNameChar(char c, bool first)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

// A plain element name; empty when there is none (the caller gives up).
std::string_view ReadName(const char*& p)
{
    const char* start = p;
    while (IsNameChar(*p, p == start) && std::size_t(p - start) < kMaxNameChars)
        ++p;
    return { start, std::size_t(p - start) };
}

void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

int DigitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One entity after '&': the five named ones and character references to a
// code point other than 0 and the surrogates; false for any other, which
// the document reader then judges.
bool TakeEntity(const char*& p, std::string& out)
{
    static const struct {
        const char* text;
        char value;
    } kNamed[] = { { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' } };
    for (const auto& entity : kNamed)
        if (Take(p, entity.text)) {
            out.push_back(entity.value);
            return true;
        }
    if (*p != '#')
        return false;
    const bool hex = p[1] == 'x';
    const char* digits = p + (hex ? 2 : 1);
    unsigned long code = 0;
    int count = 0;
    for (int d; (d = DigitValue(digits[count], hex)) >= 0 && count < 8; ++count)
        code = code * (hex ? 16 : 10) + unsigned(d);
    if (count == 0 || count == 8 || digits[count] != ';' || code == 0 || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return false;
    AppendUtf8(out, code);
    p = digits + count + 1;
    return true;
}

// The text of a field up to its '<'. Raw carriage returns are left to the
// document reader, which joins line ends.
bool ReadText(const char*& p, std::string& out)
{
    out.clear();
    for (;;) {
        const char* run = p;
        while (*p != '<' && *p != '&' && *p != '\r' && *p != 0)
            ++p;
        out.append(run, std::size_t(p - run));
        if (*p == '<')
            return true;
        if (*p != '&')
            return false;
        ++p;
        if (!TakeEntity(p, out))
            return false;
    }
}

// The rest of an XML declaration: plain name="value" pairs up to "?>".
bool SkipDeclaration(const char*& p)
{
    for (;;) {
        SkipSpace(p);
        if (Take(p, "?>"))
            return true;
        if (ReadName(p).empty() || !Take(p, "="))
            return false;
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;
        while (*p != quote) {
            if (*p == 0 || *p == '<' || *p == '>' || *p == '&' || *p == '?')
                return false;
            ++p;
        }
        ++p;
    }
}

} // namespace

LPlayList::QuickRead LPlayList::LoadXmlTextQuick(LProcessInterface& job, const char* text)
{
    const char* p = text;
    if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    SkipSpace(p);
    if (Take(p, "<?xml ") && !SkipDeclaration(p))
        return QuickRead::kNotPlain;
    SkipSpace(p);
    std::vector<std::unique_ptr<LPlayItem>> items;
    std::string value;
    bool anyList = false;
    while (*p != 0) {
        if (!Take(p, "<playlist>"))
            return QuickRead::kNotPlain;
        anyList = true;
        for (;;) {
            SkipSpace(p);
            if (Take(p, "</playlist>"))
                break;
            if (!Take(p, "<playitem>"))
                return QuickRead::kNotPlain;
            auto item = std::make_unique<LPlayItem>();
            LItemAttributes::Filler fields(item->m_attributes);
            for (;;) {
                SkipSpace(p);
                if (Take(p, "</playitem>"))
                    break;
                if (*p != '<')
                    return QuickRead::kNotPlain;
                ++p;
                const std::string_view name = ReadName(p);
                if (name.empty())
                    return QuickRead::kNotPlain;
                if (Take(p, "/>"))
                    continue; // an empty field sets nothing
                if (!Take(p, ">") || !ReadText(p, value) || !Take(p, "</"))
                    return QuickRead::kNotPlain;
                if (ReadName(p) != name || !Take(p, ">"))
                    return QuickRead::kNotPlain;
                if (value.empty())
                    continue;
                if (name == "path")
                    item->m_path = value;
                else
                    fields.Set(name, std::string_view(value));
            }
            fields.Finish();
            items.push_back(std::move(item));
            if (items.size() % kStopCheckItems == 0 && job.IsToStop())
                return QuickRead::kStopped;
        }
        SkipSpace(p);
    }
    if (!anyList)
        return QuickRead::kNotPlain;
    if (job.IsToStop())
        return QuickRead::kStopped;
    for (auto& item : items)
        Link(item.release());
    return QuickRead::kRead;
}
