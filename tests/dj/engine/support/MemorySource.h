#pragma once
// A source over samples held in memory, for the DJ engine tests.

#include "LMemorySource.h"

using MemorySource = LMemorySource;
