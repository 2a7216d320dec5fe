// The slider editor: the control each parameter kind gets with its ids and
// steps, rows grouped by control, labels, writes only of changed values, and
// every control reloaded after a preset.
#include "EffectTestSupport.h"
#include "EffectWindowSupport.h"
#include "LMultiEffectPanelSliderEditor.h"

#include <gtest/gtest.h>

namespace {

TEST(SliderControls, EachParameterKindGetsItsControlIdsAndSteps)
{
    struct Case {
        FakeParameter parameter;
        SliderControlKind kind;
        int integerStep;
        double decimalStep;
    };
    const Case cases[] = {
        { { kParamInt32, "Percent", "%", 0, 100, 50 }, SliderControlKind::kIntegerSlider, 3, 0 },
        { { kParamInt16, "Short", "", 0, 20, 5 }, SliderControlKind::kIntegerSlider, 1, 0 },
        { { kParamUInt8, "Byte", "", 0, 255, 5 }, SliderControlKind::kIntegerSlider, 7, 0 },
        { { kParamDouble, "Ratio", "", 0.0, 1.0, 0.5 }, SliderControlKind::kDecimalSlider, 0, 0.03125 },
        { { kParamDecibels, "Level", "dB", -36, 12, 0 }, SliderControlKind::kDecibelField, 0, 0 },
        { { kParamBool, "On", "", 0, 1, 1 }, SliderControlKind::kCheckBox, 0, 0 },
        { { kParamValue32, "Hidden", "", 0, 0, 0 }, SliderControlKind::kNone, 0, 0 },
        { { kParamTime, "Delay", "ms", 1, 2000, 100 }, SliderControlKind::kIntegerSlider, 62, 0 },
        { { kParamFloat, "Depth", "", 0.0, 2.0, 1.0 }, SliderControlKind::kDecimalSlider, 0, 0.0625 },
        { { kParamUInt16, "Hz", "", 20, 20000, 440 }, SliderControlKind::kIntegerSlider, 624, 0 },
        { { 11, "Unknown", "", 0, 0, 0 }, SliderControlKind::kNone, 0, 0 },
    };
    std::vector<FakeParameter> table;
    for (const Case& c : cases)
        table.push_back(c.parameter);
    TableEffect effect(table);
    const std::vector<SliderControlSpec> specs = SliderControlsOf(effect);
    ASSERT_EQ(specs.size(), std::size(cases));
    for (size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(cases[i].parameter.name);
        EXPECT_EQ(specs[i].kind, cases[i].kind);
        EXPECT_EQ(specs[i].labelId, 5000 + 2 * int(i));
        EXPECT_EQ(specs[i].controlId, 5001 + 2 * int(i));
        EXPECT_EQ(specs[i].integerStep, cases[i].integerStep);
        EXPECT_DOUBLE_EQ(specs[i].decimalStep, cases[i].decimalStep);
        EXPECT_EQ(specs[i].decimals, cases[i].kind == SliderControlKind::kDecimalSlider ? 2 : 0);
        if (cases[i].kind != SliderControlKind::kNone) {
            EXPECT_DOUBLE_EQ(specs[i].value, cases[i].parameter.value);
        }
    }
}

TEST(SliderControls, LabelsNameTheUnitOnlyWhenThereIsOne)
{
    EXPECT_EQ(SliderLabelText("Delay", "ms"), "Delay (ms):");
    EXPECT_EQ(SliderLabelText("Delay", ""), "Delay:");
}

class SliderEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(owner.Open(600, 400));
    }
    void Show(TableEffect& effect)
    {
        editor.SetEffect(&effect);
        ASSERT_TRUE(editor.Init(owner));
        editor.MovePixels(0, 0, 580, 380);
        Drain();
    }
    EffectOwner owner;
    LMultiEffectPanelSliderEditor editor;
};

TEST_F(SliderEditor, MixedParametersShowSlidersFirstThenDecibelFieldsWithIdsInParameterOrder)
{
    TableEffect effect({ { kParamDecibels, "Threshold", "dB", -36, 0, -10 },
                         { kParamTime, "Attack", "ms", 1, 500, 20 },
                         { kParamDecibels, "Limit", "dB", -36, 0, -1 },
                         { kParamTime, "Release", "ms", 1, 2000, 200 },
                         { kParamDouble, "Ratio", "", 1.0, 20.0, 4.0 } });
    Show(effect);
    std::vector<int> ids;
    for (const SliderControlSpec& spec : editor.GetShownControls())
        ids.push_back(spec.controlId);
    EXPECT_EQ(ids, (std::vector<int> { 5003, 5007, 5009, 5001, 5005 }));
    for (int id : { 5000, 5001, 5002, 5004, 5005, 5006, 5008 })
        EXPECT_TRUE(editor.IsControlValid(id)) << id;
    ASSERT_NE(editor.GetIntegerSlider(5003), nullptr);
    ASSERT_NE(editor.GetDecimalSlider(5009), nullptr);
    EXPECT_EQ(editor.GetIntegerSlider(5007)->GetValue(), 200);
    EXPECT_DOUBLE_EQ(editor.GetDecimalSlider(5009)->GetValueDouble(), 4.0);
    EXPECT_EQ(editor.GetDBEdit(5001), LdB<signed char>(-10));
    SaveWindowPicture(owner, "SliderEditor-mixed");
}

