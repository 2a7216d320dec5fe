// Help: the Help menu's entries from a link table, link commands, pages of
// the two web sites, local help pages (with awkward folder names) and the
// online fallback, and the help-open count.
#include "LHelpLinks.h"

#include "LFileURL.h"
#include "ServicesTestSupport.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

using HelpLinks = MakerServicesTest;

constexpr const char* kSite = "http://site.example/";
constexpr const char* kSecondSite = "http://second.example/";
constexpr const char* kHelpSite = "http://help.example/";

std::string Describe(const std::vector<LHelpLinks::MenuEntry>& entries)
{
    std::string out;
    for (const LHelpLinks::MenuEntry& e : entries)
        out += (out.empty() ? "" : "|") + (e.command == 0 ? std::string("-") : std::to_string(e.command) + " " + e.text);
    return out;
}

TEST_F(HelpLinks, TheMenuTableGivesItemsAndCommandsByRow)
{
    const LHelpLinksData tutorials[] = {{"Video Tutorials", "dj/tutorial"}, {nullptr, nullptr}};
    const LHelpLinksData withGap[] = {{"One", "one"}, {"", "two"}, {"Three", "+three"}, {nullptr, nullptr}};
    const LHelpLinksData none[] = {{nullptr, nullptr}};
    struct Case {
        const char* name;
        const LHelpLinksData* table;
        bool menuHasItems;
        const char* expected;
    } const cases[] = {
        {"the main window's table", tutorials, false, "9020 Vorn DJ Help|-|9021 Video Tutorials"},
        {"a menu with items keeps them", tutorials, true, "-|9021 Video Tutorials"},
        {"an empty text keeps its id", withGap, true, "-|9021 One|9023 Three"},
        {"no links, no separator", none, false, "9020 Vorn DJ Help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(LHelpLinks::MenuEntries(c.table, c.menuHasItems)), c.expected);
    }

    SetHost(LMakerService::WebSite, kSite);
    SetHost(LMakerService::SecondWebSite, kSecondSite);
    LHelpLinks links;
    EXPECT_FALSE(links._HandleCommand(9021)) << "no table yet";
    links.SetTable(withGap);
    EXPECT_EQ(links.count, 3);
    struct Command {
        int id;
        bool handled;
        const char* opens;
    } const commands[] = {
        {9021, true, "http://site.example/one.html"},
        {9022, true, "http://site.example/two.html"}, // the row without an item still opens
        {9023, true, "http://second.example/three.html"},
        {9024, false, nullptr},
        {9020, false, nullptr},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.id);
        OpenedPages().clear();
        EXPECT_EQ(links._HandleCommand(c.id), c.handled);
        EXPECT_EQ(OpenedPages(), c.opens ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
    }
}

TEST_F(HelpLinks, RowsPastTheLastForwardedIdGetNoItem)
{
    std::vector<LHelpLinksData> table(25, LHelpLinksData{"Link", "p"});
    table.push_back({nullptr, nullptr});
    const auto entries = LHelpLinks::MenuEntries(table.data(), true);
    ASSERT_EQ(entries.size(), 1u + 19u);
    EXPECT_EQ(entries.back().command, LHelpLinks::kLastLinkId);
}

TEST_F(HelpLinks, WebPagesOpenOnTheSiteTheirNameChooses)
{
    SetHost(LMakerService::WebSite, kSite);
    SetHost(LMakerService::SecondWebSite, kSecondSite);
    LOpenORVWebPage("dj/index");
    LOpenORVWebPage("+dj/index");
    LOpenORVWebPage("a b&c");
    LOpenKBWebPage(10224);
    EXPECT_EQ(OpenedPages(), (std::vector<std::string>{"http://site.example/dj/index.html",
                                                       "http://second.example/dj/index.html",
                                                       "http://site.example/a%20b%26c.html",
                                                       "http://site.example/kb/10224.html"}));
    EXPECT_TRUE(LIsORVWebPageAvailable("+dj/index"));
    // A site switched off opens nothing.
    OpenedPages().clear();
    SetHost(LMakerService::SecondWebSite, "");
    LOpenORVWebPage("+dj/index");
    EXPECT_FALSE(LIsORVWebPageAvailable("+dj/index"));
    EXPECT_TRUE(LIsORVWebPageAvailable("dj/index"));
    EXPECT_TRUE(OpenedPages().empty());
    // A page too long for its address is not opened cut.
    LOpenORVWebPage(std::string(300, 'x').c_str());
    EXPECT_TRUE(OpenedPages().empty());
}

class HelpPages : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        ASSERT_FALSE(folder.Path().empty());
        // A resources folder whose path holds a blank, '#' and '%'.
        resources = folder / "my res #1 100%";
        ASSERT_EQ(mkdir(resources.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((resources + "/help").c_str(), 0755), 0);
        ASSERT_TRUE(WriteTestFile(resources + "/help/index.html", "<html></html>"));
        setenv("VORN_RESOURCES_DIR", resources.c_str(), 1);
        SetHost(LMakerService::Help, kHelpSite);
    }
    void TearDown() override
    {
        unsetenv("VORN_RESOURCES_DIR");
        MakerServicesTest::TearDown();
    }
    static std::string PagePath(const char* page)
    {
        char url[kMakerURLBytes];
        LHelpGetHelpPageFilePath(url, page);
        return url;
    }

    LTestFolder folder;
    std::string resources;
};

