// The chain panels: the editor host picks bars and editor by the effect's
// kind and sizes them by its rules, the presets list follows the effect, the
// tree's root is no effect although it carries the first prototype's data,
// and a rescan fills the tree afresh.
#include "EffectTestSupport.h"
#include "EffectWindowSupport.h"
#include "LMultiEffectPanelGUI.h"
#include "LMultiEffectPanels.h"
#include "LSPEqPointLine.h"
#include "LSPParametricEqBand.h"
#include "LTreeView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(EditorHostRules, EffectTypeDecidesPresetsBarAndEditorTop)
{
    struct Case {
        LSoundProcessType type;
        bool presets;
        int top;
    };
    for (const Case& c : { Case { kSoundProcessTypeGain, true, 100 }, Case { kSoundProcessTypeEqSimple, true, 100 },
                           Case { 9, false, 60 }, Case { kSoundProcessTypeParametricEq, false, 60 },
                           Case { kSoundProcessTypeGraphicEq, false, 60 }, Case { kSoundProcessTypeVisualEq, false, 60 },
                           Case { 23, false, 60 } }) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(EffectShowsPresets(c.type), c.presets);
        EXPECT_EQ(EffectEditorTop(c.type), c.top);
    }
    EXPECT_EQ(EffectEditorKindOf(1), EffectEditorKind::kSliders);
    EXPECT_EQ(EffectEditorKindOf(3), EffectEditorKind::kBandEq);
    EXPECT_EQ(EffectEditorKindOf(4), EffectEditorKind::kVisualEq);
    EXPECT_EQ(EffectEditorKindOf(5), EffectEditorKind::kCompressorCurve);
    EXPECT_EQ(EffectEditorKindOf(2), EffectEditorKind::kNone);
}

TEST(EditorHostRules, OwnSizeEditorsAndSliderContentFollowTheHostSize)
{
    struct Case {
        int clientWidth, editorHeight, ew, eh;
        int wantW, wantH;
    };
    const Case cases[] = {
        { 700, 300, 730, 200, 720, 283 },  // 730 becomes 720; the room below is used, less the scroll bar
        { 900, 300, 730, 200, 864, 283 },  // wide enough: W - 36
        { 700, 300, 740, 500, 725, 484 },  // wider than 734 stays; taller than the room: scroll bar room
    };
    for (const Case& c : cases) {
        int ew = c.ew, eh = c.eh;
        CustomEditorContentSize(c.clientWidth, c.editorHeight, ew, eh);
        EXPECT_EQ(ew, c.wantW) << c.clientWidth << "x" << c.editorHeight;
        EXPECT_EQ(eh, c.wantH) << c.clientWidth << "x" << c.editorHeight;
    }
    int width = 0, height = 0;
    SliderEditorContentSize(600, 400, 5, width, height);
    EXPECT_EQ(height, 230);
    EXPECT_EQ(width, 580);
    SliderEditorContentSize(600, 200, 5, width, height);
    EXPECT_EQ(width, 565);
}

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(owner.Open(700, 500));
        owner.Listen(LMultiEffectPanelCurrent::kMessageReorder);
    }
    void ShowHost(LSoundProcess* effect)
    {
        if (host.GetRootView() != nullptr)
            host.Close(0);
        ASSERT_TRUE(host.Init(owner, effect));
        host.MovePixels(0, 0, 600, 480);
        Drain();
    }
    std::string PresetText()
    {
        char text[LWindow::kControlTextBytes] = "";
        LMultiEffectPanelPresets& bar = host.GetPresets();
        return bar.PDLGetText(LMultiEffectPanelPresets::kListId, bar.PDLGetCurSel(LMultiEffectPanelPresets::kListId),
                              text);
    }
    EffectOwner owner;
    LMultiEffectPanelGUI host;
};

TEST_F(Panels, TheHostShowsTitlePresetsAndTheEditorTheKindAsksFor)
{
    ShowHost(nullptr);
    char text[LWindow::kControlTextBytes];
    host.GetTitle().GetStaticText(LMultiEffectPanelGUITitle::kTextId, text, sizeof text);
    EXPECT_STREQ(text, "No Effect Selected");
    EXPECT_EQ(PresetText(), "--- No Presets ---");
    EXPECT_EQ(host.GetSliderEditor().GetRootView(), nullptr);

    LSPGain gain;
    ShowHost(&gain);
    host.GetTitle().GetStaticText(LMultiEffectPanelGUITitle::kTextId, text, sizeof text);
    EXPECT_STREQ(text, "Amplify");
    ASSERT_NE(host.GetSliderEditor().GetRootView(), nullptr);
    int x = 0, y = 0;
    host.GetSliderEditor().GetPositionPixels(x, y);
    EXPECT_EQ(y, 100);
    host.GetPresets().GetPositionPixels(x, y);
    EXPECT_EQ(y, 50);
    int cw = 0, ch = 0;
    host.GetSliderEditor().GetContentSize(cw, ch);
    EXPECT_EQ(ch, 38);
    // The title bar's fill, probed left of the centred text once the bar
    // has settled after the editor's layout (on a loaded machine a drawing
    // taken at once may come before it).
    unsigned char pixel[3] = {};
    int height = 0;
    RunLoopUntil([&] {
        cairo_surface_t* picture = RenderWidget(host.GetTitle().GetPlacedView());
        height = cairo_image_surface_get_height(picture);
        const unsigned char* at = cairo_image_surface_get_data(picture) + 4 * cairo_image_surface_get_stride(picture) + 4 * 4;
        std::copy(at, at + 3, pixel);
        cairo_surface_destroy(picture);
        return pixel[0] == 0x66 && pixel[1] == 0x66 && pixel[2] == 0x66;
    });
    ASSERT_EQ(height, 40);
    EXPECT_EQ(pixel[0], 0x66);
    EXPECT_EQ(pixel[1], 0x66);
    EXPECT_EQ(pixel[2], 0x66);
    SaveWindowPicture(owner, "EffectPanels-host-amplify");

    LSPParametricEqBand band;
    ShowHost(&band);
    EXPECT_EQ(host.GetSliderEditor().GetRootView(), nullptr);
    host.GetPresets().GetPositionPixels(x, y);
    EXPECT_LT(y, 0) << "no presets bar for a band equaliser";
}

