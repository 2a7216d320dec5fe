// Edit sliders (field and slider kept in step, the owner told of each user
// change) and the decimal input (typing, arrows, clamping, decimals).

#include "LDecimalInputControl.h"
#include "LEditSliderDouble.h"
#include "support/ControlTestWindow.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

namespace {

constexpr int kCmdOwner = 4801;
constexpr int kIdArrows = 4810;
constexpr int kIdField = kIdArrows + 1;

// Types ASCII text into whatever has the keyboard focus of window.
void Type(LWindow& window, const char* text)
{
    for (const char* p = text; *p != 0; ++p) {
        const unsigned keyval = *p == '\n' ? GDK_KEY_Return : *p == '\b' ? GDK_KEY_BackSpace
                                                                          : gdk_unicode_to_keyval(static_cast<unsigned char>(*p));
        SendKey(window, keyval, 0, true, [] { return true; });
        SendKey(window, keyval, 0, false, [] { return true; });
    }
}

// A picture of the window with its pending layout done first.
void Screenshot(LWindow& window, const char* name)
{
    gtk_container_check_resize(GTK_CONTAINER(window.GetGtkWindow()));
    cairo_surface_t* picture = RenderRootView(window);
    WriteScreenshot(name, picture);
    cairo_surface_destroy(picture);
}

std::string EntryText(LWindow& window, int id)
{
    return gtk_entry_get_text(GTK_ENTRY(window.FindControl(id)));
}

class Owner : public ControlTestWindow {
public:
    long Count(int command) const { return std::count(commands.begin(), commands.end(), command); }
    GtkWidget* Focused() const { return gtk_window_get_focus(GTK_WINDOW(GetGtkWindow())); }
};

class EditSliders : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1); // typed keys become text alike everywhere
        REQUIRE_GUI();
        std::setlocale(LC_NUMERIC, "C");
        ASSERT_TRUE(owner.CreateResizableModelessWindow(420, 160));
        owner.bOpen = true;
        ASSERT_TRUE(ShowAndMap(owner));
    }
    template <class Slider>
    void Open(Slider& slider, int y = 10)
    {
        slider.iCommand = kCmdOwner;
        ASSERT_TRUE(slider.Init(owner));
        slider.MoveWindowPixels(10, y, 380, 25);
        // Laid out: the slider fills the width right of the field.
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(SliderOf(slider)) == 380 - 110; }));
        Drain();
        owner.commands.clear();
    }
    GtkWidget* SliderOf(LWindow& slider) { return slider.FindControl(LEditSlider::kIdSlider); }
    // The user drags the slider to position.
    void Drag(LWindow& slider, int position) { gtk_range_set_value(GTK_RANGE(SliderOf(slider)), position); }
    void FocusField(LWindow& window, int id)
    {
        window._SetFocus(window.FindControl(id));
        gtk_editable_select_region(GTK_EDITABLE(window.FindControl(id)), 0, -1);
    }

    Owner owner;
};

TEST_F(EditSliders, ArrowStepIsA32ndOfTheRangeAndAtLeastOne)
{
    const struct {
        int minimum, maximum, step;
    } rows[] = { { 10, 20000, 624 }, { 0, 31, 1 }, { 0, 64, 2 }, { -100, 100, 6 }, { 5, 5, 1 } };
    for (const auto& r : rows) {
        LEditSlider slider;
        slider.iMinimum = r.minimum;
        slider.iMaximum = r.maximum;
        Open(slider);
        slider.SetValueNoNotify(r.minimum);
        LWindow::UDActionProc(slider.FindControl(LEditSlider::kIdUpDown), true);
        const int expected = std::min(r.minimum + r.step, r.maximum);
        EXPECT_EQ(slider.GetValue(), expected) << r.minimum << ".." << r.maximum;
        EXPECT_EQ(slider.TBGetPosition(LEditSlider::kIdSlider),
                  LEditSlider::SliderPositionOf(expected, r.minimum, r.maximum));
        EXPECT_EQ(owner.Count(kCmdOwner), expected != r.minimum ? 1 : 0) << "an arrow press that changed the number";
        owner.commands.clear();
    }
}

TEST_F(EditSliders, SliderAndFieldFollowEachOtherAndTellTheOwnerOncePerChange)
{
    LEditSlider slider;
    slider.iMinimum = 10;
    slider.iMaximum = 20000;
    Open(slider);
    Drag(slider, 50);
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "10005");
    EXPECT_EQ(slider.GetValue(), 10005);
    EXPECT_EQ(owner.Count(kCmdOwner), 1);

    // Typing moves the slider, one notice per key that changed the number.
    FocusField(slider, LEditSlider::kIdField);
    slider.SetText(LEditSlider::kIdField, "");
    owner.commands.clear();
    Type(slider, "3000");
    EXPECT_EQ(slider.GetValue(), 3000);
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kIdSlider), 14); // 2990 / 19990
    EXPECT_EQ(owner.Count(kCmdOwner), 4);

    // Too big a number: the arrows clamp it, and the text follows once the
    // field loses the focus, without a notice.
    Type(slider, "0");
    EXPECT_EQ(slider.GetValue(), 20000);
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kIdSlider), 100);
    owner.commands.clear();
    owner._SetFocus(nullptr);
    Drain();
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "20000");
    EXPECT_EQ(owner.Count(kCmdOwner), 0);
}

