#pragma once
// The menus' shortcuts: the user's keyboard command list, with the window's
// own commands keeping their keys unless the user took them.

#include <vector>

#include "MainDialogRoles.h"

class MainWindowKeyMap : public MainKeyMap {
public:
    const LKeyToCommandMap* Map(unsigned long& count) override;

private:
    std::vector<LKeyToCommandMap> m_keys;
};
