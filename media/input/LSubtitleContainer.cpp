#include "LSubtitleContainer.h"

#include <new>

void LList<LSubtitleClip>::Append(LSubtitleClip* clip)
{
    if (!clip)
        return;
    clip->next = nullptr;
    if (pTail)
        pTail->next = clip;
    else
        pHead = clip;
    pTail = clip;
}

void LList<LSubtitleClip>::Clear()
{
    while (pHead) {
        LSubtitleClip* clip = pHead;
        pHead = clip->next;
        if (clip->hasImage && clip->image) {
            clip->image->Reset();
            delete clip->image;
        }
        delete[] clip->text;
        delete clip;
    }
    pTail = nullptr;
}

int LList<LSubtitleClip>::GetCount() const
{
    int count = 0;
    for (const LSubtitleClip* clip = pHead; clip; clip = clip->next)
        ++count;
    return count;
}

void LSubtitleContainer::SetStreamCount(int count)
{
    Clear();
    if (count <= 0)
        return;
    pStreams.reset(new (std::nothrow) LSubtitleStream[size_t(count)]);
    iCount = pStreams ? count : 0;
}

void LSubtitleContainer::Clear()
{
    for (int i = 0; i < iCount; ++i)
        pStreams[i].clips.Clear();
    pStreams.reset();
    iCount = 0;
}
