// The Deck Effects tab on a chain and a console stand-in: adding, the
// "Applied Decks" column, editing deck B's copy, switching off, removing and
// clearing in the console's order, dragging rows, and a second instance
// taking over the selection.
#include "EffectTestSupport.h"
#include "EffectWindowSupport.h"
#include "LEditSliderDouble.h"
#include "LMultiEffectPanelSliderEditor.h"
#include "LSPLowPass.h"
#include "VMultiEffectGUI.h"

#include <gtest/gtest.h>

namespace {

class DeckTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(owner.Open(1100, 520));
        console.deckChain = &chain;
        tab.Bind(&chain, &console);
        ASSERT_TRUE(tab.Init(owner));
        tab.MovePixels(0, 0, 1100, 520);
        Drain();
    }
    void TearDown() override
    {
        tab.Destroy();
        DeckChainClear(chain, nullptr);
    }
    void Pick(int prototype)
    {
        tab.GetAvailable().SelectItem(tab.GetAvailable().ItemOfPrototype(prototype));
    }
    LMultiEffectPanelCurrent& List() { return tab.GetCurrent(); }
    std::string Cell(int row, int column)
    {
        char text[LWindow::kControlTextBytes] = "";
        return List().LVGetColumnString(LMultiEffectPanelCurrent::kListId, row, column, text);
    }

    EffectOwner owner;
    FakeConsole console;
    VSoundProcessChain chain;
    VMultiEffectGUI tab;
};

TEST_F(DeckTab, OffersTheThirteenDeckEffectsAndAddsOneAppliedToNoDeck)
{
    const char* names[] = { "Amplify", "Chorus", "Compressor", "Distortion", "Echo", "Flanger", "High Pass",
                            "Low Pass", "Reverb", "Tremolo", "Wah-Wah", "Pitch Shifter", "7 Band Equalizer" };
    ASSERT_EQ(tab.GetAvailable().GetPrototypes().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        char name[kSoundProcessTextBytes] = "";
        tab.GetAvailable().GetPrototypes()[i]->GetName(name);
        EXPECT_STREQ(name, names[i]);
    }
    EXPECT_FALSE(tab.AddSelectedEffect()) << "the root is no effect";
    Pick(4);
    tab.Command(VMultiEffectGUI::kCmdAdd, 0);
    Pick(7);
    tab.Command(LMultiEffectPanelAvailable::kCmdAdd, 0);
    ASSERT_EQ(DeckChainCount(chain), 2);
    EXPECT_EQ(List().GetRowCount(), 2);
    EXPECT_EQ(Cell(1, 0), "Low Pass");
    EXPECT_EQ(Cell(1, 1), "None");
    EXPECT_TRUE(List().IsEffectEnabled(1));
    EXPECT_EQ(List().GetSelectedEffectIndex(), 1);
    EXPECT_EQ(console.deferred + console.now, 0) << "no deck's sound changed";
    EXPECT_NE(DeckChainEntry(chain, kDeckA, 1)->effect, DeckChainEntry(chain, kDeckB, 1)->effect);
    ASSERT_TRUE(RunLoopUntil([&] { return owner.CommandCount(VMultiEffectGUI::kCmdParentRefresh) >= 2; }));
}

TEST_F(DeckTab, AppliedDecksSetTheFlagsAndDeckBEditsItsCopyWhichDeckAFollows)
{
    Pick(7);
    ASSERT_TRUE(tab.AddSelectedEffect());
    VMultiEffectPanelCurrent& list = tab.GetCurrent();
    struct Case {
        int choice;
        bool a, b;
    };
    for (const Case& c : { Case { 1, true, true }, Case { 2, true, false }, Case { 3, false, true },
                           Case { 0, false, false } }) {
        SCOPED_TRACE(c.choice);
        list.ChooseDecks(0, c.choice);
        ASSERT_TRUE(RunLoopUntil([&] {
            return DeckChainEntry(chain, kDeckA, 0)->applied == c.a && DeckChainEntry(chain, kDeckB, 0)->applied == c.b;
        }));
        EXPECT_EQ(Cell(0, 1), DeckChoiceText(c.choice));
    }
    const int deferred = console.deferred;
    list.ChooseDecks(0, 0);
    Drain();
    EXPECT_EQ(console.deferred, deferred) << "the same choice again sends nothing";

    list.ChooseDecks(0, kDeckChoiceB);
    ASSERT_TRUE(RunLoopUntil([&] { return tab.GetEditor().GetEffect() == DeckChainEntry(chain, kDeckB, 0)->effect; }));
    LEditSlider* cutoff = tab.GetEditor().GetSliderEditor().GetIntegerSlider(5001);
    ASSERT_NE(cutoff, nullptr);
    const int before = console.deferred;
    cutoff->SetValue(200);
    ASSERT_TRUE(RunLoopUntil([&] { return console.deferred > before; }));
    EXPECT_EQ(static_cast<LSPLowPass*>(DeckChainEntry(chain, kDeckB, 0)->effect)->GetCutoff(), 200);
    EXPECT_EQ(static_cast<LSPLowPass*>(DeckChainEntry(chain, kDeckA, 0)->effect)->GetCutoff(), 200);
    SaveWindowPicture(owner, "DeckEffectsTab-deck-b");
}

