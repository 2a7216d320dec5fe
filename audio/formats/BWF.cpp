/*
 * Keeps the bext bytes exactly as they lie in the chunk and turns them into named strings on
 * request. Callers fill the fixed part and the coding history through the accessors, and
 * ToHashTable picks each field out by its offset.
 */
#include "BWF.h"

#include "LAudioTagHashTableSetters.h"
#include "LFormatFileIO.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr std::size_t kVersionMaxChars = 6;
}

void BWF::Clear()
{
    std::memset(fixed, 0, sizeof fixed);
    codingHistory.Free();
}

void BWF::TerminateTextFields()
{
    // Date and time get no NUL: ToHashTable passes their full 10 and 8 bytes as the limit.
    fixed[kDescriptionOffset + kDescriptionBytes - 1] = 0;
    fixed[kOriginatorOffset + kOriginatorBytes - 1] = 0;
    fixed[kReferenceOffset + kReferenceBytes - 1] = 0;
}

void BWF::ToHashTable(LHashTable& table) const
{
    auto text = [this](std::size_t offset) { return reinterpret_cast<const char*>(fixed + offset); };
    SetHashTableString(table, "COMMENT", text(kDescriptionOffset), kDescriptionBytes - 1);
    SetHashTableString(table, "ORIGINATOR", text(kOriginatorOffset), kOriginatorBytes - 1);
    SetHashTableString(table, "REFERENCE", text(kReferenceOffset), kReferenceBytes - 1);
    SetHashTableString(table, "DATE", text(kDateOffset), kDateBytes);
    SetHashTableString(table, "TIME", text(kTimeOffset), kTimeBytes);

    char number[32];
    std::snprintf(number, sizeof number, "%u", unsigned(LFormatGetLE32(fixed + kTimeRefLowOffset)));
    table.SetString("TIMEREFLOW", number);
    std::snprintf(number, sizeof number, "%u", unsigned(LFormatGetLE32(fixed + kTimeRefHighOffset)));
    table.SetString("TIMEREFHIGH", number);
    // The version goes out in hexadecimal, so a stored 0x0010 becomes "10".
    std::snprintf(number, sizeof number, "%x", unsigned(LFormatGetLE16(fixed + kVersionOffset)));
    SetHashTableString(table, "BWFVERSION", number, kVersionMaxChars);

    // A UMID is binary: each byte as its unsigned value, each followed by a comma.
    std::string umid;
    // Zero bytes are kept, so the text holds 64 numbers whatever the content: bytes 1, 0, 255 give
    // "1,0,255,".
    for (std::size_t i = 0; i < kUMIDBytes; ++i) {
        std::snprintf(number, sizeof number, "%u,", unsigned(fixed[kUMIDOffset + i]));
        umid += number;
    }
    table.SetString("UMID", umid.c_str());
    SetHashTableString(table, "CODINGHISTORY", codingHistory, codingHistory.GetLength());
}
