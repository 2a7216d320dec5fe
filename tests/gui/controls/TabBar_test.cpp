// The tab bar: sizes from the bar's height, scrolling limits, the commands
// clicks send, and what it paints.

#include "LTabBar.h"
#include "LWindow.h"
#include "PinnedFonts.h"
#include "Screenshot.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the window a bar notifies: it keeps the ids in the order they arrive and drops the
// second argument.
class CommandLog : public LWindow {
public:
    std::vector<int> commands;
    void Command(int id, int) override { commands.push_back(id); }
};

constexpr uint16_t kChanging = 1423, kChanged = 1424, kClose = 1426, kContext = 1425;

// The size goes straight into the bar's fields and the tests call the Ev handlers themselves, so
// neither a toolkit window nor real input is needed. Without a log the bar has no window to
// notify.
struct TestBar : LTabBar {
    TestBar(int width, int height, CommandLog* log = nullptr)
    {
        iWidth = width;
        iHeight = height;
        pNotifyWindow = log;
        cmdSelectionChanging = kChanging;
        cmdSelectionChanged = kChanged;
        cmdCloseTab = kClose;
        cmdTabContext = kContext;
    }
    void AddFive()
    {
        for (const char* caption : { "Audio Library", "Loops and Samples", "Deck Effects", "Video Controls", "Notes" })
            AddTab(caption, GetTabCount());
    }
    // Assigning the field alone would not tell the bar that its width is another one; EvSize does.
    void SetWidth(int width)
    {
        iWidth = width;
        EvSize();
    }
    int Width() const { return iWidth; }
    static int MidX(const LTab* tab) { return (tab->box.left + tab->box.right) / 2; }
    static int MidY(const LTab* tab) { return (tab->box.top + tab->box.bottom) / 2; }
    static int CloseX(const LTab* tab) { return (tab->closeBox.left + tab->closeBox.right) / 2; }
    static int CloseY(const LTab* tab) { return (tab->closeBox.top + tab->closeBox.bottom) / 2; }
};

// The alpha byte is masked off so that colours compare as 0xRRGGBB.
uint32_t Rgb(TestCanvas& canvas, int x, int y)
{
    return canvas.Pixel(x, y) & 0xFFFFFF;
}

TEST(TabBar, SizesFollowTheBarHeight)
{
    // In these rows inner is tabHeight less two gaps, as 23 - 2 * 3 = 17, and margin is half the
    // height. The bar of height 4 covers the small end, where edge falls to 0 but the other
    // measures keep at least 1.
    const struct {
        int h, pad, gap, edge, tabHeight, top, selectedTop, inner, closeGap, closeSize, margin;
    } rows[] = {
        { 20, 4, 2, 2, 16, 3, 1, 12, 2, 8, 10 },
        { 30, 6, 3, 3, 23, 5, 1, 17, 3, 12, 15 },
        { 4, 1, 1, 0, 3, 1, 1, 1, 1, 1, 2 },
    };
    for (const auto& r : rows) {
        const LTabBarMeasures m = LTabBarMeasures::ForHeight(r.h);
        EXPECT_EQ(m.pad, r.pad) << r.h;
        EXPECT_EQ(m.gap, r.gap) << r.h;
        EXPECT_EQ(m.edge, r.edge) << r.h;
        EXPECT_EQ(m.tabHeight, r.tabHeight) << r.h;
        EXPECT_EQ(m.top, r.top) << r.h;
        EXPECT_EQ(m.selectedTop, r.selectedTop) << r.h;
        EXPECT_EQ(m.inner, r.inner) << r.h;
        EXPECT_EQ(m.closeGap, r.closeGap) << r.h;
        EXPECT_EQ(m.closeSize, r.closeSize) << r.h;
        EXPECT_EQ(m.margin, r.margin) << r.h;
    }
}

