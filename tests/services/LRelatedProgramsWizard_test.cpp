// The menu's related-programs wizard on the real toolkit: the choice page's
// rows and buttons, what Next stores and installs, and a failed download's
// one box per run: "Try Again" tries every failing program once more, "Open
// Website" opens the first one's download page, "Skip" goes on.
#include "LRelatedProgramsWizard.h"

#include "GtkLeakSuppressions.h"
#include "LProgramInstalled.h"
#include "LRelatedPrograms.h"
#include "LWizard.h"
#include "FakeInstallerSupport.h"
#include "ServicesTestSupport.h"
#include "ServicesWindowSupport.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

namespace {

class RelatedWizard : public FakeInstallerTest {
protected:
    // Opens the wizard; on its choice page ticks the rows given and presses
    // Next (or Cancel with none), answering alerts from answers in order.
    void Run(const std::vector<int>& rowsToTick, std::deque<int> answers)
    {
        bool driven = false;
        struct Poll {
            RelatedWizard* test;
            const std::vector<int>* rows;
            std::deque<int>* answers;
            bool* driven;
        } poll { this, &rowsToTick, &answers, &driven };
        const guint source = g_timeout_add(
            5,
            [](gpointer data) -> gboolean {
                auto& p = *static_cast<Poll*>(data);
                if (AnswerOpenAlert(*p.answers, p.test->alerts))
                    return G_SOURCE_CONTINUE;
                auto* wizard = dynamic_cast<LWizard*>(LWindow::FrontmostModalWindow());
                if (*p.driven || wizard == nullptr || !IsOnScreen(wizard->GetGtkWindow()))
                    return G_SOURCE_CONTINUE;
                auto* page = dynamic_cast<LRelatedProgramsPage*>(wizard->GetPage(wizard->GetCurrentPage()));
                if (page == nullptr || !page->bCreated)
                    return G_SOURCE_CONTINUE;
                *p.driven = true;
                p.test->offered = page->mOffered;
                p.test->nextBeforeTicks = wizard->IsControlEnabled(LWizard::kIdNext);
                auto click = [page](int id) { gtk_button_clicked(GTK_BUTTON(page->FindControl(id))); };
                if (p.test->byClicks) {
                    // "Select all" on and off again, then the rows, as the user clicks them.
                    click(LRelatedProgramsPage::kIdSelectAll);
                    click(LRelatedProgramsPage::kIdSelectAll);
                    p.test->selectAllClearsTicks = !page->GetCheck(LRelatedProgramsPage::kIdFirstBox);
                }
                for (int row : *p.rows) {
                    if (p.test->byClicks) {
                        click(LRelatedProgramsPage::kIdFirstBox + row);
                        continue;
                    }
                    page->SetCheck(LRelatedProgramsPage::kIdFirstBox + row, true);
                    page->Command(LRelatedProgramsPage::kIdFirstBox + row, 0);
                }
                p.test->selectAllAfterTicks = page->GetCheck(LRelatedProgramsPage::kIdSelectAll);
                if (p.test->screenshot) {
                    cairo_surface_t* picture = CaptureScreen(*wizard);
                    WriteScreenshot("RelatedProgramsWizard", picture);
                    cairo_surface_destroy(picture);
                }
                if (p.rows->empty())
                    wizard->SendCommand(kIdCancel);
                else
                    wizard->Command(LWizard::kIdNext, 0);
                return G_SOURCE_CONTINUE;
            },
            &poll);
        LRelatedOpenInstallRelatedProgramsDialog(nullptr);
        g_source_remove(source);
    }

    std::vector<std::string> alerts;
    std::vector<int> offered;
    bool nextBeforeTicks = true;
    bool selectAllAfterTicks = false;
    bool screenshot = false;
    bool byClicks = false;
    bool selectAllClearsTicks = false;
};

TEST_F(RelatedWizard, TheTickedProgramsInstallAfterNextAndTheOfferEnds)
{
    screenshot = true;
    Run({ 0, 1 }, {});
    EXPECT_EQ(offered, (std::vector<int> { 0, 1 }));
    EXPECT_FALSE(nextBeforeTicks) << "Next needs a ticked program";
    EXPECT_TRUE(selectAllAfterTicks);
    EXPECT_EQ(Attempts(), (std::vector<std::string> { "Tovik", "Quillet" }));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Runs(), "-1");
}

TEST_F(RelatedWizard, BoxesClickedOnTheChoicePageTickAndUntickWithoutToolkitComplaints)
{
    byClicks = true;
    Run({ 0, 1 }, {});
    EXPECT_TRUE(selectAllClearsTicks);
    EXPECT_TRUE(selectAllAfterTicks);
    EXPECT_EQ(Attempts(), (std::vector<std::string> { "Tovik", "Quillet" }));
}

