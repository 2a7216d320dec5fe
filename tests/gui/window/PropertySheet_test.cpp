// Property sheets: pages from their layouts in one window, the initial page
// at its height, switching by the tabs, OK asking every page, forwarded
// commands, and at most 32 pages.
#include "support/DialogTestSupport.h"

#include "LPropertySheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each page's layout: a title, a check box and a button with ids of its own.
template <int N>
void DlgGendlgTESTPAGE(LDialog& d, int x, int y, bool)
{
    // Ids come from the page number: page 1 owns 101 to 103 and page 3 owns 301 to 303. All pages
    // live in one window and are looked up there by id, so two pages must not share one.
    d.AddStatic(100 * N + 1, ("Page " + std::to_string(N)).c_str(), x + 18, y + 14, 300);
    d.AddCheckBox(100 * N + 2, "Option", x + 18, y + 40, 300, 20);
    d.AddButton(100 * N + 3, "Apply", false, x + 18, y + 70, 100, 20);
}

// Notes every call the sheet makes on it. The log belongs to the fixture and is shared by all its
// pages, so it shows the order of calls between pages; it must be set before a sheet with this
// page opens, as the overrides use it unchecked.
struct Page : LPropertyPage {
    void InitDialog() override { ++inits; }
    void Activate() override { log->push_back("activate " + name); }
    void Deactivate() override { log->push_back("deactivate " + name); }
    // The call is logged before the answer is given, so a refusing page still shows up in the log.
    bool CmOk() override
    {
        log->push_back("ok " + name);
        return accept;
    }
    // Ids and values go into parallel vectors: entry i of both belongs to the same call.
    void Command(int id, int value) override
    {
        commands.push_back(id);
        values.push_back(value);
    }
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::vector<int> commands, values;
    int inits = 0;
    bool accept = true;
};

// The sheet keeps pointers to the pages added to it. It is declared last and so destroyed first,
// while pages, records and log still exist.
class PropertySheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        const LDialog::Builder builders[4] = { DlgGendlgTESTPAGE<1>, DlgGendlgTESTPAGE<2>, DlgGendlgTESTPAGE<3>,
                                               DlgGendlgTESTPAGE<4> };
        for (int i = 0; i < 4; ++i) {
            // All pages share the width 540 and differ in height, so switching tabs must change
            // the window's height and leave its width alone.
            records[i] = { 540, heights[i], titles[i], false, builders[i] };
            pages[i].name = std::to_string(i + 1);
            pages[i].log = &log;
        }
    }
    void AddAll()
    {
        // The second page gets no title here, which makes the sheet fall back on the one in its
        // record.
        for (int i = 0; i < 4; ++i)
            sheet.AddPage(pages[i], records[i], i == 1 ? nullptr : titles[i]);
    }
    int ClientHeight()
    {
        int w = 0, h = 0;
        ClientSize(sheet, w, h);
        return h;
    }

    const int heights[4] = { 150, 220, 120, 260 };
    const char* titles[4] = { "General", "Audio", "Hotkey", "Playing" };
    LDialog::OpenGenData records[4];
    Page pages[4];
    std::vector<std::string> log;
    LPropertySheet sheet;
};

