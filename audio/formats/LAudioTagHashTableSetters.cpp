/*
 * Cuts tag text to a byte limit, converts it to UTF-8 and puts it in the table under the given
 * name. The overloads differ in how they work out the limit; LTagTextLength then gives the count
 * to take, and Store does the conversion and the SetString call.
 */
#include "LAudioTagHashTableSetters.h"

#include "LTagText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void Store(LHashTable& table, const char* name, const char* text, std::size_t count)
{
    table.SetString(name, LTagTextToUTF8(text, count).c_str());
}

} // namespace

void SetHashTableString(LHashTable& table, const char* name, const char* text, std::size_t maxLength)
{
    // A null text is stored as an empty string, so the name is set either way.
    if (!text)
        text = "";
    const std::size_t limit = std::min(maxLength, kHashTableShortTextChars);
    Store(table, name, text, LTagTextLength(text, limit));
}

void SetHashTableString(LHashTable& table, const char* name, const LStringLongTemplate<char>& string,
                        std::size_t maxLength)
{
    const std::size_t length = std::min<std::size_t>(string.GetLength(), maxLength);
    Store(table, name, string.c_str(), LTagTextLength(string.c_str(), length));
}

void SetHashTableString(LHashTable& table, const char* name, const char* text, std::size_t maxLength, bool isLong)
{
    if (!text)
        text = "";
    // The long form skips the short-text cap, so maxLength alone limits it.
    if (isLong)
        Store(table, name, text, LTagTextLength(text, maxLength));
    else
        SetHashTableString(table, name, text, maxLength);
}

void SetHashTableStringNotNullTerminated(LHashTable& table, const char* name, const LStringLongTemplate<char>& string,
                                         std::size_t width)
{
    // Returning early keeps width - 1 from wrapping round to the largest size_t, which would lift
    // the limit.
    if (width == 0)
        return table.SetString(name, "");
    SetHashTableString(table, name, string, width - 1);
}

void SetHashTableStringNotNullTerminated(LHashTable& table, const char* name, const char* text, std::size_t width,
                                         bool isLong)
{
    const std::size_t limit = isLong ? width : std::min(width, LHashTable::kStringBytes);
    if (limit == 0)
        return table.SetString(name, "");
    Store(table, name, text, LTagTextLength(text, limit - 1));
}
