// Dialogs: generated layouts opened from their records, the blank layout,
// interface files, Return and Escape, and a second Open while one runs.
#include "support/DialogTestSupport.h"

#include "LDialog.h"
#include "LHelpPageHook.h"
#include "LKeyChangeDialog.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A generated layout on the shared grid: a text, a check box, the line and
// the standard row.
void DlgGendlgTESTENTRY(LDialog& d, int x, int y, bool withButtons)
{
    // Positions are offsets from the origin passed in, so the opener decides where the grid
    // starts.
    d.AddStatic(101, "Enter your text", x + 18, y + 14, 504);
    d.AddCheckBox(102, "Remember it", x + 18, y + 40, 504, 20);
    d.AddHLine(-1, x + 18, y + 70, 504);
    if (withButtons) {
        // These places are not final for the row. Cancel ends at x + 408 and OK starts at x + 422,
        // a gap of 14, while the test below expects a gap of 10 after the dialog has arranged the
        // buttons.
        d.AddHelpButton(x + 18, y + 80);
        d.AddCancelButton(x + 308, y + 80, 100);
        d.AddOkButton(x + 422, y + 80, 100);
    }
}

const LDialog::OpenGenData kEntry { 540, 118, "Enter your text", false, DlgGendlgTESTENTRY };

// Open does not return until the dialog is closed, so the callback that inspects it and presses
// the key has to be registered beforehand. It copies what it sees into locals, because the window
// is gone by the time Open returns.
TEST(Dialogs, GeneratedLayoutOpensFromItsRecordAndReturnMeansOk)
{
    REQUIRE_GUI();
    struct Case {
        const char* name;
        guint key;
        bool expected;
    } cases[] = { { "Return", GDK_KEY_Return, true }, { "Escape", GDK_KEY_Escape, false } };
    for (const Case& c : cases) {
        LDialog dialog;
        int clientW = 0, clientH = 0;
        Rect ok {}, cancel {}, help {};
        char caption[LWindow::kCaptionBytes] = {};
        WhenShown(dialog, [&] {
            // Controls have no size until the toolkit has laid them out; reading the rectangles
            // earlier would give empty ones.
            RunLoopUntil([&] { return dialog.GetControlWidthPixels(kIdOk) > 0; });
            ClientSize(dialog, clientW, clientH);
            ok = Pixels(dialog, kIdOk);
            cancel = Pixels(dialog, kIdCancel);
            help = Pixels(dialog, kIdHelp);
            dialog.GetCaption(caption, sizeof caption);
            if (c.key == GDK_KEY_Return)
                ScreenshotOf(dialog.GetGtkWindow(), "Dialogs-generated-layout");
            // This key press ends the dialog, so it comes after the measurements. Return makes
            // Open give true and Escape false.
            PutKeyTo(dialog.GetGtkWindow(), c.key);
        });
        EXPECT_EQ(dialog.Open(nullptr, kEntry), c.expected) << c.name;
        EXPECT_FALSE(dialog.HasWindow()) << c.name;
        EXPECT_STREQ(caption, "Enter your text");
        EXPECT_EQ(clientW, 540);
        EXPECT_EQ(clientH, 118);
        // The standard row: its top 36 above the bottom, OK 16 from the right,
        // Cancel 10 left of it, Help 16 from the left.
        EXPECT_EQ(ok.y, 118 - 36) << c.name;
        EXPECT_EQ(cancel.y, 118 - 36);
        EXPECT_EQ(help.y, 118 - 36);
        EXPECT_EQ(ok.x + ok.width, 540 - 16);
        EXPECT_EQ(cancel.x + cancel.width, ok.x - 10);
        EXPECT_EQ(help.x, 16);
    }
}

TEST(Dialogs, BlankLayoutIsAnEmptyWindowOfTheRecordsSize)
{
    REQUIRE_GUI();
    LDialog dialog;
    // The count starts at -1 so that a callback that never ran cannot pass for an empty window.
    int controls = -1, clientW = 0, clientH = 0;
    WhenShown(dialog, [&] {
        ClientSize(dialog, clientW, clientH);
        // Only the root radio group (no id) is there.
        GList* children = gtk_container_get_children(GTK_CONTAINER(dialog.GetRootView()));
        controls = int(g_list_length(children));
        // The caller owns the list but not the widgets in it, so just the list is freed.
        g_list_free(children);
        EXPECT_FALSE(dialog.IsControlValid(kIdOk));
        EXPECT_FALSE(dialog.IsControlValid(kIdCancel));
        // This layout has no OK or Cancel button to press, so the dialog is closed from code, and
        // the cancel command makes Open return false.
        dialog.Close(kCmdCancel);
    });
    const LDialog::OpenGenData blank { 300, 140, "Blank", true, DlgGendlgBLANK };
    EXPECT_FALSE(dialog.Open(nullptr, blank));
    EXPECT_EQ(controls, 1);
    EXPECT_EQ(clientW, 300);
    EXPECT_EQ(clientH, 140);
}

