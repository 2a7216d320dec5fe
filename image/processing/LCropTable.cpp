/*
 * Builds the clamp table once, however many threads ask for it, and announces it through an atomic
 * flag.
 */
#include "LCropTable.h"

#include <mutex>

uint8_t ff_cropTbl[kCropTableBytes];
std::atomic<bool> gbCropTableInit{false};

namespace {

std::once_flag gCropTableOnce;

void FillCropTable()
{
    for (int i = 0; i < kCropTableBytes; ++i) {
        // Byte 0 stands for -1024 and the last byte, 2303, for 1279.
        const int value = i - kCropTableCentre;
        ff_cropTbl[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
    gbCropTableInit.store(true, std::memory_order_release);
}

} // namespace

void InitCropTable()
{
    if (gbCropTableInit.load(std::memory_order_acquire))
        return;
    std::call_once(gCropTableOnce, FillCropTable);
}
