// The command-link button: its size from title and note, the click that posts
// its id only when released inside, the copied texts and what it paints.

#include "LBubbleTip.h"
#include "LCommandLinkButton.h"
#include "LDBEdit.h"
#include "LDecimalInputControl.h"
#include "LDialog.h"
#include "LEditSlider.h"
#include "TestCanvas.h"
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Command links are placed in a real GTK window, driven by synthetic crossing, motion and button
// events, and judged by the ids that arrive in window.commands. Add creates a button, gives it the
// size it asks for and waits for the layout, leaving its widget in view for the event helpers;
// Posted runs the loop before reading the ids. Sizes are checked against text measured separately
// on a canvas, and painting by calling Paint on a canvas directly. The last test builds a whole
// dialog through a builder callback, fills its controls and saves a picture.
constexpr int kId = 7;

// What a text measures in the context's font of the given pixel size.
void MeasureIn(float pixels, const char* text, int wrap, int& width, int& height)
{
    // Measuring needs a context with the font selected but draws nothing, so one pixel is enough.
    // A wrap of 0 measures the text unwrapped.
    TestCanvas canvas(1, 1);
    LGuiFont font;
    font.CreateFont(pixels, false, false, false, false, LGuiColorAlpha::FromRGBA(0, 0, 0));
    canvas.Context().SelectFont(font);
    LPaintSurface::_MeasureText(canvas.Context(), text, wrap, width, height);
}

class CommandLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LCommandLinkButtonInstall();
        // Only the dialog test at the end uses a dB edit; the other tests do not depend on this.
        LDBEdit::InstallWindowHook();
        ASSERT_TRUE(window.CreateResizableModelessWindow(700, 300));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp skipped or failed, and one test destroys the
        // window itself, so there may be nothing left to destroy.
        if (window.HasWindow())
            window.DestroyCommon();
    }
    // A button sized as it asks, at (10, 10), on screen.
    LCommandLinkButton* Add(const char* title, const char* note)
    {
        LCommandLinkButton* button = LCommandLinkButton::AddCommandLink(window, kId, title, note);
        if (button == nullptr)
            return nullptr;
        int w = 0, h = 0;
        window.MeasureCommandLinkButtonSizePixels(kId, w, h);
        window.MoveControlPixels(kId, 10, 10, w, h);
        view = window.FindControl(kId);
        // The new size takes effect only when the loop runs. Tests derive their pointer positions
        // from GetWidth and GetHeight, so handing the button out earlier would aim events at a
        // stale layout.
        if (!ShowAndWait(window, view) || !RunLoopUntil([&] { return button->GetWidth() == w; }))
            return nullptr;
        return button;
    }
    // The list is never cleared between calls, so within one test it holds every id posted so far;
    // a later check that still expects one id proves nothing was added.
    std::vector<int> Posted()
    {
        Drain();
        return window.commands;
    }

    ControlTestWindow window;
    GtkWidget* view = nullptr;
};

