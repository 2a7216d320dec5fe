// Whether the maker's site may be contacted: the one question at start-up
// (every way out but "Allow" is a no, asked once), and what a no keeps at
// home: no page at the close, no tracking parameters in the pages the user
// opens, no survey timer written (one written before is removed), no
// scheduled survey run. Scheduling goes through the real systemd units with
// a recording stand-in for systemctl first on PATH.
#include "LMakerConsent.h"

#include "GtkLeakSuppressions.h"
#include "LHelpLinks.h"
#include "LScheduler.h"
#include "LSurvey.h"
#include "LUnixAppInit.h"
#include "ServicesTestSupport.h"
#include "TempPath.h"
#include "support/ModalTestSupport.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTimerName = "vorndj-schedule-LikeSurvey.timer";
// A time at which the first close always plans the survey (divisible by 20,
// so by both divisors of the lottery).
constexpr int64_t kLotteryNow = 2000000000;

std::string Consent()
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kMakerServicesSection, kMakerConsentSetting, "<none>", value);
    return value;
}

// Whether the start's consent check asked (any asking is answered "Don't
// Allow"); *allowed takes what it returned.
bool StartAsks(bool* allowed)
{
    bool asked = false;
    guint watch = g_timeout_add(5, [](gpointer flag) -> gboolean {
        if (GtkWidget* alert = OpenMessageDialog()) {
            *static_cast<bool*>(flag) = true;
            gtk_dialog_response(GTK_DIALOG(alert), 2);
        }
        return G_SOURCE_CONTINUE;
    }, &asked);
    *allowed = LMakerConsentAtStart(nullptr);
    RunLoopUntil([] { return false; }, 100);
    g_source_remove(watch);
    return asked;
}

class MakerConsent : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        ASSERT_TRUE(LUserSettingDeleteItem(kMakerServicesSection, kMakerConsentSetting));
        SetHost(LMakerService::WebSite, "http://site.example/");
        SetHost(LMakerService::Help, "http://help.example/");
        std::string pattern = testsupport::TempPattern("consent");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        const std::string bin = root + "/bin";
        ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
        std::ofstream(bin + "/systemctl") << "#!/bin/sh\nexit 0\n";
        ASSERT_EQ(chmod((bin + "/systemctl").c_str(), 0700), 0);
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        // The units go to the test's own configuration folder.
        timer = LScheduler::UnitFolder() + "/" + kTimerName;
        LSurveyHooks hooks;
        hooks.now = [] { return kLotteryNow; };
        hooks.runSurvey = [] {
            ++Surveys();
            return false;
        };
        hooks.ratingPrompt = [] { ++Surveys(); };
        previousHooks = LSurveySetHooks(hooks);
        Surveys() = 0;
        savedArgc = gargc;
        savedArgv = gargv;
    }
    void TearDown() override
    {
        gargc = savedArgc;
        gargv = savedArgv;
        LSurveySetHooks(previousHooks);
        setenv("PATH", oldPath.c_str(), 1);
        RemoveTestTree(root);
        MakerServicesTest::TearDown();
    }
    static int& Surveys()
    {
        static int count = 0;
        return count;
    }
    bool TimerExists() const { return access(timer.c_str(), F_OK) == 0; }

    std::string root, oldPath, timer;
    LSurveyHooks previousHooks;
    int savedArgc = 0;
    char** savedArgv = nullptr;
};

// Start-up's question, answered by response (1 "Allow", 2 "Don't Allow",
// GTK_RESPONSE_DELETE_EVENT the close box).
TEST_F(MakerConsent, FirstStartAsksOnceAndOnlyAllowIsAYes)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    struct Case {
        const char* name;
        int response;
        const char* stored;
    };
    const Case cases[] = {
        {"Allow", 1, "1"},
        {"Don't Allow", 2, "0"},
        {"close box", GTK_RESPONSE_DELETE_EVENT, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LUserSettingDeleteItem(kMakerServicesSection, kMakerConsentSetting));
        std::string shown;
        std::string buttons;
        WhenReady([] { return OpenMessageDialog() != nullptr; },
                  [&] {
                      GtkWidget* alert = OpenMessageDialog();
                      shown = AlertMessage(alert);
                      // The default answer is the no.
                      GtkWidget* def = gtk_dialog_get_widget_for_response(GTK_DIALOG(alert), 2);
                      if (def && gtk_widget_has_default(def))
                          buttons = gtk_button_get_label(GTK_BUTTON(def));
                      gtk_dialog_response(GTK_DIALOG(alert), c.response);
                  });
        const bool allowed = LMakerConsentAtStart(nullptr);
        EXPECT_NE(shown.find("usage figures"), std::string::npos) << shown;
        EXPECT_EQ(buttons, kMakerConsentDeny);
        EXPECT_EQ(Consent(), c.stored);
        EXPECT_EQ(allowed, std::string(c.stored) == "1");

        // Answered: the next start asks nothing.
        bool allowedAgain = !allowed;
        EXPECT_FALSE(StartAsks(&allowedAgain));
        EXPECT_EQ(allowedAgain, allowed);
        EXPECT_EQ(Consent(), c.stored);
    }
}

