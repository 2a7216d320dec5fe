// The choice dialog: command links stacked under the title, its width and
// height from their sizes, the default link, and what Run returns for each
// way the dialog can end.

#include "LCommandLinkButton.h"
#include "LDialogMenu.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The entry with id 0 ends the table. Entry i becomes the control 200 + i, so 5001 is behind 200,
// 5002 behind 201 and 5000 behind 202. The tests click or send the control's number and get back
// the entry's id.
const LDialogMenuItem kUpdates[] = {
    { 5001, "Follow version updates on Facebook", "Select if you have a Facebook account" },
    { 5002, "Follow version updates by email", "We send one message per release" },
    { 5000, "Not now", nullptr },
    { 0, nullptr, nullptr },
};

// A pointer event on a painted control's own window, as the display sends it.
void Pointer(GtkWidget* view, GdkEventType type, double x, double y)
{
    GdkEvent* event = gdk_event_new(type);
    // The event takes its own reference on the window, because gdk_event_free releases one.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
    // GdkEvent is a union, so the position has to be written to the member that fits the type:
    // crossing for the enter event, button for press and release.
    if (type == GDK_ENTER_NOTIFY) {
        event->crossing.x = x;
        event->crossing.y = y;
        event->crossing.mode = GDK_CROSSING_NORMAL;
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
    } else {
        event->button.button = 1;
        event->button.x = x;
        event->button.y = y;
        event->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void Click(GtkWidget* view)
{
    // The enter event comes first so that the control knows the pointer is over it before the
    // press and the release arrive.
    for (GdkEventType type : { GDK_ENTER_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE })
        Pointer(view, type, 20, 10);
}

// Prepares the command link control once a display is available, and offers RunWith for driving a
// dialog from inside its own loop.
class ChoiceDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LCommandLinkButtonInstall();
    }
    // Runs dialog; action runs once it is on screen and laid out.
    int RunWith(LDialogMenu& dialog, std::function<void()> action)
    {
        // Run does not return until the dialog ends, so the action has to be queued before it. The
        // dialog is captured by reference, which is fine because it outlives Run, and the action
        // is copied.
        WhenShown(dialog, [&dialog, action] {
            // Lets pending layout finish, so that positions and sizes read by the action are
            // final.
            ControlTestWindow::Settle();
            action();
            // Whatever the action left open ends here.
            if (dialog.HasWindow() && !dialog.bClosed)
                dialog.Close(kCmdCancel);
        });
        return dialog.Run();
    }
};

TEST_F(ChoiceDialog, LinksStackUnderTheTitleAtLeast432WideAndAClickReturnsTheirId)
{
    // Eighty letters without a space, after a full sentence, make the title too long for one line
    // at the width of 432.
    const std::string longTitle(80, 'x');
    const std::string title = "Please let us know what you think of this program. " + longTitle;
    LDialogMenu dialog(nullptr, "Vorn DJ Software", title.c_str(), "Choose one", kUpdates, 5002, false);
    EXPECT_EQ(dialog.itemCount, 3);
    // Positions are collected while the dialog is on screen and checked after Run has returned.
    Rect links[3] {}, titleRect {}, textRect {}, cancel {};
    int clientWidth = 0, clientHeight = 0, heightOf201 = 0, widthOf201 = 0;
    const int chosen = RunWith(dialog, [&] {
        for (int i = 0; i < 3; ++i)
            links[i] = Pixels(dialog, 200 + i);
        titleRect = Pixels(dialog, LDialogMenu::kIdTitle);
        textRect = Pixels(dialog, LDialogMenu::kIdText);
        cancel = Pixels(dialog, kIdCancel);
        ClientSize(dialog, clientWidth, clientHeight);
        dialog.MeasureCommandLinkButtonSizePixels(201, widthOf201, heightOf201);
        ScreenshotOf(dialog.GetGtkWindow(), "ChoiceDialog");
        Click(dialog.FindControl(201));
        // The action must wait for the click to close the dialog. If it returned earlier, RunWith
        // would cancel the dialog and the chosen id would be lost.
        RunLoopUntil([&] { return dialog.bClosed; });
    });
    EXPECT_EQ(chosen, 5002);
    EXPECT_TRUE(dialog.bResultOk);

    // Narrow links and a long title: the title wraps, the width stays 432.
    EXPECT_EQ(dialog.GetContentWidth(), 432);
    // The content has a margin of 16 on both sides, which makes 32.
    EXPECT_EQ(clientWidth, 432 + 32);
    EXPECT_EQ(titleRect.x, 16);
    EXPECT_EQ(titleRect.y, 16);
    EXPECT_EQ(titleRect.width, 432);
    // A single letter gives the height of one line at this width, so anything taller means that
    // the title has wrapped.
    EXPECT_GT(titleRect.height, LWindow::MeasureStaticTextHeightPixels("x", 432)) << "wrapped";
    // Title, text and links follow each other with gaps of 10, measured from the real height of
    // the part above, so a wrapped title moves down everything below it.
    EXPECT_EQ(textRect.y, titleRect.y + titleRect.height + 10);
    EXPECT_EQ(links[0].y, textRect.y + textRect.height + 10);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(links[i].x, 16);
        EXPECT_EQ(links[i].width, 432);
        if (i > 0) {
            EXPECT_EQ(links[i].y, links[i - 1].y + links[i - 1].height + 10);
        }
    }
    EXPECT_EQ(links[1].height, heightOf201);
    // The line, then Cancel at the bottom right.
    EXPECT_EQ(clientHeight, links[2].y + links[2].height + 10 + 11 + 20 + 16);
    EXPECT_EQ(cancel.x + cancel.width, clientWidth - 16);
    EXPECT_EQ(cancel.y, clientHeight - 36);
}

