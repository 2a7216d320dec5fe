#include "KeyInput.h"

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MainShellPorts.h"

bool KeyInput::ShortcutsEnabled() const
{
    return m_state.keyShortcutsEnabled;
}

void KeyInput::SetShortcutsEnabled(bool on)
{
    m_state.keyShortcutsEnabled = on;
    // Menu items whose keys are off show it at once.
    m_controls.EnableControls();
}

bool KeyInput::Register(CommandTable& table)
{
    // a: 1 while no text field of the library is edited.
    return table.RegisterMessage(MainCommand::kMessageEditState, kOwner,
                                 [this](long a, long) { SetShortcutsEnabled(a != 0); });
}
