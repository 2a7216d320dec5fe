// The related-programs offer on the real toolkit: the rows offered, "Select
// all" following the boxes, what each answer stores, and OK installing
// through the wizard's install page with its one failure box.
#include "LRelatedProgramsOffer.h"

#include "GtkLeakSuppressions.h"
#include "LControlFlags.h"
#include "LProgramInstalled.h"
#include "LRelatedPrograms.h"
#include "LRelatedProgramsWizard.h"
#include "LWizard.h"
#include "FakeInstallerSupport.h"
#include "ServicesTestSupport.h"
#include "ServicesWindowSupport.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace {

class RelatedOffer : public FakeInstallerTest {
protected:
    // Opens the offer and runs drive once it is up; alerts shown meanwhile
    // (the install page's) are recorded and answered from answers in order,
    // and the wizards that OK opens are noted.
    void Run(LRelatedProgramsRetry& offer, const std::function<void(LRelatedProgramsRetry&)>& drive,
             std::deque<int> answers = {})
    {
        // GLib passes its callback a single pointer, and a lambda turned into a C function cannot
        // capture, so all it needs is bundled here. It lives on Run's stack.
        struct Poll {
            RelatedOffer* test;
            LRelatedProgramsRetry* offer;
            const std::function<void(LRelatedProgramsRetry&)>* drive;
            std::deque<int>* answers;
            bool driven = false;
        } poll{this, &offer, &drive, &answers};
        const guint source = g_timeout_add(
            5,
            [](gpointer data) -> gboolean {
                auto& p = *static_cast<Poll*>(data);
                // An open alert comes first, as it lies over the other windows; they are looked at
                // again on the next tick.
                if (AnswerOpenAlert(*p.answers, p.test->alerts))
                    return G_SOURCE_CONTINUE;
                LWindow* front = LWindow::FrontmostModalWindow();
                if (auto* wizard = dynamic_cast<LWizard*>(front)) {
                    // The same wizard is met on many ticks and noted once. A second install page
                    // would add a second element, which the tests count.
                    if (p.test->wizards.empty() || p.test->wizards.back() != wizard) {
                        p.test->wizards.push_back(wizard);
                        p.test->wizardOverOffer = wizard->GetParent() == p.offer;
                    }
                    return G_SOURCE_CONTINUE;
                }
                if (!p.driven && front == p.offer) {
                    // Set before the call, so that no later tick drives the offer again.
                    p.driven = true;
                    (*p.drive)(*p.offer);
                }
                return G_SOURCE_CONTINUE;
            },
            &poll);
        offer.Open();
        // The callback always asks to be kept, so it must be removed here, before poll goes out of
        // scope.
        g_source_remove(source);
    }
    std::vector<std::string> alerts;
    std::vector<LWizard*> wizards;
    bool wizardOverOffer = false;
};

TEST_F(RelatedOffer, TickedProgramsInstallAndTheOfferEnds)
{
    LRelatedProgramsRetry offer;
    Run(offer, [](LRelatedProgramsRetry& o) {
        ASSERT_EQ(o.mOffered.size(), 2U);
        cairo_surface_t* picture = CaptureScreen(o);
        WriteScreenshot("RelatedProgramsOffer", picture);
        cairo_surface_destroy(picture);
        o.SetCheck(LRelatedProgramsRetry::kIdFirstBox, true);
        // SetCheck changes the box only; the command tells the offer about it, as a click would,
        // and lets "Select all" follow.
        o.Command(LRelatedProgramsRetry::kIdFirstBox, 0);
        EXPECT_FALSE(o.GetCheck(LRelatedProgramsRetry::kIdSelectAll));
        o.SetCheck(LRelatedProgramsRetry::kIdFirstBox + 1, true);
        o.Command(LRelatedProgramsRetry::kIdFirstBox + 1, 0);
        EXPECT_TRUE(o.GetCheck(LRelatedProgramsRetry::kIdSelectAll));
        o.SetCheck(LRelatedProgramsRetry::kIdSelectAll, false);
        o.Command(LRelatedProgramsRetry::kIdSelectAll, 0);
        EXPECT_FALSE(o.GetCheck(LRelatedProgramsRetry::kIdFirstBox));
        // Ticks only the second row after everything was cleared, so Quillet alone is installed.
        o.SetCheck(LRelatedProgramsRetry::kIdFirstBox + 1, true);
        o.Command(LRelatedProgramsRetry::kIdFirstBox + 1, 0);
        // Posted, not run from here: GLib does not call a source again while its callback is still
        // running, so an install page opened inside drive would go unnoticed and its alerts
        // unanswered.
        o.PostCommand(kIdOk);
    });
    EXPECT_EQ(Attempts(), (std::vector<std::string>{"Quillet"}));
    EXPECT_EQ(wizards.size(), 1U) << "one install page for the run, over the offer";
    EXPECT_TRUE(wizardOverOffer);
    EXPECT_TRUE(alerts.empty());
    // A finished run stores -1, the same value as No Thanks; Ask Me Later stores 0.
    EXPECT_EQ(Runs(), "-1");
}