TEST_F(Panels, ThePresetsListFollowsTheEffectAndAChoiceReachesTheOwner)
{
    TableEffect bare({ { kParamInt32, "Gain", "%", 0, 100, 40 } });
    ShowHost(&bare);
    EXPECT_EQ(PresetText(), "No Presets Available");
    EXPECT_FALSE(gtk_widget_get_sensitive(host.GetPresets().FindControl(LMultiEffectPanelPresets::kListId)));

    TableEffect effect({ { kParamInt32, "Gain", "%", 0, 100, 40 } });
    effect.presets = { { "Quiet", { 10 } }, { "Loud", { 90 } } };
    ShowHost(&effect);
    EXPECT_EQ(PresetText(), "--- Select Preset ---");
    // The user picks "Loud": the effect and the slider follow, the owner hears of it.
    host.GetPresets().PDLSetCurSel(LMultiEffectPanelPresets::kListId, 2);
    host.GetPresets().Command(LMultiEffectPanelPresets::kCmdChosen, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return owner.CommandCount(2000) >= 1; }));
    EXPECT_EQ(effect.table[0].value, 90);
    EXPECT_EQ(host.GetSliderEditor().GetIntegerSlider(5001)->GetValue(), 90);
    EXPECT_EQ(PresetText(), "Loud");
    // A slider edit to a value no preset has shows the leading entry again.
    host.GetSliderEditor().GetIntegerSlider(5001)->SetValue(50);
    ASSERT_TRUE(RunLoopUntil([&] { return owner.CommandCount(2000) >= 2; }));
    EXPECT_EQ(PresetText(), "--- Select Preset ---");
    // The leading entry gives -1: nothing changes.
    host.EvFactoryPresetChanged(-1);
    EXPECT_EQ(effect.table[0].value, 50);
}

TEST_F(Panels, TheRootIsNoEffectAndARescanFillsTheTreeAfresh)
{
    LMultiEffectPanelAvailable tree;
    ASSERT_TRUE(tree.Init(owner));
    tree.MovePixels(0, 0, 200, 400);
    Drain();
    ASSERT_EQ(tree.GetPrototypes().size(), 17u);
    EXPECT_TRUE(tree.IsRootSelected());
    EXPECT_FALSE(tree.IsEffectSelected());
    EXPECT_EQ(tree.GetSelectedEffect(), nullptr);
    const int first = tree.ItemOfPrototype(0);
    ASSERT_GT(first, 0);
    EXPECT_EQ(tree.TVGetUserData(LMultiEffectPanelAvailable::kTreeId, first), 0u);
    tree.SelectItem(first);
    EXPECT_FALSE(tree.IsRootSelected());
    std::unique_ptr<LSoundProcess> copy(tree.GetSelectedEffect());
    ASSERT_NE(copy, nullptr);
    char name[kSoundProcessTextBytes] = "";
    copy->GetName(name);
    EXPECT_STREQ(name, "Amplify");

    auto items = [&] {
        const LTreeView* view = LTreeView::GetTreeView(tree, LMultiEffectPanelAvailable::kTreeId);
        int n = 0;
        for (int i = 1; i < view->GetSlotCapacity(); ++i)
            n += view->GetText(i).empty() ? 0 : 1;
        return n;
    };
    EXPECT_EQ(items(), 18);
    tree.FillEffectList();
    tree.FillEffectList();
    EXPECT_EQ(items(), 18);
    EXPECT_TRUE(tree.IsRootSelected());
}

TEST_F(Panels, TheChainListShowsChecksAndReportsADropWithItsAnchor)
{
    LMultiEffectPanelCurrent list;
    ASSERT_TRUE(list.Init(owner));
    list.MovePixels(0, 0, 300, 400);
    LList<LSoundProcess> chain;
    chain.Append(new LSPGain);
    chain.Append(new LSPGain);
    chain.GetLast()->SetBypass(true);
    list.UpdateEffectList(chain);
    Drain();
    EXPECT_EQ(list.GetChecks(), (std::vector<bool> { true, false }));
    list.SetSelectedEffect(1);
    list.EvLVDragFinish(LMultiEffectPanelCurrent::kListId, 0);
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].a, 1);
    EXPECT_EQ(owner.messages[0].b, 0);
}

} // namespace
