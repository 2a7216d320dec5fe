// The product-suite window on the real toolkit: tabs and the stored tab,
// the product list's order and the featured tasks, search, the links, and
// what clicks on the painted lists do.
#include "LORVSuiteDialog.h"

#include "GtkLeakSuppressions.h"
#include "LProgramInstalled.h"
#include "ServicesTestSupport.h"
#include "ServicesWindowSupport.h"
#include "WidgetBounds.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// The list lives as long as the test binary, so SetUp empties it, and a test that counts launches
// clears it again before each step.
std::vector<std::string>& Launched()
{
    static std::vector<std::string> keys;
    return keys;
}

// Put in place of the real launcher: it starts nothing, notes the key and answers true, so the
// window goes on as after a successful launch.
bool RecordLaunch(LWindow&, const char* buildKey)
{
    Launched().push_back(buildKey);
    return true;
}

// Fixes what counts as installed whatever the machine holds. Tovik is then the one installed entry
// of the audio tab, which the order and button colour checks rely on.
bool OnlyTovikInstalled(const char* applicationKey)
{
    return std::string(applicationKey) == "Tovik";
}

class SuiteDialog : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        Launched().clear();
        // Both setters return the hook they replace. TearDown hands it back, or later tests in the
        // same binary would still launch into this list.
        previousLauncher = LSuiteSetProgramLauncher(RecordLaunch);
        previousCheck = LProgramSetInstalledCheck(OnlyTovikInstalled);
        // Each service gets its own host, so the address of an opened page shows which service the
        // window asked for.
        SetHost(LMakerService::WebSite, "http://site.example/");
        SetHost(LMakerService::SecondWebSite, "http://second.example/");
        SetHost(LMakerService::Search, "http://search.example/");
        SetHost(LMakerService::Shop, "https://shop.example/");
    }
    // Undoes SetUp in reverse: this fixture's hooks first, the base's state last. gtest also calls
    // it after a skip in SetUp.
    void TearDown() override
    {
        LSuiteSetProgramLauncher(previousLauncher);
        LProgramSetInstalledCheck(previousCheck);
        MakerServicesTest::TearDown();
    }
    static std::string Stored()
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString("Settings", "SelectedTab", "<none>", value);
        return value;
    }
    // Opens the window modally; drive runs once both lists are laid out,
    // then the window closes.
    void Run(LORVSuiteDialog& dialog, const std::function<void(LORVSuiteDialog&)>& drive)
    {
        bool driven = false;
        // Open does not return until the window closes, so drive has to be started from a timer.
        // The function names itself in order to be queued again, every 10 ms, until the dialog is
        // the frontmost modal window.
        std::function<void()> poll;
        poll = [&] {
            if (LWindow::FrontmostModalWindow() != &dialog) {
                platform::EventLoop::Main().AddTimer(10, poll);
                return;
            }
            driven = true;
            // An entry's area stays at bottom 0 until it is laid out, and drive takes its click
            // points from these areas. The wait looks at the product list; a test that needs the
            // featured list's areas waits for those itself.
            EXPECT_TRUE(RunLoopUntil([&] {
                return !dialog.mProducts.list.Entries().empty() &&
                       dialog.mProducts.list.Entries().back().area.bottom > 0;
            }));
            // A failed ASSERT inside drive leaves only drive, so Close below still runs and Open
            // returns instead of hanging the test.
            drive(dialog);
            dialog.Close(kIdCancel);
        };
        platform::EventLoop::Main().AddTimer(0, poll);
        dialog.Open(nullptr);
        // Without this, an Open that returned before the window came up would pass with none of
        // drive's checks run.
        EXPECT_TRUE(driven);
    }

    LSuiteProgramLauncher previousLauncher = nullptr;
    LProgramInstalledCheck previousCheck = nullptr;
};

// Joins the build keys, not the displayed titles, in list order with a bar between them, so one
// comparison checks both content and order. An empty list gives an empty string.
std::string Titles(const LSuiteEntryList& list)
{
    std::string out;
    for (const LSuiteEntry& e : list.Entries())
        out += (out.empty() ? "" : "|") + std::string(e.program->buildKey);
    return out;
}

