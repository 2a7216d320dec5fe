#pragma once
// A responsive wait owned by a window: it ends as soon as its window goes
// (closed or deleted), so a loop waiting for the user never outlives it.

#include "LProcessEventsHandler.h"
#include "LWindow.h"

class LProcessEventsHandlerWindow : public LProcessEventsHandler {
public:
    explicit LProcessEventsHandlerWindow(LWindow& window, LProcessInterface* job = nullptr)
        : LProcessEventsHandler(job), m_window(window.GetHandle())
    {
    }

    bool IsProcessEventHandlerToStop() const override
    {
        const LWindow* window = LWindow::FromHandle(m_window);
        return window == nullptr || !window->HasWindow();
    }

private:
    LWindowHandle m_window;
};
