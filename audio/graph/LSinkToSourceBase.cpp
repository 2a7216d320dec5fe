/*
 * Carries audio bytes from one writing thread to one reading thread through a ring. Each side
 * copies first and then publishes its own position, so the other side does not see bytes that are
 * not ready or space still in use. A side that finds nothing to do sleeps on a signal the other
 * sets after each transfer, and wakes at intervals to check that the other is still attached.
 * Detaching sets the same signal, so a sleeper does not wait out its time.
 */
#include "LSinkToSourceBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// A capacity of at least 1 keeps the modulo in the position arithmetic valid. The capacity member
// is declared before storage, whose allocation uses it.
LSinkToSourceBase::LSinkToSourceBase(int rate, unsigned char channelCount, int ceiling, unsigned capacityBytes)
    : sampleRate(rate), channels(channelCount), peakCeiling(ceiling),
      bytesPerFrame(static_cast<int>(sizeof(int)) * channelCount), capacity(std::max(capacityBytes, 1u)),
      storage(static_cast<unsigned char*>(std::calloc(capacity, 1)))
{
}

void LSinkToSourceBase::Release()
{
    // acquire/release ordering lets the thread that drops the last reference see what the others
    // did before it deletes.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void LSinkToSourceBase::AttachWriter(bool attached)
{
    writerAttached.store(attached, std::memory_order_release);
    if (!attached)
        dataSignal.Set();  // a waiting reader looks again and sees the writer gone
}

void LSinkToSourceBase::AttachReader(bool attached)
{
    readerAttached.store(attached, std::memory_order_release);
    if (!attached)
        spaceSignal.Set();  // a waiting writer looks again
}

unsigned LSinkToSourceBase::HeldBytes() const
{
    const unsigned w = writePosition.load(std::memory_order_acquire);
    const unsigned r = readPosition.load(std::memory_order_acquire);
    // Adding capacity first keeps the difference from going below zero after a wrap: with capacity
    // 17, write position 4 and read position 12, 9 bytes are held.
    return (w + capacity - r) % capacity;
}

unsigned LSinkToSourceBase::FreeBytes() const
{
    return capacity - 1 - HeldBytes();
}

int LSinkToSourceBase::GetHeldFrames() const
{
    return static_cast<int>(HeldBytes() / bytesPerFrame);
}

void LSinkToSourceBase::Write(const int* buffer, int frames)
{
    const unsigned char* from = reinterpret_cast<const unsigned char*>(buffer);
    unsigned left = static_cast<unsigned>(std::max(frames, 0)) * bytesPerFrame;
    while (left > 0) {
        // Room for whole frames only.
        spaceSignal.Reset();
        // The signal is reset before the room is measured, so a read that finishes in between
        // leaves it set and the wait returns at once. With 8-byte frames, 23 free bytes count as
        // 16.
        unsigned room = FreeBytes() / bytesPerFrame * bytesPerFrame;
        while (room == 0) {
            if (!readerAttached.load(std::memory_order_acquire))
                return;  // nobody will make room: the rest is dropped
            spaceSignal.WaitSignal(kWriterWaitMs);
            spaceSignal.Reset();
            room = FreeBytes() / bytesPerFrame * bytesPerFrame;
        }
        const unsigned n = std::min(left, room);
        {
            // Held for the copy only, not while waiting for room. Reset takes the same lock.
            LRecursiveMutexLocker lock(mutex);
            const unsigned w = writePosition.load(std::memory_order_relaxed);
            // The copy splits where the storage ends: 8 bytes at position 12 of 17 go as 5 at the
            // end and 3 at the start.
            const unsigned first = std::min(n, capacity - w);
            std::memcpy(storage.get() + w, from, first);
            std::memcpy(storage.get(), from + first, n - first);
            writePosition.store((w + n) % capacity, std::memory_order_release);
        }
        dataSignal.Set();
        from += n;
        left -= n;
    }
}

void LSinkToSourceBase::Read(int* buffer, int frames)
{
    unsigned char* to = reinterpret_cast<unsigned char*>(buffer);
    unsigned left = static_cast<unsigned>(std::max(frames, 0)) * bytesPerFrame;
    while (left > 0) {
        dataSignal.Reset();
        unsigned held = HeldBytes();
        while (held == 0) {
            if (!writerAttached.load(std::memory_order_acquire)) {
                // The writer may have added its last frames between the empty check and its
                // detaching, so the ring is looked at once more before the rest becomes zeros.
                dataSignal.Reset();
                held = HeldBytes();
                if (held == 0) {
                    std::memset(to, 0, left);
                    return;
                }
                break;
            }
            dataSignal.WaitSignal(kReaderWaitMs);
            dataSignal.Reset();
            held = HeldBytes();
        }
        // The writer only ever adds to what is held, so no lock is needed here.
        const unsigned n = std::min(left, held);
        const unsigned r = readPosition.load(std::memory_order_relaxed);
        const unsigned first = std::min(n, capacity - r);
        std::memcpy(to, storage.get() + r, first);
        std::memcpy(to + first, storage.get(), n - first);
        // Stored after both copies, since it hands the bytes back to the writer for reuse.
        readPosition.store((r + n) % capacity, std::memory_order_release);
        spaceSignal.Set();
        to += n;
        left -= n;
    }
}

void LSinkToSourceBase::Reset()
{
    LRecursiveMutexLocker lock(mutex);
    // The held audio is dropped by moving the reader up to the writer; the stored bytes stay as
    // they are.
    readPosition.store(writePosition.load(std::memory_order_acquire), std::memory_order_release);
}
