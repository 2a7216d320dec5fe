// The menu's related-programs wizard on the real toolkit: the choice page's
// rows and buttons, what Next stores and installs, and a failed download's
// alerts: asked once per run, "Try Again" tries every failing program once
// more, "Skip" opens the first one's download page and nothing else.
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

TEST_F(RelatedWizard, AFailedDownloadAsksOnceAndItsAnswerHoldsForTheRun)
{
    const std::string firewall = "Automatic download of the install-on-demand component \"%s\" failed.\r\n"
                                 "This might be caused by your firewall being set to block automatic connections.";
    // The alert shows a line break where the text has "\r\n".
    auto text = [&](const char* name) {
        std::string t = firewall;
        t.replace(t.find("%s"), 2, name);
        t.erase(t.find('\r'), 1);
        return t;
    };
    const std::string manual = "\n\nThe website will now be opened where you can download it manually.";
    constexpr int kTryAgain = 1, kSkip = 2;
    Failing() = { "Tovik", "Quillet" };
    Run({ 0, 1 }, { kSkip, 1 });
    EXPECT_EQ(alerts, (std::vector<std::string> { "Component Download Failure|" + text("Tovik Audio Editor"),
                                                  "Component Download Failure|" + text("Tovik Audio Editor") + manual }));
    EXPECT_EQ(Attempts(), (std::vector<std::string> { "Tovik", "Quillet" })) << "after Skip nothing is tried again";
    EXPECT_EQ(OpenedPages(), (std::vector<std::string> { "http://www.example.test/tovik/index" }))
        << "one download page per run";

    alerts.clear();
    Attempts().clear();
    OpenedPages().clear();
    Failing() = { "Tovik" };
    Run({ 0, 1 }, { kTryAgain, 1 });
    EXPECT_EQ(Attempts(), (std::vector<std::string> { "Tovik", "Tovik", "Quillet" }));
    ASSERT_EQ(alerts.size(), 2u) << "the second try failed too: the download page";
    EXPECT_EQ(OpenedPages().size(), 1u);

    alerts.clear();
    Attempts().clear();
    Failing() = { "Quillet" };
    InstalledProgram().clear();
    Run({ 1 }, { kTryAgain });
    EXPECT_EQ(Attempts(), (std::vector<std::string> { "Quillet", "Quillet" }));
}

} // namespace
