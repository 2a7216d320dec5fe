/*
 * Turns attribute names into consecutive numbers from 0 and back, through a hash table of numbers
 * and a separate store of texts. Find probes the current table without a lock. Add tries the same
 * probe first and takes the mutex only for a name it misses, then writes text, slot and count in
 * that order, so a number another thread can see already has its text. Name goes straight from the
 * number to the text.
 */
#include "LAttributeNames.h"

#include <atomic>
#include <bit>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Names lie in chunks that never move, each twice the one before, so a
// reader holding a number needs no lock while others add names.
constexpr unsigned kFirstChunkBits = 6;
constexpr unsigned kChunks = 26; // far more names than 32-bit numbers allow

// An open-addressing table with linear probing. The size must be a power of two, because mask
// picks the slot and wraps the probe.
struct Slots {
    explicit Slots(std::size_t size) : mask(size - 1), ids(new std::atomic<std::uint32_t>[size]) { }
    std::size_t mask;
    std::unique_ptr<std::atomic<std::uint32_t>[]> ids; // number + 1; 0: free
};

// The mutex orders writers among themselves; readers go by the atomics alone.
struct Names {
    std::mutex adding;
    std::atomic<std::string*> chunks[kChunks] = {};
    std::atomic<Slots*> slots{nullptr};
    // Replaced slot tables stay: a reader may still be probing one.
    std::vector<std::unique_ptr<Slots>> tables;
    std::atomic<std::uint32_t> count{0};
};

Names& Table()
{
    // Never destroyed: lists freed at exit still look their names up.
    static Names* names = new Names;
    return *names;
}

// Chunk k holds 64 << k names. For id 200, block is 3 + 1 = 4, chunk is 2 and first is 3 << 6 =
// 192, so the name is at index 8 of chunk 2.
std::string& At(Names& names, std::uint32_t id)
{
    const std::uint32_t block = (id >> kFirstChunkBits) + 1;
    const unsigned chunk = unsigned(std::bit_width(block)) - 1;
    const std::uint32_t first = ((std::uint32_t(1) << chunk) - 1) << kFirstChunkBits;
    return names.chunks[chunk].load(std::memory_order_acquire)[id - first];
}

// Slots are never emptied, so the first free one proves the name is not in this table. The acquire
// load pairs with the release in Place and makes the text behind the number visible.
std::uint32_t Probe(Names& names, const Slots* slots, std::string_view name, std::size_t hash)
{
    if (slots == nullptr)
        return LAttributeNames::kAbsent;
    for (std::size_t at = hash & slots->mask;; at = (at + 1) & slots->mask) {
        const std::uint32_t stored = slots->ids[at].load(std::memory_order_acquire);
        if (stored == 0)
            return LAttributeNames::kAbsent;
        if (At(names, stored - 1) == name)
            return stored - 1;
    }
}

// The caller holds the mutex and has made sure that the name is not in the table and that a slot
// is free; otherwise the loop would not end.
void Place(Slots& slots, std::uint32_t id, std::size_t hash)
{
    std::size_t at = hash & slots.mask;
    while (slots.ids[at].load(std::memory_order_relaxed) != 0)
        at = (at + 1) & slots.mask;
    slots.ids[at].store(id + 1, std::memory_order_release);
}

} // namespace

std::uint32_t LAttributeNames::Find(std::string_view name)
{
    Names& names = Table();
    return Probe(names, names.slots.load(std::memory_order_acquire), name, std::hash<std::string_view>()(name));
}

std::uint32_t LAttributeNames::Add(std::string_view name)
{
    Names& names = Table();
    const std::size_t hash = std::hash<std::string_view>()(name);
    if (const std::uint32_t id = Probe(names, names.slots.load(std::memory_order_acquire), name, hash); id != kAbsent)
        return id;
    const std::lock_guard<std::mutex> hold(names.adding);
    Slots* slots = names.slots.load(std::memory_order_relaxed);
    // Another thread may have added the name between the first probe and the lock; without this
    // second look it would get two numbers.
    if (const std::uint32_t id = Probe(names, slots, name, hash); id != kAbsent)
        return id;
    const std::uint32_t id = names.count.load(std::memory_order_relaxed);
    const std::uint32_t block = (id >> kFirstChunkBits) + 1;
    const unsigned chunk = unsigned(std::bit_width(block)) - 1;
    if (names.chunks[chunk].load(std::memory_order_relaxed) == nullptr)
        names.chunks[chunk].store(new std::string[std::size_t(1) << (chunk + kFirstChunkBits)],
                                  std::memory_order_release);
    At(names, id) = name;
    // Kept at most half full, so a probe ends soon at a free slot.
    if (slots == nullptr || std::size_t(id + 1) * 2 > slots->mask + 1) {
        // The 33rd name (id 32) needs 66 > 64 slots, so the table grows to 128.
        auto grown = std::make_unique<Slots>(slots == nullptr ? 64 : (slots->mask + 1) * 2);
        for (std::size_t i = 0; i <= grown->mask; ++i)
            grown->ids[i].store(0, std::memory_order_relaxed);
        for (std::uint32_t old = 0; old < id; ++old)
            Place(*grown, old, std::hash<std::string_view>()(At(names, old)));
        slots = grown.get();
        names.tables.push_back(std::move(grown));
        Place(*slots, id, hash);
        // Published only when filled: a reader sees the old table or the complete new one.
        names.slots.store(slots, std::memory_order_release);
    } else {
        Place(*slots, id, hash);
    }
    names.count.store(id + 1, std::memory_order_release);
    return id;
}

// The reference stays valid for the whole run, since chunks neither move nor go away. kAbsent must
// not be passed.
const std::string& LAttributeNames::Name(std::uint32_t id)
{
    return At(Table(), id);
}

std::uint32_t LAttributeNames::Count()
{
    return Table().count.load(std::memory_order_acquire);
}
