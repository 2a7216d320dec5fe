// The clamp table shared by the decoders: complete for every thread that
// starts its first conversion at the same moment.
#include "LCropTable.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(LCropTable, ConcurrentFirstUseSeesACompleteTable)
{
    ASSERT_FALSE(gbCropTableInit.load()) << "this program must be the table's first user";
    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            InitCropTable();
            const uint8_t* crop = LCropTableCentre();
            for (int i = -1024; i < 1280; ++i)
                if (crop[i] != (i < 0 ? 0 : i > 255 ? 255 : i))
                    ++wrong[t];
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_TRUE(gbCropTableInit.load());
}
