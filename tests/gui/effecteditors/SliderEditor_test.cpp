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
        if (cases[i].kind != SliderControlKind::kNone)
            EXPECT_DOUBLE_EQ(specs[i].value, cases[i].parameter.value);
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

} // namespace
