#pragma once
// A shown window the editors' panels are embedded in: it records the
// commands and messages they send it, and runs the loop until they arrive.

#include "LInterWinMessageHandler.h"
#include "support/ControlTestWindow.h"

#include <algorithm>
#include <vector>

// Draws the window and writes it as a PNG.
inline void SaveWindowPicture(LWindow& window, const char* name)
{
    Drain();
    cairo_surface_t* surface = RenderWidget(window.GetGtkWindow());
    WriteScreenshot(name, surface);
    cairo_surface_destroy(surface);
}

class EffectOwner : public ControlTestWindow, public LInterWinMessageHandler {
public:
    struct Message {
        int id;
        long a, b;
    };
    std::vector<Message> messages;

    bool Open(int width, int height)
    {
        if (!CreateResizableModelessWindow(width, height))
            return false;
        ShowWindow(true);
        return RunLoopUntil([&] { return GetGtkWindow() != nullptr && gtk_widget_get_mapped(GetGtkWindow()); });
    }
    void Listen(int id) { HandleInterWinMessage(*this, id); }
    void EvInterWinMessage(int id, long a, long b) override { messages.push_back({ id, a, b }); }
    int CommandCount(int id) const { return int(std::count(commands.begin(), commands.end(), id)); }
};