TEST(Dialogs, OpenWhileOpenShowsTheWindowAndReturnsFalse)
{
    REQUIRE_GUI();
    LDialog dialog;
    // Starts as true, so the check after the dialog passes only if the inner Open really returned
    // false.
    bool second = true;
    _GtkWidget* firstWindow = nullptr;
    WhenShown(dialog, [&] {
        firstWindow = dialog.GetGtkWindow();
        // The inner call has to return at once. If it waited for a close as the outer one does,
        // the command two lines below would never be sent.
        second = dialog.Open(nullptr, kEntry);
        EXPECT_EQ(dialog.GetGtkWindow(), firstWindow);
        dialog.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(dialog.Open(nullptr, kEntry));
    EXPECT_FALSE(second);
    // Closed, the same object opens again.
    WhenShown(dialog, [&] { dialog.SendCommand(kCmdCancel); });
    EXPECT_FALSE(dialog.Open(nullptr, kEntry));
}

// Two dialogs are nested: the child is opened from the parent's callback, so the parent's Open is
// still running while the child is up. The parent must be disabled for that time and enabled again
// as soon as the child's Open returns.
TEST(Dialogs, ParentObjectIsRecordedAndDisabledWhileTheDialogRuns)
{
    REQUIRE_GUI();
    LDialog parent;
    LDialog child;
    bool parentEnabledMeanwhile = true;
    WhenShown(parent, [&] {
        // Registered inside the parent's callback, just before the child opens, since child.Open
        // blocks until the child is closed.
        WhenShown(child, [&] {
            parentEnabledMeanwhile = parent.IsWindowEnabled();
            EXPECT_EQ(child.GetParent(), &parent);
            child.SendCommand(kCmdOk);
        });
        EXPECT_TRUE(child.Open(parent, kEntry));
        EXPECT_TRUE(parent.IsWindowEnabled());
        // The parent is cancelled last, which is why its own Open gives false although the child's
        // gave true.
        parent.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(parent.Open(nullptr, kEntry));
    EXPECT_FALSE(parentEnabledMeanwhile);
}

TEST(Dialogs, InterfaceFileGivesTheWindowItsControlsAndSize)
{
    REQUIRE_GUI();
    LDialog about;
    char title[LWindow::kCaptionBytes] = {};
    char name[LWindow::kControlTextBytes] = {};
    int clientW = 0, clientH = 0;
    WhenShown(about, [&] {
        about.GetCaption(title, sizeof title);
        about.GetText(101, name, sizeof name);
        ClientSize(about, clientW, clientH);
        // Return counts as OK in a window built from an interface file too, so Open gives true
        // below.
        PutKeyTo(about.GetGtkWindow(), GDK_KEY_Return);
    });
    EXPECT_TRUE(about.Open(nullptr, "about", "LAbout"));
    EXPECT_STREQ(title, "About Vorn DJ");
    EXPECT_STREQ(name, "Vorn DJ");
    EXPECT_EQ(clientW, 400);
    EXPECT_EQ(clientH, 150);

    // Missing files and windows, and names that would leave the folder, open nothing.
    for (const auto& [file, window] : { std::pair { "about", "NoSuchWindow" }, { "missing", "LAbout" },
                                        { "../about", "LAbout" } }) {
        // A fresh dialog for each bad pair, so nothing left from an earlier attempt can affect the
        // result.
        LDialog none;
        EXPECT_FALSE(none.Open(nullptr, file, window)) << file << " " << window;
        EXPECT_FALSE(none.HasWindow());
    }
}

// InitDialog adds the controls and may also change the window's size: the opener asks for 150 by
// 60, but the client area ends up at the 300 by 120 passed to LayoutOkCancelHelp.
TEST(Dialogs, BlankOpenerLetsInitDialogLayOutAndResize)
{
    REQUIRE_GUI();
    struct Blank : LDialog {
        void InitDialog() override
        {
            AddStatic(101, "Laid out by the dialog", 16, 16, 200);
            // The button is first put far outside the window, so finding it at y = 120 - 36 = 84
            // proves that the layout call moved it.
            AddOkButton(0, -300, 100);
            LayoutOkCancelHelp(0, 0, 2 * 150, 2 * 60);
        }
    } dialog;
    int clientW = 0, clientH = 0;
    WhenShown(dialog, [&] {
        ClientSize(dialog, clientW, clientH);
        EXPECT_EQ(Pixels(dialog, kIdOk).y, 120 - 36);
        dialog.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(dialog.OpenBlankNonResizable(nullptr, 150, 60));
    EXPECT_EQ(clientW, 300);
    EXPECT_EQ(clientH, 120);
}

// LKeyChangeDialog creates its dialog itself, so the callback finds it by type among the open
// windows. Each case sends presses that must be ignored, checks that the dialog is still open, and
// then sends the press that ends it.
TEST(Dialogs, KeyChangeIgnoresReturnAndLoneModifiersAndTakesTheCombination)
{
    REQUIRE_GUI();
    struct Press {
        guint keyval;
        unsigned modifiers;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses; // the last one ends the dialog
        bool expected;
        LKey key;
    } cases[] = {
        { "Ctrl+Shift+P after Return and modifiers",
          { { GDK_KEY_Return, 0 }, { GDK_KEY_Shift_L, 0 }, { GDK_KEY_Control_L, GDK_SHIFT_MASK },
            { GDK_KEY_p, GDK_CONTROL_MASK | GDK_SHIFT_MASK } },
          true, LKey::Char(u'P', LKey::kModCtrl | LKey::kModShift) },
        { "F5", { { GDK_KEY_F5, 0 } }, true, LKey() },
        { "Escape cancels", { { GDK_KEY_Alt_L, 0 }, { GDK_KEY_Escape, 0 } }, false, LKey() },
    };
    for (const Case& c : cases) {
        // Starts with a real key so that clearing can be seen: the code must be 0 while the dialog
        // is open and stay 0 after a cancel.
        LKey key = LKey::Char(u'X');
        bool stillOpenAfterIgnored = false;
        WhenReady([] { return OpenWindowOf<LKeyChangeDlg>() != nullptr; }, [&] {
            LKeyChangeDlg* dialog = OpenWindowOf<LKeyChangeDlg>();
            // Sends everything but the last press. With a single press, as for F5, the loop does
            // not run.
            for (size_t i = 0; i + 1 < c.presses.size(); ++i)
                SendKey(*dialog, c.presses[i].keyval, c.presses[i].modifiers, true, [] { return true; });
            stillOpenAfterIgnored = !dialog->bClosed && key.code == 0;
            const Press& last = c.presses.back();
            SendKey(*dialog, last.keyval, last.modifiers, true, [] { return true; });
            if (!RunLoopUntil([&] { return dialog->bClosed; }, 2000)) {
                ADD_FAILURE() << c.name << ": still open";
                // Without this close a dialog that ignored the last key would keep
                // LKeyChangeDialog from returning, and the test would hang instead of failing.
                dialog->Close(kCmdCancel);
            }
        });
        EXPECT_EQ(LKeyChangeDialog(nullptr, key), c.expected) << c.name;
        EXPECT_TRUE(stillOpenAfterIgnored) << c.name;
        // A code of 0 in the table means that no exact key is compared. F5 is such a case and is
        // covered by the non-zero check that follows.
        if (c.key.code != 0) {
            EXPECT_EQ(key.code, c.key.code) << c.name;
        }
        EXPECT_EQ(key.code != 0, c.expected) << c.name;
    }
    // The one button ("Cancel") closes without a key.
    LKey key = LKey::Char(u'X');
    char title[LWindow::kControlTextBytes] = {};
    WhenReady([] { return OpenWindowOf<LKeyChangeDlg>() != nullptr; }, [&] {
        LKeyChangeDlg* dialog = OpenWindowOf<LKeyChangeDlg>();
        dialog->GetText(kIdOk, title, sizeof title);
        // The button has the OK id but reads "Cancel", and pressing it returns false with the key
        // cleared.
        ClickButton(dialog->FindControl(kIdOk));
    });
    EXPECT_FALSE(LKeyChangeDialog(nullptr, key));
    EXPECT_EQ(key.code, 0u);
    EXPECT_STREQ(title, "Cancel");
}

TEST(Dialogs, KeyChangeHelpOpensItsArticle)
{
    REQUIRE_GUI();
    // Static, so the opener below can reach it without a capture. It outlives a single run of the
    // test, hence the clear.
    static std::vector<int> articles;
    articles.clear();
    // The opener is shared by the whole program, so the previous one is kept and put back at the
    // end.
    const LHelpArticleOpener previous = LWindowSetHelpArticleOpener([](int article) { articles.push_back(article); });
    LKey key;
    WhenReady([] { return OpenWindowOf<LKeyChangeDlg>() != nullptr; }, [&] {
        LKeyChangeDlg* dialog = OpenWindowOf<LKeyChangeDlg>();
        ClickButton(dialog->FindControl(kIdHelp));
        RunLoopUntil([] { return !articles.empty(); }, 2000);
        EXPECT_FALSE(dialog->bClosed) << "Help leaves the dialog open";
        dialog->Close(kCmdCancel);
    });
    EXPECT_FALSE(LKeyChangeDialog(nullptr, key));
    LWindowSetHelpArticleOpener(previous);
    // Comparing the whole list also proves that one click opens the article once.
    EXPECT_EQ(articles, std::vector<int> { LKeyChangeDlg::kHelpArticle });
    EXPECT_EQ(LKeyChangeDlg::kHelpArticle, 10224);
}

} // namespace