TEST_F(DeckTab, UntickingSwitchesBothCopiesOffWithADeferredRebuild)
{
    Pick(0);
    ASSERT_TRUE(tab.AddSelectedEffect());
    List().LVSetCheck(LMultiEffectPanelCurrent::kListId, 0, false);
    tab.Command(LMultiEffectPanelCurrent::kCmdCheck, 0);
    EXPECT_TRUE(DeckChainEntry(chain, kDeckA, 0)->effect->IsBypassed());
    EXPECT_TRUE(DeckChainEntry(chain, kDeckB, 0)->effect->IsBypassed());
    EXPECT_EQ(console.deferred, 1);
    EXPECT_EQ(console.now, 0);
}

TEST_F(DeckTab, RemovingAndClearingLetTheConsoleLetGoBeforeTheEffectsAreDeleted)
{
    for (int i = 0; i < 3; ++i)
        DeckChainAdd(chain, new TrackedGain(console), new TrackedGain(console));
    chain.SetAppliedDeckPosition(0, VSoundProcessChain::kBothDecks, true);
    chain.SetAppliedDeckPosition(2, kDeckA, true);
    console.Take();
    tab.CmRefreshCurrentEffectsList();
    List().SetSelectedEffect(0);
    ASSERT_TRUE(RunLoopUntil([&] { return tab.GetEditor().GetEffect() == DeckChainEntry(chain, kDeckA, 0)->effect; }));
    tab.Command(VMultiEffectGUI::kCmdDelete, 0);
    EXPECT_EQ(console.now, 1);
    EXPECT_EQ(console.deletedWhileHeld, 0);
    EXPECT_EQ(tab.GetEditor().GetEffect(), nullptr) << "the editor of a removed effect closes";
    EXPECT_EQ(List().GetRowCount(), 2);
    // An entry applied to no deck goes without a rebuild.
    List().SetSelectedEffect(0);
    tab.RemoveSelectedEffect();
    EXPECT_EQ(console.now, 1);
    tab.Command(VMultiEffectGUI::kCmdClear, 0);
    EXPECT_EQ(console.now, 2);
    EXPECT_EQ(console.deletedWhileHeld, 0);
    EXPECT_EQ(DeckChainCount(chain), 0);
    EXPECT_EQ(List().GetRowCount(), 0);
    tab.CmClearEffects();
    EXPECT_EQ(console.now, 2) << "clearing an empty chain does nothing";
}

TEST_F(DeckTab, ADragMovesTheSelectedRowsWhichStaySelected)
{
    for (int cutoff : { 100, 200, 300, 400, 500 })
        DeckChainAdd(chain, new LSPLowPass(cutoff), new LSPLowPass(cutoff));
    tab.CmRefreshCurrentEffectsList();
    List().SetSelection({ false, false, false, true, true });
    tab.EvInterWinMessage(LMultiEffectPanelCurrent::kMessageReorder, 3, 1);
    std::vector<int> order;
    for (int row = 0; row < 5; ++row)
        order.push_back(static_cast<LSPLowPass*>(DeckChainEntry(chain, kDeckB, row)->effect)->GetCutoff());
    EXPECT_EQ(order, (std::vector<int> { 100, 400, 500, 200, 300 }));
    EXPECT_EQ(List().GetSelection(), (std::vector<bool> { false, true, true, false, false }));
    EXPECT_EQ(console.deferred + console.now, 0);
}

