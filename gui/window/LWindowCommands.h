#pragma once
// Command ids with a fixed meaning in every window, and the record a command
// travels in.

#include "EventLoop.h"

#include <cstdint>

constexpr int32_t LCommandCode(const char (&code)[5])
{
    return static_cast<int32_t>(platform::FourCC(code));
}

constexpr int32_t kCmdOk = LCommandCode("ok  ");
constexpr int32_t kCmdCancel = LCommandCode("not!");
constexpr int32_t kCmdHelp = LCommandCode("ahlp");
constexpr int32_t kCmdQuit = LCommandCode("quit");
constexpr int32_t kCmdQuitAfterCancel = LCommandCode("ExNc");
constexpr int32_t kCmdToggleToolbar = 9500;

// Where a command came from (bits of LCommandRecord::attributes).
constexpr uint32_t kCommandFromMenu = 1u << 0;
constexpr uint32_t kCommandFromControl = 1u << 1;
constexpr uint32_t kCommandFromWindow = 1u << 2;

class LWindow;

struct LCommandRecord {
    uint32_t attributes = 0;
    int32_t id = 0;
    void* sourceControl = nullptr; // the control widget a command names, if any
};

// The queued events of the framework (class 'cmds' on the application loop).
constexpr uint32_t kEventClassCommand = platform::FourCC("cmds");
constexpr uint32_t kEventCommandProcess = 1;
