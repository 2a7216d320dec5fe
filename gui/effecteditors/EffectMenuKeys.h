#pragma once
// The shortcut of a key command, as the chain editors' context menus show it.

#include "LKey.h"

// The application's key for command, or no key.
LKey EffectMenuKeyOf(int command);
