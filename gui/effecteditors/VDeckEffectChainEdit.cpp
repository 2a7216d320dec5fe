#include "VDeckEffectChainEdit.h"

#include "LSPDRCPointLine.h"
#include "LSPEqBand.h"
#include "LSPEqPointLine.h"

#include <algorithm>

namespace {

// The curve and band editors change more than the parameters: the points
// or bands, the scale and the chosen preset go to the other copy as well.
void CopyEditedData(const LSoundProcess& from, LSoundProcess& to)
{
    if (auto* source = dynamic_cast<const LSPEqPointLine*>(&from)) {
        if (auto* target = dynamic_cast<LSPEqPointLine*>(&to)) {
            target->Clear();
            for (const LSPEqPointLine::Point& point : source->GetPoints())
                target->Insert(point);
            target->SetLogScale(source->IsLogScale());
            target->SetPreset(source->GetIndexInPreset());
        }
    } else if (auto* source = dynamic_cast<const LSPEqBand*>(&from)) {
        if (auto* target = dynamic_cast<LSPEqBand*>(&to)) {
            const unsigned long count = source->GetBandsCount(), had = target->GetBandsCount();
            if (had < count)
                target->AddBand(count - had);
            else if (had > count)
                target->DeleteBand(had - count);
            for (unsigned long i = 0; i < count && i < target->GetBandsCount(); ++i)
                *target->GetBand(i) = { target->GetBand(i)->next, source->GetBand(i)->gain, source->GetBand(i)->centre,
                                        source->GetBand(i)->width };
            target->SetPreset(source->GetIndexInPreset());
        }
    } else if (auto* source = dynamic_cast<const LSPDRCPointLine*>(&from)) {
        if (auto* target = dynamic_cast<LSPDRCPointLine*>(&to); target != nullptr && source->GetPoints().size() >= 2) {
            target->Clear();
            for (const LSPDRCPointLine::Point& point : source->GetPoints())
                target->Insert(point);
            target->SetPreset(source->GetIndexInPreset());
        }
    }
}

constexpr const char* kChoiceTexts[kDeckChoiceCount] = { "None", "Both Decks", "Deck A", "Deck B" };

std::vector<VSoundProcess*> Unlink(VSoundProcess*& head)
{
    std::vector<VSoundProcess*> entries;
    for (VSoundProcess* entry = head; entry != nullptr;) {
        VSoundProcess* next = entry->next;
        entry->next = nullptr;
        entries.push_back(entry);
        entry = next;
    }
    head = nullptr;
    return entries;
}

void Relink(VSoundProcess*& head, const std::vector<VSoundProcess*>& entries)
{
    VSoundProcess** tail = &head;
    for (VSoundProcess* entry : entries) {
        entry->next = nullptr;
        *tail = entry;
        tail = &entry->next;
    }
}

int Length(const VSoundProcess* head)
{
    int n = 0;
    for (; head != nullptr; head = head->next)
        ++n;
    return n;
}

} // namespace

const char* DeckChoiceText(int choice)
{
    return choice >= 0 && choice < kDeckChoiceCount ? kChoiceTexts[choice] : "";
}

VDeckChoice DeckChoiceOf(const VSoundProcess* a, const VSoundProcess* b)
{
    const bool onA = a != nullptr && a->applied;
    const bool onB = b != nullptr && b->applied;
    if (onA && onB)
        return kDeckChoiceBoth;
    if (onA)
        return kDeckChoiceA;
    if (onB)
        return kDeckChoiceB;
    return kDeckChoiceNone;
}

void DeckChoiceCode(int choice, unsigned& code, bool& on)
{
    switch (choice) {
    case kDeckChoiceBoth:
        code = VSoundProcessChain::kBothDecks;
        on = true;
        break;
    case kDeckChoiceA:
        code = kDeckA;
        on = true;
        break;
    case kDeckChoiceB:
        code = kDeckB;
        on = true;
        break;
    default:
        code = VSoundProcessChain::kBothDecks;
        on = false;
        break;
    }
}

int DeckChainCount(VSoundProcessChain& chain)
{
    return Length(*chain.GetProcessList(kDeckA));
}

VSoundProcess* DeckChainEntry(VSoundProcessChain& chain, DJDeckPosition deck, int index)
{
    if (index < 0)
        return nullptr;
    VSoundProcess* entry = *chain.GetProcessList(deck);
    for (; entry != nullptr && index > 0; --index)
        entry = entry->next;
    return entry;
}

void DeckChainAdd(VSoundProcessChain& chain, LSoundProcess* a, LSoundProcess* b)
{
    chain.AddProcess(kDeckA, new VSoundProcess(a, false));
    chain.AddProcess(kDeckB, new VSoundProcess(b, false));
}

