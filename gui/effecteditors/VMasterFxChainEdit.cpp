/*
 * Edits the linked master effect list in place. Removing and reordering unlink the whole list into
 * a vector, work on that by index and append the result again, so the list is briefly empty and
 * must not be read in between. Adding, removing and clearing notify the listener here, while
 * reordering and the check boxes leave that to the caller.
 */
#include "VMasterFxChainEdit.h"

namespace {

std::vector<LSoundProcess*> UnlinkAll(LSoundProcessList& chain)
{
    std::vector<LSoundProcess*> effects;
    while (LSoundProcess* effect = chain.RemoveFirst())
        effects.push_back(effect);
    return effects;
}

void AppendAll(LSoundProcessList& chain, const std::vector<LSoundProcess*>& effects)
{
    for (LSoundProcess* effect : effects)
        chain.Append(effect);
}

} // namespace

LSoundProcess* MasterFxAt(const LSoundProcessList& chain, int index)
{
    if (index < 0)
        return nullptr;
    // Walks from the head; an index past the end runs off the list and gives null.
    LSoundProcess* effect = chain.GetFirst();
    for (; effect != nullptr && index > 0; --index)
        effect = effect->next;
    return effect;
}

void MasterFxAdd(LSoundProcessList& chain, LSoundProcess* effect, VMasterFxChainNotify* notify)
{
    if (effect == nullptr)
        return;
    chain.Append(effect);
    if (notify != nullptr)
        notify->djntfProcessMasterFxChainUpdateNow();
}

std::vector<std::unique_ptr<LSoundProcess>> MasterFxTakeRows(LSoundProcessList& chain,
                                                              const std::vector<bool>& selected,
                                                              VMasterFxChainNotify* notify)
{
    std::vector<std::unique_ptr<LSoundProcess>> taken;
    std::vector<LSoundProcess*> kept;
    bool audible = false;
    std::vector<LSoundProcess*> effects = UnlinkAll(chain);
    for (size_t i = 0; i < effects.size(); ++i) {
        // Rows beyond the end of selected count as not selected and stay, in their old order.
        if (i < selected.size() && selected[i]) {
            audible = audible || !effects[i]->IsBypassed();
            taken.emplace_back(effects[i]);
        } else {
            kept.push_back(effects[i]);
        }
    }
    AppendAll(chain, kept);
    if (audible && notify != nullptr)
        notify->djntfProcessMasterFxChainUpdateNow();
    return taken;
}

bool MasterFxClear(LSoundProcessList& chain, VMasterFxChainNotify* notify)
{
    if (chain.IsEmpty())
        return false;
    // Bypassed while still linked, so that the rebuild can leave them out before Clear deletes
    // them.
    for (LSoundProcess* effect = chain.GetFirst(); effect != nullptr; effect = effect->next)
        effect->SetBypass(true);
    if (notify != nullptr)
        notify->djntfProcessMasterFxChainUpdateNow();
    chain.Clear();
    return true;
}

bool MasterFxReorder(LSoundProcessList& chain, int source, int target)
{
    std::vector<LSoundProcess*> effects = UnlinkAll(chain);
    const int count = int(effects.size());
    if (source <= 0)
        source = 0;
    if (source >= count) {
        AppendAll(chain, effects);
        return false;
    }
    LSoundProcess* moved = effects[size_t(source)];
    effects.erase(effects.begin() + source);
    const int rest = count - 1;
    // The place counts in the list without the moved effect: A B C D with source 0 and target 2
    // leaves B C D and gives B C A D. Source 3 with target -1 gives place 3, its old spot, so the
    // result is false.
    int place = target < 0 || target >= rest ? rest : target;
    effects.insert(effects.begin() + place, moved);
    AppendAll(chain, effects);
    return place != source;
}

void MasterFxSetEnabled(LSoundProcessList& chain, const std::vector<bool>& enabled)
{
    size_t i = 0;
    // Stops at the shorter of the two, so effects without a flag keep their state.
    for (LSoundProcess* effect = chain.GetFirst(); effect != nullptr && i < enabled.size(); effect = effect->next, ++i)
        effect->SetBypass(!enabled[i]);
}
