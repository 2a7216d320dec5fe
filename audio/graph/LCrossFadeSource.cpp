#include "LCrossFadeSource.h"

#include "LSRCCrossFade.h"

#include <algorithm>

LCrossFadeSource::LCrossFadeSource() : history(new int[kHistoryValues]())
{
}

LSoundSource LCrossFadeSource::OpenSource(LSoundSource& source)
{
    return LSoundSource(new LSRCCrossFade(source, *this));
}

void LCrossFadeSource::ClearHistory()
{
    std::fill(history.get(), history.get() + kHistoryValues, 0);
    writeIndex = 0;
    droppedAhead = 0;
    fresh = true;
}
