#include "MainDuplicateCheck.h"

#include <atomic>

#include "LPlayList.h"

namespace {

std::atomic<const FileConversion::CachedPathMaker*> gBatchPaths { nullptr };

const LPlayItem* Find(const LPlayList& list, const char* path, bool& onCachedCopy)
{
    onCachedCopy = false;
    if (path == nullptr || *path == 0)
        return nullptr;
    if (const LPlayItem* item = list.FindByPath(path))
        return item;
    char cached[kMaxPathBytes] = "";
    if (const FileConversion::CachedPathMaker* batch = gBatchPaths.load(std::memory_order_acquire))
        batch->Make(cached, path);
    else
        FileConversion::CachedPathMaker().Make(cached, path);
    const LPlayItem* item = list.FindByPath(cached);
    onCachedCopy = item != nullptr;
    return item;
}

} // namespace

bool MainDuplicateCheck::Contains(const LPlayList& list, const char* path)
{
    bool onCachedCopy = false;
    return Find(list, path, onCachedCopy) != nullptr;
}

int MainDuplicateCheck::FindOrder(const LPlayList& list, const char* path, bool* matchedCachedCopy)
{
    bool onCachedCopy = false;
    const LPlayItem* item = Find(list, path, onCachedCopy);
    if (matchedCachedCopy)
        *matchedCachedCopy = onCachedCopy;
    return item ? item->GetOrder() : -1;
}

MainDuplicateCheck::Batch::Batch() : m_outer(gBatchPaths.exchange(&m_paths, std::memory_order_acq_rel)) { }

MainDuplicateCheck::Batch::~Batch()
{
    gBatchPaths.store(m_outer, std::memory_order_release);
}
