#pragma once
// A window that holds a library panel and records what the panel passes on:
// its messages (with the text of an edited cell) and commands.

#include "support/ControlTestWindow.h"
#include "LInterWinMessageHandler.h"
#include "VAudioLibraryGui.h"

#include <string>
#include <vector>

struct LibraryMessage {
    int id;
    long a;
    long b;
    std::string text; // the edited text of messages 14 and 38
};

class LibraryHostWindow : public ControlTestWindow, public LInterWinMessageHandler {
public:
    bool OpenHost(int width, int height)
    {
        if (!Open(width, height))
            return false;
        for (int id : VAudioLibraryGui::kMessages)
            HandleInterWinMessage(*this, id);
        return true;
    }
    ~LibraryHostWindow() override { InterWinMessageHandlerDestroy(); }
    void EvInterWinMessage(int id, long a, long b) override
    {
        LibraryMessage m { id, a, b, "" };
        if ((id == 14 || id == 38) && b != 0)
            m.text = reinterpret_cast<const char*>(b);
        messages.push_back(m);
    }
    // The messages with that id, in order.
    std::vector<LibraryMessage> Messages(int id) const
    {
        std::vector<LibraryMessage> found;
        for (const LibraryMessage& m : messages)
            if (m.id == id)
                found.push_back(m);
        return found;
    }
    std::vector<LibraryMessage> messages;
};
