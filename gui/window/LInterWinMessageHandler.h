#pragma once
// The mix-in of a window that receives numbered inter-window messages with two
// values. Declaring any id installs the handler once; every message sent to the
// window then reaches EvInterWinMessage, which tells the ids apart.

#include <cstdint>

class LWindow;

class LInterWinMessageHandler {
public:
    LInterWinMessageHandler() = default;
    virtual ~LInterWinMessageHandler();
    LInterWinMessageHandler(const LInterWinMessageHandler&) = delete;
    LInterWinMessageHandler& operator=(const LInterWinMessageHandler&) = delete;

    virtual void EvInterWinMessage(int id, long a, long b) = 0;

    void HandleInterWinMessage(LWindow& window, int id);
    void InterWinMessageHandlerDestroy();
    bool IsInterWinMessageHandlerInstalled() const { return m_window != 0; }

private:
    uint32_t m_window = 0; // the window's handle: it may go first
};
