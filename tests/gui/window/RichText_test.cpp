// Rich edits: Ctrl+B, I and U over the selection, the typing style at the
// caret (taken from the neighbouring character, or chosen at a bare caret),
// style changes from the program on a read-only edit, and a picture of
// inputs, prompts and a rich edit.
#include "support/EditTestSupport.h"

namespace {

constexpr int kIdRich = 10;
constexpr int kBold = LWindow::kStyleBold;
constexpr int kItalic = LWindow::kStyleItalic;
constexpr int kUnderline = LWindow::kStyleUnderline;

class RichText : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_EDIT_GUI();
        ASSERT_TRUE(w.OpenShown(420, 160));
        LEditFlags flags;
        flags.bRich = true;
        flags.bVScroll = true;
        w._AddEdit(kIdRich, flags, 10, 10, 300, 100);
        ControlTestWindow::Settle();
        w.Focus(kIdRich);
    }
    GtkWidget* Rich() { return w.FindControl(kIdRich); }
    int StyleAt(int offset) { return LWindow::RichEditGetStyleAt(Rich(), offset); }
    // The program styles characters start..end.
    void Style(int start, int end, int bit)
    {
        w.SelectChars(kIdRich, start, end);
        LWindow::_RichEditSetSelectionStyle(Rich(), bit, true);
    }
    void Caret(int offset) { w.SelectChars(kIdRich, offset, offset); }

    EditTestWindow w;
};

TEST_F(RichText, CtrlBTurnsBoldOffOnlyWhereAllIsBoldAndKeepsItalic)
{
    w.SetText(kIdRich, "abcdef");
    Style(0, 4, kBold);
    Style(0, 4, kItalic);
    w.SelectChars(kIdRich, 0, 4);
    w.Ctrl('b');
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(StyleAt(i), kItalic) << i;
    // Partly bold: all of it becomes bold.
    Style(4, 5, kBold);
    w.SelectChars(kIdRich, 3, 6);
    w.Ctrl('b');
    EXPECT_EQ(StyleAt(3), kItalic | kBold);
    EXPECT_EQ(StyleAt(4), kBold);
    EXPECT_EQ(StyleAt(5), kBold);
    EXPECT_EQ(StyleAt(2), kItalic);
    w.SelectChars(kIdRich, 0, 2);
    w.Ctrl('i');
    w.Ctrl('u');
    EXPECT_EQ(StyleAt(0), kUnderline);
}

TEST_F(RichText, StyleChosenAtALineEndGoesToTheNextTypedCharacterUntilTheCaretMoves)
{
    w.SetText(kIdRich, "ab\ncd");
    Caret(2);
    w.Ctrl('b');
    EXPECT_EQ(w.Text(kIdRich), "ab\ncd"); // nothing is put in to carry it
    w.Type("x");
    EXPECT_EQ(w.Text(kIdRich), "abx\ncd");
    EXPECT_EQ(StyleAt(2), kBold);
    EXPECT_EQ(StyleAt(1), 0);
    // Chosen, then left: the caret takes the style of where it goes.
    Caret(6);
    w.Ctrl('u');
    EXPECT_EQ(LWindow::RichEditGetTypingStyle(Rich()), kUnderline);
    w.Key(GDK_KEY_Left);
    w.Key(GDK_KEY_Right);
    EXPECT_EQ(LWindow::RichEditGetTypingStyle(Rich()), 0);
    w.Type("y");
    EXPECT_EQ(w.Text(kIdRich), "abx\ncdy");
    EXPECT_EQ(StyleAt(6), 0);
}

TEST_F(RichText, CaretTakesTheStyleOfTheNeighbourNotOfTheLineBreak)
{
    w.SetText(kIdRich, "ab\ncd");
    Style(1, 2, kBold);   // b
    Style(3, 4, kItalic); // c
    // At the start of the second line: the first character of that line.
    Caret(2);
    w.Key(GDK_KEY_Right);
    EXPECT_EQ(LWindow::RichEditGetTypingStyle(Rich()), kItalic);
    w.Type("z");
    EXPECT_EQ(StyleAt(3), kItalic);
    // At offset 0: the first character.
    Style(0, 1, kUnderline);
    Caret(1);
    w.Key(GDK_KEY_Left);
    EXPECT_EQ(LWindow::RichEditGetTypingStyle(Rich()), kUnderline);
    // Elsewhere: the character before the caret.
    w.Key(GDK_KEY_End);
    EXPECT_EQ(LWindow::RichEditGetTypingStyle(Rich()), kBold);
}