TEST_F(CommandLinks, SizeWrapsTheNoteAt500PixelsAndLeavesNoLineForAnEmptyNote)
{
    const std::string longNote(120, 'n'); // far beyond 500 pixels
    int noteWidth = 0, unused = 0;
    MeasureIn(LCommandLinkButton::kNoteFontPixels, longNote.c_str(), 0, noteWidth, unused);
    // Guards the test itself: unless the unwrapped note is clearly wider than 500, the expected
    // 558 would not show that wrapping took place.
    ASSERT_GT(noteWidth, 600);
    int titleWidth = 0, titleHeight = 0;
    MeasureIn(LCommandLinkButton::kTitleFontPixels, "Follow updates", 0, titleWidth, titleHeight);
    int noteHeight = 0;
    MeasureIn(LCommandLinkButton::kNoteFontPixels, longNote.c_str(), 500, unused, noteHeight);

    const std::string wideTitle(60, 'W');
    int wideWidth = 0;
    MeasureIn(LCommandLinkButton::kTitleFontPixels, wideTitle.c_str(), 0, wideWidth, unused);
    ASSERT_GT(wideWidth, 500);

    // The width is the wider of title and wrapped note plus 58, so the long note gives 500 + 58 =
    // 558. The height is the text heights plus 30, and an empty or null note adds nothing. Only
    // the note wraps: a title wider than 500 widens the button instead.
    struct Case {
        const char* title;
        const char* note;
        int width;
        int height;
    } cases[] = {
        { "Follow updates", longNote.c_str(), 558, titleHeight + noteHeight + 30 },
        { "Follow updates", "", titleWidth + 58, titleHeight + 30 },
        { "Follow updates", nullptr, titleWidth + 58, titleHeight + 30 },
        { wideTitle.c_str(), longNote.c_str(), wideWidth + 58, titleHeight + noteHeight + 30 },
    };
    int id = 100;
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the null note gets a label of
        // its own.
        SCOPED_TRACE(std::string(c.title).substr(0, 20) + " / " + (c.note ? std::string(c.note).substr(0, 10) : "null"));
        window.AddCommandLink(++id, c.title, c.note);
        int w = 0, h = 0;
        window.MeasureCommandLinkButtonSizePixels(id, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    // Starting at -1 shows that an unknown id makes the call write zeros and not merely leave the
    // arguments alone.
    int w = -1, h = -1;
    window.MeasureCommandLinkButtonSizePixels(999, w, h);
    EXPECT_EQ(w, 0) << "no such control";
    EXPECT_EQ(h, 0);
}

TEST_F(CommandLinks, OnlyAPressReleasedInsidePostsTheId)
{
    LCommandLinkButton* button = Add("Rate this program", "Tell us what you think");
    ASSERT_NE(button, nullptr);
    const int midX = button->GetWidth() / 2, midY = button->GetHeight() / 2;

    // Press, move off, come back, release: leaving cancelled the press.
    SendCrossing(view, GDK_ENTER_NOTIFY, midX, midY);
    SendMotion(view, midX, midY);
    EXPECT_TRUE(button->IsHovered());
    SendButton(view, GDK_BUTTON_PRESS, 1, midX, midY);
    EXPECT_TRUE(button->IsPressed());
    // The button mask says the mouse button is still held while the pointer is away. Coming back
    // with it held must not arm the press again.
    SendCrossing(view, GDK_LEAVE_NOTIFY, -20, midY, GDK_BUTTON1_MASK);
    SendMotion(view, -20, midY, GDK_BUTTON1_MASK);
    EXPECT_FALSE(button->IsPressed());
    SendCrossing(view, GDK_ENTER_NOTIFY, midX, midY, GDK_BUTTON1_MASK);
    SendMotion(view, midX, midY, GDK_BUTTON1_MASK);
    SendButton(view, GDK_BUTTON_RELEASE, 1, midX, midY);
    EXPECT_TRUE(Posted().empty());

    // Pressed, dragged off and released outside without a crossing between.
    SendButton(view, GDK_BUTTON_PRESS, 1, midX, midY);
    // With no leave event to cancel the press, the release has to be judged by its own position,
    // here 5 pixels past the right edge.
    SendButton(view, GDK_BUTTON_RELEASE, 1, button->GetWidth() + 5, midY);
    EXPECT_TRUE(Posted().empty());

    // A plain click.
    SendMotion(view, midX, midY);
    SendButton(view, GDK_BUTTON_PRESS, 1, midX, midY);
    SendButton(view, GDK_BUTTON_RELEASE, 1, midX, midY);
    EXPECT_EQ(Posted(), std::vector<int> { kId });
    EXPECT_FALSE(button->IsPressed());

    // The calls the crossings make, as they come.
    button->EvLButtonDown(midX, midY);
    // Repeats the first sequence on the handlers directly. The expected list still holds just the
    // id from the plain click, so this release added none.
    button->EvMouseOut();
    button->EvMouseIn();
    button->EvLButtonUp(midX, midY);
    EXPECT_EQ(Posted(), std::vector<int> { kId });
}

TEST_F(CommandLinks, TextsAreCopiesWithoutMarkersCutOnACharacter)
{
    // A doubled ampersand shows as one and a single ampersand is dropped. In "100&&&%" the first
    // two become one and the third goes, leaving "100&%".
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {
        { "Save && Quit", "Save & Quit" },
        { "&Open", "Open" },
        { "100&&&%", "100&%" },
        { nullptr, "" },
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        auto* button = LCommandLinkButton::AddCommandLink(window, ++id, c.given, c.given);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->GetTitle(), c.shown);
        EXPECT_STREQ(button->GetNote(), c.shown);
    }

    std::string title;
    for (int i = 0; i < 200; ++i)
        title += "\xC3\xA9"; // é, two bytes
    std::string note = "3 " + title;
    auto* button = LCommandLinkButton::AddCommandLink(window, ++id, title.c_str(), note.c_str());
    ASSERT_NE(button, nullptr);
    // Assigning the same length normally overwrites the characters in place, so a button that had
    // kept the caller's pointer would now show Zs.
    title.assign(title.size(), 'Z');
    note.assign(note.size(), 'Z');
    const std::string keptTitle = button->GetTitle(), keptNote = button->GetNote();
    // The title's 400 bytes are cut to 129 two-byte characters, 258 bytes. The note has two
    // single-byte characters in front and keeps 128 of the others, 258 again; the validation below
    // confirms that neither ends in half a character.
    EXPECT_EQ(keptTitle.size(), 258u);
    EXPECT_EQ(keptNote.size(), 258u);
    EXPECT_TRUE(g_utf8_validate(keptTitle.c_str(), -1, nullptr));
    EXPECT_TRUE(g_utf8_validate(keptNote.c_str(), -1, nullptr));
    EXPECT_EQ(keptTitle.substr(0, 2), "\xC3\xA9");
}

