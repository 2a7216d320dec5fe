// Single-line inputs: the filters judge the whole text a change would leave
// (the locale's decimal separator included), the maximum length counts bytes,
// the grey prompt, trimming, and the Cut/Copy/Paste menu's offer.
#include "support/EditTestSupport.h"

#include "TempPath.h"

#include <clocale>
#include <cstring>
#include <string>
#include <sys/wait.h>

namespace {

constexpr int kIdNumber = 10;
constexpr int kIdUpper = 11;
constexpr int kIdPlain = 12;
constexpr int kIdReadOnly = 13;
constexpr int kCmdEdit = 700;
constexpr int kCmdTooLong = 701;
constexpr uint32_t kTagEdit = platform::FourCC("Edit");
// Unlike the 'Edit' tag, which is registered with a command id, this one carries a byte count as
// its last argument: the length test passes 5.
constexpr uint32_t kTagMaxBytes = platform::FourCC("Edim");

// GoogleTest builds a new fixture for each test, so every test starts with its own window and four
// fields: numbers only, upper case only, unfiltered and read-only. The numeric locale belongs to
// the whole process, so it has to be put back by hand.
class InputControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_EDIT_GUI();
        UsePrivateClipboard();
        // The number filter follows the locale's decimal separator. The "C" locale fixes it to the
        // point, whatever the host is set to.
        std::setlocale(LC_NUMERIC, "C");
        ASSERT_TRUE(w.OpenShown(420, 200));
        LInputFlags numbers;
        numbers.bNumbersOnly = true;
        LInputFlags upper;
        upper.bUpperCaseOnly = true;
        LInputFlags readOnly;
        readOnly.bReadOnly = true;
        w._AddInput(kIdNumber, numbers, 10, 10, 200);
        w._AddInput(kIdUpper, upper, 10, 40, 200);
        w._AddInput(kIdPlain, LInputFlags {}, 10, 70, 200);
        w._AddInput(kIdReadOnly, readOnly, 10, 100, 200);
        ControlTestWindow::Settle();
    }
    // Undoes the German locale that one test sets; otherwise the comma would stay the separator
    // for tests that run later in this process.
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }

    EditTestWindow w;
};

struct FilterCase {
    // The whole text the field would hold after the change, not the key or the pasted piece.
    const char* candidate;
    bool allowed;
};

TEST_F(InputControls, NumberFilterTakesSignsOneSeparatorAndDigitsOnly)
{
    // Unfinished numbers such as "-" and "12." have to pass, since typing "-0.25" key by key goes
    // through them. A sign is taken only in front, and the last case is a one-half character,
    // which is no plain digit.
    const FilterCase cases[] = {
        { "-", true },       { "+", true },     { ".5", true },  { "-0.25", true }, { "12.", true },
        { "", true },        { "1.2.3", false }, { "1e5", false }, { " 1", false },  { "--1", false },
        { "1-", false },     { "1,5", false },  { "\xC2\xBD", false },
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(LWindow::_HandleEditNumbersOnly(w, c.candidate), c.allowed) << '"' << c.candidate << '"';
}

TEST_F(InputControls, TypedKeysThatWouldBreakANumberAreRefused)
{
    w.Focus(kIdNumber);
    // Each key is judged against the text so far: the second point would leave "-0.2." and is
    // dropped, the 5 then gives "-0.25", and the e is dropped.
    w.Type("-0.2.5e");
    EXPECT_EQ(w.Text(kIdNumber), "-0.25");
    w.Focus(kIdUpper);
    // Only the blank is refused; the letters after it still go in, which gives "ABCDEF".
    w.Type("ABC DEF");
    EXPECT_EQ(w.Text(kIdUpper), "ABCDEF");
    // Deleting everything is always allowed.
    w.Ctrl('a');
    w.Key(GDK_KEY_BackSpace);
    EXPECT_EQ(w.Text(kIdUpper), "");
    EXPECT_FALSE(LWindow::_HandleEditUpperCaseOnly(w, "ABC DEF"));
    EXPECT_FALSE(LWindow::_HandleEditLowerCaseOnly(w, "abC"));
    EXPECT_TRUE(LWindow::_HandleEditLowerCaseOnly(w, "abc"));
}

// The German separator is the comma: a locale made for the test from the
// system's locale sources.
TEST_F(InputControls, NumberFilterUsesTheLocaleDecimalSeparator)
{
    char pattern[4096];
    // mkdtemp writes the final name into its argument, so the pattern needs a writable array.
    std::snprintf(pattern, sizeof pattern, "%s", testsupport::TempPattern("vorn-locale").c_str());
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string target = folder + "/de_DE.UTF-8";
    const pid_t child = fork();
    if (child == 0) {
        execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), static_cast<char*>(nullptr));
        // Reached only when localedef cannot be started. _exit ends the child without running the
        // exit handlers and stream flushes it inherited from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The C library looks for locales in LOCPATH when setlocale runs, so the variable is set for
    // that one call and taken away again.
    setenv("LOCPATH", folder.c_str(), 1);
    const bool made = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    // Removed before the skip below, so the folder goes whether or not the locale could be loaded.
    PrivateTempFolder::RemoveTree(folder);
    if (!made)
        GTEST_SKIP() << "localedef could not make de_DE.UTF-8";
    const FilterCase cases[] = { { "0,5", true }, { "-0,25", true }, { "0.5", false }, { "1,2,3", false } };
    for (const FilterCase& c : cases)
        EXPECT_EQ(LWindow::_HandleEditNumbersOnly(w, c.candidate), c.allowed) << '"' << c.candidate << '"';
    w.Focus(kIdNumber);
    // Here the point is the key that is refused and the comma is taken, leaving "0,5".
    w.Type("0.,5");
    EXPECT_EQ(w.Text(kIdNumber), "0,5");
}

