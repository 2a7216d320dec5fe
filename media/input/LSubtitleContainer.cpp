#include "LSubtitleContainer.h"

#include <new>

LSubtitleClip::~LSubtitleClip()
{
    if (hasImage && image) {
        image->Reset();
        delete image;
    }
    delete[] text;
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
