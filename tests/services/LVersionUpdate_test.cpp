// The update check against a loopback version server: what each version
// file leads to, which addresses reach the browser, and the failures (bad
// files, a 404, a server that stalls past the time limit).
#include "LVersionUpdate.h"

#include "LHTTP.h"
#include "LWindow.h"
#include "ServicesTestSupport.h"
#include "support/LTestHTTPServer.h"
#include "support/LTestJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the job without a window and answers the dialogs as told.
class FakeUI : public LVersionUpdateUI {
public:
    // Runs the check directly on the test's job. The limit is written into the data first, so a
    // test can shorten it through limitMs, and the counter shows whether a check was started at
    // all.
    LProcessResult RunCheck(LWindow&, LProcessCheckForVersionUpdates& data) override
    {
        ++checks;
        data.limitMs = limitMs;
        return static_cast<LProcessResult>(Process(job, data));
    }
    // Records caption and buttons as one text, such as "Version Current [Sign Up/Maybe Later]"; a
    // null second button means a one-button alert. Every alert gets the same answer until the test
    // changes it.
    int Alert(LWindow&, const char* text, const char* caption, const char* button1, const char* button2) override
    {
        alerts.push_back(std::string(caption) + " [" + button1 + (button2 ? std::string("/") + button2 : "") + "]");
        texts.push_back(text);
        return answer;
    }
    // The item list ends at the first id that is not positive. The ids are recorded in the order
    // offered, so a page that is left out or moved shows up in the text.
    int Choose(LWindow&, const char* caption, const char*, const LDialogMenuItem* items) override
    {
        std::string shown = caption;
        for (; items->id > 0; ++items)
            shown += " " + std::to_string(items->id);
        choices.push_back(shown);
        return choice;
    }

    LTestJob job;
    unsigned limitMs = kVersionCheckTimeLimitMs;
    int checks = 0;
    int answer = 1;  // the button pressed in every alert
    int choice = -1; // the release page chosen
    std::vector<std::string> alerts;
    std::vector<std::string> texts;
    std::vector<std::string> choices;
};

class VersionUpdate : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        ASSERT_TRUE(server.IsRunning());
        // The host is given without a closing slash because the path served below begins with one.
        SetHost(LMakerService::VersionFile, server.Base());
        SetHost(LMakerService::SecondWebSite, "http://second.example/");
        // In the tests below these three addresses belong to the ids 5001, 5002 and 5000, in that
        // order.
        Set(kMakerServicesSection, "FollowNews", "http://news.example/vorn");
        Set(kMakerServicesSection, "FollowFeed", "http://news.example/feed.xml");
        Set(kMakerServicesSection, "FollowCommunity", "http://forum.example/");
    }
    void Serve(const std::string& body) { server.Set(kVersionPath, LTestHTTPServer::Ok(body)); }
    void Check() { LAboutCheckForVersionUpdate(window, ui); }

    static constexpr const char* kVersionPath = "/versions/vorn_linux.txt";
    LTestHTTPServer server;
    LWindow window; // never shown: the fake dialogs need no window
    FakeUI ui;
};

