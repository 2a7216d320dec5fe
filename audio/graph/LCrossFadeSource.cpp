#include "LCrossFadeSource.h"

#include "LSRCCrossFade.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Makes the pages of a fresh zeroed block present in one call. The feeder
// records about 350 KB a second into the history, so it would otherwise take
// a page fault every 11 ms for the history's first 24 s, tens of milliseconds
// of faults in all where one call takes a few. Kernels without the advice
// leave the pages to fault in as before.
void MakePagesPresent(void* block, size_t bytes)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    const auto to = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

} // namespace

LCrossFadeSource::LCrossFadeSource() = default;

LSoundSource LCrossFadeSource::OpenSource(LSoundSource& source)
{
    // calloc hands out fresh pages of this size already zeroed, without
    // writing 8 MiB of zeros.
    if (!history) {
        history.reset(static_cast<int*>(std::calloc(kHistoryValues, sizeof(int))));
        if (history)
            MakePagesPresent(history.get(), kHistoryValues * sizeof(int));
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
