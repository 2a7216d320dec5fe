#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The test build must run with the sanitizers it was configured with: a run
// without them would pass over memory errors silently.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_TEST_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORN_TEST_HAS_ASAN 1
#endif

TEST(TestHarness, TheTestBuildCatchesAHeapOverflow)
{
#ifndef VORN_TEST_HAS_ASAN
    GTEST_SKIP() << "built without the address sanitizer";
#else
    // A one-byte read past a heap block must end the process with the
    // sanitizer's report.
    EXPECT_DEATH(
        {
            char* block = static_cast<char*>(std::malloc(8));
            std::memset(block, 0, 8);
            volatile char past = static_cast<volatile char*>(block)[8];
            (void)past;
            std::free(block);
        },
        "heap-buffer-overflow");
#endif
}