TEST_F(RelatedWizard, OnlyMissingProgramsAreOfferedAndNoneMeansNoWizard)
{
    InstalledProgram() = "Tovik";
    Run({ 0 }, {});
    EXPECT_EQ(offered, (std::vector<int> { 1 }));
    EXPECT_EQ(Attempts(), (std::vector<std::string> { "Quillet" }));

    // Cancel on the choice page installs nothing and leaves the counter.
    Attempts().clear();
    ASSERT_TRUE(LUserSettingDeleteSection("Settings"));
    Run({}, {});
    EXPECT_TRUE(Attempts().empty());
    EXPECT_EQ(Runs(), "<none>");

    LProgramSetInstalledCheck([](const char*) { return true; });
    EXPECT_EQ(LRelatedProgramsPage::NumberRelatedItems(), 0);
    offered.clear();
    Run({ 0 }, {});
    EXPECT_TRUE(offered.empty()) << "with everything installed the wizard does not open";
}

// A failed download opens one box for the whole run, saying what failed, the
// download's own error and what the user can do; no other box follows,
// whatever the answer and however many programs fail.
TEST_F(RelatedWizard, AFailedDownloadOpensOneBoxAndItsAnswerHoldsForTheRun)
{
    const std::string failed = "Automatic download of the install-on-demand component \"Tovik Audio Editor\" "
                               "failed.\nThis might be caused by your firewall being set to block automatic "
                               "connections.\n\n" + std::string(kFakeDownloadError) +
                               "\n\nCheck the internet connection and choose Try Again, or choose Open Website to "
                               "download it yourself. Skip goes on without it.";
    constexpr int kTryAgain = 1, kWebsite = 2, kSkip = 3;
    const struct {
        const char* label;
        std::vector<std::string> failing;
        int answer;
        std::vector<std::string> attempts;
        std::vector<std::string> pages;
    } cases[] = {
        { "Skip: nothing tried again", { "Tovik", "Quillet" }, kSkip, { "Tovik", "Quillet" }, {} },
        { "Open Website: the first program's page", { "Tovik", "Quillet" }, kWebsite, { "Tovik", "Quillet" },
          { "http://www.example.test/tovik/index" } },
        { "Try Again, failing again", { "Tovik", "Quillet" }, kTryAgain, { "Tovik", "Tovik", "Quillet", "Quillet" },
          {} },
        { "Try Again, then installed", { "Tovik" }, kTryAgain, { "Tovik", "Tovik", "Quillet" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        alerts.clear();
        Attempts().clear();
        OpenedPages().clear();
        Failing() = c.failing;
        Run({ 0, 1 }, { c.answer });
        EXPECT_EQ(alerts, (std::vector<std::string> { "Component Download Failure|" + failed }));
        EXPECT_EQ(Attempts(), c.attempts);
        EXPECT_EQ(OpenedPages(), c.pages);
    }
}

// "Try It Now" on a program that cannot be downloaded (no server answers)
// opens one box naming the program, the download's error and what to do;
// its Open Website button opens the maker's page.
TEST_F(RelatedWizard, AProgramThatCannotBeDownloadedIsToldInOneBox)
{
    // A port nothing listens on: every connection is refused at once.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    const std::string host = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    SetHost(LMakerService::Download, host);
    SetHost(LMakerService::SecondWebSite, host);
    std::deque<int> answers { 1 };
    struct Poll {
        std::deque<int>* answers;
        std::vector<std::string>* alerts;
    } poll { &answers, &alerts };
    const guint source = g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            auto& p = *static_cast<Poll*>(data);
            AnswerOpenAlert(*p.answers, *p.alerts);
            return G_SOURCE_CONTINUE;
        },
        &poll);
    LWindow owner;
    EXPECT_FALSE(LRelatedLaunchProgram(owner, "Tovik"));
    g_source_remove(source);
    ASSERT_EQ(alerts.size(), 1u) << "one box, not the download's error and then another";
    EXPECT_EQ(alerts[0].rfind("Install Program|Vorn DJ could not download and install \"Tovik\": Download failed", 0),
              0u)
        << alerts[0];
    EXPECT_NE(alerts[0].find("Check the internet connection and try again"), std::string::npos) << alerts[0];
    EXPECT_EQ(OpenedPages(), (std::vector<std::string> { "http://www.example.test/software/index.html" }));
}

} // namespace