TEST_F(InputControls, PastingLettersIntoANumberFieldChangesNothing)
{
    LClipboardCopyText("abc");
    w.SetText(kIdNumber, "12");
    w.HandleControlEvent(kTagEdit, kIdNumber, kCmdEdit);
    w.Focus(kIdNumber);
    // -1 puts the caret behind the last character with nothing selected, so the later paste of
    // "34" appends to "12" instead of replacing it.
    gtk_editable_set_position(GTK_EDITABLE(w.FindControl(kIdNumber)), -1);
    w.Ctrl('v');
    EXPECT_EQ(w.Text(kIdNumber), "12");
    LClipboardCopyText("34");
    w.Ctrl('v');
    EXPECT_EQ(w.Text(kIdNumber), "1234");
    EXPECT_EQ(w.Count(kCmdEdit), 2);
}

// The maximum counts bytes: a two-byte character that would cross it is
// refused whole, and the window hears of the refusal.
TEST_F(InputControls, MaximumLengthRefusesACharacterThatWouldCrossItWhole)
{
    w.HandleControlEvent(kTagMaxBytes, kIdPlain, 5);
    w.SetEditTooLongCommand(kCmdTooLong);
    w.SetText(kIdPlain, "abcd");
    GtkEditable* field = GTK_EDITABLE(w.FindControl(kIdPlain));
    // The position counts characters, while the length 2 passed below counts bytes. Four bytes
    // plus two make six, over the limit of five, although the text would have only five
    // characters.
    gint at = 4;
    gtk_editable_insert_text(field, "\xC3\xA9", 2, &at);
    EXPECT_EQ(w.Text(kIdPlain), "abcd");
    EXPECT_TRUE(RunLoopUntil([&] { return w.Count(kCmdTooLong) == 1; }));
    w.Focus(kIdPlain);
    gtk_editable_set_position(field, -1);
    // The e fills the fifth byte; the f would be the sixth and is refused.
    w.Type("ef");
    EXPECT_EQ(w.Text(kIdPlain), "abcde");
    // A text the program set above the maximum may still shrink.
    w.SetText(kIdPlain, "abcdefgh");
    gtk_editable_set_position(field, -1);
    // Seven bytes are still over the limit of five, but the change makes the text shorter and so
    // passes.
    w.Key(GDK_KEY_BackSpace);
    EXPECT_EQ(w.Text(kIdPlain), "abcdefg");
    LClipboardCopyText("xyz");
    w.Ctrl('a');
    w.Ctrl('v');
    EXPECT_EQ(w.Text(kIdPlain), "xyz");
}

TEST_F(InputControls, GetTextAndTrimTakesBlanksOffAndCutsOnACharacter)
{
    char buffer[LWindow::kControlTextBytes];
    w.SetText(kIdPlain, "  a b  ");
    w.GetTextAndTrim(kIdPlain, buffer);
    EXPECT_STREQ(buffer, "a b");
    std::string long300;
    while (long300.size() < 300)
        long300 += "\xC3\xA9"; // two bytes each
    w.SetText(kIdPlain, (" " + long300).c_str());
    // Filling the buffer first makes a missing terminator show up in the length check.
    std::memset(buffer, 'x', sizeof buffer);
    w.GetTextAndTrim(kIdPlain, buffer);
    EXPECT_EQ(std::strlen(buffer), 258u); // the blank and 129 characters fit in 259 bytes
    EXPECT_TRUE(g_utf8_validate(buffer, -1, nullptr));
}

// Ink in a field: pixels that differ from the field's middle background.
int InkIn(cairo_surface_t* surface, const GtkAllocation& a)
{
    // The sample lies near the right edge, outside the left half scanned below, so a short text
    // does not reach it. The insets keep the frame out of the count.
    const uint32_t background = PixelAt(surface, a.x + a.width - 4, a.y + a.height / 2);
    int ink = 0;
    for (int y = a.y + 3; y < a.y + a.height - 3; ++y)
        for (int x = a.x + 4; x < a.x + a.width / 2; ++x)
            ink += PixelAt(surface, x, y) != background ? 1 : 0;
    return ink;
}

