#pragma once
// The edits the Master Effects window makes to the console's master effect
// list, apart from any window. Each tells the listener (may be null) what the
// console must rebuild: an effect is linked in before the rebuild that uses
// it and leaves through a rebuild before it is deleted. Main thread only.

#include "LList.h"
#include "LSoundProcess.h"
#include "VEffectChainNotify.h"

#include <memory>
#include <vector>

using LSoundProcessList = LList<LSoundProcess>;

LSoundProcess* MasterFxAt(const LSoundProcessList& chain, int index);

// Appends effect (taken) and has the console rebuild at once.
void MasterFxAdd(LSoundProcessList& chain, LSoundProcess* effect, VMasterFxChainNotify* notify);

// Unlinks the selected rows' effects; when one of them was on, the console
// rebuilds without them at once. The caller deletes them (the vector) after
// refreshing its list.
std::vector<std::unique_ptr<LSoundProcess>> MasterFxTakeRows(LSoundProcessList& chain,
                                                              const std::vector<bool>& selected,
                                                              VMasterFxChainNotify* notify);

// Switches every effect off, has the console rebuild without them, then
// deletes them. False (nothing done) for an empty chain.
bool MasterFxClear(LSoundProcessList& chain, VMasterFxChainNotify* notify);

// Moves effect source (0 or less: the first) before the effect now at
// target among the rest; a target at or past the end, or -1 (a drop below
// the last row), appends it; 0 makes it the first. False when nothing moves.
bool MasterFxReorder(LSoundProcessList& chain, int source, int target);

// Bypass flags from the rows' check boxes (on: effect on).
void MasterFxSetEnabled(LSoundProcessList& chain, const std::vector<bool>& enabled);
