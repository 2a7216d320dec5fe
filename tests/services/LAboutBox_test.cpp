// The About box: the licence page is the agreement followed by the
// registered component texts (the last registered first), a tab without text
// is removed, a distributor address without a scheme gets one, and the
// window stays on a work area smaller than itself.
#include "LAboutBox.h"

#include "GtkLeakSuppressions.h"

#include "LLicenseTermsAndCredits.h"
#include "LProduct.h"
#include "LXMLSetting.h"
#include "ServicesTestSupport.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kSeparator = "\r\n\r\n===================\r\n\r\n";

TEST(AboutBoxPlacement, TopStaysOnTheWorkArea)
{
    const struct {
        const char* name;
        LWorkArea area;
        int top, centre;
    } cases[] = {
        {"tall screen centres the text page", {0, 0, 1280, 1024}, 212, 640},
        {"small screen keeps the top at 0", {0, 0, 800, 500}, 0, 400},
        {"panel above: top of the area", {0, 30, 1024, 560}, 30, 512},
        {"second monitor offset", {1280, 24, 1920, 1056}, 24 + 228, 1280 + 960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int top = -1, centre = -1;
        LAboutBox::ComputePlacement(c.area, top, centre);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(centre, c.centre);
    }
}

TEST_F(MakerServicesTest, AboutBoxDistributorAddressGetsASchemeWhenItHasNone)
{
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"www.example.org/dj/index.html", "http://www.example.org/dj/index.html"},
        {"http://example.org/", "http://example.org/"},
        {"HTTPS://example.org/x", "HTTPS://example.org/x"},
        {"example.org/?u=http://x", "http://example.org/?u=http://x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(LSharedSettingSetString("Distributor", "URL", c.stored));
        EXPECT_EQ(LAboutBox::GetDistributorURL(), c.expected);
    }
    ASSERT_TRUE(LSharedSettingSetString("Distributor", "Name", "Night Records"));
    EXPECT_EQ(LAboutBox::GetDistributorName(), "Night Records");
}

class AboutBoxWindow : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    static void Shoot(LAboutBox& box, const char* name)
    {
        cairo_surface_t* picture = RenderWidget(box.GetGtkWindow());
        EXPECT_FALSE(WriteScreenshot(name, picture).empty());
        cairo_surface_destroy(picture);
    }
};

TEST_F(AboutBoxWindow, TermsFollowTheAgreementLastRegisteredFirstAndCreditsTabIsRemoved)
{
    static bool registered = false;
    if (!registered) {
        LInstallLicenseTermsAndCredits("Component A terms", nullptr);
        LInstallLicenseTermsAndCredits("Component B terms", "");
        registered = true;
    }
    ASSERT_TRUE(LSharedSettingSetString("Distributor", "Name", "Night Records"));
    LAboutBox box;
    ASSERT_TRUE(box.Open(nullptr));
    ASSERT_TRUE(RunLoopUntil([&] { return box.HasWindow() && gtk_widget_get_mapped(box.GetGtkWindow()); }));

    const std::string terms = box.GetTermsText().c_str();
    const size_t first = terms.find(kSeparator);
    ASSERT_NE(first, std::string::npos);
    // The program's own licence comes first, as its COPYING states it.
    EXPECT_EQ(terms.rfind("Vorn DJ - GNU General Public License, version 3 or later (GPL-3.0-or-later)", 0), 0u);
    EXPECT_NE(terms.find("either version 3 of the License, or (at your option) any later version"), std::string::npos);
    EXPECT_NE(terms.find("/usr/share/common-licenses/GPL-3"), std::string::npos);
    EXPECT_EQ(terms.find("End-User License Agreement"), std::string::npos);
    EXPECT_EQ(terms.substr(first, std::string(kSeparator).size() * 2 + 34),
              std::string(kSeparator) + "Component B terms" + kSeparator + "Component A terms");
    EXPECT_STREQ(box.GetCreditsText().c_str(), "");
    EXPECT_NE(terms.find("Third-party components"), std::string::npos) << "the components' terms are registered";
    ASSERT_EQ(box.TABGetCount(LAboutBox::kIdTabs), 2);
    char caption[LWindow::kControlTextBytes];
    EXPECT_STREQ(box.TABGetText(LAboutBox::kIdTabs, 0, caption), "About");
    EXPECT_STREQ(box.TABGetText(LAboutBox::kIdTabs, 1, caption), "License Terms");

    char text[LWindow::kControlTextBytes];
    box.GetText(LAboutBox::kIdDistributor, text, sizeof text);
    EXPECT_STREQ(text, "Distributed by Night Records");
    box.GetText(LAboutBox::kIdVersion, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("Version ") + LProductVersion());
    EXPECT_TRUE(box.IsAboutPageShown());
    EXPECT_TRUE(box.IsControlShown(LAboutBox::kIdName));
    EXPECT_FALSE(box.IsControlShown(LAboutBox::kIdText));
    EXPECT_GE(box.GetTop(), 0);
    Shoot(box, "AboutBox");

    box.TABSetCurSel(LAboutBox::kIdTabs, 1);
    ASSERT_TRUE(RunLoopUntil([&] { return !box.IsAboutPageShown(); }));
    EXPECT_TRUE(box.IsControlShown(LAboutBox::kIdText));
    EXPECT_FALSE(box.IsControlShown(LAboutBox::kIdIcon));
    int width = 0, height = 0;
    ASSERT_TRUE(RunLoopUntil([&] {
        box.GetClientSize(width, height);
        return width == LAboutBox::kTextWidth;
    }));
    Shoot(box, "AboutBoxLicenseTerms");

    // A second opening only brings the window forward.
    EXPECT_FALSE(box.Open(nullptr));
    box.Close();
    EXPECT_FALSE(box.HasWindow());
}

} // namespace
