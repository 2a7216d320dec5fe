// The close-time sequence with a fake clock, scheduler, survey and rating
// prompt; the scheduled survey run's start-up decision; and the comment the
// survey posts, as the loopback server receives it.
#include "LSurvey.h"

#include "LUnixAppInit.h"
#include "ServicesTestSupport.h"
#include "support/LTestHTTPServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The fake clock and the stored install time count in seconds, so a row's days are multiplied by
// this: 180 days become 180 * 86400 = 15552000 seconds.
constexpr int64_t kDay = 86400;

// The hooks capture nothing and reach the tests through these file-level variables. SetUp resets
// the records and the survey's answer but not gNow, so a test that depends on the clock must set
// it.
int64_t gNow = 0;
std::vector<std::string> gScheduled;
int gSurveys = 0;
bool gSurveyAnswer = false;
int gPrompts = 0;

class SurveyTest : public MakerServicesTest {
protected:
    void SetUp() override
    {
        // The base goes first because it deletes the maker-services section; a host set before it
        // would be wiped.
        MakerServicesTest::SetUp();
        SetHost(LMakerService::WebSite, "http://site.example/");
        gScheduled.clear();
        gSurveys = gPrompts = 0;
        gSurveyAnswer = false;
        LSurveyHooks hooks;
        hooks.now = [] { return gNow; };
        // Records the delay instead of the absolute time, so a row can expect "LikeSurvey
        // -surveysched +45" whatever its clock says. The unnamed second parameter is not checked.
        hooks.schedule = [](const char* name, const char*, const char* argument, int64_t when) {
            gScheduled.push_back(std::string(name) + " " + argument + " +" + std::to_string(when - gNow));
            return true;
        };
        hooks.runSurvey = [] {
            ++gSurveys;
            return gSurveyAnswer;
        };
        hooks.ratingPrompt = [] { ++gPrompts; };
        // The hooks outlive a test, so the earlier set is kept for TearDown to put back.
        previousHooks = LSurveySetHooks(hooks);
        // The scheduled-run test points gargv at a vector local to its loop; without the saved
        // values the globals would dangle after it.
        savedArgc = gargc;
        savedArgv = gargv;
    }
    void TearDown() override
    {
        LSurveySetHooks(previousHooks);
        gargc = savedArgc;
        gargv = savedArgv;
        MakerServicesTest::TearDown();
    }
    static std::string Get(const char* section, const char* name)
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString(section, name, "<none>", value);
        return value;
    }

    LSurveyHooks previousHooks;
    int savedArgc = 0;
    char** savedArgv = nullptr;
};

// One close: the settings before it, the clock, and what must have happened afterwards. Keys in
// both maps are "Section/Name", split at the first slash. Settings that "after" does not name are
// not checked.
struct CloseCase {
    const char* name;
    int64_t now;
    int64_t installedDaysAgo; // <0: no first-install time
    std::map<std::string, std::string> settings; // "Settings"/... or "Software"/...
    bool sessionEnding;
    const char* pagePrefix; // null: no page
    std::vector<std::string> scheduled;
    int surveys, prompts;
    std::map<std::string, std::string> after;
};

