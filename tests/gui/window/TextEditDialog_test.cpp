// The one-line text dialog: its prompt, OK writing the field (cut on a
// character to the buffer), and Cancel leaving the caller's buffer as it was.
#include "LTextEdit.h"

#include "support/EditTestSupport.h"

#include <cstring>
#include <functional>

namespace {

// Runs act on the dialog once its modal run has started, then lets it go.
class WhenOpen {
public:
    // Must be built before the call that opens the dialog, because that call does not return until
    // the dialog closes. The timer keeps firing inside the modal loop and looks for the dialog
    // every 10 ms.
    explicit WhenOpen(std::function<void(LWindow&)> act) : m_act(std::move(act))
    {
        m_source = g_timeout_add(10, &WhenOpen::Poll, this);
    }
    // If the dialog never opened, the timer is still alive and would call Poll with a pointer to a
    // dead object.
    ~WhenOpen()
    {
        if (m_source != 0)
            g_source_remove(m_source);
    }
    // Tells a dialog that opened and was answered from a call that returned without opening one.
    bool Ran() const { return m_ran; }

private:
    static gboolean Poll(gpointer data)
    {
        auto* self = static_cast<WhenOpen*>(data);
        LWindow* dialog = LWindow::FrontmostModalWindow();
        // A dialog can already be the frontmost one before it is open, so polling goes on until
        // both hold.
        if (dialog == nullptr || !dialog->bOpen)
            return G_SOURCE_CONTINUE;
        // Returning G_SOURCE_REMOVE destroys the source, so its id is cleared first; otherwise the
        // destructor would remove it a second time.
        self->m_source = 0;
        self->m_ran = true;
        self->m_act(*dialog);
        return G_SOURCE_REMOVE;
    }
    std::function<void(LWindow&)> m_act;
    guint m_source = 0;
    bool m_ran = false;
};

class TextEditDialog : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_EDIT_GUI(); }
};

TEST_F(TextEditDialog, PromptDefaultsToTheTitleAndOkWritesTheField)
{
    char buffer[LTextEditDlg::kTextBytes] = "old comment";
    char prompt[LWindow::kControlTextBytes] = "";
    char field[LWindow::kControlTextBytes] = "";
    char caption[LWindow::kCaptionBytes] = "";
    bool allSelected = false;
    // The dialog is gone once LTextEdit returns, so its state is copied into the locals here and
    // compared afterwards.
    WhenOpen open([&](LWindow& d) {
        d.GetText(LTextEditDlg::kIdPrompt, prompt, sizeof prompt);
        d.GetText(LTextEditDlg::kIdText, field, sizeof field);
        d.GetCaption(caption, sizeof caption);
        gint start = 0, end = 0;
        gtk_editable_get_selection_bounds(GTK_EDITABLE(d.FindControl(LTextEditDlg::kIdText)), &start, &end);
        // "old comment" has 11 characters, so 0 to 11 is the whole text.
        allSelected = start == 0 && end == 11;
        cairo_surface_t* picture = RenderRootView(d);
        SaveScreenshot(picture, "TextEditDialog");
        cairo_surface_destroy(picture);
        d.SetText(LTextEditDlg::kIdText, "new comment");
        d.SendCommand(kCmdOk);
    });
    // No prompt is passed, so the label is made from the title and a colon: "Name" gives "Name:".
    EXPECT_TRUE(LTextEdit(buffer, "Name", nullptr));
    EXPECT_TRUE(open.Ran());
    EXPECT_STREQ(prompt, "Name:");
    EXPECT_STREQ(field, "old comment");
    EXPECT_STREQ(caption, "Name");
    EXPECT_TRUE(allSelected);
    EXPECT_STREQ(buffer, "new comment");
}

TEST_F(TextEditDialog, GivenPromptIsShownAndAnEmptyFieldWritesAnEmptyText)
{
    char buffer[LTextEditDlg::kTextBytes] = "something";
    char prompt[LWindow::kControlTextBytes] = "";
    WhenOpen open([&](LWindow& d) {
        d.GetText(LTextEditDlg::kIdPrompt, prompt, sizeof prompt);
        d.SetText(LTextEditDlg::kIdText, "");
        d.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(LTextEdit(buffer, "Comment for \"Track\"", nullptr, "Enter Comment:"));
    EXPECT_STREQ(prompt, "Enter Comment:");
    EXPECT_STREQ(buffer, "");
}

TEST_F(TextEditDialog, CancelLeavesTheBufferByteForByte)
{
    char buffer[LTextEditDlg::kTextBytes];
    // Every byte gets a non-zero letter, so a stray write or a cleared tail behind the terminator
    // shows up in the comparison of the whole buffer.
    for (size_t i = 0; i < sizeof buffer; ++i)
        buffer[i] = char('a' + i % 26);
    buffer[20] = 0; // the text, then bytes a copy must not touch
    char before[sizeof buffer];
    std::memcpy(before, buffer, sizeof buffer);
    WhenOpen open([&](LWindow& d) {
        d.SetText(LTextEditDlg::kIdText, "changed");
        d.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(LTextEdit(buffer, "Name", nullptr));
    EXPECT_EQ(std::memcmp(buffer, before, sizeof buffer), 0);
}

// Typing stops where OK could no longer hand the text back whole, so a long
// answer is never cut, and never inside a character.
TEST_F(TextEditDialog, FieldHoldsNoMoreThanTheBufferTakes)
{
    char buffer[LTextEditDlg::kTextBytes] = "";
    WhenOpen open([&](LWindow& d) {
        GtkEditable* field = GTK_EDITABLE(d.FindControl(LTextEditDlg::kIdText));
        // Offers 150 characters of two bytes each, 300 bytes in all, which is more than the field
        // accepts.
        for (int i = 0; i < 150; ++i) {
            gint at = gtk_editable_get_position(field);
            // The length is in bytes but the position is in characters. The call moves the
            // position past what was inserted, and the next pass continues from there.
            gtk_editable_insert_text(field, "\xC3\xA9", 2, &at);
            gtk_editable_set_position(field, at);
        }
        d.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(LTextEdit(buffer, "Name", nullptr));
    // 258 bytes are 129 whole characters; the remaining 21 were refused.
    EXPECT_EQ(std::strlen(buffer), 258u);
    EXPECT_TRUE(g_utf8_validate(buffer, -1, nullptr));
}

} // namespace
