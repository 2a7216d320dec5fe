#include "OnDemandLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#define TEST_MATH_FUNCTIONS(X) X(cbrt) X(hypot)

struct MathLibrary {
    TEST_MATH_FUNCTIONS(VORN_ON_DEMAND_MEMBER)
};

// Opens libm the way a feature opens its library.
bool LoadMath(MathLibrary& table, std::string& error)
{
    void* handle = nullptr;
    return platform::OpenOnDemand("libm.so.6", handle, error) TEST_MATH_FUNCTIONS(VORN_ON_DEMAND_RESOLVE);
}

class OnDemandLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetOnDemandFailureHandler([this](const std::string& text) { told.push_back(text); });
    }
    void TearDown() override
    {
        platform::SetOnDemandFailureHandler(nullptr);
        unsetenv("VORN_UNLOADABLE_LIBRARIES");
    }
    std::vector<std::string> told;
};

TEST_F(OnDemandLibraryTest, AnInstalledLibraryFillsItsTableAndItsFunctionsWork)
{
    MathLibrary table;
    std::string error;
    ASSERT_TRUE(platform::ReportOnDemand("Maths", LoadMath(table, error), error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_DOUBLE_EQ(table.cbrt(27.0), 3.0);
    EXPECT_DOUBLE_EQ(table.hypot(3.0, 4.0), 5.0);
    EXPECT_TRUE(told.empty());
}

// What the user reads names the feature, the library and why; the window
// hears it once per failure.
TEST_F(OnDemandLibraryTest, AMissingOrIncompleteLibraryIsToldWithTheFeatureTheLibraryAndWhy)
{
    struct Case {
        const char* name;
        const char* soname;
        const char* unloadable; // VORN_UNLOADABLE_LIBRARIES, or null
        const char* symbol;
        const char* expected;
    } cases[] = {
        { "not on the machine", "libvorn-absent.so.9", nullptr, "cbrt",
          "Maths is not available: libvorn-absent.so.9 cannot be loaded (libvorn-absent.so.9: cannot open shared "
          "object file" },
        { "listed as not installed", "libm.so.6", "libfoo.so.1:libm.so.6", "cbrt",
          "Maths is not available: libm.so.6 cannot be loaded (it is not installed)" },
        { "only a longer name listed", "libm.so.6", "libm.so.6.1", "cbrt", nullptr },
        { "an entry point missing", "libm.so.6", nullptr, "vorn_no_such_function",
          "Maths is not available: the installed library lacks vorn_no_such_function" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        if (c.unloadable)
            setenv("VORN_UNLOADABLE_LIBRARIES", c.unloadable, 1);
        else
            unsetenv("VORN_UNLOADABLE_LIBRARIES");
        void* handle = nullptr;
        void* function = nullptr;
        std::string error;
        const bool opened = platform::OpenOnDemand(c.soname, handle, error);
        const bool loaded = platform::ReportOnDemand(
            "Maths", opened && platform::ResolveOnDemand(handle, c.symbol, function, error), error);
        if (c.expected == nullptr) {
            EXPECT_TRUE(loaded) << error;
            EXPECT_TRUE(told.empty());
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(function, nullptr);
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], error);
    }
}

TEST_F(OnDemandLibraryTest, AFailureBeforeTheWindowListensIsToldWhenItStarts)
{
    platform::SetOnDemandFailureHandler(nullptr);
    setenv("VORN_UNLOADABLE_LIBRARIES", "libm.so.6", 1);
    MathLibrary table;
    std::string error;
    EXPECT_FALSE(platform::ReportOnDemand("Maths", LoadMath(table, error), error));
    EXPECT_TRUE(told.empty());
    platform::SetOnDemandFailureHandler([this](const std::string& text) { told.push_back(text); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], error);
    // Told once: a later handler hears nothing more.
    platform::SetOnDemandFailureHandler([this](const std::string& text) { told.push_back(text); });
    EXPECT_EQ(told.size(), 1u);
}

} // namespace