TEST_F(HelpPages, ALocalPageOpensAsAnEscapedFileAddress)
{
    const std::string url = PagePath("index");
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    EXPECT_NE(url.find("/my%20res%20%231%20100%25/help/index.html"), std::string::npos) << url;
    LFileURL back;
    std::string path;
    ASSERT_TRUE(LFileURL::Decode(url.substr(strlen("file://")), path));
    EXPECT_EQ(path, resources + "/help/index.html");
}

TEST_F(HelpPages, AMissingLocalPageOpensOnlineWithTheTrackingParameters)
{
    EXPECT_EQ(PagePath("videodisplay"),
              "http://help.example/help/en/vorn/linux/videodisplay.html"
              "?software=Vorn&appname=Vorn%20DJ%20Software&version=3.70LINUX&base=dj&domain=orv&buyoffer=vorn"
              "&pclass=plus&instby=dl&help=0&days=0&runs=0");
    char url[kMakerURLBytes];
    LHelpGetOnlineHelpPageURL(url, "videodisplay", true);
    EXPECT_STREQ(url, "http://help.example/help/en/vorn/linux/beta/videodisplay.html");
    // With the help server off there is nothing to open.
    SetHost(LMakerService::Help, "");
    EXPECT_EQ(PagePath("videodisplay"), "");
    EXPECT_EQ(PagePath("index").rfind("file:///", 0), 0u) << "local help works offline";
}

TEST_F(HelpPages, EachOpeningIsCountedAndSentWithTheOnlinePage)
{
    struct Case {
        const char* stored; // null: none
        const char* after;
    } const cases[] = {
        {nullptr, "1"},
        {"", "1"},
        {"4", "5"},
        {"lots", "1"},
        {"2147483647", "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        ASSERT_TRUE(LUserSettingDeleteItem("Software", "HelpOpens"));
        if (c.stored)
            Set("Software", "HelpOpens", c.stored);
        OpenedPages().clear();
        LOpenHelpPage(nullptr, "missing");
        char value[kSettingValueBytes];
        _LUserSettingGetString("Software", "HelpOpens", "", value);
        EXPECT_STREQ(value, c.after);
        ASSERT_EQ(OpenedPages().size(), 1u);
        EXPECT_NE(OpenedPages()[0].find(std::string("&help=") + c.after + "&"), std::string::npos)
            << "the count sent includes this opening: " << OpenedPages()[0];
    }
    OpenedPages().clear();
    LOpenHelpPage(nullptr, "index");
    ASSERT_EQ(OpenedPages().size(), 1u);
    EXPECT_EQ(OpenedPages()[0].rfind("file:///", 0), 0u);
}

} // namespace