TEST_F(PropertySheet, InitialPageFourOpensAtItsHeightAndTabsResizeTheWindow)
{
    AddAll();
    // Counts from 0, while currentTab counts from 1: 3 here is tab 4 below.
    sheet.initialPage = 3;
    int heightFirst = 0, widthFirst = 0, heightAfter = 0, widthAfter = 0;
    unsigned long tabFirst = 0;
    bool page4Shown = false, page1Shown = true;
    // Handed over before Open, because Open returns only when the sheet has closed. The callback
    // therefore has to end the sheet itself, and its results are checked afterwards.
    WhenShown(sheet, [&] {
        heightFirst = ClientHeight();
        ClientSize(sheet, widthFirst, heightFirst);
        tabFirst = sheet.currentTab;
        // Panes are numbered from kFirstPaneId by the page's index from 0, so + 3 is page 4.
        page4Shown = sheet.IsControlShown(LPropertySheet::kFirstPaneId + 3);
        page1Shown = sheet.IsControlShown(LPropertySheet::kFirstPaneId);
        ScreenshotOf(sheet.GetGtkWindow(), "PropertySheet");
        // The user clicks the second tab.
        log.clear();
        GtkWidget* tabPane = sheet.FindControl(LTabView::kTabControlId);
        GList* children = gtk_container_get_children(GTK_CONTAINER(tabPane));
        // Notebook pages count from 0, so 1 is the second tab. The call emits the same switch-page
        // signal as a click does.
        gtk_notebook_set_current_page(GTK_NOTEBOOK(children->data), 1);
        // Frees only the list; the widgets in it stay with their container.
        g_list_free(children);
        ClientSize(sheet, widthAfter, heightAfter);
        sheet.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(sheet.Open(nullptr, "Preferences"));
    EXPECT_EQ(tabFirst, 4u);
    EXPECT_TRUE(page4Shown);
    EXPECT_FALSE(page1Shown);
    // The window adds the same 99 to whichever page is shown: 260 gives 359 for page 4, and 220
    // gives 319 for page 2.
    EXPECT_EQ(heightFirst, 260 + 99);
    EXPECT_EQ(widthFirst, 540 + 28);
    EXPECT_EQ(heightAfter, 220 + 99);
    EXPECT_EQ(widthAfter, 540 + 28);
    // The page being left hears of it before the new one is activated, and Cancel adds no further
    // call.
    EXPECT_EQ(log, (std::vector<std::string> { "deactivate 4", "activate 2" }));
    // Each page is initialised once, including pages 1 and 3, which were never selected.
    for (const Page& p : pages)
        EXPECT_EQ(p.inits, 1);
}

TEST_F(PropertySheet, RefusingSecondPageIsSelectedWithoutDeactivatingTheFirst)
{
    AddAll();
    pages[1].accept = false;
    unsigned long tabAfterOk = 0;
    bool stillOpen = false;
    WhenShown(sheet, [&] {
        log.clear();
        // Pages are asked in order up to the first refusal: page 1 accepts, page 2 refuses, and
        // pages 3 and 4 are not asked.
        sheet.SendCommand(kCmdOk);
        tabAfterOk = sheet.currentTab;
        stillOpen = sheet.HasWindow();
        // Already on the refusing page: OK only asks again.
        log.push_back("--");
        sheet.SendCommand(kCmdOk);
        pages[1].accept = true;
        // With page 2 accepting again, all four are asked and the sheet closes, which is why Open
        // returns true.
        sheet.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(sheet.Open(nullptr, "Preferences"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(tabAfterOk, 2u);
    // There is no "deactivate 1" before "activate 2", and the second OK activates page 2 again
    // although it is already selected.
    EXPECT_EQ(log, (std::vector<std::string> { "ok 1", "ok 2", "activate 2", "--", "ok 1", "ok 2", "activate 2",
                                               "ok 1", "ok 2", "ok 3", "ok 4" }));
}

TEST_F(PropertySheet, AClickOnTheSelectedTabSwitchesNothing)
{
    AddAll();
    unsigned long tabAfter = 0;
    WhenShown(sheet, [&] {
        log.clear();
        GtkWidget* tabPane = sheet.FindControl(LTabView::kTabControlId);
        GList* children = gtk_container_get_children(GTK_CONTAINER(tabPane));
        GtkNotebook* notebook = GTK_NOTEBOOK(children->data);
        g_list_free(children);
        // The toolkit reports the selected page as chosen again.
        const int current = gtk_notebook_get_current_page(notebook);
        // The arguments pass through a variable argument list without conversion, so the index
        // must be cast to the guint the signal expects.
        g_signal_emit_by_name(notebook, "switch-page", gtk_notebook_get_nth_page(notebook, current), guint(current));
        // Selecting it again from either side reaches the same guard.
        gtk_notebook_set_current_page(notebook, gtk_notebook_get_current_page(notebook));
        // Takes the tab number from 1, as currentTab holds it, not the notebook's index from 0.
        sheet.OnTabClicked(sheet.currentTab);
        tabAfter = sheet.currentTab;
        sheet.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(sheet.Open(nullptr, "Preferences"));
    EXPECT_EQ(tabAfter, 1u);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PropertySheet, CommandsReachTheSelectedPageWithValueZero)
{
    AddAll();
    WhenShown(sheet, [&] {
        ClickButton(sheet.FindControl(103)); // page 1's Apply
        // The 7 is dropped on the way: the page receives the id with value 0, just as for the real
        // click before it.
        sheet.Command(103, 7);
        // Tabs count from 1, so this selects pages[2], whose ids start at 301.
        sheet.SwitchToTab(3);
        sheet.Command(303, 9);
        sheet.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(sheet.Open(nullptr, "Preferences"));
    EXPECT_EQ(pages[0].commands, (std::vector<int> { 103, 103 }));
    EXPECT_EQ(pages[0].values, (std::vector<int> { 0, 0 }));
    EXPECT_EQ(pages[2].commands, (std::vector<int> { 303 }));
    EXPECT_EQ(pages[2].values, (std::vector<int> { 0 }));
    EXPECT_TRUE(pages[1].commands.empty());
    // All pages' controls were found from the one window while it was open.
    EXPECT_FALSE(sheet.HasWindow());
}

TEST_F(PropertySheet, TabTitlesComeFromTheCallerOrTheRecord)
{
    AddAll();
    std::vector<std::string> tabs;
    WhenShown(sheet, [&] {
        GtkWidget* tabPane = sheet.FindControl(LTabView::kTabControlId);
        GList* children = gtk_container_get_children(GTK_CONTAINER(tabPane));
        GtkNotebook* notebook = GTK_NOTEBOOK(children->data);
        g_list_free(children);
        for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i)
            tabs.emplace_back(gtk_notebook_get_tab_label_text(notebook, gtk_notebook_get_nth_page(notebook, i)));
        sheet.SendCommand(kCmdCancel);
    });
    sheet.Open(nullptr, "Preferences");
    // Page 2 was added without a title: the record's is used.
    EXPECT_EQ(tabs, (std::vector<std::string> { "General", "Audio", "Hotkey", "Playing" }));
}

TEST_F(PropertySheet, AThirtyThirdPageIsIgnored)
{
    // Sized up front so the elements never move, since the sheet stores their addresses. The log
    // pointers may stay null because this sheet is never opened.
    std::vector<Page> many(33);
    for (Page& p : many)
        sheet.AddPage(p, records[0], nullptr);
    EXPECT_EQ(sheet.count, 32u);
    // The last slot still holds the 32nd page, so the extra one did not overwrite it.
    EXPECT_EQ(sheet.pages[31].page, &many[31]);
}

} // namespace