TEST(TabBar, TabsTouchFromTheMarginAndTheSelectedOneStandsHigher)
{
    TestBar bar(1000, 20);
    bar.AddFive();
    bar.SelectTabAtIndex(1);
    // The caption is measured with the bar's own face and size, so the widths expected below
    // follow the font and are not fixed pixel counts. The check for more than 40 catches a
    // measurement that came back empty.
    const int caption = LTabBar::GetTextWidth("Audio Library", LTabBar::kFontFace, LTabBar::kFontSize);
    ASSERT_GT(caption, 40);
    const LTab* first = bar.GetTabAtIndex(0);
    EXPECT_EQ(first->box.left, 10);
    EXPECT_EQ(first->fullWidth, 4 + caption + 4);
    EXPECT_EQ(first->box.top, 3);
    EXPECT_EQ(first->box.bottom, 19);
    EXPECT_EQ(bar.GetTabAtIndex(1)->box.left, first->box.right);
    EXPECT_EQ(bar.GetTabAtIndex(1)->box.top, 1);
    // The caption starts at the selected tab's top of 1, plus the gap of 2, plus 1 more.
    EXPECT_EQ(bar.GetTabAtIndex(1)->captionBox.top, 1 + 2 + 1);
    EXPECT_EQ(bar.GetSelectedTabIndex(), 1u);

    bar.ShowCloseButtons(true);
    // Read through the same pointer as before: showing the crosses lays the existing tabs out
    // again, each closable one wider by the close gap of 2 and the cross of 8.
    EXPECT_EQ(first->fullWidth, 4 + caption + 2 + 8 + 4);
    EXPECT_EQ(first->closeBox.left, first->box.left + 4 + caption + 2);
    EXPECT_EQ(first->closeBox.right - first->closeBox.left, 8);

    TestBar empty(100, 20);
    EXPECT_EQ(empty.GetSelectedTabIndex(), LTabBar::kNoTab);
    empty.RemoveAllTabs();
    EXPECT_EQ(empty.GetSelectedTabIndex(), LTabBar::kNoTab);
}

TEST(TabBar, AnExactFitShowsNoScrollButtons)
{
    TestBar bar(100, 20);
    bar.AddFive();
    const int total = bar.GetTotalWidth();
    // The total leaves out the margins, so an exact fit needs 10 more on either side. One pixel
    // less, as tried below, makes the minimum offset -1 and brings up the right button.
    bar.SetWidth(total + 2 * 10);
    EXPECT_EQ(bar.GetMinimumOffset(), 0);
    EXPECT_FALSE(bar.IsScrollButtonLeftActive());
    EXPECT_FALSE(bar.IsScrollButtonRightActive());
    EXPECT_FALSE(bar.IsPointOverScrollButtonRight(bar.Width() - 5, 8));

    bar.SetWidth(total + 2 * 10 - 1);
    EXPECT_EQ(bar.GetMinimumOffset(), -1);
    EXPECT_TRUE(bar.IsScrollButtonRightActive());
    EXPECT_FALSE(bar.IsScrollButtonLeftActive());
    EXPECT_TRUE(bar.IsPointOverScrollButtonRight(bar.Width() - 5, 8));
}

TEST(TabBar, ScrollingStopsAtTheMinimumOffsetAndAtZero)
{
    TestBar bar(200, 20);
    bar.AddFive();
    ASSERT_LT(bar.GetMinimumOffset(), -100);
    // Offsets run from 0 down to the negative minimum, and scrolling right lowers them. The many
    // calls push on after the end is reached, so the minimum is tested as a stop.
    for (int i = 0; i < 50; ++i)
        bar.ScrollRight();
    EXPECT_EQ(bar.GetScrollOffset(), bar.GetMinimumOffset());
    EXPECT_EQ(bar.GetTabAtIndex(4)->box.right, 200 - 10) << "the last tab meets the right margin";
    EXPECT_FALSE(bar.IsScrollButtonRightActive());
    EXPECT_TRUE(bar.IsScrollButtonLeftActive());
    for (int i = 0; i < 50; ++i)
        bar.ScrollLeft();
    EXPECT_EQ(bar.GetScrollOffset(), 0);
    EXPECT_EQ(bar.GetTabAtIndex(0)->box.left, 10);

    // A press on the right button scrolls by twice the height.
    bar.EvLButtonDown(195, 8);
    // Twice the height of 20 is 40. The minimum was asserted to lie below -100, so the full step
    // fits and is not cut short.
    EXPECT_EQ(bar.GetScrollOffset(), -40);
    // Close buttons off on a scrolled bar whose tabs now fit: back to 0.
    TestBar wide(100, 20);
    wide.AddFive();
    wide.ShowCloseButtons(true);
    // The bar is 5 pixels short of tabs plus margins, which makes -5 the furthest offset. Hiding
    // the crosses then takes 2 + 8 = 10 pixels off each of the five tabs, so they fit again and
    // the old offset would leave them shifted.
    wide.SetWidth(wide.GetTotalWidth() + 20 - 5);
    wide.ScrollRight();
    ASSERT_EQ(wide.GetScrollOffset(), -5);
    wide.ShowCloseButtons(false);
    EXPECT_EQ(wide.GetScrollOffset(), 0);
}