TEST_F(ChoiceDialog, AWideLinkWidensTheDialog)
{
    // A note of 200 letters makes the link wider than 432, and the widest link then sets the width
    // of the content. The exact 558 depends on the font in use.
    const std::string note(200, 'n');
    const LDialogMenuItem items[] = { { 7, "Wide", note.c_str() }, { 0, nullptr, nullptr } };
    LDialogMenu dialog(nullptr, "Wide", "Title", "", items, 7, false);
    int w = 0, h = 0, clientWidth = 0, clientHeight = 0;
    // Starts as true so that the check for false also fails if the action never ran.
    bool hasText = true;
    RunWith(dialog, [&] {
        dialog.MeasureCommandLinkButtonSizePixels(200, w, h);
        ClientSize(dialog, clientWidth, clientHeight);
        hasText = dialog.IsControlValid(LDialogMenu::kIdText);
    });
    EXPECT_EQ(w, 558);
    EXPECT_EQ(dialog.GetContentWidth(), 558);
    EXPECT_EQ(clientWidth, 558 + 32);
    EXPECT_FALSE(hasText) << "an empty second text adds no static";
}

TEST_F(ChoiceDialog, TheDefaultLinkIsTheMatchingEntryOrTheFirstAndReturnChoosesIt)
{
    // An id found in the table selects its entry: 5000 is the third and so button 202. Neither 0
    // nor 4242 is in the table, so the first link, 200, becomes the default and Return gives 5001.
    struct Case {
        int defaultId;
        int button;
        int returned;
    } cases[] = { { 5000, 202, 5000 }, { 5002, 201, 5002 }, { 0, 200, 5001 }, { 4242, 200, 5001 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultId);
        LDialogMenu dialog(nullptr, "Updates", "Follow updates", "", kUpdates, c.defaultId, false);
        bool marked = false, othersUnmarked = true;
        const int chosen = RunWith(dialog, [&] {
            // The mark is read from the widgets themselves, and the other two links must be
            // without it, so that Return has one clear target.
            marked = LWindow::_IsDefaultButton(dialog.FindControl(c.button));
            for (int id = 200; id < 203; ++id)
                if (id != c.button && LWindow::_IsDefaultButton(dialog.FindControl(id)))
                    othersUnmarked = false;
            PutKeyTo(dialog.GetGtkWindow(), GDK_KEY_Return);
            RunLoopUntil([&] { return dialog.bClosed; });
        });
        EXPECT_EQ(dialog.GetDefaultButtonId(), c.button);
        EXPECT_TRUE(marked);
        EXPECT_TRUE(othersUnmarked);
        EXPECT_EQ(chosen, c.returned);
    }
}

TEST_F(ChoiceDialog, AFirstEntryWithIdZeroLeavesTitleTextAndCancelOnly)
{
    // The end is found by the id alone, so a title on the first entry does not save it, and the
    // entry 5 after it is not counted.
    const LDialogMenuItem none[] = { { 0, "Never shown", nullptr }, { 5, "After the end", nullptr } };
    LDialogMenu dialog(nullptr, "Empty", "Nothing to choose", "Really nothing", none, 0, true);
    EXPECT_EQ(dialog.itemCount, 0);
    bool link = true, cancel = false, text = false;
    const int chosen = RunWith(dialog, [&] {
        // The variables start with the opposite of what is expected, so an action that did not run
        // would be noticed.
        link = dialog.IsControlValid(200);
        cancel = dialog.IsControlValid(kIdCancel);
        text = dialog.IsControlValid(LDialogMenu::kIdText);
        // Without entries, 200 is a command with nothing behind it. It must leave the dialog open,
        // which is then ended with Escape and returns -1.
        dialog.SendCommand(200); // no entry behind it
        EXPECT_FALSE(dialog.bClosed);
        PutKeyTo(dialog.GetGtkWindow(), GDK_KEY_Escape);
        RunLoopUntil([&] { return dialog.bClosed; });
    });
    EXPECT_FALSE(link);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(text);
    EXPECT_EQ(chosen, -1);
    EXPECT_FALSE(dialog.bResultOk);
}

