// The Hotkey page in a sheet of its own under Xvfb: re-assigning a key held
// by another deck's row, a row's own key, reserved keys, clearing and
// resetting rows and all rows, the double click, and what OK writes to
// "CustomKeyList" and hands to the program's key list.

#include "support/DialogTestSupport.h"

#include "LHotKeysPage.h"
#include "LPropertySheet.h"
#include "LUserSetting.h"
#include "VKeyCommands.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Drives the Hotkey page inside a real property sheet, with its alerts and key capture replaced by
// scripted answers, and compares the page's cells, its working list, the stored settings and the
// program's key list. A test sets nextKey and answers, then gives RunSheet an action that sends
// the page its commands while the sheet is up; the command sent after the action ends Open. Alerts
// pile up in order, so their texts can be checked once the sheet has closed. The program's lists
// are process-wide singletons, so SetUp deletes the stored keys and defines the lists again before
// each page is added.
struct Asked {
    std::string caption;
    std::string message;
    short type;
};

class TestHotKeysPage : public LHotKeysPage {
public:
    // Records the alert instead of showing it and takes the next scripted answer from the front.
    // With no answers left it returns 1, which goes ahead with the edit, so a test only queues
    // answers when it wants a 2 (refuse) somewhere: { 1, 2, 1 } refuses the second alert only.
    short RunAlert(LAlert& alert) override
    {
        asked.push_back({ alert.caption, alert.message, alert.type });
        if (answers.empty())
            return 1;
        const short a = answers.front();
        answers.pop_front();
        return a;
    }
    // Counts the call even when it yields no key, so a test can see that a capture began. A
    // nextKey with code 0 acts as a capture that gave nothing, and key is left as it was.
    bool CaptureKey(LKey& key) override
    {
        ++captures;
        if (nextKey.code == 0)
            return false;
        key = nextKey;
        return true;
    }
    std::vector<Asked> asked;
    std::deque<short> answers;
    LKey nextKey;
    int captures = 0;
};

constexpr LKey kSpace = LKey::Char(u' ');
// Names used as setting keys. They carry the deck letter, unlike the display text "Play/Pause"
// that both decks share in the list.
const char* const kRowNames[] = { "Play/Pause A", "Play/Pause B", "Sync On/Off A", "Record" };

// An empty result means no choice is stored, while "0" means the user removed the key. The tests
// depend on that difference.
std::string Stored(const char* name)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(VKeyCommand::kKeySection, name, "", value);
    return value;
}

class HotKeysPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so nothing below touches the settings or the sheet, and
        // the test body does not run.
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        // Must come before DefineKeyCommands, which reads stored choices into the rows; otherwise
        // keys stored by an earlier test would replace the defaults expected here.
        LUserSettingDeleteSection(VKeyCommand::kKeySection);
        DefineKeyCommands(VKeyCommandsSingleton::Instance(), VKeyCommandsMIDISingleton::Instance());
        sheet.AddPage(page, LHotKeysPage::kGenData, nullptr);
    }
    // Runs the sheet; action runs once it shows and ends it with end.
    bool RunSheet(const std::function<void()>& action, int end = kCmdOk)
    {
        // The action has to be registered before Open, which returns only after the end command.
        // That also keeps the by-reference captures valid while the action runs. The tests expect
        // true after kCmdOk and false after kCmdCancel.
        WhenShown(sheet, [&, end] {
            action();
            sheet.SendCommand(end);
        });
        return sheet.Open(nullptr, "Preferences");
    }
    void ShowTab(int tab)
    {
        page.TABSetCurSel(LHotKeysPage::kTabsId, tab);
        // Sent by hand after the selection is set, so that the page handles a tab change; with tab
        // 1 the display texts then find Deck B's rows.
        sheet.SendCommand(LHotKeysPage::kCmdTabChanged);
    }
    // Selects the rows with these texts only; their list rows.
    std::vector<int> Select(std::initializer_list<const char*> texts)
    {
        std::vector<int> rows;
        // Every row is deselected first, so Select({}) leaves nothing selected. The returned rows
        // follow the order of texts, not the order of the list.
        for (int i = 0; i < page.LVGetCount(LHotKeysPage::kListId); ++i)
            page.LVSetSel(LHotKeysPage::kListId, i, false);
        for (const char* text : texts) {
            const int row = page.LVFindColumnString(LHotKeysPage::kListId, 0, text);
            EXPECT_GE(row, 0) << text;
            page.LVSetSel(LHotKeysPage::kListId, row, true);
            rows.push_back(row);
        }
        return rows;
    }
    std::string KeyCell(int row)
    {
        char text[260] = {};
        page.LVGetColumnString(LHotKeysPage::kListId, row, 1, text);
        return text;
    }
    // Looks into the page's own list, which holds edits before OK. The result is dereferenced at
    // once, so the command must have a row.
    const VKeyCommand& Working(int command) { return *page.WorkingList().FindByCommand(command); }

    // Declared before the sheet, so the sheet that was given this page is destroyed first.
    TestHotKeysPage page;
    LPropertySheet sheet;
};

