/*
 * Writes what one null output at a time renders to a 16-bit WAV file named by an environment
 * variable. The device thread puts samples into a ring with atomics only, and a writer thread
 * drains the ring into a temporary file next to the target. Finish stops both, fills in the header
 * and renames the file to its final name, so the target changes only after a complete capture.
 * Finish also runs at exit once the capture has been opened.
 */
#include "NullOutputCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int kHeaderBytes = 44;
// The RIFF size field holds 36 plus the data bytes; with this limit that is at most 4294967287,
// which still fits in 32 bits.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in 4 bytes becomes 44 AC 00
// 00.
void PutLE(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The device thread copies each period into a ring made up front and never
// waits; the writer thread empties the ring into the file. A period that does
// not fit (the disk stalled for seconds) is dropped and counted.
class Capture {
public:
    explicit Capture(std::string target) : target(std::move(target)), ring(kRingSamples) { }

    bool Open()
    {
        // Only a regular file is replaced, and never silently; a link, a
        // FIFO or a folder under that name is left alone.
        struct stat existing {};
        // lstat looks at the name itself, so a link is seen as a link and refused rather than
        // followed.
        if (lstat(target.c_str(), &existing) == 0) {
            if (!S_ISREG(existing.st_mode)) {
                std::fprintf(stderr, "vorndj: %s is not a regular file; the capture does not replace it\n",
                             target.c_str());
                return false;
            }
            replacing = true;
            std::fprintf(stderr, "vorndj: the capture replaces the existing file %s when the program ends\n",
                         target.c_str());
        }
        // Made in the target's own folder, because rename cannot move a file to another file
        // system. mkstemp replaces the X's in place, so `temp` then holds the real name.
        temp = target + ".partXXXXXX";
        fd = mkstemp(temp.data());
        if (fd < 0) {
            std::fprintf(stderr, "vorndj: cannot write the capture beside %s\n", target.c_str());
            return false;
        }
        // mkstemp creates the file readable by its owner only.
        fchmod(fd, 0644);
        unsigned char header[kHeaderBytes] = {};
        WriteAll(fd, header, sizeof header); // the real one at the end
        writer = std::thread([this] { WriterMain(); });
        return true;
    }

    void Append(const void* unit, const int32_t* frames, int frameCount, int channelCount, int sampleRate)
    {
        if (finished.load(std::memory_order_acquire))
            return;
        // One unit owns the capture until it releases it, and periods of other units are ignored.
        // This keeps the ring at a single producer, which its plain loads and stores of `written`
        // depend on.
        const void* current = owner.load(std::memory_order_acquire);
        if (current == nullptr) {
            const int known = channels.load(std::memory_order_acquire);
            if (known != 0 && (channelCount != known || sampleRate != rate.load(std::memory_order_relaxed)))
                return; // the file keeps the format it started with
            // Fails when another unit claimed the capture in the meantime; this period is then
            // left out.
            if (!owner.compare_exchange_strong(current, unit, std::memory_order_acq_rel))
                return;
            if (known == 0) {
                // The rate goes first and the channel count last with release order, so whoever
                // reads a nonzero channel count also sees the rate.
                rate.store(sampleRate, std::memory_order_relaxed);
                channels.store(channelCount, std::memory_order_release);
            }
            current = unit;
        }
        if (unit != current)
            return;
        const size_t count = static_cast<size_t>(frameCount) * static_cast<size_t>(channelCount);
        const size_t head = written.load(std::memory_order_relaxed);
        const size_t tail = consumed.load(std::memory_order_acquire);
        // Both counters only grow, so their difference is the fill. With 1048000 of 1048576
        // samples waiting, 576 are free and a period of 1024 is dropped whole, which keeps the
        // channels interleaved correctly.
        if (count > kRingSamples - (head - tail)) {
            droppedFrames.fetch_add(static_cast<uint64_t>(frameCount), std::memory_order_relaxed);
            return;
        }
        // Keeps the upper 16 bits of each sample: 0x12345678 is stored as 0x1234.
        for (size_t i = 0; i < count; ++i)
            ring[(head + i) % kRingSamples] = static_cast<int16_t>(frames[i] >> 16);
        // Published only after the samples are in the ring, so the writer never reads a slot that
        // is not filled yet.
        written.store(head + count, std::memory_order_release);
    }

    void Release(const void* unit)
    {
        const void* expected = unit;
        // Clears the owner only if it is this unit, so releasing a unit that never owned the
        // capture does not cut off the one that does.
        owner.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }

    bool Finish()
    {
        {
            std::lock_guard<std::mutex> g(finishLock);
            // Only the first call does the work. A later one, such as the exit handler after an
            // explicit call, returns the stored result.
            if (finished.exchange(true, std::memory_order_acq_rel))
                return ok;
        }
        // The writer drains the ring a last time before it ends. After the join, dataBytes, ok and
        // fd belong to this thread.
        if (writer.joinable())
            writer.join();
        if (fd < 0)
            return false;
        if (const uint64_t lost = droppedFrames.load(std::memory_order_relaxed))
            std::fprintf(stderr, "vorndj: the capture %s lost %llu frames (the disk did not keep up)\n",
                         target.c_str(), static_cast<unsigned long long>(lost));
        unsigned char header[kHeaderBytes] = {};
        // If nothing was rendered, the file is still a valid WAV with no data, marked as 44100 Hz
        // stereo.
        const int ch = channels > 0 ? channels.load() : 2;
        const int sr = rate > 0 ? rate.load() : 44100;
        std::memcpy(header, "RIFF", 4);
        PutLE(header + 4, 36 + dataBytes, 4);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        PutLE(header + 16, 16, 4);
        PutLE(header + 20, 1, 2); // PCM
        PutLE(header + 22, static_cast<uint32_t>(ch), 2);
        PutLE(header + 24, static_cast<uint32_t>(sr), 4);
        // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
        PutLE(header + 28, static_cast<uint32_t>(sr * ch * 2), 4);
        PutLE(header + 32, static_cast<uint32_t>(ch * 2), 2);
        PutLE(header + 34, 16, 2);
        std::memcpy(header + 36, "data", 4);
        PutLE(header + 40, dataBytes, 4);
        // Goes back over the placeholder header. The fsync puts the data on disk before the rename
        // makes it visible under the target name.
        ok = ok && lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, header, sizeof header) && fsync(fd) == 0;
        // close stands first so that the file is closed even after an earlier failure.
        ok = ::close(fd) == 0 && ok;
        fd = -1;
        if (ok && std::rename(temp.c_str(), target.c_str()) == 0)
            return true;
        std::fprintf(stderr, "vorndj: cannot write the capture %s\n", target.c_str());
        // On failure only the temporary file goes; a file already under the target name stays as
        // it was.
        std::remove(temp.c_str());
        ok = false;
        return false;
    }

private:
    // About 11 s of 48 kHz stereo.
    static constexpr size_t kRingSamples = size_t(1) << 20;

    // Writes what the ring holds; true when it held anything.
    bool Drain()
    {
        const size_t tail = consumed.load(std::memory_order_relaxed);
        const size_t head = written.load(std::memory_order_acquire);
        if (head == tail)
            return false;
        size_t from = tail;
        while (from != head) {
            const size_t at = from % kRingSamples;
            // Splits a stretch that passes the end of the ring: 1024 samples from position 1048000
            // go out as 576 and then 448.
            const size_t run = std::min(head - from, kRingSamples - at);
            const size_t bytes = run * sizeof(int16_t);
            // A WAV file holds at most 4 GiB of data: the rest is dropped.
            if (ok && dataBytes + bytes <= kMaxDataBytes) {
                ok = WriteAll(fd, ring.data() + at, bytes);
                dataBytes += static_cast<uint32_t>(bytes);
            }
            from += run;
        }
        // Frees the slots only once they are written out. This happens after a write error too, so
        // the device thread does not find the ring full.
        consumed.store(head, std::memory_order_release);
        return true;
    }

    void WriterMain()
    {
        while (!finished.load(std::memory_order_acquire)) {
            if (!Drain())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Catches periods added between the last Drain and the moment `finished` was seen.
        Drain();
    }

    std::string target;
    std::string temp;
    int fd = -1;
    std::thread writer;
    std::mutex finishLock;
    std::vector<int16_t> ring;
    std::atomic<size_t> written { 0 };
    std::atomic<size_t> consumed { 0 };
    std::atomic<uint64_t> droppedFrames { 0 };
    std::atomic<const void*> owner { nullptr };
    // Zero means that no unit has set the format yet.
    std::atomic<int> channels { 0 };
    std::atomic<int> rate { 0 };
    uint32_t dataBytes = 0;
    std::atomic<bool> finished { false };
    bool ok = true;

public:
    bool replacing = false;
};

// Made on first use when the variable is set; lives until the program ends.
Capture* TheCapture()
{
    // Runs once even if several threads arrive together. A failed Open is remembered as null and
    // not tried again.
    static Capture* capture = [] () -> Capture* {
        const char* path = std::getenv(NullOutputCapture::kVariable);
        if (path == nullptr || path[0] == 0)
            return nullptr;
        auto* made = new Capture(path);
        if (!made->Open()) {
            delete made;
            return nullptr;
        }
        std::atexit([] { NullOutputCapture::Finish(); });
        return made;
    }();
    return capture;
}

} // namespace