std::vector<std::unique_ptr<VSoundProcess>> DeckChainTakeRows(VSoundProcessChain& chain,
                                                              const std::vector<bool>& selected, bool& audible)
{
    audible = false;
    std::vector<std::unique_ptr<VSoundProcess>> taken;
    for (DJDeckPosition deck : { kDeckA, kDeckB }) {
        std::vector<VSoundProcess*> entries = Unlink(*chain.GetProcessList(deck));
        std::vector<VSoundProcess*> kept;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i < selected.size() && selected[i]) {
                if (entries[i]->applied && entries[i]->effect != nullptr && !entries[i]->effect->IsBypassed())
                    audible = true;
                taken.emplace_back(entries[i]);
            } else {
                kept.push_back(entries[i]);
            }
        }
        Relink(*chain.GetProcessList(deck), kept);
    }
    return taken;
}

bool DeckChainClear(VSoundProcessChain& chain, VSoundProcessChainNotify* notify)
{
    if (*chain.GetProcessList(kDeckA) == nullptr)
        return false;
    for (DJDeckPosition deck : { kDeckA, kDeckB })
        for (VSoundProcess* entry = *chain.GetProcessList(deck); entry != nullptr; entry = entry->next)
            if (entry->effect != nullptr)
                entry->effect->SetBypass(true);
    if (notify != nullptr)
        notify->djntfProcessChainUpdateNow();
    for (DJDeckPosition deck : { kDeckA, kDeckB })
        for (VSoundProcess* entry : Unlink(*chain.GetProcessList(deck)))
            delete entry;
    return true;
}

bool DeckChainReorder(VSoundProcessChain& chain, const std::vector<bool>& selected, int anchor, int drop)
{
    const int n = DeckChainCount(chain);
    if (n < 2 || Length(*chain.GetProcessList(kDeckB)) != n)
        return false;
    auto isSelected = [&](int row) { return row >= 0 && row < int(selected.size()) && selected[size_t(row)]; };
    int moved = 0;
    for (int row = 0; row < n; ++row)
        moved += isSelected(row) ? 1 : 0;
    if (moved == 0 || isSelected(drop))
        return false;
    // The new order as old row numbers.
    std::vector<int> block;
    std::vector<int> rest;
    for (int row = 0; row < n; ++row)
        (isSelected(row) ? block : rest).push_back(row);
    std::vector<int> order;
    if (drop == 0) {
        order = block;
        order.insert(order.end(), rest.begin(), rest.end());
    } else if (drop < 0 || drop >= n) {
        order = rest;
        order.insert(order.end(), block.begin(), block.end());
    } else {
        const int reference = drop < anchor ? drop - 1 : drop;
        // Following a row that moves itself would have no place to go.
        if (isSelected(reference))
            return false;
        for (int row : rest) {
            order.push_back(row);
            if (row == reference)
                order.insert(order.end(), block.begin(), block.end());
        }
    }
    for (DJDeckPosition deck : { kDeckA, kDeckB }) {
        std::vector<VSoundProcess*> entries = Unlink(*chain.GetProcessList(deck));
        std::vector<VSoundProcess*> reordered;
        for (int row : order)
            reordered.push_back(entries[size_t(row)]);
        Relink(*chain.GetProcessList(deck), reordered);
    }
    return true;
}

void DeckChainSyncCopies(VSoundProcessChain& chain, const LSoundProcess* shown, bool shownIsDeckB)
{
    if (shown == nullptr)
        return;
    VSoundProcess* b = *chain.GetProcessList(kDeckB);
    for (VSoundProcess* a = *chain.GetProcessList(kDeckA); a != nullptr; a = a->next, b = b ? b->next : nullptr) {
        if (a->effect != shown && (b == nullptr || b->effect != shown))
            continue;
        VSoundProcess* target = shownIsDeckB ? a : b;
        if (target != nullptr && target->effect != nullptr && target->effect != shown) {
            target->effect->SetCurrentState(shown->GetCurrentState());
            CopyEditedData(*shown, *target->effect);
            target->effect->SetBypass(shown->IsBypassed());
        }
        return;
    }
}

void DeckChainSetEnabled(VSoundProcessChain& chain, const std::vector<bool>& enabled)
{
    for (DJDeckPosition deck : { kDeckA, kDeckB }) {
        size_t i = 0;
        for (VSoundProcess* entry = *chain.GetProcessList(deck); entry != nullptr && i < enabled.size();
             entry = entry->next, ++i)
            if (entry->effect != nullptr)
                entry->effect->SetBypass(!enabled[i]);
    }
}