TEST_F(HotKeysPage, ADeckAKeyGivenToDeckBAsksNamingBothAndClearsTheHiddenRow)
{
    page.nextKey = kSpace;
    EXPECT_TRUE(RunSheet([&] {
        // Deck A's row, which holds Space by default, is not in the list on this tab, so its
        // clearing shows only in the settings and the program's list.
        ShowTab(1);
        const int row = Select({ "Play/Pause" })[0];
        sheet.SendCommand(LHotKeysPage::kAddKeyId);
        EXPECT_EQ(KeyCell(row), "Space");
        ScreenshotOf(sheet.GetGtkWindow(), "HotKeysPage");
    }));
    ASSERT_EQ(page.asked.size(), 1u);
    EXPECT_EQ(page.asked[0].caption, "Already Defined");
    EXPECT_EQ(page.asked[0].message,
              "The key 'Space' is already used for Play/Pause by Deck A. Would you like to re-assign the key 'Space' "
              "to Play/Pause for Deck B and delete the previous assignment?");
    // The removal is stored as "0" rather than left out, since a missing value would bring the
    // default Space back at the next read.
    EXPECT_EQ(Stored("Play/Pause A"), "0");
    EXPECT_EQ(Stored("Play/Pause B"), std::to_string(kSpace.code));
    VKeyCommands& program = VKeyCommandsSingleton::Instance();
    EXPECT_FALSE(program.IsMapBuilt()); // the main window rebuilds its menus and tips
    EXPECT_EQ(KeyShortcutTextForCommand(program, 1434), "Space");
    EXPECT_EQ(KeyShortcutTextForCommand(program, 1433), "");
}

TEST_F(HotKeysPage, CancellingTheQuestionChangesNothing)
{
    page.nextKey = kSpace;
    page.answers = { 2 };
    EXPECT_TRUE(RunSheet([&] {
        ShowTab(1);
        Select({ "Play/Pause" });
        sheet.SendCommand(LHotKeysPage::kAddKeyId);
        EXPECT_EQ(Working(1433).key, kSpace);
        // Deck B keeps its own default, Shift+Space.
        EXPECT_EQ(Working(1434).key, LKey::Char(u' ', LKey::kModShift));
    }));
    EXPECT_EQ(page.asked.size(), 1u);
    EXPECT_EQ(Stored("Play/Pause A"), ""); // nothing was edited
}

TEST_F(HotKeysPage, ARowsOwnKeyAsksNothingAndAReservedKeyIsRefused)
{
    const LKey reserved = LKey::Char(u'Q', LKey::kModCtrl);
    ASSERT_TRUE(IsSystemKey(reserved));
    EXPECT_TRUE(RunSheet([&] {
        const int row = Select({ "Play/Pause" })[0];
        page.nextKey = kSpace;
        sheet.SendCommand(LHotKeysPage::kAddKeyId);
        // Checked before the second capture, so the single alert counted after the sheet closes
        // must come from the reserved key.
        EXPECT_TRUE(page.asked.empty());
        page.nextKey = reserved;
        sheet.SendCommand(LHotKeysPage::kAddKeyId);
        EXPECT_EQ(KeyCell(row), "Space");
        EXPECT_EQ(Working(1433).key, kSpace);
    }));
    ASSERT_EQ(page.asked.size(), 1u);
    EXPECT_EQ(page.asked[0].caption, "Already Defined");
    EXPECT_EQ(page.asked[0].message, "The Key 'Ctrl+Q' is reserved by System");
    EXPECT_EQ(page.asked[0].type, LAlert::kCaution);
    // Giving a row the key it already has is no edit, so OK stores nothing for it.
    EXPECT_EQ(Stored("Play/Pause A"), "");
}

TEST_F(HotKeysPage, OkOnAnUntouchedPageWritesNothing)
{
    EXPECT_TRUE(RunSheet([] {}));
    for (const char* name : kRowNames)
        EXPECT_EQ(Stored(name), "") << name;
}

