#include "LCrossFadeSource.h"

#include "LSRCCrossFade.h"

#include <algorithm>

LCrossFadeSource::LCrossFadeSource() = default;

LSoundSource LCrossFadeSource::OpenSource(LSoundSource& source)
{
    // calloc hands out fresh pages of this size already zeroed, without
    // writing 8 MiB of zeros.
    if (!history) {
        history.reset(static_cast<int*>(std::calloc(kHistoryValues, sizeof(int))));
        writeIndex = 0;
        droppedAhead = 0;
        fresh = true;
    }
    return LSoundSource(new LSRCCrossFade(source, *this));
}

void LCrossFadeSource::ClearHistory()
{
    if (history && !fresh)
        std::fill(history.get(), history.get() + kHistoryValues, 0);
    writeIndex = 0;
    droppedAhead = 0;
    fresh = true;
}
