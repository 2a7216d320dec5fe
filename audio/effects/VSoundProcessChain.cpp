/*
 * Keeps one linked list of effects per deck and uses it to wrap a track's source, switch entries
 * on or off and write the chain out. Position i is meant to be the same effect on both decks, and
 * deck A's list decides how many positions exist when flags are set or the chain is saved. Saving
 * runs from SaveToFile through SaveToBytes to SaveToSDF, so the whole chain is in memory before
 * the path is touched.
 */
#include "VSoundProcessChain.h"

VSoundProcessChain::~VSoundProcessChain()
{
    for (VSoundProcess*& head : heads)
        DeleteList(head);
}

void VSoundProcessChain::DeleteList(VSoundProcess*& head)
{
    while (VSoundProcess* entry = head) {
        // The head moves on before the delete because next is gone with the entry; the list ends
        // up null.
        head = entry->next;
        delete entry;
    }
}

void VSoundProcessChain::AddProcess(DJDeckPosition position, VSoundProcess* entry)
{
    // A rejected entry is not deleted here and stays with the caller.
    if (!entry || position < kDeckA || position > kDeckB)
        return;
    entry->next = nullptr;
    VSoundProcess** link = &heads[position];
    while (*link)
        link = &(*link)->next;
    *link = entry;
}

LSoundSource VSoundProcessChain::OpenSource(DJDeckPosition position, LSoundSource source) const
{
    if (position < kDeckA || position > kDeckB)
        return source;
    // Each effect wraps the result of the one before it, so applied entries E1 and E2 give
    // E2(E1(source)).
    for (const VSoundProcess* entry = heads[position]; entry; entry = entry->next)
        if (entry->effect && entry->applied && !entry->effect->IsBypassed())
            source = entry->effect->OpenSource(source);
    return source;
}

void VSoundProcessChain::SetAppliedDeckPosition(unsigned long index, unsigned code, bool on)
{
    VSoundProcess* a = heads[kDeckA];
    VSoundProcess* b = heads[kDeckB];
    for (unsigned long i = 0; i < index && a; ++i) {
        a = a->next;
        b = b ? b->next : nullptr;
    }
    if (!a)
        return;
    if (code == kBothDecks) {
        a->applied = on;
        if (b)
            b->applied = on;
        return;
    }
    a->applied = code == kDeckA ? on : false;
    if (b)
        b->applied = code == kDeckB ? on : false;
}

bool VSoundProcessChain::IsDeckEffectMuted(DJDeckPosition position, unsigned long index) const
{
    if (position < kDeckA || position > kDeckB)
        return false;
    const VSoundProcess* entry = heads[position];
    for (unsigned long i = 0; i < index && entry; ++i)
        entry = entry->next;
    return entry && entry->effect && entry->effect->IsBypassed();
}

void VSoundProcessChain::SaveToSDF(LSoundProcessWriter& writer) const
{
    const VSoundProcess* b = heads[kDeckB];
    for (const VSoundProcess* a = heads[kDeckA]; a && writer.IsOk(); a = a->next, b = b ? b->next : nullptr) {
        // LoadFromSDF builds an entry when it meets the settings container, so the flags and the
        // type must be written before it.
        if (!writer.StartContainer(kEntryFlagsChunkId, kSDFNoIndex) ||
            !writer.WriteBool(kDeckAAppliedChunkId, a->applied, kSDFNoIndex) ||
            !writer.WriteBool(kDeckBAppliedChunkId, b && b->applied, kSDFNoIndex) ||
            !writer.EndContainer(kEntryFlagsChunkId))
            return;
        // Only deck A's settings are stored; loading reads the same container once for each deck.
        const LSoundProcessType type = a->effect ? a->effect->GetSoundProcessType() : kSoundProcessTypeUnnamed;
        if (!writer.WriteInt(kEffectTypeChunkId, type, kSDFNoIndex) ||
            !writer.StartContainer(kEffectSettingsChunkId, kSDFNoIndex))
            return;
        if (a->effect)
            a->effect->SaveToSDF(writer);
        writer.EndContainer(kEffectSettingsChunkId);
    }
}

bool VSoundProcessChain::SaveToFile(const char* path) const
{
    std::string bytes;
    if (!SaveToBytes(bytes))
        return false;
    return LSDFMemoryStream(std::move(bytes)).SaveToFile(path);
}

bool VSoundProcessChain::SaveToBytes(std::string& bytes) const
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    if (!writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, none))
        return false;
    SaveToSDF(writer);
    if (!writer.Close())
        return false;
    // Copied only after a successful Close, so a failure leaves the caller's string as it was.
    bytes = stream.Bytes();
    return true;
}
