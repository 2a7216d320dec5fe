/*
 * Ties the handler to the first window given; later calls change nothing until
 * InterWinMessageHandlerDestroy, also run by the destructor, unhooks it and clears the handle.
 */
#include "LInterWinMessageHandler.h"

#include "LWindow.h"

LInterWinMessageHandler::~LInterWinMessageHandler()
{
    InterWinMessageHandlerDestroy();
}

void LInterWinMessageHandler::HandleInterWinMessage(LWindow& window, int)
{
    if (m_window != 0)
        return;
    m_window = window.GetHandle();
    window.SetInterWinMessageHandler(this);
}

void LInterWinMessageHandler::InterWinMessageHandlerDestroy()
{
    if (LWindow* window = LWindow::FromHandle(m_window))
        window->SetInterWinMessageHandler(nullptr);
    m_window = 0;
}