TEST_F(VersionUpdate, EachVersionFileLeadsToItsAlert)
{
    const std::string kNoInfo = "No Version Information [OK]";
    const std::string kNewer = "Updated Version Available [View/Cancel]";
    const std::string kCurrent = "Version Current [Sign Up/Maybe Later]";
    // Versions compare as decimal numbers against 3.70: 3.8 is larger and so newer, while 3.10 is
    // 3.1 and so older. Text that is no number does not count as newer. The last three rows still
    // announce the new version, but pressing View opens nothing, as their addresses do not start
    // with http or https.
    struct Case {
        const char* name;
        std::string body;
        std::string alert;
        std::vector<std::string> opened; // with View / Sign Up pressed
    } const cases[] = {
        {"a newer version", "version=3.71&info=http://www.example/new.html&download=http://www.example/v.zip", kNewer,
         {"http://www.example/new.html"}},
        {"3.8 is newer", "version=3.8&info=https://www.example/n&download=d", kNewer, {"https://www.example/n"}},
        {"3.10 is older", "version=3.10&info=http://www.example/n&download=d", kCurrent,
         {"http://second.example/software/newsletter.html?software=Vorn&version=3.70LINUX"}},
        {"the same version", "version=3.70&info=&download=&", kCurrent,
         {"http://second.example/software/newsletter.html?software=Vorn&version=3.70LINUX"}},
        {"ends right after download=", "version=3.70&info=i&download=", kNoInfo, {}},
        {"keys out of order", "info=http://www.example/&version=3.71&download=d", kNoInfo, {}},
        {"no keys at all", "<html>not found</html>", kNoInfo, {}},
        {"an empty file", "", kNoInfo, {}},
        {"a version that is no number is the current one", "version=new&info=i&download=d", kCurrent,
         {"http://second.example/software/newsletter.html?software=Vorn&version=3.70LINUX"}},
        {"a local file as info is never opened", "version=9&info=file:///etc/passwd&download=d", kNewer, {}},
        {"script as info is never opened", "version=9&info=javascript:alert(1)&download=d", kNewer, {}},
        {"an address without scheme is never opened", "version=9&info=evil.example/x&download=d", kNewer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.body);
        // The fake dialogs live through the whole test, so their records are emptied before each
        // case; otherwise alerts[0] would still be the first case's.
        ui.alerts.clear();
        ui.choices.clear();
        OpenedPages().clear();
        Check();
        ASSERT_FALSE(ui.alerts.empty());
        EXPECT_EQ(ui.alerts[0], c.alert);
        // The default answer 1 presses the first button, View or Sign Up. The choice stays at -1,
        // so the release pages add no address.
        EXPECT_EQ(OpenedPages(), c.opened);
        // Only the current version offers the release pages.
        EXPECT_EQ(ui.choices.size(), c.alert == kCurrent ? 1u : 0u);
    }
}

TEST_F(VersionUpdate, TheVersionFileIsReadFromTheBodyOnly)
{
    // The header holds a complete version text with 9 in it, while the 7 bytes of body hold none.
    // A parser that searched the whole reply would announce an update.
    LTestHTTPReply reply(std::string("HTTP/1.0 200 OK\r\nX-Note: version=9&info=http://h.example/&download=d\r\n") +
                         "Content-Length: 7\r\n\r\nnothing");
    server.Set(kVersionPath, reply);
    Check();
    ASSERT_FALSE(ui.alerts.empty());
    EXPECT_EQ(ui.alerts[0], "No Version Information [OK]");
}

TEST_F(VersionUpdate, ValuesAreCutAndDownloadMayBeEmpty)
{
    LProcessCheckForVersionUpdates data;
    const std::string longInfo(400, 'i');
    EXPECT_EQ(LVersionFileParse(("version=3.71&info=" + longInfo + "&download=&").c_str(), data), kProcessDone);
    EXPECT_DOUBLE_EQ(data.version, 3.71);
    // One byte of the field is kept for the closing zero, so the 400 characters are cut to
    // kVersionValueBytes - 1. The download key behind the long value must still be found.
    EXPECT_EQ(std::string(data.info), longInfo.substr(0, kVersionValueBytes - 1));
    EXPECT_STREQ(data.download, "");
    // A version key alone is not enough; the text fails without the two other keys.
    EXPECT_EQ(LVersionFileParse("version=", data), kProcessFailed);
    // Empty values are accepted when the keys are there. The same data held 3.71 before, so the 0
    // shows that the version is written anew.
    EXPECT_EQ(LVersionFileParse("version=&info=&download=x", data), kProcessDone);
    EXPECT_DOUBLE_EQ(data.version, 0);
}

