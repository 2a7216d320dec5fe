/*
 * Deep-copies held chunks, so that a writer can use up its own list while the owner's stays whole.
 */
#include "LSDFUnknownChunk.h"

#include <cstring>

LSDFUnknownChunk* LSDFUnknownChunk::Copy() const
{
    auto* copy = new LSDFUnknownChunk;
    copy->id = id;
    copy->kind = kind;
    copy->position = position;
    copy->length = length;
    copy->index = index;
    // An empty body stays a null pointer with length 0, just as HoldAsUnknown leaves it.
    if (length) {
        copy->body.reset(new unsigned char[length]);
        std::memcpy(copy->body.get(), body.get(), length);
    }
    return copy;
}

template <>
void LListCopy<LSDFUnknownChunk>(LList<LSDFUnknownChunk>& target, const LList<LSDFUnknownChunk>& source)
{
    target.Clear();
    for (const LSDFUnknownChunk* chunk = source.GetFirst(); chunk; chunk = chunk->next)
        target.Append(chunk->Copy());
}
