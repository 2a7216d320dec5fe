// The product-suite catalogue: entry ordering, one entry per program,
// featured tasks, categories, the search and program page addresses, and the
// product list's geometry.
#include "LSuiteCatalog.h"

#include "LProgramInstalled.h"
#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using SuiteCatalog = MakerServicesTest;

std::string Titles(const LSuiteEntryList& list)
{
    std::string out;
    for (const LSuiteEntry& e : list.Entries())
        out += (out.empty() ? "" : ",") + std::string(e.program->title);
    return out;
}

bool InstalledWhenKeyStartsWithI(const char* buildKey)
{
    return buildKey[0] == 'i';
}

TEST(SuiteEntryList, OrdersNotInstalledFirstThenWeightThenTitle)
{
    const LSuiteProgram programs[] = {
        {"b", "bird", "", "", 0, ""},        {"c", "cat", "", "", 48, ""},  {"a", "ant", "", "", 0, ""},
        {"d", "dog", "", "", 221, ""},       {"iz", "Zebra", "", "", 5, ""}, {"ia", "aardvark", "", "", 0, ""},
        {"a2", "Ant", "", "", 0, ""},        {"c2", "cow", "", "", 48, ""}, {"", "", "", "", 0, ""},
    };
    const struct {
        std::vector<const char*> keys;
        const char* expected;
    } cases[] = {
        {{"b", "c", "a", "d"}, "dog,cat,ant,bird"},
        // Installed programs go last, whatever their weight.
        {{"iz", "ia", "b", "d"}, "dog,bird,Zebra,aardvark"},
        // Equal weights and titles equal without case keep the order of adding.
        {{"a2", "a", "c2", "c"}, "cow,cat,Ant,ant"},
    };
    for (const auto& c : cases) {
        LSuiteEntryList list;
        for (const char* key : c.keys) {
            const LSuiteTopic topic{"Audio", key, "task"};
            ASSERT_TRUE(list.AddTopic(topic, programs, InstalledWhenKeyStartsWithI));
        }
        EXPECT_EQ(Titles(list), c.expected);
    }
}

TEST(SuiteEntryList, TasksOfOneProgramShareAnEntryAndUnknownProgramsAreSkipped)
{
    const LSuiteProgram programs[] = {{"Tovik", "Editor", "", "", 0, ""}, {"", "", "", "", 0, ""}};
    const LSuiteTopic topics[] = {{"Audio", "tovik", "Edit"}, {"Audio", "TOVIK", "Restore"}, {"Audio", "Gone", "X"}};
    LSuiteEntryList list;
    EXPECT_TRUE(list.AddTopic(topics[0], programs));
    EXPECT_TRUE(list.AddTopic(topics[1], programs));
    EXPECT_FALSE(list.AddTopic(topics[2], programs));
    ASSERT_EQ(list.Entries().size(), 1U);
    ASSERT_EQ(list.Entries()[0].tasks.size(), 2U);
    EXPECT_STREQ(list.Entries()[0].tasks[1].topic->task, "Restore");
}

TEST(SuiteCatalogTables, EveryTaskHasItsProgramAndCategoriesComeInFirstOrder)
{
    for (const LSuiteTopic* t = arTopicTable; t->category != nullptr; ++t)
        EXPECT_NE(LSuiteEntryList::FindProgram(arProgTable, t->buildKey), nullptr) << t->buildKey;
    const LSuiteTopic topics[] = {
        {"Video", "a", "1"}, {"audio", "a", "2"}, {"AUDIO", "a", "3"}, {"Video", "a", "4"}, {nullptr, nullptr, nullptr}};
    EXPECT_EQ(LSuiteCategories(topics), (std::vector<std::string>{"Video", "audio"}));
    EXPECT_EQ(LSuiteTopicsOfCategory("Audio", topics), (std::vector<int>{1, 2}));
    EXPECT_EQ(LSuiteCategories().front(), kSuiteDefaultTabName);
}

TEST(SuiteFeaturedTasks, PicksUpToThreeDistinctRows)
{
    for (std::size_t n : {0U, 1U, 2U, 3U, 5U}) {
        std::vector<int> rows;
        for (std::size_t i = 0; i < n; ++i)
            rows.push_back(static_cast<int>(10 + i));
        for (unsigned seed = 0; seed < 20; ++seed) {
            std::mt19937 random(seed);
            const std::vector<int> picked = LSuitePickFeatured(rows, random);
            EXPECT_EQ(picked.size(), std::min<std::size_t>(n, 3));
            const std::set<int> distinct(picked.begin(), picked.end());
            EXPECT_EQ(distinct.size(), picked.size());
            for (int p : picked)
                EXPECT_TRUE(p >= 10 && p < static_cast<int>(10 + n));
        }
    }
}