TEST_F(VersionUpdate, FailuresOfTheServerShowNoVersionInformation)
{
    // A 404: nothing served at the path.
    Check();
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0], "No Version Information [OK]");
    // A server that says nothing is given up after the time limit.
    LTestHTTPReply stall;
    // The server keeps the connection open for 30 seconds without an answer, far longer than the
    // check's 300 ms and the request's 3000 ms, so the check must end by a limit.
    stall.holdOpenMs = 30000;
    server.Set(kVersionPath, stall);
    ui.limitMs = 300;
    // The HTTP limits are shared beyond this test, so they are saved here. They go back before the
    // next assertion, because a failed ASSERT leaves the function and would skip the restoring.
    LHTTPLimits saved = LHTTPGetLimits();
    LHTTPLimits shortLimits = saved;
    shortLimits.requestDeadlineMs = 3000;
    LHTTPSetLimits(shortLimits);
    ui.alerts.clear();
    Check();
    LHTTPSetLimits(saved);
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0], "No Version Information [OK]");
    // The user stopping the check ends the same way.
    Serve("version=3.71&info=http://www.example/&download=d");
    // The server now offers a newer version, so the missing information can only come from the
    // stopped job or the short limit, not from the file.
    ui.job.stop = true;
    ui.alerts.clear();
    Check();
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0], "No Version Information [OK]");
    EXPECT_TRUE(OpenedPages().empty());
}

TEST_F(VersionUpdate, ASwitchedOffServerIsNeverAsked)
{
    // A newer version is served on purpose: had the check gone out after all, the alert and the
    // server's count would both show it.
    Serve("version=3.71&info=http://www.example/&download=d");
    SetHost(LMakerService::VersionFile, "");
    EXPECT_FALSE(LIsVersionUpdateCheckAvailable());
    Check();
    // The switch is tested before the job starts: no check runs and no request arrives, yet the
    // user still gets the alert.
    EXPECT_EQ(ui.checks, 0);
    EXPECT_EQ(server.Count(kVersionPath), 0);
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0], "No Version Information [OK]");
}

TEST_F(VersionUpdate, TheCurrentVersionOffersTheNewsletterAndTheReleasePages)
{
    Serve("version=3.70&info=i&download=d");
    // Answer 1 signs up and 2 is maybe later; the choice is the id picked afterwards, with -1 for
    // cancel. The release pages are offered after either answer, so signing up can open two pages,
    // newsletter first.
    struct Case {
        const char* name;
        int answer;
        int choice;
        std::vector<std::string> opened;
    } const cases[] = {
        {"sign up, then the news page", 1, 5001,
         {"http://second.example/software/newsletter.html?software=Vorn&version=3.70LINUX",
          "http://news.example/vorn"}},
        {"maybe later, then the feed", 2, 5002, {"http://news.example/feed.xml"}},
        {"maybe later, then the community", 2, 5000, {"http://forum.example/"}},
        {"maybe later, then cancel", 2, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.answer = c.answer;
        ui.choice = c.choice;
        ui.choices.clear();
        OpenedPages().clear();
        Check();
        EXPECT_EQ(OpenedPages(), c.opened);
        ASSERT_EQ(ui.choices.size(), 1u);
        // The offered list is the same whatever is picked, since all three addresses are set in
        // these cases.
        EXPECT_EQ(ui.choices[0], "Follow ORV Software Releases 5001 5002 5000");
    }
    // A page switched off is not offered; the second site off leaves no sign-up.
    Set(kMakerServicesSection, "FollowFeed", "");
    // With the second site off there is no newsletter address, so the alert falls back to a single
    // OK. Answer 1 then opens nothing.
    SetHost(LMakerService::SecondWebSite, "");
    ui.answer = 1;
    ui.choice = -1;
    ui.alerts.clear();
    ui.choices.clear();
    OpenedPages().clear();
    Check();
    EXPECT_EQ(ui.alerts, std::vector<std::string>{"Version Current [OK]"});
    // An empty address takes out its own entry, 5002, and leaves the others in their order.
    EXPECT_EQ(ui.choices, std::vector<std::string>{"Follow ORV Software Releases 5001 5000"});
    EXPECT_TRUE(OpenedPages().empty());
}

} // namespace
