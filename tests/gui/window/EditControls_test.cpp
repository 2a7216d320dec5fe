// Multi-line edits: Tab moves on, Return makes a line and never presses the
// default button, the field of an up-down pair runs no 'Edit' of its own,
// undo and redo, and the edit commands of the menus on the focused field.
#include "support/EditTestSupport.h"

namespace {

constexpr int kIdEdit = 10;
constexpr int kIdInput = 11;
constexpr int kCmdEdit = 700;
constexpr uint32_t kTagEdit = platform::FourCC("Edit");

class EditControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_EDIT_GUI();
        UsePrivateClipboard();
        ASSERT_TRUE(w.OpenShown(420, 220));
        LEditFlags flags;
        flags.bVScroll = true;
        w._AddEdit(kIdEdit, flags, 10, 10, 300, 80);
        w._AddInput(kIdInput, LInputFlags {}, 10, 100, 200);
        w.AddOkButton(300, 180, 100);
        ControlTestWindow::Settle();
        w.commands.clear();
        w.Focus(kIdEdit);
    }

    EditTestWindow w;
};

TEST_F(EditControls, TabMovesTheFocusOnAndInsertsNothing)
{
    w.Type("ab");
    w.Key(GDK_KEY_Tab);
    EXPECT_EQ(w.Focused(), w.FindControl(kIdInput));
    EXPECT_EQ(w.Text(kIdEdit), "ab");
}

TEST_F(EditControls, ReturnMakesALineAndTheDefaultButtonStaysTheDefault)
{
    GtkWidget* ok = w.FindControl(kIdOk);
    w.Type("a\nb");
    EXPECT_EQ(w.Text(kIdEdit), "a\nb");
    EXPECT_EQ(w.Count(kIdOk), 0);
    EXPECT_FALSE(w.bClosed);
    EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(w.GetGtkWindow())), ok);
    // A one-line edit takes no line break, and presses nothing either.
    LEditFlags oneLine;
    oneLine.bSingleLine = true;
    w._AddEdit(30, oneLine, 10, 130, 200, 24);
    w.Focus(30);
    w.Type("c\nd");
    EXPECT_EQ(w.Text(30), "cd");
    EXPECT_FALSE(w.bClosed);
    // Return in a one-line input presses it.
    w.Focus(kIdInput);
    w.Key(GDK_KEY_Return);
    EXPECT_TRUE(RunLoopUntil([&] { return w.bClosed && w.bResultOk; }));
}

TEST_F(EditControls, TypingRunsTheEditCommandExceptInTheFieldOfAnUpDownPair)
{
    w._AddLittleArrows(20, 220, 100, 60, 24);
    w._AddInput(21, LInputFlags {}, 220, 100, 60);
    w.HandleControlEvent(kTagEdit, 21, kCmdEdit);
    w.HandleControlEvent(kTagEdit, kIdEdit, kCmdEdit + 1);
    w.Type("5");
    EXPECT_EQ(w.Count(kCmdEdit + 1), 1);
    w.Focus(21);
    w.Type("12");
    EXPECT_EQ(w.Text(21), "12");
    EXPECT_EQ(w.Count(kCmdEdit), 0);
}

TEST_F(EditControls, UndoAndRedoWalkTheTypedStepsBothWays)
{
    w.Type("ab cd");
    w.Ctrl('a');
    w.Key(GDK_KEY_BackSpace);
    ASSERT_EQ(w.Text(kIdEdit), "");
    const char* backwards[] = { "ab cd", "ab ", "ab", "" };
    for (const char* text : backwards) {
        w.Ctrl('z');
        EXPECT_EQ(w.Text(kIdEdit), text);
    }
    w.Ctrl('z'); // nothing left
    EXPECT_EQ(w.Text(kIdEdit), "");
    const char* forwards[] = { "ab", "ab ", "ab cd", "" };
    for (const char* text : forwards) {
        w.Key(GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
        EXPECT_EQ(w.Text(kIdEdit), text);
    }
    // A text the program sets starts a new history.
    w.SetText(kIdEdit, "set");
    w.Ctrl('z');
    EXPECT_EQ(w.Text(kIdEdit), "set");
}

TEST_F(EditControls, EditCommandsActOnTheFocusedField)
{
    w.Type("one two");
    w.SelectChars(kIdEdit, 0, 4);
    EXPECT_TRUE(w.EditCommandToFocus(LCommandCode("cut ")));
    EXPECT_EQ(w.Text(kIdEdit), "two");
    EXPECT_EQ(ClipboardText(), "one ");
    EXPECT_TRUE(w.EditCommandToFocus(LCommandCode("undo")));
    EXPECT_EQ(w.Text(kIdEdit), "one two");
    w.Focus(kIdInput);
    EXPECT_TRUE(w.EditCommandToFocus(LCommandCode("past")));
    EXPECT_EQ(w.Text(kIdInput), "one ");
    EXPECT_TRUE(w.EditCommandToFocus(LCommandCode("sall")));
    EXPECT_TRUE(w.EditCommandToFocus(LCommandCode("copy")));
    EXPECT_FALSE(w.EditCommandToFocus(LCommandCode("quit")));
    // A multi-line paste into a one-line field keeps the first line.
    LClipboardCopyText("first\nsecond");
    EXPECT_TRUE(w.EditCommandToFocus(LCommandCode("past")));
    EXPECT_EQ(w.Text(kIdInput), "first");
    w._SetFocus(w.FindControl(kIdOk));
    EXPECT_FALSE(w.EditCommandToFocus(LCommandCode("copy")));
}

TEST_F(EditControls, ReadOnlyEditRefusesTypingButShowsTheProgramsText)
{
    w.AddEditReadOnly(30, 10, 130, 200, 40);
    w.SetText(30, "shown");
    w.Focus(30);
    w.Type("x");
    w.Key(GDK_KEY_BackSpace);
    EXPECT_EQ(w.Text(30), "shown");
    w.SetTextReadOnly(30, false);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(w.Buffer(30), &end);
    gtk_text_buffer_place_cursor(w.Buffer(30), &end);
    w.Type("!");
    EXPECT_EQ(w.Text(30), "shown!");
}

// The spell checker is set up on an editable edit once the edit is on screen
// (its library is opened then, after the frame), never on a read-only one.
TEST_F(EditControls, AnEditableEditOnScreenGetsTheSpellCheckerAndAReadOnlyOneDoesNot)
{
    constexpr const char* kCheckerKey = "gspell-text-view-key"; // where gspell keeps a view's checker
    EXPECT_NE(g_object_get_data(G_OBJECT(w.FindControl(kIdEdit)), kCheckerKey), nullptr);
    w.AddEditReadOnly(30, 10, 130, 200, 40);
    ControlTestWindow::Settle();
    EXPECT_EQ(g_object_get_data(G_OBJECT(w.FindControl(30)), kCheckerKey), nullptr);
    // Typing in a checked edit works as before.
    w.Focus(kIdEdit);
    w.Type("speling");
    EXPECT_EQ(w.Text(kIdEdit), "speling");
}

} // namespace
