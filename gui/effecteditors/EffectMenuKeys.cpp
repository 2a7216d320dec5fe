#include "EffectMenuKeys.h"

#include "VBottomPanelButtons.h"

LKey EffectMenuKeyOf(int command)
{
    unsigned long count = 0;
    const LKeyToCommandMap* keys = VBottomPanel::ApplicationKeys(count);
    for (unsigned long i = 0; keys != nullptr && i < count; ++i)
        if (keys[i].command == command)
            return keys[i].key;
    return LKey();
}