TEST_F(RelatedOffer, AFailedDownloadAsksTryAgainOrSkipOnceForTheRun)
{
    constexpr int kTryAgain = 1, kWebsite = 2, kSkip = 3;
    const struct {
        const char* label;
        int answer;
        // With Try Again, Tovik fails, the box is answered and Tovik is tried once more; Quillet
        // then fails and is retried without asking, which gives two attempts each.
        std::vector<std::string> attempts;
        std::size_t alerts; // one box for the run, whatever the answer
        std::size_t pages;
    } cases[] = {
        {"Try Again: both failing programs once more", kTryAgain, {"Tovik", "Tovik", "Quillet", "Quillet"}, 1, 0},
        {"Open Website: one download page", kWebsite, {"Tovik", "Quillet"}, 1, 1},
        {"Skip: nothing tried again", kSkip, {"Tovik", "Quillet"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The logs belong to the fixture and would otherwise carry over from one case to the next.
        Attempts().clear();
        alerts.clear();
        wizards.clear();
        OpenedPages().clear();
        Failing() = {"Tovik", "Quillet"};
        LRelatedProgramsRetry offer;
        Run(
            offer,
            [](LRelatedProgramsRetry& o) {
                o.SetCheck(LRelatedProgramsRetry::kIdSelectAll, true);
                o.Command(LRelatedProgramsRetry::kIdSelectAll, 0);
                o.PostCommand(kIdOk);
            },
            {c.answer});
        EXPECT_EQ(Attempts(), c.attempts);
        ASSERT_EQ(alerts.size(), c.alerts);
        // An alert is recorded as title, bar, text; cutting at the first bar leaves the title.
        EXPECT_EQ(alerts[0].substr(0, alerts[0].find('|')), "Component Download Failure");
        EXPECT_EQ(OpenedPages().size(), c.pages) << "one download page per run";
        EXPECT_EQ(wizards.size(), 1U) << "no progress dialog per program";
        EXPECT_EQ(Runs(), "-1");
    }
}

TEST_F(RelatedOffer, AskMeLaterAndNoThanksStoreTheirAnswer)
{
    // With Quillet installed only one row remains to be offered.
    InstalledProgram() = "Quillet";
    const struct {
        int command;
        const char* runs;
    } cases[] = {{kIdCancel, "0"}, {LRelatedProgramsRetry::kIdNoThanks, "-1"}};
    // The order matters: the first pass leaves 0 stored, so the -1 expected after the second can
    // only come from No Thanks.
    for (const auto& c : cases) {
        LRelatedProgramsRetry offer;
        Run(offer, [&](LRelatedProgramsRetry& o) {
            EXPECT_EQ(o.mOffered.size(), 1U);
            if (c.command == kIdCancel)
                o.SendCommand(kIdCancel);
            else
                o.Command(c.command, 0);
        });
        EXPECT_EQ(Runs(), c.runs);
        EXPECT_TRUE(Attempts().empty());
    }
}

} // namespace