TEST_F(RichText, UndoBringsDeletedTextBackWithItsStyles)
{
    w.SetText(kIdRich, "abc");
    Style(1, 2, kBold);
    w.SelectChars(kIdRich, 0, 3);
    w.Key(GDK_KEY_BackSpace);
    ASSERT_EQ(w.Text(kIdRich), "");
    w.Ctrl('z');
    EXPECT_EQ(w.Text(kIdRich), "abc");
    EXPECT_EQ(StyleAt(1), kBold);
    EXPECT_EQ(StyleAt(0), 0);
}

TEST_F(RichText, ReadOnlyRichEditTakesStylesFromTheProgramAndStaysReadOnly)
{
    LEditFlags flags;
    flags.bRich = true;
    flags.bReadOnly = true;
    w._AddEdit(20, flags, 10, 120, 300, 30);
    GtkWidget* view = w.FindControl(20);
    w.SetText(20, "locked");
    w.SelectChars(20, 0, 3);
    LWindow::_RichEditSetSelectionStyle(view, kBold, true);
    EXPECT_EQ(LWindow::RichEditGetStyleAt(view, 0), kBold);
    EXPECT_EQ(LWindow::RichEditGetStyleAt(view, 3), 0);
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(view)));
    w.Focus(20);
    w.Type("x");
    EXPECT_EQ(w.Text(20), "locked");
}

// A picture of inputs with prompts, a password, a read-only field,
// and a rich edit, in the program's dark theme.
TEST(EditControlsPicture, DialogWithInputsPromptsAndARichEditInTheDarkTheme)
{
    REQUIRE_EDIT_GUI();
    EditTestWindow w;
    ASSERT_TRUE(w.OpenShown(460, 300));
    w.SetCaption("Text controls");
    w.AddStatic(1, "Name:", 16, 16, 80);
    LInputFlags plain;
    w._AddInput(2, plain, 100, 14, 340);
    w.TextPromptSet(2, "Type a name");
    w.AddStatic(3, "BPM:", 16, 46, 80);
    LInputFlags numbers;
    numbers.bNumbersOnly = true;
    w._AddInput(4, numbers, 100, 44, 120);
    w.SetText(4, "128.5");
    w.AddStatic(5, "Password:", 16, 76, 80);
    LInputFlags password;
    password.bPassword = true;
    w._AddInput(6, password, 100, 74, 200);
    w.SetText(6, "secret");
    w.AddStatic(7, "Read-only:", 16, 106, 80);
    LInputFlags readOnly;
    readOnly.bReadOnly = true;
    w._AddInput(8, readOnly, 100, 104, 340);
    w.SetText(8, "Copy only");
    LEditFlags rich;
    rich.bRich = true;
    rich.bVScroll = true;
    w._AddEdit(9, rich, 16, 140, 424, 90);
    w.SetText(9, "Bold, italic and underlined words\nin a rich edit.");
    GtkWidget* view = w.FindControl(9);
    const struct { int start, end, bit; } runs[] = { { 0, 4, kBold }, { 6, 12, kItalic }, { 17, 27, kUnderline } };
    for (const auto& run : runs) {
        w.SelectChars(9, run.start, run.end);
        LWindow::_RichEditSetSelectionStyle(view, run.bit, true);
    }
    w.SelectChars(9, 0, 0);
    LEditFlags plainEdit;
    w._AddEdit(10, plainEdit, 16, 240, 300, 44);
    w.TextPromptSet(10, "Notes for this track");
    w.AddOkButton(340, 262, 100);
    w.Focus(2);
    ControlTestWindow::Settle();
    cairo_surface_t* surface = RenderRootView(w);
    SaveScreenshot(surface, "EditControlsDialog");
    // The window is dark in an empty corner; the rich edit holds dark text
    // where its first bold word is.
    EXPECT_LT(PixelAt(surface, 452, 40) & 0xFF, 0x80u);
    const GtkAllocation a = w.Allocation(9);
    int dark = 0;
    for (int y = a.y + 2; y < a.y + 18; ++y)
        for (int x = a.x + 4; x < a.x + 34; ++x)
            dark += (PixelAt(surface, x, y) & 0xFF) < 0x60 ? 1 : 0;
    EXPECT_GT(dark, 20);
    cairo_surface_destroy(surface);
}

} // namespace