TEST_F(EditSliders, ValuesSetByTheProgramNotifyOnlyWhenAsked)
{
    LEditSlider slider;
    slider.iMinimum = 10;
    slider.iMaximum = 20000;
    Open(slider);
    slider.SetValueNoNotify(10005);
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kIdSlider), 50) << "a value exact on paper keeps its position";
    EXPECT_EQ(owner.Count(kCmdOwner), 0);
    slider.SetValue(30000);
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "20000");
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kIdSlider), 100);
    EXPECT_EQ(owner.Count(kCmdOwner), 1);

    // A range of one value puts the thumb at the start (UBSan would stop a
    // division by zero).
    EXPECT_EQ(LEditSlider::SliderPositionOf(7, 7, 7), 0);
    EXPECT_EQ(LEditSlider::SliderPositionOf(0.5, 0.5, 0.5), 0);
}

TEST_F(EditSliders, TakesThePlaceOfAWindowsEditSliderPane)
{
    constexpr int kIdPane = 4820;
    ASSERT_NE(owner.AddEditSlider(kIdPane, 20, 70, 300), nullptr);
    LEditSlider slider;
    slider.iMinimum = 0;
    slider.iMaximum = 10;
    ASSERT_TRUE(slider.InitOnPane(owner, kIdPane));
    int x = 0, y = 0, width = 0, height = 0;
    owner._GetControlGeometryPixels(slider.GetRootView(), x, y, width, height);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 70);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 25);
    EXPECT_FALSE(owner.IsControlShown(kIdPane));

    LEditSlider nowhere;
    EXPECT_FALSE(nowhere.InitOnPane(owner, 9999));
}

TEST_F(EditSliders, DecimalSliderMoveWritesTheFieldAndTellsTheOwnerTwice)
{
    LEditSliderDouble slider;
    slider.fMinimum = 0.01;
    slider.fMaximum = 20.0;
    slider.iDecimals = 3;
    Open(slider);
    Drag(slider, 50);
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "10.005");
    EXPECT_DOUBLE_EQ(slider.GetValueDouble(), 10.005);
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kIdSlider), 50) << "the rounded value keeps the thumb where it is";
    EXPECT_EQ(owner.Count(kCmdOwner), 2) << "once for the field, once for the move";

    // The arrows step a 32nd of the range; the program's values notify once.
    owner.commands.clear();
    LWindow::UDActionProc(slider.FindControl(LEditSlider::kIdUpDown), true);
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "10.630");
    EXPECT_EQ(owner.Count(kCmdOwner), 1);
    slider.SetValueDoubleNoNotify(2.5);
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "2.500");
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kIdSlider), 12);
    EXPECT_EQ(owner.Count(kCmdOwner), 1);
    slider.SetValueDouble(30);
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "30.000") << "shown as given";
    EXPECT_DOUBLE_EQ(slider.GetValueDouble(), 20.0) << "read back clamped";
    EXPECT_EQ(owner.Count(kCmdOwner), 2);

    // Leaving the field writes the clamped value back, quietly.
    FocusField(slider, LEditSlider::kIdField);
    owner._SetFocus(nullptr);
    Drain();
    EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), "20.000");
    EXPECT_EQ(owner.Count(kCmdOwner), 2);
}

TEST_F(EditSliders, DecimalsFollowTheUseDecimalsSwitch)
{
    const struct {
        bool use;
        uint8_t decimals;
        const char* shown;
    } rows[] = { { true, 2, "1.23" }, { true, 0, "1.235" }, { false, 3, "1" } };
    int y = 10;
    for (const auto& r : rows) {
        LEditSliderDouble slider;
        slider.fMinimum = 0;
        slider.fMaximum = 10;
        slider.iDecimals = r.decimals;
        slider.bUseDecimals = r.use;
        Open(slider, y);
        y += 30;
        slider.SetValueDoubleNoNotify(1.2349);
        EXPECT_EQ(EntryText(slider, LEditSlider::kIdField), r.shown) << int(r.decimals) << (r.use ? " used" : "");
        if (y > 60)
            Screenshot(owner, "EditSliders");
    }
}

// ---- the decimal input on a window's own up-down pair