TEST_F(ChoiceDialog, WithoutCancelTheDialogRefusesEveryCancelAndEndsOnlyByAChoice)
{
    LDialogMenu dialog(nullptr, "Choose", "You must choose", "", kUpdates, 0, true);
    // Set before Run, because the dialog is shown without a Cancel button and must refuse from the
    // start.
    dialog.bCancel = false;
    bool stayed = false, hasCancel = true, hasLine = true;
    const int chosen = RunWith(dialog, [&] {
        hasCancel = dialog.IsControlValid(kIdCancel);
        // Three ways to cancel are tried: the command, the Escape key and the close box. Settle
        // then lets the queued key arrive before the dialog is checked.
        dialog.SendCommand(kCmdCancel);
        PutKeyTo(dialog.GetGtkWindow(), GDK_KEY_Escape);
        dialog.OnCloseBox();
        ControlTestWindow::Settle();
        stayed = !dialog.bClosed && gtk_widget_get_visible(dialog.GetGtkWindow());
        hasLine = false;
        // The line has no id to ask for, so it is looked for by type among the children. The list
        // belongs to the caller and is freed, the widgets are not.
        GList* children = gtk_container_get_children(GTK_CONTAINER(dialog.GetRootView()));
        for (GList* l = children; l != nullptr; l = l->next)
            if (GTK_IS_SEPARATOR(l->data))
                hasLine = true;
        g_list_free(children);
        // The choice still works after the refused cancels. Had one of them closed the dialog, Run
        // would have returned -1 and not 5000.
        dialog.SendCommand(202);
    });
    EXPECT_FALSE(hasCancel);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(hasLine) << "no line without Cancel or check box";
    EXPECT_EQ(chosen, 5000);
}

TEST_F(ChoiceDialog, OkWithoutAChosenLinkReturnsMinusOne)
{
    LDialogMenu dialog(nullptr, "Updates", "Follow updates", "", kUpdates, 0, false);
    const int chosen = RunWith(dialog, [&] { dialog.SendCommand(kCmdOk); });
    // Closing with OK counts as success even though no link was chosen, so bResultOk alone does
    // not tell a caller that there is a choice. The -1 does.
    EXPECT_TRUE(dialog.bResultOk) << "closed with 'ok  '";
    EXPECT_EQ(dialog.result, -1);
    EXPECT_EQ(chosen, -1);
}

TEST_F(ChoiceDialog, TheCheckBoxIsReadBackWhenTheDialogEnds)
{
    // The second case ends by cancelling and still expects the changed check box, so its state is
    // read back however the dialog ends. The third has no Cancel button beside the box.
    struct Case {
        bool cancel;
        int command;
        int returned;
    } cases[] = { { true, 200, 5001 }, { true, kCmdCancel, -1 }, { false, 201, 5002 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LDialogMenu dialog(nullptr, "Updates", "Follow updates", "", kUpdates, 0, false);
        dialog.bCancel = c.cancel;
        dialog.bShowCheck = true;
        Rect check {};
        int clientWidth = 0, clientHeight = 0;
        const int chosen = RunWith(dialog, [&] {
            check = Pixels(dialog, LDialogMenu::kIdCheck);
            ClientSize(dialog, clientWidth, clientHeight);
            // The box starts ticked, so one click clears it and the result differs from the
            // starting value.
            ClickButton(dialog.FindControl(LDialogMenu::kIdCheck));
            dialog.SendCommand(c.command);
        });
        EXPECT_EQ(chosen, c.returned);
        EXPECT_FALSE(dialog.bChecked) << "the click cleared it";
        EXPECT_EQ(check.x, 16);
        // With Cancel the bottom row is at least 20 high, so a check box of height 18 would leave
        // 2 more below it before the margin of 16. Without Cancel the box's own height is the
        // row's height.
        EXPECT_EQ(check.y + check.height + (c.cancel ? std::max(0, 20 - check.height) : 0) + 16, clientHeight);
    }
}

TEST_F(ChoiceDialog, NullTextsAndTablesReadAsEmpty)
{
    // A null table counts as one without entries and null texts read as empty strings, and the
    // dialog can still be shown and cancelled.
    LDialogMenu dialog(nullptr, nullptr, nullptr, nullptr, nullptr, 0, false);
    EXPECT_EQ(dialog.itemCount, 0);
    EXPECT_STREQ(dialog.text, "");
    const int chosen = RunWith(dialog, [&] { dialog.SendCommand(kCmdCancel); });
    EXPECT_EQ(chosen, -1);
}

} // namespace
