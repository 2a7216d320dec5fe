#include "MainWindowKeyMap.h"

#include "VKeyCommands.h"

const LKeyToCommandMap* MainWindowKeyMap::Map(unsigned long& count)
{
    // The menus are built before the keys are read at start: read them now.
    static bool defined = false;
    if (!defined) {
        ::DefineKeyCommands(VKeyCommandsSingleton::Instance(), VKeyCommandsMIDISingleton::Instance());
        defined = true;
    }
    size_t n = 0;
    const LKeyToCommandMap* user = VKeyCommandsSingleton::Instance().Map(n);
    m_keys.assign(user, user + n);
    // The window's own commands (Quit, the Edit menu, Preferences) are not
    // in the user's table: they keep their keys unless the user took them.
    unsigned long defaults = 0;
    const LKeyToCommandMap* own = MainKeyMap::Default().Map(defaults);
    for (unsigned long i = 0; i < defaults; ++i) {
        bool taken = false;
        for (size_t j = 0; j < n && !taken; ++j)
            taken = user[j].key == own[i].key || user[j].command == own[i].command;
        if (!taken)
            m_keys.push_back(own[i]);
    }
    count = m_keys.size();
    return m_keys.data();
}