TEST(TabBar, ClicksSendSelectionCommandsOnlyForAnotherTab)
{
    CommandLog log;
    TestBar bar(1000, 20, &log);
    bar.AddFive();
    bar.SelectTabAtIndex(0);
    EXPECT_TRUE(log.commands.empty()) << "selecting by call sends nothing";

    const LTab* selected = bar.GetTabAtIndex(0);
    bar.EvLButtonDown(TestBar::MidX(selected), TestBar::MidY(selected));
    bar.EvLButtonUp(TestBar::MidX(selected), TestBar::MidY(selected));
    EXPECT_TRUE(log.commands.empty());

    const LTab* other = bar.GetTabAtIndex(2);
    bar.EvLButtonDown(TestBar::MidX(other), TestBar::MidY(other));
    // Checked before the button is released: both commands go out on the press, the changing one
    // ahead of the changed one.
    EXPECT_EQ(log.commands, (std::vector<int> { kChanging, kChanged }));
    EXPECT_EQ(bar.GetSelectedTabIndex(), 2u);
    EXPECT_EQ(bar.GetPressedTab(), other);
    bar.EvLButtonUp(TestBar::MidX(other), TestBar::MidY(other));
    EXPECT_EQ(bar.GetPressedTab(), nullptr);

    log.commands.clear();
    bar.EvRButtonUp(TestBar::MidX(other), TestBar::MidY(other));
    EXPECT_EQ(log.commands, (std::vector<int> { kContext }));
    // The command carries only an id, so the receiver learns from pContextTab which tab was meant.
    EXPECT_EQ(bar.pContextTab, other);
}

TEST(TabBar, ACloseSendsOnlyWhenReleasedOverTheSameCross)
{
    CommandLog log;
    TestBar bar(1000, 20, &log);
    bar.AddFive();
    bar.ShowCloseButtons(true);
    LTab* first = bar.GetTabAtIndex(0);
    LTab* second = bar.GetTabAtIndex(1);
    bar.EvLButtonDown(TestBar::CloseX(first), TestBar::CloseY(first));
    // Press and release both hit a cross, but of different tabs, which must count as a change of
    // mind and send nothing.
    bar.EvLButtonUp(TestBar::CloseX(second), TestBar::CloseY(second));
    EXPECT_TRUE(log.commands.empty());
    // Adding tabs selects none of them either, so the selection is still empty here.
    EXPECT_EQ(bar.GetSelectedTab(), nullptr) << "a close press selects nothing";

    bar.EvLButtonDown(TestBar::CloseX(second), TestBar::CloseY(second));
    bar.EvLButtonUp(TestBar::CloseX(second), TestBar::CloseY(second));
    EXPECT_EQ(log.commands, (std::vector<int> { kClose }));
    EXPECT_EQ(bar.pTabToClose, second);

    // A tab that cannot close has no cross to hit.
    log.commands.clear();
    LTab* third = bar.GetTabAtIndex(2);
    // The middle of the cross is noted while the tab can still close, since the new layout need
    // not keep that box. The same spot is then tried again.
    const int x = TestBar::CloseX(third), y = TestBar::CloseY(third);
    third->bClosable = false;
    bar.LayoutTabs();
    EXPECT_EQ(bar.MapPointToTabCloseButton(x, y), nullptr);
}

