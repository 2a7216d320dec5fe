// The related-programs offer on the real toolkit: the rows offered, "Select
// all" following the boxes, what each answer stores and installs.
#include "LRelatedProgramsOffer.h"

#include "GtkLeakSuppressions.h"
#include "LControlFlags.h"
#include "LProgramInstalled.h"
#include "LRelatedPrograms.h"
#include "ServicesTestSupport.h"
#include "ServicesWindowSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::vector<std::string>& Installed()
{
    static std::vector<std::string> keys;
    return keys;
}

bool gQuilletInstalled = false;

class RelatedOffer : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        Installed().clear();
        gQuilletInstalled = false;
        previousCheck = LProgramSetInstalledCheck(
            [](const char* key) { return gQuilletInstalled && std::string(key) == "Quillet"; });
        previousInstaller = LRelatedProgramsRetry::SetInstaller([](LWindow&, const char* key) {
            Installed().push_back(key);
            return int(kProcessDone);
        });
    }
    void TearDown() override
    {
        LProgramSetInstalledCheck(previousCheck);
        LRelatedProgramsRetry::SetInstaller(previousInstaller);
        MakerServicesTest::TearDown();
    }
    void Run(LRelatedProgramsRetry& offer, const std::function<void(LRelatedProgramsRetry&)>& drive)
    {
        auto open = std::make_shared<bool>(true);
        std::function<void()> poll;
        poll = [&, open] {
            if (!*open)
                return;
            if (LWindow::FrontmostModalWindow() != &offer) {
                platform::EventLoop::Main().AddTimer(10, poll);
                return;
            }
            drive(offer);
        };
        platform::EventLoop::Main().AddTimer(0, poll);
        offer.Open();
        *open = false;
    }
    static std::string Runs()
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString("Settings", "RelatedRuns", "<none>", value);
        return value;
    }
    LProgramInstalledCheck previousCheck = nullptr;
    LRelatedProgramsRetry::Installer previousInstaller = nullptr;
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
        o.Command(LRelatedProgramsRetry::kIdFirstBox, 0);
        EXPECT_FALSE(o.GetCheck(LRelatedProgramsRetry::kIdSelectAll));
        o.SetCheck(LRelatedProgramsRetry::kIdFirstBox + 1, true);
        o.Command(LRelatedProgramsRetry::kIdFirstBox + 1, 0);
        EXPECT_TRUE(o.GetCheck(LRelatedProgramsRetry::kIdSelectAll));
        o.SetCheck(LRelatedProgramsRetry::kIdSelectAll, false);
        o.Command(LRelatedProgramsRetry::kIdSelectAll, 0);
        EXPECT_FALSE(o.GetCheck(LRelatedProgramsRetry::kIdFirstBox));
        o.SetCheck(LRelatedProgramsRetry::kIdFirstBox + 1, true);
        o.Command(LRelatedProgramsRetry::kIdFirstBox + 1, 0);
        o.SendCommand(kIdOk);
    });
    EXPECT_EQ(Installed(), (std::vector<std::string>{"Quillet"}));
    EXPECT_EQ(Runs(), "-1");
}

TEST_F(RelatedOffer, AskMeLaterAndNoThanksStoreTheirAnswer)
{
    gQuilletInstalled = true;
    const struct {
        int command;
        const char* runs;
    } cases[] = {{kIdCancel, "0"}, {LRelatedProgramsRetry::kIdNoThanks, "-1"}};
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
        EXPECT_TRUE(Installed().empty());
    }
}

} // namespace
