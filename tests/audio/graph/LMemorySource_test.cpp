// A source over samples in memory: what each read gives around the ends.
#include "LMemorySource.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LMemorySource, ReadsGiveTheSamplesAndSilenceOutsideThem)
{
    // Stereo frame f holds (f + 1, -(f + 1)) for f in 0..9.
    std::vector<int> data;
    for (int f = 0; f < 10; ++f) {
        data.push_back(f + 1);
        data.push_back(-(f + 1));
    }
    LMemorySource source(data, 44100, 2);
    EXPECT_EQ(10, source.GetEndSample());
    struct Case {
        int from, frames;
    } cases[] = {{0, 10}, {-3, 5}, {-3, 20}, {8, 5}, {12, 3}, {-5, 2}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " + " << c.frames);
        source.Seek(c.from);
        // Two values more than the read needs, all 77: Read must leave the value just past the
        // last frame alone, and for 0 frames that is the first one.
        std::vector<int> got(size_t(c.frames) * 2 + 2, 77);
        source.Read(got.data(), c.frames);
        for (int i = 0; i < c.frames; ++i) {
            const int f = c.from + i;
            // From -3 over 5 frames expects 0 for frames -3 to -1, then 1 and 2.
            const int v = f >= 0 && f < 10 ? f + 1 : 0;
            EXPECT_EQ(v, got[size_t(i) * 2]) << "frame " << f;
            EXPECT_EQ(-v, got[size_t(i) * 2 + 1]) << "frame " << f;
        }
        EXPECT_EQ(77, got[size_t(c.frames) * 2]) << "nothing written past the read";
        // The position moves by the full request even where only silence was given: 12 + 3 ends at
        // 15, past the end at 10.
        EXPECT_EQ(c.from + c.frames, source.GetPositionSample());
    }
}
