// The command ids by name: every id the key and MIDI lists and the built-in
// controller maps hold is a named one, and no two names share an id (a
// user's stored key or MIDI choice would drive the wrong command).

#include "CommandIds.h"
#include "VKeyCommandTables.h"
#include "VMidiCommandMaps.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

TEST(CommandIds, EveryKeyAndMidiRowAndMapPairIsANamedCommand)
{
    struct List {
        const char* what;
        const VKeyCommandTableRow* rows;
        size_t count;
    };
    const List lists[] = {
        { "keyboard", kKeyboardCommandRows, kKeyboardCommandRowCount },
        { "MIDI", kMidiCommandRows, kMidiCommandRowCount },
    };
    for (const List& list : lists) {
        ASSERT_GT(list.count, 0u) << list.what;
        for (size_t i = 0; i < list.count; ++i) {
            const VKeyCommandTableRow& row = list.rows[i];
            ASSERT_GE(row.run, 1) << list.what << " " << row.name;
            for (int step = 0; step < row.run; ++step)
                EXPECT_TRUE(IsNamedCommand(row.command + step))
                    << list.what << " row \"" << row.name << "\" #" << step + 1 << ": " << row.command + step;
        }
    }
    for (int m = 0; m < kMidiMapCount; ++m)
        for (const MIDICommand* p = MidiMap(m); p->command != 0; ++p)
            EXPECT_TRUE(IsNamedCommand(p->command)) << MidiMapModel(m) << ": " << p->command;
    // The lookup itself: the ends of a run are in, the ids around a lone one out.
    EXPECT_TRUE(IsNamedCommand(CommandId::kFirstDeckCueA + CommandId::kCuePoints - 1));
    EXPECT_TRUE(IsNamedCommand(CommandId::kLastHelpLink));
    EXPECT_FALSE(IsNamedCommand(CommandId::kCmdResetEqA - 1));
    EXPECT_FALSE(IsNamedCommand(CommandId::kCmdPlayPauseB + 1)) << "deck C's slot has no name";
    EXPECT_FALSE(IsNamedCommand(0));
}

TEST(CommandIds, NoTwoNamesShareAnId)
{
    std::map<int, size_t> commandOwner; // id: the run holding it
    size_t index = 0;
    for (const CommandRun& run : kCommandRuns) {
        EXPECT_GE(run.count, 1) << "run " << index << " at " << run.first;
        EXPECT_GT(run.first, 0) << "run " << index;
        for (int id = run.first; id < run.first + run.count; ++id) {
            const auto [at, added] = commandOwner.emplace(id, index);
            EXPECT_TRUE(added) << "command " << id << " of run " << index << " is also in run " << at->second;
        }
        ++index;
    }
    EXPECT_EQ(commandOwner.size(), 279u) << "a run lost or gained ids";

    std::set<int> messages;
    for (const int id : kMessageIds) {
        EXPECT_GT(id, 0);
        EXPECT_TRUE(messages.insert(id).second) << "message " << id << " has two names";
    }
    EXPECT_EQ(messages.size(), 78u);
}

} // namespace
