#include "LCommandLineArgumentStringExpander.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kEscape = '\\';

}  // namespace

bool LCommandLineArgumentStringExpander::NextArgument()
{
    // A fresh argument.
    m_argument.Empty();
    LStringLongTemplateAppender<char> argument(m_argument);
    // Control characters and blanks before it are skipped.
    while (*m_cursor >= 1 && *m_cursor <= kBlank)
        ++m_cursor;
    // Characters up to a blank outside quotes or a closing quote.
    bool quoted = false;
    while (*m_cursor) {
        const char c = *m_cursor++;
        if (c == kBlank && !quoted)
            break;
        if (c == kQuote) {
            if (quoted)
                break;
            quoted = true;
            continue;
        }
        if (c == kEscape && *m_cursor == kBlank) {
            argument.Put(kBlank);
            ++m_cursor;
            continue;
        }
        argument.Put(c);
    }
    if (m_argument.GetBuffer())
        m_argument.SetLength(m_argument.GetLength());
    // An empty argument means the end.
    return !m_argument.IsEmpty();
}

int LCommandLineArgumentStringExpander::GetArgumentCount(const char* text) const
{
    LCommandLineArgumentStringExpander expander(text);
    int count = 0;
    while (expander.NextArgument())
        ++count;
    return count > 0 ? count - 1 : 0;
}