TEST(TabBar, HoverFollowsThePointerAndTheCrossTakesItOverTheTab)
{
    TestBar bar(1000, 20);
    bar.AddFive();
    bar.ShowCloseButtons(true);
    LTab* tab = bar.GetTabAtIndex(1);
    // Ten pixels left of the middle keeps the pointer on the caption, away from the cross at the
    // tab's right end.
    bar.EvMouseMove(TestBar::MidX(tab) - 10, TestBar::MidY(tab));
    EXPECT_EQ(bar.GetHoveredTab(), tab);
    bar.EvMouseMove(TestBar::CloseX(tab), TestBar::CloseY(tab));
    EXPECT_EQ(bar.GetHoveredCloseButton(), tab);
    // Tab and cross are not hovered together: moving onto the cross gives up the tab's hover.
    EXPECT_EQ(bar.GetHoveredTab(), nullptr);
    bar.EvMouseOut();
    EXPECT_EQ(bar.GetHoveredCloseButton(), nullptr);
}

TEST(TabBar, EmptyBarPaintsBackgroundStripAndTopLine)
{
    TestBar bar(120, 20);
    TestCanvas canvas(120, 20);
    bar.Prepaint(canvas.Context());
    EXPECT_EQ(Rgb(canvas, 60, 5), 0x5a5a5au);
    EXPECT_EQ(Rgb(canvas, 60, 17), 0x5a5a5au);
    // At height 20 the edge is 2, so the strip takes rows 18 and 19: the line first, its fill
    // below. The sample at x = 1 shows that the line also runs through the left margin.
    EXPECT_EQ(Rgb(canvas, 60, 18), 0x838383u) << "the strip's top line";
    EXPECT_EQ(Rgb(canvas, 60, 19), 0x3c3c3cu);
    EXPECT_EQ(Rgb(canvas, 1, 18), 0x838383u);
}

TEST(TabBar, HoveredTabShowsItsGradientAndTheSelectedOneJoinsTheStrip)
{
    TestBar bar(600, 20);
    bar.AddFive();
    bar.SelectTabAtIndex(0);
    LTab* hovered = bar.GetTabAtIndex(1);
    bar.EvMouseMove(hovered->box.left + 2, 10);
    ASSERT_EQ(bar.GetHoveredTab(), hovered);
    TestCanvas canvas(600, 20);
    bar.Prepaint(canvas.Context());
    const int x = hovered->box.left + 2; // left of the caption
    // The colours are greys, so the lowest byte stands for the whole pixel. The ranges leave room
    // for rounding in the gradient, which goes from about 0x5a at the top to about 0x64 in row 17,
    // the last one above the strip.
    const int top = int(Rgb(canvas, x, hovered->box.top + 2) & 0xFF);
    const int bottom = int(Rgb(canvas, x, 17) & 0xFF);
    EXPECT_GE(top, 0x5a);
    EXPECT_LE(top, 0x5c);
    EXPECT_GE(bottom, 0x62);
    EXPECT_LE(bottom, 0x64);
    EXPECT_EQ(Rgb(canvas, hovered->box.left, 10), 0x838383u) << "outline";
    // The selected tab is open towards the strip: no line below it.
    const LTab* selected = bar.GetTabAtIndex(0);
    // Row 18 is where the empty bar has its line of 0x838383; under the selected tab the strip's
    // fill shows instead.
    EXPECT_EQ(Rgb(canvas, (selected->box.left + selected->box.right) / 2, 18), 0x3c3c3cu);
    EXPECT_EQ(Rgb(canvas, (selected->box.left + selected->box.right) / 2, selected->box.top), 0x838383u);
}

TEST(TabBar, ScreenshotOfFiveTabs)
{
    TestBar bar(460, 20);
    bar.AddFive();
    bar.ShowCloseButtons(true);
    bar.SelectTabAtIndex(1);
    bar.EvSize();
    // The bar is narrow enough for the tabs to overflow, so the picture holds a selected tab, a
    // hovered one, crosses and the right scroll button together. It is written for looking at and
    // not compared with anything.
    bar.EvMouseMove(TestBar::MidX(bar.GetTabAtIndex(0)) - 10, 10);
    TestCanvas canvas(460, 20);
    bar.Prepaint(canvas.Context());
    EXPECT_TRUE(bar.IsScrollButtonRightActive());
    EXPECT_FALSE(WriteScreenshot("TabBar-five-tabs", canvas.surface).empty());
}

} // namespace
