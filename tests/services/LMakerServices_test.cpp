// Where the maker's services live: hosts from the settings with the maker's
// defaults, an empty host switching its service off, and which addresses
// may be handed to the browser.
#include "LMakerServices.h"

#include "LComponentServer.h"
#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MakerServices = MakerServicesTest;

// Turns a refused address into "(off)", which lets switched-off services sit in the same tables as
// real addresses.
std::string URLOf(LMakerService service, const char* path)
{
    char url[kMakerURLBytes];
    return LMakerServiceGetURL(service, path, url, sizeof url) ? url : "(off)";
}

// Host and path are joined by exactly one slash, whether the host ends in one, the path starts
// with one, or both do. Spaces around a stored host are dropped. A host stored as empty or blank
// switches the service off; it does not bring the default back.
TEST_F(MakerServices, HostsDefaultToTheComponentServersAndFollowTheirSettings)
{
    EXPECT_EQ(URLOf(LMakerService::WebSite, "/kb/1.html"), std::string(kComponentDefaultPrimary) + "kb/1.html");
    EXPECT_EQ(URLOf(LMakerService::SecondWebSite, "a.html"), std::string(kComponentDefaultSecondary) + "a.html");
    EXPECT_EQ(URLOf(LMakerService::VersionFile, "v.txt"), std::string(kComponentDefaultVersions) + "v.txt");
    struct Case {
        const char* stored;
        const char* url; // of "/p.html"
    } const cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/p.html"},
        {"http://mirror.example/sub/", "http://mirror.example/sub/p.html"},
        {"  http://spaced.example/  ", "http://spaced.example/p.html"},
        {"", "(off)"},
        {"   ", "(off)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetHost(LMakerService::Help, c.stored);
        EXPECT_EQ(URLOf(LMakerService::Help, "/p.html"), c.url);
    }
    // Each service has its own setting: switching one off leaves the others.
    EXPECT_NE(URLOf(LMakerService::WebSite, "x"), "(off)");
}

// The host takes 17 characters and the page 23, so the address needs 40 plus its terminator. The
// host alone would fit in 24 bytes, yet the result must be empty, not a cut address that leads
// elsewhere.
TEST_F(MakerServices, AnAddressThatDoesNotFitIsNotBuiltAtAll)
{
    SetHost(LMakerService::WebSite, "http://h.example/");
    char url[24];
    EXPECT_FALSE(LMakerServiceGetURL(LMakerService::WebSite, "a-rather-long-page.html", url, sizeof url));
    EXPECT_STREQ(url, "");
    // The fixed-length writer cuts instead, never past its limit.
    char buffer[16] = {};
    buffer[10] = 'Z';
    LFixedLengthStringWriterTemplate<char> out(buffer, 10);
    EXPECT_TRUE(LMakerServiceAppendURL(out, LMakerService::WebSite, "page.html"));
    out.Terminate();
    EXPECT_STREQ(buffer, "http://h.e");
    SetHost(LMakerService::WebSite, "");
    LFixedLengthStringWriterTemplate<char> off(buffer, 10);
    EXPECT_FALSE(LMakerServiceAppendURL(off, LMakerService::WebSite, "page.html"));
    // A service that is off must leave the writer untouched, not just return false.
    EXPECT_EQ(off.Count(), 0);
}

TEST_F(MakerServices, OnlyWebAddressesMayGoToTheBrowser)
{
    struct Case {
        const char* address;
        bool web;
    } const cases[] = {
        {"http://www.example.com/new.html", true},
        {"HTTPS://www.example.com/", true},
        {"https://h", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"www.example.com/new.html", false}, // the opener would guess a scheme
        {"http://", false},
        {"http:///etc/passwd", false},
        {"http://h/a b", false},
        {"http://h/\n--option", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(null)");
        EXPECT_EQ(LMakerIsWebAddress(c.address), c.web);
    }
}

// News has no setting stored here and falls back to a page under the primary default, while Feed
// is stored empty and counts as off.
TEST_F(MakerServices, ReleasePagesAreSettingsAnEmptyOneIsOff)
{
    char page[kSettingValueBytes];
    EXPECT_TRUE(LMakerGetFollowPage(LMakerFollowPage::News, page));
    // rfind with position 0 looks only at the start, making this a prefix test.
    EXPECT_EQ(std::string(page).rfind(kComponentDefaultPrimary, 0), 0u) << page;
    Set(kMakerServicesSection, "FollowFeed", "");
    EXPECT_FALSE(LMakerGetFollowPage(LMakerFollowPage::Feed, page));
    Set(kMakerServicesSection, "FollowCommunity", "http://forum.example/vorn");
    EXPECT_TRUE(LMakerGetFollowPage(LMakerFollowPage::Community, page));
    EXPECT_STREQ(page, "http://forum.example/vorn");
}

} // namespace
