/*
 * Keeps the cart bytes as they lie in the chunk and turns them into named strings on request.
 * Callers fill the fixed part and the tag text through the accessors; ToHashTable then walks the
 * runs of equal-sized fields by name list and reads the rest at fixed offsets.
 */
#include "CART.h"

#include "LAudioTagHashTableSetters.h"
#include "LFormatFileIO.h"

#include <cstdio>
#include <cstring>

namespace {

// The 64-byte text fields from the title on, in file order.
constexpr const char* kTitleBlockNames[] = {"TITLE", "ARTIST", "CUTID", "CLIENTID", "CATEGORY", "CLASSIFICATION",
                                            "OUTCUE"};
// The order is the file order, since ToHashTable moves on 64 bytes per name; a name added or moved
// shifts the fields after it.
constexpr const char* kProducerBlockNames[] = {"PRODUCER", "PRODUCERAPPVERSION", "USERDEF"};

} // namespace

void CART::Clear()
{
    std::memset(fixed, 0, sizeof fixed);
    tagText.Free();
}

void CART::TerminateTextFields()
{
    fixed[kURLOffset + kURLBytes - 1] = 0;
    // The usage of timer i ends at 684 + 8 * i + 3, so the NULs go to bytes 687 to 743 in steps of
    // 8. The four value bytes behind each usage stay untouched.
    for (std::size_t i = 0; i < kPostTimerCount; ++i)
        fixed[kPostTimersOffset + i * kPostTimerBytes + kPostTimerUsageBytes - 1] = 0;
}

void CART::ToHashTable(LHashTable& table) const
{
    auto text = [this](std::size_t offset) { return reinterpret_cast<const char*>(fixed + offset); };
    SetHashTableString(table, "CARTVERSION", text(kVersionOffset), kVersionBytes);
    // Seven fields of 64 bytes from offset 4 end at 452, where the start date begins.
    std::size_t offset = kTitleOffset;
    for (const char* name : kTitleBlockNames) {
        // TerminateTextFields leaves these fields alone, so a full one has no NUL and must be read
        // by its length.
        SetHashTableStringNotNullTerminated(table, name, text(offset), kTextFieldBytes, false);
        offset += kTextFieldBytes;
    }
    SetHashTableString(table, "STARTDATE", text(kStartDateOffset), kDateBytes);
    SetHashTableString(table, "STARTTIME", text(kStartTimeOffset), kTimeBytes);
    SetHashTableString(table, "ENDDATE", text(kEndDateOffset), kDateBytes);
    SetHashTableString(table, "ENDTIME", text(kEndTimeOffset), kTimeBytes);
    offset = kProducerOffset;
    for (const char* name : kProducerBlockNames) {
        SetHashTableStringNotNullTerminated(table, name, text(offset), kTextFieldBytes, false);
        offset += kTextFieldBytes;
    }

    char value[32];
    // The cast to a signed type makes a stored 0xFFFFFFFF come out as -1 instead of 4294967295.
    std::snprintf(value, sizeof value, "%d", int(std::int32_t(LFormatGetLE32(fixed + kLevelReferenceOffset))));
    table.SetString("LEVELREFERENCE", value);
    for (std::size_t i = 0; i < kPostTimerCount; ++i) {
        const unsigned char* timer = fixed + kPostTimersOffset + i * kPostTimerBytes;
        char name[32];
        // Timers count from 1 in the table, from POSTTIMER1USAGE to POSTTIMER8USAGE.
        std::snprintf(name, sizeof name, "POSTTIMER%zuUSAGE", i + 1);
        SetHashTableString(table, name, reinterpret_cast<const char*>(timer), kPostTimerUsageBytes - 1);
        std::snprintf(name, sizeof name, "POSTTIMER%zuVALUE", i + 1);
        std::snprintf(value, sizeof value, "%d", int(std::int32_t(LFormatGetLE32(timer + kPostTimerUsageBytes))));
        table.SetString(name, value);
    }
    SetHashTableString(table, "URL", text(kURLOffset), kHashTableShortTextChars);
    SetHashTableString(table, "TAGTEXT", tagText, tagText.GetLength());
}