// The first close after an install with the lottery drawn, and the help
// page the user asks for, with each answer.
TEST_F(MakerConsent, ANoOpensNoPageAtCloseWritesNoTimerAndSendsNoTrackingParameters)
{
    struct Case {
        const char* name;
        const char* consent; // null: never answered
        bool pageAtClose;
        bool timerWritten;
        bool helpTracked;
    };
    const Case cases[] = {
        {"never answered", nullptr, false, false, false},
        {"no", "0", false, false, false},
        {"yes", "1", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LUserSettingDeleteSection("Settings"));
        ASSERT_TRUE(LUserSettingDeleteSection("Software"));
        ASSERT_TRUE(LUserSettingDeleteItem(kMakerServicesSection, kMakerConsentSetting));
        if (c.consent)
            Set(kMakerServicesSection, kMakerConsentSetting, c.consent);
        LScheduler::Delete(kSurveyJobName);
        OpenedPages().clear();
        Set("Software", "Ref", "magazine");
        Set("Settings", "Runs", "10"); // this close is the rating prompt's

        LSurveyCloseTimeSequence(false);
        EXPECT_EQ(!OpenedPages().empty(), c.pageAtClose);
        EXPECT_EQ(TimerExists(), c.timerWritten) << timer;
        EXPECT_EQ(Surveys(), c.pageAtClose ? 1 : 0); // the prompt at the eleventh close
        Surveys() = 0;

        OpenedPages().clear();
        LOpenHelpPage(nullptr, "no-such-local-page");
        ASSERT_EQ(OpenedPages().size(), 1u) << "a page the user asks for opens whatever the answer";
        const std::string& help = OpenedPages()[0];
        EXPECT_EQ(help.rfind("http://help.example/", 0), 0u) << help;
        for (const char* tracking : {"?software=", "ref=magazine", "&help=", "&days=", "&runs="})
            EXPECT_EQ(help.find(tracking) != std::string::npos, c.helpTracked) << tracking << " in " << help;
    }
}

TEST_F(MakerConsent, ANoRemovesTheSurveyTimerWrittenBeforeAndItsRunShowsNothing)
{
    // A yes once planned the survey.
    ASSERT_TRUE(LScheduler().Add(kSurveyJobName, "/usr/bin/vorndj", kSurveyArgument, kLotteryNow + 45));
    ASSERT_TRUE(TimerExists());

    // The scheduled run after the user changed the answer to no.
    Set(kMakerServicesSection, kMakerConsentSetting, "0");
    static char program[] = "vorndj";
    static char argument[] = "-surveysched";
    static char* argv[] = {program, argument, nullptr};
    gargc = 2;
    gargv = argv;
    Set("Software", "ShowSurveyNow", "0");
    EXPECT_TRUE(RunApplicationSurveyThenQuit()) << "the run ends at once";
    EXPECT_EQ(Surveys(), 0);
    EXPECT_FALSE(TimerExists());

    // And at a normal start, for a timer left by an older copy.
    ASSERT_TRUE(LScheduler().Add(kSurveyJobName, "/usr/bin/vorndj", kSurveyArgument, kLotteryNow + 45));
    ASSERT_TRUE(TimerExists());
    EXPECT_FALSE(LMakerConsentAtStart(nullptr));
    EXPECT_FALSE(TimerExists());

    // Changing a yes to a no takes it away too.
    Set(kMakerServicesSection, kMakerConsentSetting, "1");
    ASSERT_TRUE(LScheduler().Add(kSurveyJobName, "/usr/bin/vorndj", kSurveyArgument, kLotteryNow + 45));
    ASSERT_TRUE(LMakerConsentSet(false));
    EXPECT_FALSE(TimerExists());
    EXPECT_EQ(Consent(), "0");
}

// Left to the main window, the start asks nothing: an unanswered question
// counts as no (an old survey timer goes) and waits for the window until
// answered.
TEST_F(MakerConsent, LeftToTheWindowTheStartAsksNothingAndANoAnswerIsANo)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(LUserSettingDeleteItem(kMakerServicesSection, kMakerConsentSetting));
    ASSERT_TRUE(LScheduler().Add(kSurveyJobName, "/usr/bin/vorndj", kSurveyArgument, kLotteryNow + 45));
    EXPECT_FALSE(LMakerConsentWaitsForWindow()) << "only when left to the window";
    LMakerConsentLeaveToWindow(true);
    bool allowed = true;
    EXPECT_FALSE(StartAsks(&allowed));
    EXPECT_FALSE(allowed);
    EXPECT_EQ(Consent(), "<none>") << "not answered yet";
    EXPECT_FALSE(TimerExists());
    EXPECT_TRUE(LMakerConsentWaitsForWindow());
    ASSERT_TRUE(LMakerConsentSet(true));
    EXPECT_FALSE(LMakerConsentWaitsForWindow()) << "answered";
    LMakerConsentLeaveToWindow(false);
}

} // namespace
