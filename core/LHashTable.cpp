/*
 * Stores and reads named text values on top of the ordered tree, which supplies lookup, insertion
 * and removal. The setters all end in SetString, which adds to the owner's change counter only
 * when the stored contents really differ. The typed getters copy the value through GetString into
 * a fixed buffer and hand it to a static parser, so they see the same cut text as any other
 * reader.
 */
#include "LHashTable.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kIntTextBytes = 16;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

void LHashTable::SetString(const char* name, const char* value)
{
    name = OrEmpty(name);
    value = OrEmpty(value);
    if (Node* node = Find(name)) {
        // The same text again is no change: an owner need not save anything.
        if (node->value == value)
            return;
        node->value = value;
    } else {
        Add(name, value);
    }
    Changed();
}

void LHashTable::SetParmBottom(const char* name, const char* value)
{
    SetString(name, value);
}

void LHashTable::SetInt(const char* name, int value)
{
    char text[kIntTextBytes];
    std::snprintf(text, sizeof text, "%d", value);
    SetString(name, text);
}

const char* LHashTable::GetParm(const char* name, const char* def) const
{
    const Node* node = Find(OrEmpty(name));
    return node ? node->value.c_str() : def;
}

void LHashTable::GetString(const char* name, const char* def, char* out, std::size_t outBytes) const
{
    // With no room even for the NUL nothing is written; outBytes - 1 below would wrap around to a
    // huge size.
    if (outBytes == 0)
        return;
    // GetParm returns def itself for an absent name, and def may be null.
    const char* text = OrEmpty(GetParm(name, def));
    std::size_t length = std::strlen(text);
    if (length > outBytes - 1)
        length = outBytes - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

int LHashTable::GetInt(const char* name, int def) const
{
    char text[kStringBytes];
    // The empty default makes a missing entry look like an empty value, and the parser answers def
    // for both.
    GetString(name, "", text);
    return IntFromText(text, def);
}

bool LHashTable::GetBool(const char* name, bool def) const
{
    char text[kStringBytes];
    GetString(name, "", text);
    return BoolFromText(text, def);
}

int LHashTable::IntFromText(const char* text, int def)
{
    if (text[0] == '\0')
        return def;
    // A long is wider than an int here: saturate as a 32-bit strtol would.
    long value = std::strtol(text, nullptr, 10);
    // For example "3000000000" gives 2147483647.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool LHashTable::BoolFromText(const char* text, bool def)
{
    if (text[0] == '\0')
        return def;
    return text[0] == '1';
}

void LHashTable::DeleteField(const char* name)
{
    if (Node* node = Find(OrEmpty(name))) {
        DeleteNode(node);
        Changed();
    }
}