TEST_F(CommandLinks, HoverPaintsTheGradientAndUnderlinesTheTitle)
{
    LCommandLinkButton* button = Add("Rate this program", "Tell us what you think");
    ASSERT_NE(button, nullptr);
    int tw = 0, th = 0;
    MeasureIn(LCommandLinkButton::kTitleFontPixels, "Rate this program", 0, tw, th);
    const int w = button->GetWidth(), h = button->GetHeight();
    // The probe sits halfway along the title, counted from x 39, and 13 pixels below the title's
    // own height.
    const int underlineX = 39 + tw / 2, underlineY = th + 13;

    TestCanvas idle(w, h);
    button->Paint(idle.Context());
    // A canvas starts transparent, so alpha 0 means Paint left that pixel alone.
    EXPECT_EQ(idle.Alpha(5, h / 2), 0) << "no fill at rest";
    EXPECT_EQ(idle.Alpha(underlineX, underlineY), 0) << "no underline at rest";

    button->EvMouseIn();
    TestCanvas hovered(w, h);
    button->Paint(hovered.Context());
    // Rows 3 and h - 4 are close to the gradient's ends yet clear of the black outline, which is
    // checked on row 0.
    EXPECT_EQ(hovered.Alpha(5, 3), 255);
    EXPECT_NEAR(hovered.Red(5, 3), 220, 3) << "the gradient's top";
    EXPECT_NEAR(hovered.Red(5, h - 4), 250, 3) << "the gradient's bottom";
    EXPECT_EQ(hovered.Pixel(underlineX, underlineY), 0xFF000000u) << "black underline below the title";
    EXPECT_EQ(hovered.Pixel(w / 2, 0), 0xFF000000u) << "black outline";
    WriteScreenshot("CommandLinks-hovered", hovered.surface);
}

TEST_F(CommandLinks, TheButtonGoesWithItsControl)
{
    ASSERT_NE(Add("Temporary", "Destroyed with its window"), nullptr);
    // Confirms that the control really leads to a button first; otherwise a leak-free end would
    // prove nothing.
    ASSERT_NE(LCommandLinkButton::FromControl(view), nullptr);
    // LeakSanitizer reports the button if the control's end did not free it.
    window.DestroyCommon();
    Drain();
    EXPECT_FALSE(window.HasWindow());
}

// ---- One dialog with every control of the choice and number inputs, in the
// theme the program runs in, for people to look at.

constexpr int kIdDevices = 101, kIdCurve = 103, kIdBeats = 105, kIdLevel = 107, kIdPitch = 109, kIdFade = 111;
constexpr int kIdApply = 200;
constexpr int kRowHeight = 34;

// Labels have ids of their own: an up-down input's field is its id + 1.
void AddRow(LDialog& dialog, int y, int control, const char* label)
{
    // Adding 50 gives the labels ids 151 to 161, clear of the controls, of the fields at id + 1
    // and of the command link at 200.
    dialog.AddStatic(control + 50, label, 18, y + 3, 200, 18);
}

// Runs from CreateFromDUD through data.builder and only creates and places controls; their values
// are set once the dialog exists. The variable row carries the vertical position down from block
// to block.
void DlgGendlgCONTROLS(LDialog& dialog, int x, int y, bool withButtons)
{
    int row = y + 16;
    AddRow(dialog, row, kIdDevices, "Output device:");
    dialog.AddPullDownList(kIdDevices, x + 220, row, 300, 0);
    row += kRowHeight;
    AddRow(dialog, row, kIdCurve, "Crossfader curve:");
    LTrackBarFlags live;
    // Without the live tip, the screenshot test would wait in vain for a bubble when the value
    // changes.
    live.bLiveToolTip = true;
    dialog.AddHTrackBar(kIdCurve, live, x + 220, row, 300, 0, 100);
    row += kRowHeight;
    AddRow(dialog, row, kIdBeats, "Loop length (beats):");
    dialog.AddInputUpDown(kIdBeats, LInputFlags {}, x + 220, row, 80);
    row += kRowHeight;
    // The dB edit and the edit slider take these panes over; the decimal
    // input binds to an up-down pair.
    AddRow(dialog, row, kIdLevel, "Master level:");
    dialog.AddDBEdit(kIdLevel, x + 220, row, 300);
    row += kRowHeight;
    AddRow(dialog, row, kIdPitch, "Pitch range (%):");
    dialog.AddEditSlider(kIdPitch, x + 220, row, 300);
    row += kRowHeight;
    AddRow(dialog, row, kIdFade, "Fade time (seconds):");
    dialog.AddInputUpDown(kIdFade, LInputFlags {}, x + 220, row, 80);
    row += kRowHeight + 6;
    dialog.AddCommandLink(kIdApply, "Apply to both decks", "Copies the output, curve and loop length to deck A and deck B");
    int w = 0, h = 0;
    dialog.MeasureCommandLinkButtonSizePixels(kIdApply, w, h);
    // Only the measured height is used. The width is fixed at 504 so that the link spans x 18 to
    // 522, the same as the line below it and the right edge of the OK button, 422 + 100.
    dialog.MoveControlPixels(kIdApply, x + 18, row, 504, h);
    row += h + 12;
    dialog.AddHLine(kNoControlId, x + 18, row, 504);
    if (withButtons) {
        dialog.AddCancelButton(x + 308, row + 10, 100);
        dialog.AddOkButton(x + 422, row + 10, 100);
    }
}