bool NullOutputCapture::IsEnabled()
{
    const char* path = std::getenv(kVariable);
    return path != nullptr && path[0] != 0;
}

const char* NullOutputCapture::Path()
{
    return IsEnabled() ? std::getenv(kVariable) : nullptr;
}

bool NullOutputCapture::ReplacesExistingFile()
{
    // Opens the capture if nothing has yet, since only Open finds out whether the target exists.
    Capture* capture = IsEnabled() ? TheCapture() : nullptr;
    return capture != nullptr && capture->replacing;
}

bool NullOutputCapture::Start()
{
    // Calling this early creates the file, the ring and the thread here instead of in the first
    // rendered period.
    return IsEnabled() && TheCapture() != nullptr;
}

void NullOutputCapture::Append(const void* unit, const int32_t* frames, int frameCount, int channels, int rate)
{
    if (Capture* capture = TheCapture())
        capture->Append(unit, frames, frameCount, channels, rate);
}

void NullOutputCapture::Release(const void* unit)
{
    if (!IsEnabled())
        return;
    if (Capture* capture = TheCapture())
        capture->Release(unit);
}

bool NullOutputCapture::Finish()
{
    if (!IsEnabled())
        return false;
    // With the variable set but nothing captured so far, this opens the capture and finishes it at
    // once, leaving a WAV without samples.
    Capture* capture = TheCapture();
    return capture != nullptr && capture->Finish();
}

} // namespace platform