TEST_F(SliderEditor, OnlyAChangedValueIsWrittenAndReported)
{
    TableEffect effect({ { kParamInt32, "Gain", "%", 0, 100, 40 }, { kParamBool, "On", "", 0, 1, 0 } });
    Show(effect);
    LEditSlider* slider = editor.GetIntegerSlider(5001);
    ASSERT_NE(slider, nullptr);
    slider->SetValue(40);
    Drain();
    EXPECT_EQ(effect.writes, 0);
    EXPECT_EQ(owner.CommandCount(2000), 0);
    slider->SetValue(70);
    ASSERT_TRUE(RunLoopUntil([&] { return owner.CommandCount(2000) == 1; }));
    EXPECT_EQ(effect.writes, 1);
    EXPECT_EQ(effect.table[0].value, 70);
    editor.SetCheck(5003, true);
    editor.Command(5003, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return owner.CommandCount(2000) == 2; }));
    EXPECT_EQ(effect.table[1].value, 1);
}

TEST_F(SliderEditor, APresetReloadsEveryControlAndWritesNothingBack)
{
    TableEffect effect({ { kParamInt16, "Taps", "", 0, 20, 2 },
                         { kParamFloat, "Depth", "", 0.0, 1.0, 0.25 },
                         { kParamDecibels, "Wet", "dB", -36, 12, -6 },
                         { kParamBool, "Sync", "", 0, 1, 0 } });
    effect.presets = { { "Deep", { 12, 0.75, 3, 1 } } };
    Show(effect);
    effect.SetPreset(0);
    editor.UpdateToModel();
    Drain();
    EXPECT_EQ(editor.GetIntegerSlider(5001)->GetValue(), 12);
    EXPECT_NEAR(editor.GetDecimalSlider(5003)->GetValueDouble(), 0.75, 1e-6);
    EXPECT_EQ(editor.GetDBEdit(5005), LdB<signed char>(3));
    EXPECT_TRUE(editor.GetCheck(5007));
    EXPECT_EQ(effect.writes, 0);
    EXPECT_EQ(owner.CommandCount(2000), 0);
}

// A pane scrolled with the wheel passes its fields under a still pointer: a
// field changes on the wheel only once it was clicked, until then the pane
// scrolls on; once the pointer has left, the wheel is the pane's again.
TEST_F(SliderEditor, TheWheelScrollsThePaneOverADecibelFieldUntilTheFieldIsClicked)
{
    std::vector<FakeParameter> table = { { kParamDecibels, "Wet", "dB", -36, 12, -6 } };
    for (const char* name : { "Rate", "Delay", "Feedback", "Spread", "Taps", "Width" })
        table.push_back({ kParamTime, name, "ms", 1, 500, 20 });
    TableEffect effect(table);
    Show(effect);
    editor.SetContentSize(540, 400); // as the effect panel gives it: taller than shown
    editor.MovePixels(0, 0, 600, 150);
    GtkWidget* field = editor.FindControl(5001);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return gdk_window_is_viewable(gtk_widget_get_window(field)); }));
    GtkWidget* pane = gtk_widget_get_ancestor(field, GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(pane, nullptr);
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(pane));
    const auto toBottom = [&] {
        gtk_adjustment_set_value(vertical,
                                 gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical));
        return gtk_adjustment_get_value(vertical) > 0;
    };
    ASSERT_TRUE(RunLoopUntil(toBottom));
    const double bottom = gtk_adjustment_get_value(vertical);

    SendCrossing(field, GDK_ENTER_NOTIFY, 5, 5);
    SendScroll(field, GDK_SCROLL_UP);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_adjustment_get_value(vertical) < bottom; }))
        << "the pane scrolls under the pointer";
    Drain();
    ASSERT_TRUE(RunLoopUntil(toBottom));
    SendScroll(field, GDK_SCROLL_DOWN); // the pane has nothing more to show
    Drain();
    EXPECT_EQ(editor.GetDBEdit(5001), LdB<signed char>(-6)) << "the field only passed under the pointer";
    EXPECT_EQ(effect.writes, 0);

    ASSERT_TRUE(RunLoopUntil(toBottom));
    SendButton(field, GDK_BUTTON_PRESS, 1, 5, 5);
    SendButton(field, GDK_BUTTON_RELEASE, 1, 5, 5);
    Drain();
    const LdB<signed char> clicked = editor.GetDBEdit(5001);
    SendScroll(field, GDK_SCROLL_UP);
    EXPECT_TRUE(RunLoopUntil([&] { return editor.GetDBEdit(5001) != clicked; })) << "a clicked field takes the wheel";
    EXPECT_EQ(gtk_adjustment_get_value(vertical), bottom) << "and the pane stays";

    SendCrossing(field, GDK_LEAVE_NOTIFY, -5, -5);
    const LdB<signed char> wheeled = editor.GetDBEdit(5001);
    SendScroll(field, GDK_SCROLL_UP);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_adjustment_get_value(vertical) < bottom; }));
    Drain();
    EXPECT_EQ(editor.GetDBEdit(5001), wheeled) << "once the pointer left, the wheel is the pane's again";
}

} // namespace
