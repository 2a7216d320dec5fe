#pragma once
// The main window's command ids and inter-window messages, one table: its
// own (CommandId, app/commands) and the video panel's (VideoCommand).
// MainDialog derives from the table, so the shell names them without a prefix.

#include "CommandIds.h"

#include "VVideoCommandIds.h"

struct MainCommand : VideoCommand, CommandId {
};