TEST_F(CommandLinks, ScreenshotOfADialogWithEveryControlInTheDarkTheme)
{
    LDialog dialog;
    LDialog::OpenGenData data;
    data.width = 540;
    // Follows the builder's steps: 16 above, six rows of 34, a gap of 6, 80 for the command link,
    // 12 below it and 46 for the line and buttons, 364 in all. The link's real height is measured
    // later, so 80 is an allowance.
    data.height = 16 + 6 * kRowHeight + 6 + 80 + 12 + 46;
    data.title = "Deck Output Settings";
    data.builder = DlgGendlgCONTROLS;
    ASSERT_TRUE(dialog.CreateFromDUD(data));
    // These calls find controls by id, so they can only follow CreateFromDUD, which has run the
    // builder.
    dialog.PDLFillSoundPlayDevice(kIdDevices);
    dialog.TBSetPosition(kIdCurve, 35);
    dialog.UDInit(kIdBeats, 1, 32, 1);
    dialog.UDSetInt(kIdBeats, 8);
    dialog.DBEditInit(kIdLevel);
    dialog.SetDBEdit(kIdLevel, LdB<signed char>(-6));
    LEditSlider pitch;
    // The limits are set before InitOnPane, and the value only after it.
    pitch.iMinimum = 6;
    pitch.iMaximum = 100;
    ASSERT_TRUE(pitch.InitOnPane(dialog, kIdPitch));
    pitch.SetValueNoNotify(16);
    LDecimalInputControl fade;
    fade.Init(dialog, kIdFade);
    fade.SetValue(dialog, 2.5);
    GtkWidget* root = dialog.GetRootView();
    ASSERT_TRUE(ShowAndWait(dialog, root));

    // The user drags the crossfader curve: the value tip stands at the thumb.
    GtkWidget* curve = dialog.FindControl(kIdCurve);
    gtk_range_set_value(GTK_RANGE(curve), 62);
    ASSERT_TRUE(RunLoopUntil([&] { return dialog.BubbleTipHasActiveBubble(); }));
    GtkWidget* tip = dialog.GetBubbleTip().GetPopup();
    ASSERT_NE(tip, nullptr);
    // GTK gives a widget a 1 by 1 allocation until it is laid out, so a mapped popup alone could
    // still be rendered without its content.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(tip) && gtk_widget_get_allocated_width(tip) > 1; }));
    EXPECT_STREQ(dialog.GetBubbleTip().GetText(), "62");
    Drain();

    cairo_surface_t* picture = RenderWidget(root);
    cairo_surface_t* tipPicture = RenderWidget(tip);
    int rootX = 0, rootY = 0, tipX = 0, tipY = 0;
    gdk_window_get_origin(gtk_widget_get_window(root), &rootX, &rootY);
    gdk_window_get_origin(gtk_widget_get_window(tip), &tipX, &tipY);
    cairo_t* cr = cairo_create(picture);
    // The tip is a window of its own and is missing from the dialog's picture. The difference of
    // the two screen origins puts it where the user would see it: a tip at x 400 over a dialog at
    // x 100 is drawn at 300.
    cairo_set_source_surface(cr, tipPicture, tipX - rootX, tipY - rootY);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    // Dark: the dialog's background, below the button row's line.
    const uint32_t background = PixelAt(picture, 5, cairo_image_surface_get_height(picture) - 5);
    // The shift picks the red byte out of the pixel; below 0x60, or 96 of 255, counts as dark.
    EXPECT_LT((background >> 16) & 0xFF, 0x60u);
    EXPECT_FALSE(WriteScreenshot("CommandLinks-every-control", picture).empty());
    cairo_surface_destroy(tipPicture);
    cairo_surface_destroy(picture);
    dialog.BubbleTipHide();
    // The tip and the embedded slider window are taken down before the dialog that holds them.
    pitch.DestroyEmbeddedWindow();
    dialog.DestroyCommon();
}

} // namespace