TEST_F(InputControls, PromptShowsTheLatestTextOnlyWhileTheFieldIsEmpty)
{
    LEditFlags plain;
    w._AddEdit(20, plain, 10, 130, 300, 40);
    // The focus goes to a field that is not measured, as a caret would count as ink.
    w.Focus(kIdNumber);
    ControlTestWindow::Settle();
    const GtkAllocation field = w.Allocation(kIdPlain);
    const GtkAllocation view = w.Allocation(20);
    cairo_surface_t* before = RenderRootView(w);
    const int emptyField = InkIn(before, field);
    const int emptyView = InkIn(before, view);
    cairo_surface_destroy(before);
    for (int id : { kIdPlain, 20 }) {
        // Set twice, so that a first prompt that stayed would be noticed.
        w.TextPromptSet(id, "First prompt");
        w.TextPromptSet(id, "Second");
    }
    EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(w.FindControl(kIdPlain))), "Second");
    ControlTestWindow::Settle();
    cairo_surface_t* prompted = RenderRootView(w);
    SaveScreenshot(prompted, "InputControlsPrompts");
    EXPECT_GT(InkIn(prompted, field), emptyField + 20);
    EXPECT_GT(InkIn(prompted, view), emptyView + 20);
    cairo_surface_destroy(prompted);
    // A blank draws nothing of its own: what is left would be the prompt.
    w.SetText(kIdPlain, " ");
    w.SetText(20, " ");
    ControlTestWindow::Settle();
    cairo_surface_t* filled = RenderRootView(w);
    EXPECT_EQ(InkIn(filled, field), emptyField);
    EXPECT_EQ(InkIn(filled, view), emptyView);
    cairo_surface_destroy(filled);
}

TEST_F(InputControls, ContextMenuOffersWhatTheFieldAndClipboardAllow)
{
    // The offer lists Cut, Copy and Paste in that order. The number passed to RunContextMenu picks
    // an entry by the same order from 0, with -1 for none, and the result tells whether the text
    // changed.
    MenuOffer offer;
    // A read-only field offers Copy alone, and copies its whole text.
    w.SetText(kIdReadOnly, "locked text");
    EXPECT_FALSE(RunContextMenu(w, kIdReadOnly, 1, offer));
    EXPECT_EQ(offer, (MenuOffer { false, true, false }));
    EXPECT_EQ(ClipboardText(), "locked text");
    // An empty selection: no Cut or Copy; Paste only with text or RTF there.
    w.SetText(kIdPlain, "abc");
    w.SelectChars(kIdPlain, 1, 1);
    RunContextMenu(w, kIdPlain, -1, offer);
    // Paste is offered because the clipboard still holds "locked text" from the copy above.
    EXPECT_EQ(offer, (MenuOffer { false, false, true }));
    LTypedClipboard board;
    ASSERT_TRUE(board.BindClipboard());
    ASSERT_TRUE(board.ClearClipboard());
    RunContextMenu(w, kIdPlain, -1, offer);
    EXPECT_EQ(offer, (MenuOffer { false, false, false }));
    const char rtf[] = "{\\rtf1 x}";
    board.CopyFormat("public.rtf", rtf, sizeof rtf - 1);
    RunContextMenu(w, kIdPlain, -1, offer);
    EXPECT_EQ(offer, (MenuOffer { false, false, true }));
    // A selection can be cut; the change is reported.
    w.SelectChars(kIdPlain, 0, 2);
    EXPECT_TRUE(RunContextMenu(w, kIdPlain, 0, offer));
    EXPECT_EQ(offer, (MenuOffer { true, true, true }));
    EXPECT_EQ(w.Text(kIdPlain), "c");
    EXPECT_EQ(ClipboardText(), "ab");
    // The cut left the caret in front of "c", so pasting "ab" there restores "abc".
    EXPECT_TRUE(RunContextMenu(w, kIdPlain, 2, offer));
    EXPECT_EQ(w.Text(kIdPlain), "abc");
}

TEST_F(InputControls, PasswordFieldHidesItsTextAndNeverCopiesIt)
{
    LInputFlags password;
    password.bPassword = true;
    w._AddInput(30, password, 220, 10, 150);
    w.SetText(30, "secret");
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(w.FindControl(30))));
    // A known text goes on the clipboard first, so that a copy from the password field would show
    // as a change.
    LClipboardCopyText("before");
    w.Focus(30);
    w.Ctrl('a');
    w.Ctrl('c');
    EXPECT_EQ(ClipboardText(), "before");
}

} // namespace
