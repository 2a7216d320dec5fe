// Up-down inputs: the arrows hold the clamped value, the field the typed
// text; 'Edit' runs once per change and never for an unchanged text.
#include "support/EditTestSupport.h"

#include "EventLoop.h"

#include <algorithm>
#include <clocale>

namespace {

// Drives an up-down pair in a shown window and checks its three ways to change: setting the value,
// typing, and the arrows. Setup gives the pair the range 1 to 10 and then empties the command log,
// so edits made while building it are not counted. The pair is created under one id; its field
// answers to the next id, which is also the one logged for an edit.
constexpr int kIdArrows = 3401;
constexpr int kIdField = kIdArrows + 1;

class UpDownInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_EDIT_GUI();
        UsePrivateClipboard();
        std::setlocale(LC_NUMERIC, "C");
        ASSERT_TRUE(w.OpenShown(420, 200));
        ASSERT_NE(w.AddInputUpDown(kIdArrows, LInputFlags {}, 10, 10, 120), nullptr);
        w.UDInit(kIdArrows, 1, 10, 1);
        ControlTestWindow::Settle();
        w.commands.clear();
    }
    long Edits() const { return std::count(w.commands.begin(), w.commands.end(), kIdField); }
    std::string FieldText() { return gtk_entry_get_text(GTK_ENTRY(w.FindControl(kIdField))); }
    void Type(const char* text)
    {
        // Skipped while the field has the focus: selecting the text again would let a second call
        // replace the first, and "-" then "3" would give "3" instead of "-3".
        if (w.Focused() != w.FindControl(kIdField))
            w.Focus(kIdField); // focusing selects the whole text
        w.Type(text);
    }

    EditTestWindow w;
};

TEST_F(UpDownInputs, SetValuesAreClampedToTheRange)
{
    struct Case {
        int set, got;
        const char* text;
    } const cases[] = { { -5, 1, "1" }, { 12, 10, "10" }, { 7, 7, "7" }, { 1, 1, "1" } };
    for (const Case& c : cases) {
        w.UDSetInt(kIdArrows, c.set);
        EXPECT_EQ(w.UDGetInt(kIdArrows), c.got) << c.set;
        EXPECT_EQ(FieldText(), c.text) << c.set;
    }
    // The texts run 1, 10, 7, 1, so a count of four needs a field that does not already read "1"
    // after setup.
    EXPECT_EQ(Edits(), 4) << "one 'Edit' per changed text, none for the repeated 1";
}

TEST_F(UpDownInputs, TypedTextMovesTheArrowsClampedAndKeepsTheText)
{
    // The minimum is 0 here so that a typed -3 falls below it: the clamped read gives 0, the
    // unclamped one -3.
    w.UDInit(kIdArrows, 0, 10, 1);
    w.UDSetInt(kIdArrows, 4);
    w.SetText(kIdField, "");
    w.commands.clear();
    Type("-");
    EXPECT_EQ(FieldText(), "-");
    EXPECT_EQ(w.UDGetInt(kIdArrows), 4) << "a lone minus is a number still being typed";
    EXPECT_EQ(Edits(), 0);
    Type("3");
    EXPECT_EQ(FieldText(), "-3");
    EXPECT_EQ(w.UDGetInt(kIdArrows), 0);
    EXPECT_DOUBLE_EQ(w.UDGetDoubleUnclamped(kIdArrows), -3.0);
    EXPECT_EQ(Edits(), 1);
}

TEST_F(UpDownInputs, HoldingAnArrowStepsInsideTheRange)
{
    w.UDSetInt(kIdArrows, 9);
    w.commands.clear();
    GtkWidget* arrows = w.FindControl(kIdArrows);
    LWindow::UDActionProc(arrows, true);
    EXPECT_EQ(w.UDGetInt(kIdArrows), 10);
    EXPECT_EQ(Edits(), 1);
    for (int i = 0; i < 3; ++i)
        LWindow::UDActionProc(arrows, true); // held at the maximum
    EXPECT_EQ(w.UDGetInt(kIdArrows), 10);
    EXPECT_EQ(Edits(), 1) << "the same text again runs no 'Edit'";
    EXPECT_EQ(w.Focused(), w.FindControl(kIdField));
    LWindow::UDActionProc(arrows, false);
    EXPECT_EQ(FieldText(), "9");

    // A click on the lower half of the arrows steps down once.
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event must own one.
    press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(arrows)));
    press->button.button = 1;
    press->button.y = gtk_widget_get_allocated_height(arrows) - 2;
    gtk_widget_event(arrows, press);
    // The same event goes out again as the release; the pair makes one step, 9 to 8.
    press->type = GDK_BUTTON_RELEASE;
    gtk_widget_event(arrows, press);
    gdk_event_free(press);
    EXPECT_EQ(w.UDGetInt(kIdArrows), 8);
    cairo_surface_t* picture = RenderRootView(w);
    WriteScreenshot("UpDownInputs", picture);
    cairo_surface_destroy(picture);
}

} // namespace
