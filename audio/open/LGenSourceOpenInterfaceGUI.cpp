/*
 * Passes error texts to the installed error box while the caller's flag still allows it.
 */
#include "LGenSourceOpenInterfaceGUI.h"

#include "LGenSourceOpeners.h"

void LGenSourceOpenInterfaceGUI::SetError(const char* text)
{
    if (IsInteractive())
        LGenSourceGetOpeners().showErrorBox(m_window, text);
}

bool LGenSourceOpenInterfaceGUI::IsInteractive() const
{
    if (!m_interactive)
        return false;
    // Asking alone spends the flag, so a second call returns false.
    const bool interactive = *m_interactive;
    *m_interactive = false;
    return interactive;
}
