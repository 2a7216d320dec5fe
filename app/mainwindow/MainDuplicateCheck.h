#pragma once
// Whether a file is in a library already: by its own path, or by the path of
// the cached copy the library keeps in its place. The cached path needs the
// cache settings; a batch reads them once for every check made while it
// lives (an add job's thousands of files), a lone check reads them itself.

#include "FileConversion.h"

class LPlayList;

class MainDuplicateCheck {
public:
    static bool Contains(const LPlayList& list, const char* path);
    // Index of the first item with that path or its cached copy's, -1 for none.
    static int FindOrder(const LPlayList& list, const char* path, bool* matchedCachedCopy);

    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        FileConversion::CachedPathMaker m_paths;
        const FileConversion::CachedPathMaker* m_outer;
    };
};