TEST_F(DeckTab, AnotherInstanceTakesOverTheSelectionOnDocking)
{
    for (int cutoff : { 100, 200, 300 })
        DeckChainAdd(chain, new LSPLowPass(cutoff), new LSPLowPass(cutoff));
    tab.CmRefreshCurrentEffectsList();
    Pick(5);
    List().SetSelectedEffect(2);
    VMultiEffectGUI other;
    other.Bind(&chain, &console);
    ASSERT_TRUE(other.Init(owner));
    other.MovePixels(0, 0, 1100, 520);
    other.CmRefreshCurrentEffectsList();
    other.CmUpdateSelection(tab);
    EXPECT_EQ(other.GetCurrent().GetSelection(), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(other.GetAvailable().GetSelectedItem(), tab.GetAvailable().ItemOfPrototype(5));
    EXPECT_EQ(other.GetEditor().GetEffect(), DeckChainEntry(chain, kDeckA, 2)->effect);
    other.Destroy();
}

TEST_F(DeckTab, AnEffectThatGivesNoCopyAsksToRescanAndAddsNothing)
{
    EffectPrototypeList& prototypes = tab.GetAvailable().CustomiseEffects();
    prototypes.push_back(std::make_unique<TableEffect>(std::vector<FakeParameter> {}));
    tab.GetAvailable().FillEffectList();
    Pick(0);
    int asked = 0;
    const auto saved = VMultiEffectGUI::pAskRescan;
    VMultiEffectGUI::pAskRescan = [&](LWindow&) { return ++asked > 0; };
    EXPECT_FALSE(tab.AddSelectedEffect());
    VMultiEffectGUI::pAskRescan = saved;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(DeckChainCount(chain), 0);
    EXPECT_TRUE(tab.GetAvailable().IsRootSelected()) << "the tree was filled again";
}

TEST_F(DeckTab, WithoutAChainNothingHappens)
{
    VMultiEffectGUI unbound;
    ASSERT_TRUE(unbound.Init(owner));
    unbound.GetAvailable().SelectItem(unbound.GetAvailable().ItemOfPrototype(0));
    EXPECT_FALSE(unbound.AddSelectedEffect());
    unbound.Command(VMultiEffectGUI::kCmdClear, 0);
    unbound.Destroy();
}

// In a 1280x800 window the main window gives the deck effects 1270x299
// pixels. Each parameter of the Chorus editor is then on screen, or the
// editor shows a scroll bar that reaches it.
TEST_F(DeckTab, EveryChorusParameterIsShownOrReachedByAVisibleScrollBarAt1280By800)
{
    const int width = 1270, height = 299;
    gtk_window_resize(GTK_WINDOW(owner.GetGtkWindow()), width, height);
    tab.MovePixels(0, 0, width, height);
    Pick(1);
    ASSERT_TRUE(tab.AddSelectedEffect());
    ASSERT_TRUE(RunLoopUntil([&] { return tab.GetEditor().GetEffect() == DeckChainEntry(chain, kDeckA, 0)->effect; }));
    LMultiEffectPanelSliderEditor& sliders = tab.GetEditor().GetSliderEditor();
    GtkWidget* pane = sliders.GetScrollView().GetScrollView();
    ASSERT_NE(pane, nullptr);
    ASSERT_GE(sliders.GetShownControls().size(), 4u);
    for (const SliderControlSpec& spec : sliders.GetShownControls()) {
        SCOPED_TRACE(spec.label);
        GtkWidget* control = nullptr;
        if (LEditSlider* slider = sliders.GetIntegerSlider(spec.controlId))
            control = slider->GetPlacedView();
        else if (LEditSliderDouble* decimal = sliders.GetDecimalSlider(spec.controlId))
            control = decimal->GetPlacedView();
        else
            control = sliders.FindControl(spec.controlId);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(pane); })) << "the editor is on screen";
        int x = 0, y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(control, pane, 0, 0, &x, &y));
        const int bottom = y + gtk_widget_get_allocated_height(control);
        if (y >= 0 && bottom <= gtk_widget_get_allocated_height(pane))
            continue;
        GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(pane));
        ASSERT_TRUE(gtk_widget_get_mapped(bar)) << "below the fold at " << y << ", and no scroll bar shows";
        // A bar of its own beside the parameters, not one drawn over them
        // that shows only while the pointer is on it.
        int barX = 0, barY = 0, viewX = 0, viewY = 0;
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(pane));
        ASSERT_TRUE(gtk_widget_translate_coordinates(bar, pane, 0, 0, &barX, &barY));
        ASSERT_TRUE(gtk_widget_translate_coordinates(view, pane, 0, 0, &viewX, &viewY));
        EXPECT_GE(barX, viewX + gtk_widget_get_allocated_width(view)) << "the bar lies over the parameters";
        EXPECT_GT(gtk_widget_get_allocated_width(bar), 4);
        GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(bar));
        const double top = gtk_adjustment_get_value(adjustment);
        EXPECT_GE(gtk_adjustment_get_upper(adjustment), top + bottom) << "the bar reaches it";
    }
}

} // namespace
