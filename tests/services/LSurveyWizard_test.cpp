// The like survey's wizard on the real toolkit: each answer's effect on the
// settings, the like page, the comment post, and the choice between "run it
// again now" and "ask me next time".
#include "LSurvey.h"

#include "GtkLeakSuppressions.h"
#include "LCommandLinkButton.h"
#include "LScheduler.h"
#include "LWizard.h"
#include "ServicesTestSupport.h"
#include "support/LTestHTTPServer.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SurveyWizard : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LCommandLinkButtonInstall();
        ASSERT_TRUE(server.IsRunning());
        SetHost(LMakerService::WebSite, "http://site.example/");
        SetHost(LMakerService::Report, server.Base() + "/");
        server.Set("/cgi-bin/report.exe", LTestHTTPServer::Ok("ok"));
        // Both tags chosen already: the pages' texts are known.
        Set("Software", "SVar", std::string(kVariantSurveyTitleOn) + kVariantSurveyIntroOn);
    }
    static std::string Get(const char* section, const char* name)
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString(section, name, "<none>", value);
        return value;
    }
    // Runs the survey; answer drives the wizard once it is up.
    bool Run(std::function<void(LWizard&)> answer)
    {
        bool answered = false;
        std::function<void()> poll;
        poll = [&] {
            auto* wizard = dynamic_cast<LWizard*>(LWindow::FrontmostModalWindow());
            if (wizard == nullptr || wizard->GetPage(0) == nullptr || !wizard->GetPage(0)->bCreated) {
                platform::EventLoop::Main().AddTimer(10, poll);
                return;
            }
            answered = true;
            answer(*wizard);
        };
        platform::EventLoop::Main().AddTimer(0, poll);
        const bool runAgain = LApplicationLikeSurvey();
        EXPECT_TRUE(answered);
        return runAgain;
    }

    LTestHTTPServer server;
};

TEST_F(SurveyWizard, LikedOpensTheLikePageAndAsksNoMore)
{
    const bool runAgain = Run([](LWizard& wizard) {
        cairo_surface_t* picture = RenderWidget(wizard.GetGtkWindow());
        WriteScreenshot("LikeSurvey", picture);
        cairo_surface_destroy(picture);
        wizard.GetPage(0)->Command(112, 0);
    });
    EXPECT_FALSE(runAgain);
    ASSERT_EQ(OpenedPages().size(), 1u);
    EXPECT_EQ(OpenedPages()[0].rfind("http://site.example/software/likeit.html?software=Vorn", 0), 0u);
    EXPECT_EQ(Get("Software", "ShowSurvey"), "<none>");
}

TEST_F(SurveyWizard, AskMeLaterAndRunAgainMarkTheSurveyForTheNextClose)
{
    struct Case {
        const char* name;
        const char* showSurveyNow; // null: unset
        int choice;                // 0: the Next button ("Ask Me Later")
        bool runAgain;
        bool offersRunAgain;
    } const cases[] = {
        {"ask me later", nullptr, 0, false, true},
        {"run it again now", nullptr, 114, true, true},
        {"ask me next time", "1", 115, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LUserSettingDeleteItem("Software", "ShowSurvey"));
        if (c.showSurveyNow)
            Set("Software", "ShowSurveyNow", c.showSurveyNow);
        bool hadRunAgain = false, hadNextTime = false;
        const bool runAgain = Run([&](LWizard& wizard) {
            LWizardPage& page = *wizard.GetPage(0);
            hadRunAgain = page.IsControlValid(114);
            hadNextTime = page.IsControlValid(115);
            if (c.choice == 0)
                wizard.Command(LWizard::kIdNext, 0);
            else
                page.Command(c.choice, 0);
        });
        EXPECT_EQ(runAgain, c.runAgain);
        EXPECT_EQ(hadRunAgain, c.offersRunAgain);
        EXPECT_EQ(hadNextTime, !c.offersRunAgain);
        EXPECT_EQ(Get("Software", "ShowSurvey"), "1");
        EXPECT_EQ(Get("Software", "ShowSurveyNow"), "<none>");
    }
    EXPECT_TRUE(OpenedPages().empty());
}

TEST_F(SurveyWizard, DislikedCommentIsPostedOnSubmit)
{
    const bool runAgain = Run([](LWizard& wizard) {
        wizard.GetPage(0)->Command(113, 0);
        LWizardPage& comment = *wizard.GetPage(1);
        EXPECT_EQ(wizard.GetCurrentPage(), 1);
        comment.SetText(202, "It crashed on load");
        // Drawn once the page is on screen.
        RunLoopUntil([&] {
            GtkWidget* edit = comment.FindControl(202);
            return edit != nullptr && gtk_widget_get_mapped(edit) && gtk_widget_get_allocated_width(edit) > 1;
        });
        for (int id : {int(kIdCancel), LWizard::kIdBack, LWizard::kIdNext}) {
            GtkWidget* button = wizard.FindControl(id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_TRUE(gtk_widget_is_sensitive(button) && gtk_widget_get_visible(button)) << id;
        }
        char label[LWindow::kControlTextBytes];
        wizard.GetText(kIdCancel, label, sizeof label);
        EXPECT_STREQ(label, "I don't want to tell you");
        cairo_surface_t* picture = RenderWidget(wizard.GetGtkWindow());
        WriteScreenshot("LikeSurveyComment", picture);
        cairo_surface_destroy(picture);
        wizard.Command(LWizard::kIdNext, 0);
    });
    EXPECT_FALSE(runAgain);
    const std::string request = WaitForLastRequest(server);
    EXPECT_NE(request.find("&text=COMMENT-It%20crashed%20on%20load&"), std::string::npos) << request;
    EXPECT_EQ(Get("Software", "ShowSurvey"), "<none>");
}

} // namespace