TEST_F(SuiteCatalog, SearchEscapesStrictlyAndRefusesBlankText)
{
    SetHost(LMakerService::Search, "http://search.example/");
    SetHost(LMakerService::SecondWebSite, "http://second.example/");
    EXPECT_EQ(LSuiteSearchURL("  a b&c "), "http://search.example/cgi-bin/search.exe?q=a%20b%26c&site=second.example");
    EXPECT_EQ(LSuiteSearchURL("x@y.z/#?"), "http://search.example/cgi-bin/search.exe?q=x%40y.z%2F%23%3F&site=second.example");
    EXPECT_EQ(LSuiteSearchURL("   "), "");
    EXPECT_EQ(LSuiteSearchURL(""), "");
    // A long text of bytes that all need escaping is cut on a whole escape.
    const std::string url = LSuiteSearchURL(std::string(200, '&').c_str());
    const std::size_t q = url.find("q=") + 2;
    const std::string query = url.substr(q, url.find("&site=") - q);
    EXPECT_LE(query.size(), 259U);
    EXPECT_EQ(query.size() % 3, 0U);
    SetHost(LMakerService::Search, "");
    EXPECT_EQ(LSuiteSearchURL("music"), "");
}

TEST_F(SuiteCatalog, ProgramPagesPickTheSiteByThePlusSign)
{
    SetHost(LMakerService::WebSite, "http://site.example/");
    SetHost(LMakerService::SecondWebSite, "http://second.example/");
    const LSuiteProgram first{"a", "A", "", "a/index", 0, ""};
    const LSuiteProgram second{"b", "B", "", "+b/index", 0, ""};
    EXPECT_EQ(LSuiteProgramPageURL(first), "http://site.example/a/index");
    EXPECT_EQ(LSuiteProgramPageURL(second), "http://second.example/b/index");
}

TEST(SuiteGeometry, ShortEntriesAre36HighAndButtonsSitAtTheRight)
{
    const struct {
        int title, description, height;
    } cases[] = {{4, 6, 36}, {0, 0, 36}, {11, 11, 36}, {12, 11, 36}, {12, 12, 37}, {20, 40, 73}};
    for (const auto& c : cases)
        EXPECT_EQ(LSuiteEntryHeight(c.title, c.description), c.height) << c.title << "+" << c.description;
    // A list 640 wide with a scroll bar lays out 624: buttons end 24 from the edge.
    const LSuiteRect button = LSuiteButtonRect(640 - 16, 6, 37);
    EXPECT_EQ(button.right, 640 - 24);
    EXPECT_EQ(button.left, 640 - 16 - 86);
    EXPECT_EQ(button.top, 6 + 18 - 12);
    EXPECT_EQ(button.bottom, 6 + 18 + 12);
    EXPECT_FALSE(button.ContainsStrictly(button.left, button.top + 5));
    EXPECT_TRUE(button.ContainsStrictly(button.left + 1, button.top + 1));
}

bool gFakeInstalled = false;

TEST(ProgramInstalled, MapsTheBuildKeyAndRefusesBadKeys)
{
    std::vector<std::string> asked;
    static std::vector<std::string>* seen = nullptr;
    seen = &asked;
    const LProgramInstalledCheck previous = LProgramSetInstalledCheck([](const char* key) {
        seen->push_back(key);
        return gFakeInstalled;
    });
    gFakeInstalled = true;
    EXPECT_TRUE(LIsProgramInstalled("SayleRecorder"));
    EXPECT_FALSE(LIsProgramInstalled("../etc"));
    EXPECT_FALSE(LIsProgramInstalled("a b"));
    LProgramSetInstalledCheck(previous);
    EXPECT_EQ(asked, (std::vector<std::string>{"SayleRec"}));
    char folder[260];
    EXPECT_FALSE(LProgramInstallFolder("..", folder));
    EXPECT_STREQ(folder, "");
    ASSERT_TRUE(LProgramInstallFolder("Tovik", folder));
    EXPECT_NE(std::strstr(folder, "/apps/Tovik"), nullptr);
}

} // namespace
