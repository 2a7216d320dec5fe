#pragma once
// The effect factory: a stored effect type id turned back into a new settings
// object with the values a newly added effect of that kind starts with. Every
// loader of effect lists (the deck effect chain, the master effects) goes
// through it, so every effect the editors can add loads again.

#include "LSoundProcess.h"

// A new object owned by the caller, or null for an id that names no effect.
LSoundProcess* CreateSoundProcessByType(const LSoundProcessType& type);