TEST_F(HotKeysPage, ClearAllThenOkStoresZeroAndResetAllEveryDefault)
{
    EXPECT_TRUE(RunSheet([&] { sheet.SendCommand(LHotKeysPage::kClearAllId); }));
    ASSERT_EQ(page.asked.size(), 1u);
    EXPECT_EQ(page.asked[0].message,
              "This will remove ALL key commands that you have set. Are you sure you want to continue?");
    const VKeyCommands& program = VKeyCommandsSingleton::Instance();
    for (size_t i = 0; i < program.Count(); ++i)
        ASSERT_EQ(Stored(program.Row(i).name), "0") << program.Row(i).name;

    // A new opening reads the cleared keys; resetting writes every default.
    TestHotKeysPage again;
    LPropertySheet second;
    second.AddPage(again, LHotKeysPage::kGenData, nullptr);
    // RunSheet is bound to the fixture's sheet, so the second sheet is scripted directly, with its
    // own end command.
    WhenShown(second, [&] {
        EXPECT_EQ(again.WorkingList().FindByCommand(1433)->key.code, 0u);
        second.SendCommand(LHotKeysPage::kResetAllId);
        second.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(second.Open(nullptr, "Preferences"));
    ASSERT_EQ(again.asked.size(), 1u);
    EXPECT_EQ(again.asked[0].message,
              "Are you sure you want to reset all keys to their defaults, losing any that you have set?");
    // Codes are stored as signed decimals, hence the cast: 0xFF000000 would read -16777216. A row
    // without a default stores "0".
    for (size_t i = 0; i < program.Count(); ++i)
        ASSERT_EQ(Stored(program.Row(i).name), std::to_string(static_cast<int>(program.Row(i).defaultKey.code)))
            << program.Row(i).name;
}

TEST_F(HotKeysPage, ClearingThreeRowsAsksThriceResettingAsksOnce)
{
    EXPECT_FALSE(RunSheet([&] {
        const std::vector<int> rows = Select({ "Play/Pause", "Sync to Selected Deck", "Headphones On/Off" });
        // One answer for each selected row, in turn. They are used up by the clearing, so the
        // reset question below gets the default 1.
        page.answers = { 1, 2, 1 };
        sheet.SendCommand(LHotKeysPage::kClearKeyId);
        // A failed ASSERT leaves only this lambda; RunSheet still sends the end command, so the
        // sheet closes.
        ASSERT_EQ(page.asked.size(), 3u);
        EXPECT_EQ(page.asked[1].message, "Are you sure you want to remove the key command for Sync to Selected Deck?");
        EXPECT_EQ(KeyCell(rows[0]), "");
        EXPECT_EQ(KeyCell(rows[1]), "S"); // answered "No"
        EXPECT_EQ(KeyCell(rows[2]), "");
        EXPECT_EQ(Working(1503).key.code, 0u);

        page.asked.clear();
        sheet.SendCommand(LHotKeysPage::kResetKeyId);
        ASSERT_EQ(page.asked.size(), 1u);
        EXPECT_EQ(page.asked[0].message, "Are you sure you would like to set all the selected keys to their defaults?");
        EXPECT_EQ(KeyCell(rows[0]), "Space");
        EXPECT_EQ(KeyCell(rows[2]), "H");
        EXPECT_EQ(Working(1503).key, LKey::Char(u'H'));
    }, kCmdCancel));
    for (const char* name : kRowNames)
        EXPECT_EQ(Stored(name), "") << name; // Cancel drops every edit
    EXPECT_EQ(KeyShortcutTextForCommand(VKeyCommandsSingleton::Instance(), 1433), "Space");
}

TEST_F(HotKeysPage, NoSelectionIsToldAndADoubleClickStartsTheCapture)
{
    EXPECT_TRUE(RunSheet([&] {
        Select({});
        sheet.SendCommand(LHotKeysPage::kAddKeyId);
        sheet.SendCommand(LHotKeysPage::kClearKeyId);
        // Without a selection neither command reaches the capture; each gives one alert instead,
        // which makes the two counted at the end.
        EXPECT_EQ(page.captures, 0);
        Select({ "Play/Pause" });
        GtkWidget* control = page.FindControl(LHotKeysPage::kListId);
        // The control found by id may be a container around the list, in which case the tree view
        // is its child.
        GtkWidget* tree = GTK_IS_TREE_VIEW(control) ? control : gtk_bin_get_child(GTK_BIN(control));
        ASSERT_TRUE(GTK_IS_TREE_VIEW(tree));
        GtkTreePath* path = gtk_tree_path_new_from_indices(page.LVFindColumnString(LHotKeysPage::kListId, 0, "Play/Pause"), -1);
        // Emits the signal that a double click on the row gives. The path belongs to the caller
        // and is freed afterwards.
        gtk_tree_view_row_activated(GTK_TREE_VIEW(tree), path, gtk_tree_view_get_column(GTK_TREE_VIEW(tree), 0));
        gtk_tree_path_free(path);
        // Runs the main loop until the capture is counted, so the test does not need it to start
        // inside the signal itself. nextKey is still 0, so no key is assigned and no further alert
        // comes.
        EXPECT_TRUE(RunLoopUntil([&] { return page.captures == 1; }));
    }));
    ASSERT_EQ(page.asked.size(), 2u);
    EXPECT_EQ(page.asked[0].caption, "No control selected");
    EXPECT_EQ(page.asked[1].message, "Please select a control from the list");
}

} // namespace