class DecimalInput : public EditSliders {
protected:
    void SetUp() override
    {
        EditSliders::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(owner.AddInputUpDown(kIdArrows, LInputFlags {}, 10, 60, 120), nullptr);
        input.Init(owner, kIdArrows);
        ASSERT_TRUE(input.IsBound());
        Drain();
        owner.commands.clear();
    }
    long Changes() const { return owner.Count(kIdField); }
    std::string Text() { return EntryText(owner, kIdField); }
    void Press(bool up) { LWindow::UDActionProc(owner.FindControl(kIdArrows), up); }

    LDecimalInputControl input;
};

TEST_F(DecimalInput, ALoneMinusRunsNoCommandAndEachFurtherKeyDoes)
{
    FocusField(owner, kIdField);
    Type(owner, "-");
    EXPECT_EQ(Text(), "-");
    EXPECT_EQ(Changes(), 0);
    Type(owner, "1");
    EXPECT_EQ(Text(), "-1");
    EXPECT_EQ(Changes(), 1);
    EXPECT_DOUBLE_EQ(input.GetValue(owner), 0.002) << "clamped to the default minimum";
    Type(owner, "\b");
    EXPECT_EQ(Text(), "-");
    EXPECT_EQ(Changes(), 1) << "deleting back to the lone minus";
    Type(owner, "\b");
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Changes(), 2);
    Type(owner, "5000\n");
    EXPECT_EQ(Changes(), 7) << "Return counts as an edit";
    EXPECT_DOUBLE_EQ(input.GetValue(owner), 3600.0) << "clamped to the default maximum";

    // Keys that do not edit run nothing.
    SendKey(owner, GDK_KEY_Left, 0, true, [] { return true; });
    EXPECT_EQ(Changes(), 7);
}

TEST_F(DecimalInput, ValuesAreWrittenWithTheControlsDecimals)
{
    input.SetValue(owner, 0.1234);
    EXPECT_EQ(Text(), "0.123");
    EXPECT_DOUBLE_EQ(input.GetValue(owner), 0.123);
    EXPECT_EQ(Changes(), 1);
    input.SetValue(owner, 0.12345);
    EXPECT_EQ(Changes(), 1) << "the same text again runs nothing";
    input.iDecimals = 1;
    input.SetValue(owner, 7.25);
    EXPECT_EQ(Text(), "7.2");

    // Unbound: nothing written, the minimum read.
    LDecimalInputControl loose;
    loose.SetValue(owner, 5);
    loose.AdjustAmount(owner, -1);
    EXPECT_DOUBLE_EQ(loose.GetValue(owner), LDecimalInputControl::kDefaultMinimum);
}

TEST_F(DecimalInput, ArrowsStepFromTheFieldClampedAndAnEmptyFieldCountsAsZero)
{
    // Empty: up shows one step, down minus one step clamped to the range,
    // and no step at all leaves it empty.
    input.AdjustAmount(owner, 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Changes(), 0);
    Press(true);
    EXPECT_EQ(Text(), "0.100");
    EXPECT_EQ(owner.Focused(), owner.FindControl(kIdField)) << "the arrows give the field the focus";
    owner.SetText(kIdField, "");
    Press(false);
    EXPECT_EQ(Text(), "0.002");
    EXPECT_EQ(Changes(), 2);

    // At the top of the range the up arrow writes nothing.
    input.fMinimum = -10;
    input.fMaximum = 1;
    input.fStep = 0.5;
    input.SetValue(owner, 0.75);
    Press(true);
    EXPECT_EQ(Text(), "1.000");
    owner.commands.clear();
    Press(true);
    EXPECT_EQ(Changes(), 0);
    Press(false);
    Press(false);
    Press(false);
    EXPECT_EQ(Text(), "-0.500");
    EXPECT_EQ(Changes(), 3);

    Screenshot(owner, "DecimalInput");
}

TEST_F(DecimalInput, ReadsTheLeadingNumberInEitherSeparator)
{
    const struct {
        const char* text;
        double value;
    } rows[] = { { "", 0 }, { "-", 0 }, { "12.5", 12.5 }, { "-0.25", -0.25 }, { ".5", 0.5 }, { "3abc", 3 }, { "x", 0 } };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(LDecimalInputControl::ParseLeadingNumber(r.text), r.value) << r.text;
}

TEST_F(DecimalInput, ADestroyedControlLeavesTheArrowsAlone)
{
    {
        LDecimalInputControl shortLived;
        shortLived.Init(owner, kIdArrows);
        shortLived.SetValue(owner, 1.0);
    }
    owner.commands.clear();
    Press(true); // ASan sees a call into the gone control
    EXPECT_EQ(owner.UDGetInt(kIdArrows), 1) << "the arrows step their own value again";
}

} // namespace