TEST_F(SuiteDialog, OpensOnAudioWhateverIsStoredAndStoresTheTabAtClose)
{
    Set("Settings", "SelectedTab", "Video");
    LORVSuiteDialog dialog;
    // The checks below name no featured task, only their number and that they differ, so they do
    // not depend on which ones this seed brings up.
    dialog.SeedFeatured(7);
    Run(dialog, [](LORVSuiteDialog& d) {
        ASSERT_EQ(d.TABGetCount(LORVSuiteDialog::kIdTabs), 3);
        EXPECT_EQ(d.TABGetCurSel(LORVSuiteDialog::kIdTabs), 0);
        // Not installed first (weighted, then by title), the installed editor last.
        EXPECT_EQ(Titles(d.mProducts.list), "Marrow|Brannock|Quillet|Sayle|Tovik");
        EXPECT_TRUE(d.mProducts.list.Entries().back().installed);
        // The set drops repeats while count does not: a task shown twice among three would give
        // count 3 but a set of 2.
        std::set<std::string> tasks;
        std::size_t count = 0;
        for (const LSuiteEntry& e : d.mFeatured.list.Entries())
            for (const LSuiteTask& t : e.tasks)
                tasks.insert(t.topic->task), ++count;
        EXPECT_EQ(count, 3U);
        EXPECT_EQ(tasks.size(), 3U);

        ASSERT_TRUE(RunLoopUntil([&] { return d.mFeatured.list.Entries()[0].tasks[0].area.bottom > 0; }));
        cairo_surface_t* picture = CaptureScreen(d);
        // The lists paint in the dark theme.
        EXPECT_EQ(PixelAt(picture, 22 + 5, 52 + 2), 0x1E2024U);
        // A program to install has a green button, an installed one a teal one.
        for (const LSuiteEntry& e : d.mProducts.list.Entries()) {
            // Button areas are relative to the list; 20 and 50 move them into the window's
            // picture, and 4 and 3 step inside the button's corner. A button at left 200, top 10
            // is sampled at 224, 63.
            const uint32_t p = PixelAt(picture, 20 + e.button.area.left + 4, 50 + e.button.area.top + 3);
            // Pixels read as 0xRRGGBB: for the background 0x1E2024 this gives green 32 and blue
            // 36.
            const unsigned green = (p >> 8) & 255, blue = p & 255;
            EXPECT_GT(green, 180U) << e.program->title;
            // Comparing the two truths checks both ways: an installed program's button must have
            // the strong blue part, and one still to install must not.
            EXPECT_EQ(blue > 150, e.installed) << e.program->title;
        }
        WriteScreenshot("SuiteWindow", picture);
        cairo_surface_destroy(picture);

        // The selection is set in code and its command sent by hand. The list is read straight
        // afterwards, so the command has to refill it before it returns.
        d.TABSetCurSel(LORVSuiteDialog::kIdTabs, 2);
        d.Command(LORVSuiteDialog::kIdTabChanged, 0);
        EXPECT_EQ(Titles(d.mProducts.list), "Lantern|Kestrel|Osier");
    });
    // Read after Run, because the tab is stored when the window closes. It is stored by name:
    // index 2 is "Video".
    EXPECT_EQ(Stored(), "Video");

    // Without a tab name the stored one is selected.
    LORVSuiteDialog again("");
    Run(again, [](LORVSuiteDialog& d) { EXPECT_EQ(d.TABGetCurSel(LORVSuiteDialog::kIdTabs), 2); });
}

// Every control lies wholly inside the window, the Search button and the
// mark in its corner included, at the toolkit's own sizes of its controls.
TEST_F(SuiteDialog, NothingIsCutOffAtTheWindowsEdges)
{
    LORVSuiteDialog dialog;
    Run(dialog, [](LORVSuiteDialog& d) {
        for (int id : { LORVSuiteDialog::kIdTabs, LORVSuiteDialog::kIdProducts, LORVSuiteDialog::kIdFeatured,
                        LORVSuiteDialog::kIdSearchText, LORVSuiteDialog::kIdSearch, LORVSuiteDialog::kIdMoreSoftware,
                        LORVSuiteDialog::kIdNewsletter, LORVSuiteDialog::kIdDiscounts,
                        LORVSuiteDialog::kIdSoftwarePicture, LORVSuiteDialog::kIdNewsletterPicture,
                        LORVSuiteDialog::kIdDiscountsPicture, LORVSuiteDialog::kIdMarkPicture }) {
            GtkWidget* control = d.FindControl(id);
            // Ends the drive before a missing control is measured, and names the id that was not
            // found.
            ASSERT_NE(control, nullptr) << id;
            EXPECT_EQ(CutOffBy(control), "") << "control " << id;
        }
        // The search field ends before the button starts.
        EXPECT_LE(BoxInToplevel(d.FindControl(LORVSuiteDialog::kIdSearchText)).Right(),
                  BoxInToplevel(d.FindControl(LORVSuiteDialog::kIdSearch)).x);
        // The mark is drawn whole: its ring stays off the picture's edges, and
        // the picture keeps a margin from the window's right and bottom edges.
        const WidgetBox mark = BoxInToplevel(d.FindControl(LORVSuiteDialog::kIdMarkPicture));
        // The window's allocated size gives its right and bottom edges in the same coordinates as
        // the mark's box.
        const int width = gtk_widget_get_allocated_width(d.GetGtkWindow());
        const int height = gtk_widget_get_allocated_height(d.GetGtkWindow());
        EXPECT_GE(width - mark.Right(), 8);
        EXPECT_GE(height - mark.Bottom(), 8);
        cairo_surface_t* picture = CaptureScreen(d);
        // Gathers every stray pixel instead of stopping at the first, so one failure shows the
        // whole outline. A white pixel at 300,200 adds " 300,200=16777215".
        std::string inked;
        const auto probe = [&](int x, int y) {
            if (const uint32_t p = PixelAt(picture, x, y); p != 0x1E2024U)
                inked += " " + std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(p);
        };
        // Right() and Bottom() lie one past the last pixel, hence the minus 1. The two loops meet
        // in the bottom right corner, so a stray pixel there is listed twice.
        for (int at = 0; at < mark.width; ++at)
            probe(mark.x + at, mark.Bottom() - 1);
        for (int at = 0; at < mark.height; ++at)
            probe(mark.Right() - 1, mark.y + at);
        EXPECT_EQ(inked, "") << "the mark touches its picture's right or bottom edge";
        cairo_surface_destroy(picture);
    });
}

