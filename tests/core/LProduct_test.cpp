// The product's name and version come from one place: the version is the
// project's own, as the build file states it.

#include "LProduct.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

TEST(Product, TheVersionIsTheProjectsAndTheLineNamesBoth)
{
    std::ifstream in(std::string(VORN_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string build = text.str();
    ASSERT_TRUE(std::regex_search(build, match, std::regex(R"(project\(\s*\w+\s+VERSION\s+([0-9.]+))")));
    EXPECT_EQ(std::string(LProductVersion()), match[1].str());
    EXPECT_STREQ(LProductName(), "Vorn DJ");
    EXPECT_EQ(std::string(LProductLine()), "Vorn DJ " + match[1].str());
}
