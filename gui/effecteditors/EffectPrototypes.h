#pragma once
// The effects the chain editors offer, as fresh settings objects in the order
// their trees show them. Every one starts as a newly added effect of its type
// does, so a chain saved and loaded again sounds the same.

#include "LSoundProcess.h"

#include <memory>
#include <vector>

using EffectPrototypeList = std::vector<std::unique_ptr<LSoundProcess>>;

// The class library's set (17 effects, the equalisers with their own editors).
EffectPrototypeList MakeLibraryEffectPrototypes();
// The deck and master sets (13 effects each, all edited with sliders): the
// types the effect factory can make again from a chain file.
EffectPrototypeList MakeDeckEffectPrototypes();
EffectPrototypeList MakeMasterEffectPrototypes();
