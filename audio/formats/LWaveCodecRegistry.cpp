/*
 * Maps format tags to opener functions in two fixed tables, one for sources and one for sinks.
 * Registering and finding both scan the used entries under the table's own lock, and the opener is
 * called by whoever looked it up, after the lock is released.
 */
#include "LWaveCodecRegistry.h"

#include <mutex>

namespace {

template <class Opener>
struct Table {
    unsigned short tags[LWaveCodecRegistry::kMaxOpeners] = {};
    Opener openers[LWaveCodecRegistry::kMaxOpeners] = {};
    int count = 0;
    std::mutex lock;  // openers are looked up by job threads as well

    bool Register(unsigned short tag, Opener opener)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (int i = 0; i < count; ++i)
            if (tags[i] == tag) {
                // Replacing comes before the check for room, so a known tag can be registered
                // again in a full table.
                openers[i] = opener;
                return true;
            }
        if (count == LWaveCodecRegistry::kMaxOpeners)
            return false;
        tags[count] = tag;
        openers[count++] = opener;
        return true;
    }

    Opener Find(unsigned short tag)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (int i = 0; i < count; ++i)
            if (tags[i] == tag)
                return openers[i];
        return nullptr;
    }
};

Table<LWaveSourceOpener>& Sources()
{
    // Built on the first call, so registering works even during the static initialisation of
    // another source file.
    static Table<LWaveSourceOpener> table;
    return table;
}

Table<LWaveSinkOpener>& Sinks()
{
    static Table<LWaveSinkOpener> table;
    return table;
}

}

bool LWaveCodecRegistry::RegisterSourceOpener(unsigned short tag, LWaveSourceOpener opener)
{
    return Sources().Register(tag, opener);
}

bool LWaveCodecRegistry::RegisterSinkOpener(unsigned short tag, LWaveSinkOpener opener)
{
    return Sinks().Register(tag, opener);
}

LWaveSourceOpener LWaveCodecRegistry::FindSourceOpener(unsigned short tag)
{
    return Sources().Find(tag);
}

LWaveSinkOpener LWaveCodecRegistry::FindSinkOpener(unsigned short tag)
{
    return Sinks().Find(tag);
}