// The clock alone decides the lottery, so fixed times make it repeatable: 2000000010 plans the
// survey 172800 seconds (2 * 86400) ahead, while 2000000020 plans it 45 seconds ahead and also
// sets ShowSurveyNow. The Runs rows pin both sides of the prompt: 9 becomes 10 without it, 10
// becomes 11 with it, 11 becomes 12 without it.
TEST_F(SurveyTest, CloseTimeSequenceOpensPagesSurveyAndPromptAtTheRightCloses)
{
    // 2000000011 is odd: no lottery draw at any divisor.
    const CloseCase cases[] = {
        {"first close opens the thank-you page", 2000000011, 0, {}, false, "http://site.example/software/thanks.html?",
         {}, 0, 0, {{"Settings/Thanks", "1"}, {"Settings/Runs", "1"}, {"Software/ShowSurveyNow", "<none>"}}},
        {"lottery with odd quotient plans the survey two days on", 2000000010, 0, {}, false,
         "http://site.example/software/thanks.html?", {"LikeSurvey -surveysched +172800"}, 0, 0,
         {{"Software/ShowSurveyNow", "<none>"}}},
        {"lottery with even quotient plans it in 45 seconds", 2000000020, 0, {}, false,
         "http://site.example/software/thanks.html?", {"LikeSurvey -surveysched +45"}, 0, 0,
         {{"Software/ShowSurveyNow", "1"}}},
        {"second close opens nothing", 2000000010, 3, {{"Settings/Thanks", "1"}, {"Settings/Runs", "1"}}, false,
         nullptr, {}, 0, 0, {{"Settings/Runs", "2"}}},
        {"after 180 days the long-term page", 2000000011, 180, {{"Settings/Thanks", "1"}}, false,
         "http://site.example/software/thanksforusing.html?", {}, 0, 0, {{"Settings/LongTermDays", "180"}}},
        {"long-term page only once", 2000000011, 400, {{"Settings/Thanks", "1"}, {"Settings/LongTermDays", "180"}},
         false, nullptr, {}, 0, 0, {{"Settings/LongTermDays", "180"}}},
        {"no first-install time counts as new", 2000000011, -1, {{"Settings/Thanks", "1"}}, false, nullptr, {}, 0, 0,
         {{"Settings/LongTermDays", "<none>"}}},
        {"tenth close: no prompt", 2000000011, 1, {{"Settings/Thanks", "1"}, {"Settings/Runs", "9"}}, false, nullptr,
         {}, 0, 0, {{"Settings/Runs", "10"}}},
        {"eleventh close: the rating prompt", 2000000011, 1, {{"Settings/Thanks", "1"}, {"Settings/Runs", "10"}},
         false, nullptr, {}, 0, 1, {{"Settings/Runs", "11"}}},
        {"twelfth close: no prompt", 2000000011, 1, {{"Settings/Thanks", "1"}, {"Settings/Runs", "11"}}, false,
         nullptr, {}, 0, 0, {{"Settings/Runs", "12"}}},
        {"a survey close leaves the runs", 2000000011, 1,
         {{"Settings/Thanks", "1"}, {"Settings/Runs", "10"}, {"Software/ShowSurvey", "1"}}, false, nullptr, {}, 1, 0,
         {{"Settings/Runs", "10"}, {"Software/ShowSurvey", "<none>"}, {"Software/ShowSurveyNow", "1"}}},
        {"ShowSurvey 0 is no survey", 2000000011, 1, {{"Settings/Thanks", "1"}, {"Software/ShowSurvey", "0"}}, false,
         nullptr, {}, 0, 0, {{"Settings/Runs", "1"}}},
        {"maker's site switched off: no page, no plan", 2000000010, 0,
         {{"MakerServices/WebSite", ""}}, false, nullptr, {}, 0, 0,
         {{"Settings/Thanks", "<none>"}, {"Settings/Runs", "1"}}},
        {"a close at log-out does nothing", 2000000010, 0, {{"Settings/Runs", "10"}, {"Software/ShowSurvey", "1"}},
         true, nullptr, {}, 0, 0,
         {{"Settings/Thanks", "<none>"}, {"Settings/Runs", "10"}, {"Software/ShowSurvey", "1"}}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from empty sections; otherwise Thanks, Runs or ShowSurvey left by the
        // row before would change which branch the close takes.
        ASSERT_TRUE(LUserSettingDeleteSection("Settings"));
        ASSERT_TRUE(LUserSettingDeleteSection("Software"));
        // The maker-services section is not deleted between rows, so the row that switches the
        // site off would otherwise leave it off for the next one.
        SetHost(LMakerService::WebSite, "http://site.example/");
        gNow = c.now;
        // A negative value leaves the setting absent, while 0 stores the present time. For 180
        // days at 2000000011 the stored value is 1984448011.
        if (c.installedDaysAgo >= 0)
            Set("Settings", "InstallDateFirst", std::to_string(c.now - c.installedDaysAgo * kDay));
        // Applied after the default host, so that a row can replace it, as the one with an empty
        // WebSite does.
        for (const auto& [key, value] : c.settings) {
            const size_t slash = key.find('/');
            Set(key.substr(0, slash).c_str(), key.substr(slash + 1).c_str(), value);
        }
        OpenedPages().clear();
        gScheduled.clear();
        gSurveys = gPrompts = 0;

        LSurveyCloseTimeSequence(c.sessionEnding);

        // The streamed message is evaluated only when the check fails, so a passing check does not
        // index the empty list.
        if (c.pagePrefix == nullptr) {
            EXPECT_TRUE(OpenedPages().empty()) << OpenedPages()[0];
        } else {
            ASSERT_EQ(OpenedPages().size(), 1u);
            // rfind from position 0 can match only at the start, which makes this a prefix test;
            // the rest of the query is left open. The size assertion above guards the index.
            EXPECT_EQ(OpenedPages()[0].rfind(c.pagePrefix, 0), 0u) << OpenedPages()[0];
        }
        // Comparing the whole list also catches a job planned twice or one planned where the row
        // expects none.
        EXPECT_EQ(gScheduled, c.scheduled);
        EXPECT_EQ(gSurveys, c.surveys);
        EXPECT_EQ(gPrompts, c.prompts);
        for (const auto& [key, value] : c.after) {
            const size_t slash = key.find('/');
            EXPECT_EQ(Get(key.substr(0, slash).c_str(), key.substr(slash + 1).c_str()), value) << key;
        }
    }
    // The long-term page carries the day count.
    ASSERT_TRUE(LUserSettingDeleteSection("Settings"));
    // gNow still holds the last row's 2000000010, and the stored time lies 200 * 86400 = 17280000
    // seconds before it. Only "Settings" was emptied, so that row's ShowSurvey is still set; this
    // part checks the page alone.
    Set("Settings", "InstallDateFirst", std::to_string(gNow - 200 * kDay));
    OpenedPages().clear();
    LSurveyCloseTimeSequence(false);
    ASSERT_EQ(OpenedPages().size(), 1u);
    EXPECT_NE(OpenedPages()[0].find("&days=200"), std::string::npos) << OpenedPages()[0];
}

TEST_F(SurveyTest, ScheduledRunDecidesBetweenQuittingAndStartingNormally)
{
    // The start-up argument counts only when it is the single one and matches exactly.
    // ShowSurveyNow "1" then postpones the survey by setting ShowSurvey to "1"; otherwise the
    // survey runs, and its answer decides between quitting with ShowSurvey "0" and a normal start.
    const struct {
        const char* name;
        std::vector<const char*> args;
        const char* showSurveyNow; // null: unset
        bool surveyAnswer;
        bool quits;
        int surveys;
        const char* showSurvey;
        int argcAfter;
    } cases[] = {
        {"no argument", {"vorndj"}, nullptr, false, false, 0, "<none>", 1},
        {"a second argument starts normally", {"vorndj", "-surveysched", "x"}, nullptr, false, false, 0, "<none>", 3},
        {"another argument", {"vorndj", "-surveyschedx"}, nullptr, false, false, 0, "<none>", 2},
        {"survey soon after a run: marked for the next close", {"vorndj", "-surveysched"}, "1", false, true, 0, "1", 2},
        {"survey answered: quit", {"vorndj", "-surveysched"}, nullptr, false, true, 1, "0", 2},
        {"ShowSurveyNow 0 runs the survey", {"vorndj", "-surveysched"}, "0", false, true, 1, "0", 2},
        {"run it now: normal start without the argument", {"vorndj", "-surveysched"}, nullptr, true, false, 1,
         "<none>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LUserSettingDeleteSection("Software"));
        if (c.showSurveyNow)
            Set("Software", "ShowSurveyNow", c.showSurveyNow);
        // The strings own writable copies of the arguments, and argv points into them. The vector
        // must not grow or be reallocated once the pointers are taken, and the loop below needs
        // references because a copy would die with each pass.
        std::vector<std::string> storage(c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        // C's argv ends with a null pointer that argc does not count; gargc therefore comes from
        // storage, not from argv.
        argv.push_back(nullptr);
        gargc = static_cast<int>(storage.size());
        gargv = argv.data();
        gSurveys = 0;
        gSurveyAnswer = c.surveyAnswer;
        // True means that the process should quit, false that it goes on with a normal start.
        EXPECT_EQ(RunApplicationSurveyThenQuit(), c.quits);
        EXPECT_EQ(gSurveys, c.surveys);
        EXPECT_EQ(Get("Software", "ShowSurvey"), c.showSurvey);
        EXPECT_EQ(gargc, c.argcAfter);
        // When the argument is removed, gargc drops from 2 to 1 and the null must move down with
        // it; otherwise code that walks to the null would still meet "-surveysched".
        EXPECT_EQ(gargv[gargc], nullptr);
    }
}

TEST(SurveyEscape, OnlyUnreservedBytesStay)
{
    EXPECT_EQ(LSurveyEscape("Az09-_.!~"), "Az09-_.!~");
    // The percent sign is escaped too, so "d%e" becomes "d%25e" and decodes back to itself. A
    // blank becomes %20 and a plus %2B, which keeps the two apart.
    EXPECT_EQ(LSurveyEscape("a b&c=d%e+f/g\"h'i\n"), "a%20b%26c%3Dd%25e%2Bf%2Fg%22h%27i%0A");
    // One two-byte UTF-8 character gives two escapes, as the work is done byte by byte. Where char
    // is signed these bytes are negative, so the hex digits must come from their unsigned value.
    EXPECT_EQ(LSurveyEscape("\xC3\xA9"), "%C3%A9");
}

class SurveyCommentTest : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        // Base() is of use only with a server that is up, so a failed start ends the set-up here.
        ASSERT_TRUE(server.IsRunning());
        SetHost(LMakerService::Report, server.Base() + "/");
        server.Set("/cgi-bin/report.exe", LTestHTTPServer::Ok("ok"));
    }
    LTestHTTPServer server;
};

TEST_F(SurveyCommentTest, CommentOfTenBytesIsNotSentElevenAreWithStrictEscaping)
{
    EXPECT_FALSE(LSurveySendComment("0123456789"));
    EXPECT_FALSE(LSurveySendComment(""));
    // This text is exactly 11 bytes long, one more than the refused "0123456789", and holds
    // characters that need escaping.
    EXPECT_TRUE(LSurveySendComment("too & quiet"));
    const std::string request = WaitForLastRequest(server);
    ASSERT_FALSE(request.empty());
    // Counted after the long comment has arrived: a total of one shows that neither of the short
    // ones was sent.
    EXPECT_EQ(server.Count("/cgi-bin/report.exe"), 1);
    EXPECT_EQ(request.rfind("POST /cgi-bin/report.exe", 0), 0u) << request;
    // The ampersand in the comment travels as %26; left raw it would end the text field and start
    // another.
    EXPECT_NE(request.find("software=Vorn&version=3.70&report=COMMENT&text=COMMENT-too%20%26%20quiet&language=en"
                           "&platform=Linux"),
              std::string::npos)
        << request;
    EXPECT_EQ(request.find("email"), std::string::npos);
}

TEST_F(MakerServicesTest, LikePageCarriesTagsAndNoMailAddress)
{
    SetHost(LMakerService::WebSite, "http://site.example/");
    Set("Software", "SVar", "ZERISurselon");
    const std::string url = LSurveyLikePageURL();
    EXPECT_EQ(url.rfind("http://site.example/software/likeit.html?software=Vorn&version=3.70LINUX"
                        "&appname=Vorn%20DJ%20Software&domain=orv&base=dj&svar=ZERISurselon",
                        0),
              0u)
        << url;
    EXPECT_EQ(url.find("email"), std::string::npos);
    // An empty host switches the site off, and the caller gets an empty address instead of a
    // relative one.
    SetHost(LMakerService::WebSite, "");
    EXPECT_EQ(LSurveyLikePageURL(), "");
}

TEST_F(MakerServicesTest, RatingPageCarriesTheRatingTagsAndInstallerInOrder)
{
    SetHost(LMakerService::WebSite, "http://site.example/");
    Set("Software", "SVar", "a&b");
    std::string url = LRateItPageURL(3);
    EXPECT_EQ(url.rfind("http://site.example/software/rateit.html?software=Vorn&appname=Vorn%20DJ%20Software"
                        "&version=3.70LINUX&rating=3&os=Linux&lang=en&base=dj&domain=orv&svar=a%26b&instby=dl",
                        0),
              0u)
        << url;
    EXPECT_EQ(url.find("email"), std::string::npos);

    // An empty SVar drops the whole parameter, and a stored InstalledBy takes the place of "dl",
    // the value seen above without one.
    Set("Software", "SVar", "");
    Set("Software", "InstalledBy", "cd");
    url = LRateItPageURL(1);
    // "domain=orv" directly followed by "instby=cd" shows that nothing, not even an empty svar,
    // stands between them.
    EXPECT_NE(url.find("&rating=1&os=Linux&lang=en&base=dj&domain=orv&instby=cd"), std::string::npos) << url;
    EXPECT_EQ(url.find("svar"), std::string::npos);

    SetHost(LMakerService::WebSite, "");
    EXPECT_EQ(LRateItPageURL(2), "");
}

} // namespace
