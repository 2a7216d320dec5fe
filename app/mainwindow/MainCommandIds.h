#pragma once
// The main window's command ids and inter-window messages, one table: its
// own (CommandId, app/commands) and the video panel's (VideoCommand).
// MainDialog derives from the table and dispatches them by name.

#include "CommandIds.h"

#include "VVideoCommandIds.h"

struct MainCommand : VideoCommand, CommandId {
};