TEST_F(SuiteDialog, SearchAndLinksOpenTheirPagesAndABlankSearchNothing)
{
    LORVSuiteDialog dialog;
    Run(dialog, [](LORVSuiteDialog& d) {
        // A null page means that nothing may open. In the search row the outer blanks are trimmed,
        // the inner one becomes %20 and the & becomes %26, or it would start a new parameter. The
        // site value is the second web site's host without scheme and slash.
        const struct {
            const char* typed;
            int command;
            const char* page;
        } cases[] = {
            {"   ", LORVSuiteDialog::kIdSearch, nullptr},
            {" a b&c ", LORVSuiteDialog::kIdSearch, "http://search.example/cgi-bin/search.exe?q=a%20b%26c&site=second.example"},
            {"", LORVSuiteDialog::kIdMoreSoftware, "http://second.example/software/index.html"},
            {"", LORVSuiteDialog::kIdNewsletter, "http://second.example/software/newsletter.html"},
            {"", LORVSuiteDialog::kIdDiscounts, "https://shop.example/cgi-bin/register.exe"},
        };
        for (const auto& c : cases) {
            OpenedPages().clear();
            // The link rows set the field as well, so no text from an earlier search row is left
            // in it.
            LWindow::_InputOrEditSetTextFromApplication(d.FindControl(LORVSuiteDialog::kIdSearchText), c.typed);
            d.Command(c.command, 0);
            if (c.page == nullptr) {
                EXPECT_TRUE(OpenedPages().empty()) << c.typed;
            } else {
                // Must stop here on a wrong count, since the next line reads element 0.
                ASSERT_EQ(OpenedPages().size(), 1U) << c.command;
                EXPECT_EQ(OpenedPages()[0], c.page);
            }
        }
    });
}

TEST_F(SuiteDialog, LinksCarryTheirHelpTagsAndTheMarkOpensTheHomePage)
{
    LORVSuiteDialog dialog;
    Run(dialog, [](LORVSuiteDialog& d) {
        const struct {
            int id;
            const char* tag;
        } tags[] = {
            { LORVSuiteDialog::kIdMoreSoftware, "See the complete list of products made by ORV Software" },
            { LORVSuiteDialog::kIdNewsletter, "Subscribe to our newsletter announcing new and updated products" },
            { LORVSuiteDialog::kIdDiscounts, "See the list of products that are currently discounted" },
            { LORVSuiteDialog::kIdMarkPicture, "Click to visit our website" },
        };
        for (const auto& t : tags)
            EXPECT_STREQ(LWindow::GetToolText(d.FindControl(t.id)), t.tag) << t.id;

        // Each picture is drawn beside its link, not left blank.
        cairo_surface_t* picture = CaptureScreen(d);
        WriteScreenshot("SuiteDialog-pictures", picture);
        // The tops of the three pictures. Each is scanned as a 32 by 32 square from x 10, and the
        // background is sampled at x 9, just left of it and halfway down.
        for (int y : { 438, 468, 498 }) {
            int drawn = 0;
            for (int py = y; py < y + 32; ++py)
                for (int px = 10; px < 42; ++px)
                    drawn += PixelAt(picture, px, py) != PixelAt(picture, 9, y + 16) ? 1 : 0;
            // Out of 1024 pixels, more than 100 must differ from the background; a blank picture
            // would give about none.
            EXPECT_GT(drawn, 100) << "picture at " << y;
        }
        cairo_surface_destroy(picture);

        OpenedPages().clear();
        d.mPictures[3].EvLButtonDown(50, 50);
        // The page is waited for on the event loop, so the click may open it after the handler has
        // returned.
        EXPECT_TRUE(RunLoopUntil([] { return !OpenedPages().empty(); }));
        ASSERT_EQ(OpenedPages().size(), 1U);
        // rfind from position 0 tests the start only: the page must be on the web site's host,
        // while the rest of its address is left open.
        EXPECT_EQ(OpenedPages()[0].rfind("http://site.example/", 0), 0U) << OpenedPages()[0];
    });
}

