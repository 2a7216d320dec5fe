/*
 * Forwards each chain notification, deferred or immediate, to the console call of the same name,
 * adding no state or timing of its own.
 */
#include "VEffectChainNotify.h"

#include "DJConsole.h"

void VConsoleEffectsNotify::djntfProcessChainUpdate()
{
    console.djntfProcessChainUpdate();
}

void VConsoleEffectsNotify::djntfProcessChainUpdateNow()
{
    console.djntfProcessChainUpdateNow();
}

void VConsoleEffectsNotify::djntfProcessMasterFxChainUpdate()
{
    console.djntfProcessMasterFxChainUpdate();
}

void VConsoleEffectsNotify::djntfProcessMasterFxChainUpdateNow()
{
    console.djntfProcessMasterFxChainUpdateNow();
}
