/*
 * Checks how work is split over threads: LRunInParts is given a callback that counts visits to
 * each item and records the range and thread of each part, and LPartsFor is compared with the
 * processor count. The two are tested apart, so the number of parts in the first test comes from
 * its table.
 */
#include "LRunInParts.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every item is worked on once, in parts that follow each other, the first
// on the calling thread and each other on a thread of its own.
TEST(RunInParts, EveryItemOnceEachPartOnAThreadOfItsOwn)
{
    struct Case {
        std::size_t count;
        unsigned parts;
    } cases[] = { { 0, 1 }, { 1, 1 }, { 10, 3 }, { 7, 4 }, { 3, 4 }, { 100000, 4 }, { 5, 0 } };
    for (const Case& c : cases) {
        std::vector<int> seen(c.count, 0);
        std::mutex lock;
        // Zero parts is expected to act as one, so { 5, 0 } gets a single slot, which part 0 fills
        // with the range 0 to 5.
        std::vector<std::pair<std::size_t, std::size_t>> ranges(std::max(c.parts, 1u));
        std::vector<std::thread::id> ran(ranges.size());
        LRunInParts(c.count, c.parts, [&](unsigned part, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                ++seen[i]; // parts do not overlap: no lock needed
            std::lock_guard<std::mutex> guard(lock);
            ranges[part] = { begin, end };
            ran[part] = std::this_thread::get_id();
        });
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(seen[i], 1) << c.count << " in " << c.parts << ": item " << i;
        EXPECT_EQ(ranges.front().first, 0u) << c.count << " in " << c.parts;
        EXPECT_EQ(ranges.back().second, c.count) << c.count << " in " << c.parts;
        // With more parts than items, as in { 3, 4 }, some range is empty but must still begin
        // where the one before it ended.
        for (std::size_t p = 1; p < ranges.size(); ++p)
            EXPECT_EQ(ranges[p].first, ranges[p - 1].second) << c.count << " in " << c.parts << ": part " << p;
        EXPECT_EQ(ran.front(), std::this_thread::get_id());
        EXPECT_EQ(std::set<std::thread::id>(ran.begin(), ran.end()).size(), ran.size()) << c.count << " in " << c.parts;
    }
}

TEST(RunInParts, PartsKeepTheLeastEachAndTheMost)
{
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(LPartsFor(0, 100, 4), 1u);
    // 199 items fill one share of 100, so one part; 200 fill two.
    EXPECT_EQ(LPartsFor(199, 100, 4), 1u);
    EXPECT_EQ(LPartsFor(200, 100, 4), std::min(2u, processors));
    EXPECT_EQ(LPartsFor(1000000, 100, 4), std::min(4u, processors));
    EXPECT_EQ(LPartsFor(1000000, 100, 1), 1u);
}

} // namespace