TEST_F(SuiteDialog, ClicksOnTheListsRunProgramsOrOpenTheirPages)
{
    LORVSuiteDialog dialog;
    dialog.SeedFeatured(3);
    Run(dialog, [](LORVSuiteDialog& d) {
        LProductsWindow& list = d.mProducts;
        const LSuiteEntry& first = list.list.Entries()[0];
        // The areas are copied, so all clicks below use the same points even if the list changes
        // its entries meanwhile.
        const LSuiteRect button = first.button.area;
        const LSuiteRect area = first.area;
        const int bx = (button.left + button.right) / 2, by = (button.top + button.bottom) / 2;
        ASSERT_GT(area.bottom - area.top, 0);
        EXPECT_GE(area.bottom - area.top, 36);
        // Each row runs with both logs emptied first, so its counts are exact and a click that
        // both launches and opens a page fails.
        const struct {
            const char* name;
            std::function<void()> act;
            std::size_t launches, pages;
        } cases[] = {
            {"press and release on the button runs",
             [&] {
                 // The program runs on release, not on press: the next case presses at the same
                 // point, lets go elsewhere and expects no launch.
                 list.EvMouseMove(bx, by);
                 list.EvLButtonDown(bx, by);
                 list.EvLButtonUp(bx, by);
             },
             1, 0},
            {"release outside the button runs nothing",
             [&] {
                 list.EvLButtonDown(bx, by);
                 list.EvLButtonUp(bx, area.bottom + 50);
             },
             0, 0},
            {"a click beside the button opens the page", [&] { list.EvLButtonDown(area.left + 5, by); }, 0, 1},
            {"a click below the last entry does nothing",
             [&] {
                 // Three pixels under the last entry's bottom edge, where no entry can be hit.
                 const int below = list.list.Entries().back().area.bottom + 3;
                 list.EvLButtonDown(bx, below);
                 list.EvLButtonUp(bx, below);
             },
             0, 0},
        };
        for (const auto& c : cases) {
            Launched().clear();
            OpenedPages().clear();
            c.act();
            EXPECT_EQ(Launched().size(), c.launches) << c.name;
            EXPECT_EQ(OpenedPages().size(), c.pages) << c.name;
        }
        // The last case opened nothing, so the log is still empty and the page of the next click
        // is its first element.
        EXPECT_EQ(OpenedPages().size(), 0U);
        Launched().clear();
        // Beside the button the press alone opens the page; no release is needed.
        list.EvLButtonDown(area.left + 5, by);
        ASSERT_EQ(OpenedPages().size(), 1U);
        EXPECT_EQ(OpenedPages()[0], "http://site.example/marrow/index");

        // Moving off the entries clears the highlight; the strip's tasks run
        // their program.
        list.EvMouseMove(bx, list.list.Entries().back().area.bottom + 3);
        // An index of -1 stands for no highlighted entry; the entry's own button flag has to be
        // cleared along with it.
        EXPECT_EQ(list.iHighlighted, -1);
        EXPECT_FALSE(list.list.Entries()[0].button.highlighted);
        ASSERT_TRUE(RunLoopUntil([&] {
            return !d.mFeatured.list.Entries().empty() && d.mFeatured.list.Entries()[0].tasks[0].area.bottom > 0;
        }));
        const LSuiteTask& task = d.mFeatured.list.Entries()[0].tasks[0];
        // Copied before the click, because task is a reference into the list that the click acts
        // on.
        const std::string key = task.program->buildKey;
        Launched().clear();
        // Unlike the product buttons, a featured task launches on the press alone.
        d.mFeatured.EvLButtonDown(task.area.left + 2, (task.area.top + task.area.bottom) / 2);
        ASSERT_EQ(Launched().size(), 1U);
        EXPECT_EQ(Launched()[0], key);
    });
}

} // namespace
