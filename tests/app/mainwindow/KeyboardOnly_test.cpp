// The main window played from the keyboard alone: a focused slider takes
// the arrows, Page Up/Down, Home and End before their shortcuts, a text field
// its editing keys, the menu bar's mnemonics never take a letter an Alt
// shortcut uses, and a track is loaded, set, played and crossfaded and the
// preferences opened and closed without a pointer event.
#include "DJConsole.h"
#include "DJConsoleGUI.h"
#include "DJCrossFader.h"
#include "DJDeckGUI.h"
#include "DJPitchSlider.h"
#include "LBubbleTip.h"
#include "LMenu.h"
#include "MainTutorial.h"
#include "VAudioLibraryGui.h"
#include "VBottomPanelButtons.h"
#include "VDBEditSlider.h"
#include "VEqualizerRack.h"
#include "VKeyCommands.h"
#include "support/FirstWidget.h"
#include "support/KeyTestSupport.h"
#include "support/LoadTestWindow.h"
#include "support/MenuTitleText.h"
#include "support/ModalTestSupport.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Test fixture that drives the open main window through synthesised key strokes. Each test moves
// the focus with Tab or a hot key, sends a key, then runs the main loop until the expected state
// shows, because the effect of a key may arrive after the call that sent it. The helpers fetch
// widgets from the window afresh on each call and hold no state of their own. Two free functions
// below read the menu bar, which the menu tests walk with F10 and the arrows.
class KeyboardOnly : public LoadTestFixture {
protected:
    void SetUp() override
    {
        LoadTestFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be tested here. Going on would use a window that may not have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(ShowAndMap(main));
        // Asking for the focus is only a request to the window system. The wait below holds the
        // test back until GTK reports the window active, so that keys are not sent to an inactive
        // window.
        gdk_window_focus(gtk_widget_get_window(main.GetGtkWindow()), GDK_CURRENT_TIME);
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_window_is_active(GTK_WINDOW(main.GetGtkWindow())) != FALSE; }));
    }
    GtkWidget* Focus() { return gtk_window_get_focus(GTK_WINDOW(main.GetGtkWindow())); }
    // A press and its release, as a key stroke.
    void Press(unsigned keyval, unsigned modifiers = 0)
    {
        // The predicate is true at once, so a stroke waits for no particular effect. A caller that
        // depends on the result has to poll for it with RunLoopUntil.
        SendKey(main, keyval, modifiers, true, [] { return true; });
        SendKey(main, keyval, modifiers, false, [] { return true; });
    }
    // Presses Tab until the target has the focus, and presses nothing when it already has it. The
    // limit of 300 ends the loop for a control that Tab never reaches, and the final comparison
    // then gives false.
    bool TabTo(GtkWidget* target)
    {
        for (int i = 0; i < 300 && Focus() != target; ++i)
            Press(GDK_KEY_Tab);
        return Focus() == target;
    }
    GtkWidget* LibraryList() { return FirstWidgetOfType(main.GetAudioLibraryGui().GetRootView(), GTK_TYPE_TREE_VIEW, true); }
    GtkWidget* SearchField()
    {
        return main.GetAudioLibraryGui().GetBottomPanel().FindControl(VBottomPanel::kSearchInputId);
    }
    DJCrossFader& CrossFader() { return main.GetConsoleStrip().GetCrossFader(); }
};


// Collects the visible titles of the menu bar in bar order. Hidden ones are left out because the
// arrow keys cannot select them, and a test expecting to reach them would fail.
std::vector<GtkWidget*> BarTitles()
{
    std::vector<GtkWidget*> titles;
    GList* children = gtk_container_get_children(GTK_CONTAINER(LMainMenu::GetMenuBar()));
    for (GList* l = children; l != nullptr; l = l->next)
        if (GTK_IS_MENU_ITEM(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
            titles.push_back(GTK_WIDGET(l->data));
    // GTK hands the list nodes to the caller but keeps the widgets, so only the list is freed. The
    // returned pointers are borrowed from the menu bar.
    g_list_free(children);
    return titles;
}

// Works for the bar and for a drop-down alike, as both are menu shells. Null means either no shell
// or nothing selected in it, so callers can poll it before a menu has a selection.
GtkWidget* SelectedIn(GtkWidget* shell)
{
    return shell != nullptr ? gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(shell)) : nullptr;
}

TEST_F(KeyboardOnly, AFocusedSliderTakesTheStepKeysBeforeTheirShortcuts)
{
    DJDeckGUI& deck = main.GetDeckPanel(0);
    DJVerticalSlider& band = deck.GetEqualizerRack().Band(0);
    VDBEditSlider& volume = deck.GetVolumeSlider();
    DJCrossFader& fader = CrossFader();
    // The rows run in order on the same controls, so each expected value builds on the row before
    // and reordering them breaks the numbers. The EQ band goes 50, Up to 49, Page Down by ten to
    // 59, End to 0, Home to 100. The volume goes 0, Down to -1, Page Up by six to 5, then End to
    // its maximum. The crossfader goes 50, 49, 50, 100, 0.
    const struct {
        const char* name;
        GtkWidget* view;
        // A function rather than a stored number, so that each poll reads the control's present
        // value.
        std::function<int()> value;
        unsigned key;
        int expected;
    } cases[] = {
        // The EQ band's value grows upwards: its position falls.
        { "EQ band Up", band.GetView(), [&] { return band.GetPosition(); }, GDK_KEY_Up, 49 },
        { "EQ band Page Down", band.GetView(), [&] { return band.GetPosition(); }, GDK_KEY_Page_Down, 59 },
        { "EQ band End", band.GetView(), [&] { return band.GetPosition(); }, GDK_KEY_End, 0 },
        { "EQ band Home", band.GetView(), [&] { return band.GetPosition(); }, GDK_KEY_Home, 100 },
        { "volume Down", volume.GetView(), [&] { return int(volume.GetLevel().Get()); }, GDK_KEY_Down, -1 },
        { "volume Page Up", volume.GetView(), [&] { return int(volume.GetLevel().Get()); }, GDK_KEY_Page_Up, 5 },
        { "volume End", volume.GetView(), [&] { return int(volume.GetLevel().Get()); }, GDK_KEY_End,
          volume.GetMaximum() },
        { "crossfader Left", fader.GetView(), [&] { return fader.GetPosition(); }, GDK_KEY_Left, 49 },
        { "crossfader Right", fader.GetView(), [&] { return fader.GetPosition(); }, GDK_KEY_Right, 50 },
        { "crossfader End", fader.GetView(), [&] { return fader.GetPosition(); }, GDK_KEY_End, 100 },
        { "crossfader Home", fader.GetView(), [&] { return fader.GetPosition(); }, GDK_KEY_Home, 0 },
    };
    // The expected values in the table are absolute, so they hold only from these starting
    // positions.
    ASSERT_EQ(band.GetPosition(), DJVerticalSlider::kPositionCentre);
    ASSERT_EQ(volume.GetLevel().Get(), 0);
    ASSERT_EQ(fader.GetPosition(), DJCrossFader::kPositionCentre);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TabTo(c.view));
        // Read after the tabbing and just before the key, so that a difference can only come from
        // the key under test.
        const int faderBefore = fader.GetPosition();
        Press(c.key);
        EXPECT_TRUE(RunLoopUntil([&] { return c.value() == c.expected; })) << c.value();
        if (c.view != fader.GetView()) {
            EXPECT_EQ(fader.GetPosition(), faderBefore) << "the crossfader's keys stay off";
        }
    }
    // Away from the sliders the arrows are the crossfader's keys again.
    ASSERT_TRUE(TabTo(LibraryList()));
    // The last row left the fader at 0 with Home, so Right has room to raise it.
    const int at = fader.GetPosition();
    Press(GDK_KEY_Right);
    EXPECT_TRUE(RunLoopUntil([&] { return fader.GetPosition() > at; }));
}

TEST_F(KeyboardOnly, TheSearchFieldKeepsItsEditingKeys)
{
    const std::string wav = MakeTone("tone.wav", 440, 1);
    AddTrack(wav, "", "Tone", "128.00");
    AddTrack(wav, "", "Tone Two", "128.00");
    GtkWidget* search = SearchField();
    ASSERT_TRUE(search != nullptr && GTK_IS_ENTRY(search));
    // The selection object belongs to the tree view and must not be unreferenced here.
    GtkTreeSelection* rows = gtk_tree_view_get_selection(GTK_TREE_VIEW(LibraryList()));
    Press(GDK_KEY_f, GDK_CONTROL_MASK); // Ctrl+F: into the search field
    ASSERT_TRUE(RunLoopUntil([&] { return Focus() == search; }));
    for (unsigned key : { GDK_KEY_t, GDK_KEY_o, GDK_KEY_n, GDK_KEY_e })
        Press(key);
    ASSERT_TRUE(RunLoopUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(search))) == "tone"; }));
    // Taken after the typing has settled, so that only Ctrl+A and the editing keys are measured
    // against these two values.
    const int selectedRows = gtk_tree_selection_count_selected_rows(rows);
    const int fader = CrossFader().GetPosition();
    // Ctrl+A selects the field's text, not the library's rows.
    Press(GDK_KEY_a, GDK_CONTROL_MASK);
    int start = 0, end = 0;
    // The GTK call returns false while nothing is selected. The bounds 0 and 4 span the whole of
    // "tone".
    EXPECT_TRUE(RunLoopUntil([&] {
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(search), &start, &end) && start == 0 && end == 4;
    }));
    EXPECT_EQ(gtk_tree_selection_count_selected_rows(rows), selectedRows);
    // The arrows and Home move in the text; the crossfader stays.
    Press(GDK_KEY_Right);
    Press(GDK_KEY_Left);
    // With all four letters selected, Right drops the selection and puts the cursor at 4, and Left
    // moves it to 3. Backspace then removes the "n" before it, which leaves "toe". A cursor that
    // had not moved would give another text.
    Press(GDK_KEY_BackSpace);
    EXPECT_TRUE(RunLoopUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(search))) == "toe"; }))
        << gtk_entry_get_text(GTK_ENTRY(search));
    // Home puts the cursor at 0, so Delete takes the "t" and "oe" remains.
    Press(GDK_KEY_Home);
    Press(GDK_KEY_Delete);
    EXPECT_TRUE(RunLoopUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(search))) == "oe"; }))
        << gtk_entry_get_text(GTK_ENTRY(search));
    EXPECT_EQ(CrossFader().GetPosition(), fader);
    EXPECT_EQ(Focus(), search);
}

TEST_F(KeyboardOnly, MenuTitlesLeaveAltShortcutsTheirLettersAndOpenWithTheirOwn)
{
    size_t count = 0;
    const LKeyToCommandMap* map = VKeyCommandsSingleton::Instance().Map(count);
    std::set<unsigned> altKeys;
    // Keeps the shortcuts that use Alt without Ctrl and are given by a character, which are the
    // ones a menu mnemonic could collide with. Both sides are lowered to the same case before they
    // are compared.
    for (size_t i = 0; i < count; ++i)
        if (map[i].key.HasModifier(LKey::kModAlt) && !map[i].key.HasModifier(LKey::kModCtrl) &&
            map[i].key.KeyCode() == 0)
            altKeys.insert(gdk_keyval_to_lower(gdk_unicode_to_keyval(map[i].key.Character())));
    // Guards against an empty or wrongly filtered set, with which the collision check below would
    // pass without testing anything.
    ASSERT_TRUE(altKeys.count(GDK_KEY_h) == 1 && altKeys.count(GDK_KEY_e) == 1) << "deck B's keys";
    const std::vector<GtkWidget*> titles = BarTitles();
    ASSERT_GE(titles.size(), 5u);
    std::set<unsigned> used;
    GtkWidget* edit = nullptr;
    unsigned editKey = 0;
    for (GtkWidget* title : titles) {
        SCOPED_TRACE(MenuTitleText(title));
        const unsigned key = gtk_label_get_mnemonic_keyval(GTK_LABEL(gtk_bin_get_child(GTK_BIN(title))));
        // GTK reports this value for a label with no mnemonic. Such a title is allowed and has no
        // letter to compare.
        if (key == GDK_KEY_VoidSymbol)
            continue;
        EXPECT_EQ(altKeys.count(gdk_keyval_to_lower(key)), 0u) << "shares its letter with an Alt shortcut";
        // The insert reports false when the letter is already in the set, which reveals a
        // duplicate.
        EXPECT_TRUE(used.insert(gdk_keyval_to_lower(key)).second) << "two titles share a mnemonic";
        if (MenuTitleText(title) == "Edit") {
            edit = title;
            editKey = gdk_keyval_to_lower(key);
        }
    }
    ASSERT_NE(edit, nullptr) << "Edit has a mnemonic";
    // Its mnemonic opens the Edit menu.
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(edit));
    // Here the predicate names the effect to wait for, the mapped drop-down, and only the press is
    // sent.
    SendKey(main, editKey, GDK_MOD1_MASK, true, [&] { return gtk_widget_get_mapped(menu) != FALSE; });
    EXPECT_TRUE(gtk_widget_get_mapped(menu)) << "Alt+" << gdk_keyval_name(editKey) << " opens Edit";
    Press(GDK_KEY_Escape);
    Press(GDK_KEY_Escape);
    // The F10 round below must start with no menu open, or its first key would act on the Edit
    // menu.
    ASSERT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_mapped(menu) && !LMainMenu::IsMenuOpen(); }));
    // F10 and Right reach every title.
    std::set<GtkWidget*> reached;
    Press(GDK_KEY_F10);
    // One round more than there are titles, so five titles give six readings and one repeated
    // selection can be absorbed. The set ignores repeats, and a null entry does no harm as only
    // the titles are looked up.
    for (size_t i = 0; i < titles.size() + 1; ++i) {
        RunLoopUntil([&] { return SelectedIn(LMainMenu::GetMenuBar()) != nullptr; });
        reached.insert(SelectedIn(LMainMenu::GetMenuBar()));
        Press(GDK_KEY_Right);
    }
    Press(GDK_KEY_Escape);
    Press(GDK_KEY_Escape);
    RunLoopUntil([&] { return SelectedIn(LMainMenu::GetMenuBar()) == nullptr; });
    for (GtkWidget* title : titles)
        EXPECT_EQ(reached.count(title), 1u) << MenuTitleText(title) << " is reached with F10 and the arrows";
}

// The first-run hint about the crossfader comes while a deck plays: it shows
// beside the fader, never over it.
TEST_F(KeyboardOnly, TheCrossfadeHintNeverCoversTheCrossfader)
{
    const std::string wav = MakeTone("hint.wav", 440, 20);
    main.CmAddTrackToDeck(0, AddTrack(wav, "", "Hint", "128.00"));
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_TRUE(RunLoopUntil([&] { return deck.IsLoaded(); }, 10000));
    Press(GDK_KEY_space);
    ASSERT_TRUE(RunLoopUntil([&] { return deck.GetState() == DJDeck::kPlaying; }, 10000));
    static_cast<MainTutorialHost&>(main).ShowCrossfadePopup(); // as the tutorial step does
    ASSERT_TRUE(RunLoopUntil([&] { return main.BubbleTipHasActiveBubble(); }));
    const LBubbleTip& tip = main.GetBubbleTip();
    GtkWidget* fader = CrossFader().GetView();
    int originX = 0, originY = 0, x = 0, y = 0;
    // Both boxes must be in screen coordinates to be compared. The fader's place inside the window
    // is therefore added to the window's origin: an origin of 100 and an offset of 300 give 400.
    gdk_window_get_origin(gtk_widget_get_window(main.GetGtkWindow()), &originX, &originY);
    ASSERT_TRUE(gtk_widget_translate_coordinates(fader, main.GetGtkWindow(), 0, 0, &x, &y));
    const GdkRectangle faderBox { originX + x, originY + y, gtk_widget_get_allocated_width(fader),
                                  gtk_widget_get_allocated_height(fader) };
    const GdkRectangle tipBox { tip.GetX(), tip.GetY(), tip.GetWidth(), tip.GetHeight() };
    // An empty rectangle intersects nothing, so without this the check below would pass for a tip
    // that has no size.
    ASSERT_GT(tipBox.width, 0);
    // Boxes that only touch at an edge do not count as intersecting, so a tip directly against the
    // fader passes.
    EXPECT_FALSE(gdk_rectangle_intersect(&faderBox, &tipBox, nullptr))
        << "tip " << tipBox.x << "," << tipBox.y << " " << tipBox.width << "x" << tipBox.height << "; fader "
        << faderBox.x << "," << faderBox.y << " " << faderBox.width << "x" << faderBox.height;
    main.BubbleTipHide();
}

// Load a track, set its EQ and pitch, play, crossfade, open the preferences
// and close them: keys only.
TEST_F(KeyboardOnly, ATrackIsLoadedSetPlayedAndMixedWithTheKeysAlone)
{
    const std::string wav = MakeTone("road.wav", 440, 20);
    AddTrack(wav, "", "Road", "128.00");
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    // The library list: the first row, then A loads it into deck A.
    ASSERT_TRUE(TabTo(LibraryList()));
    Press(GDK_KEY_Home);
    GtkTreeSelection* rows = gtk_tree_view_get_selection(GTK_TREE_VIEW(LibraryList()));
    // Ctrl+Space toggles the row at the cursor, so it is sent only when nothing is selected. On a
    // selected row it would clear the selection and leave A with no track to load.
    if (gtk_tree_selection_count_selected_rows(rows) == 0)
        Press(GDK_KEY_space, GDK_CONTROL_MASK);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_tree_selection_count_selected_rows(rows) == 1; }));
    Press(GDK_KEY_a);
    ASSERT_TRUE(RunLoopUntil([&] { return deck.IsLoaded(); }, 10000));
    // EQ: the low band up three steps.
    DJDeckGUI& panel = main.GetDeckPanel(0);
    DJVerticalSlider& band = panel.GetEqualizerRack().Band(0);
    ASSERT_TRUE(TabTo(band.GetView()));
    for (int i = 0; i < 3; ++i)
        Press(GDK_KEY_Up);
    // Position falls as the value grows, so three steps up from the centre at 50 end at 47.
    EXPECT_TRUE(RunLoopUntil([&] { return band.GetPosition() == 47; }));
    // Pitch: one page up.
    DJPitchSlider& pitch = panel.GetPitchSlider();
    // The pitch is compared with its own starting value, so the test does not depend on what that
    // is.
    const int pitchBefore = pitch.GetPitch();
    ASSERT_TRUE(TabTo(pitch.GetView()));
    Press(GDK_KEY_Page_Up);
    EXPECT_TRUE(RunLoopUntil([&] { return pitch.GetPitch() == pitchBefore + 10; })) << pitch.GetPitch();
    // Play: Space is deck A's Play/Pause wherever the focus is.
    Press(GDK_KEY_space);
    EXPECT_TRUE(RunLoopUntil([&] { return (deck.GetState() == DJDeck::kPlaying); }, 10000));
    // Crossfade: the hot key from the list, then End on the focused fader.
    ASSERT_TRUE(TabTo(LibraryList()));
    // From the list the test asks only for a move to the left, not for a step size. End on the
    // focused fader then has an exact result.
    const int fader = CrossFader().GetPosition();
    Press(GDK_KEY_Left);
    EXPECT_TRUE(RunLoopUntil([&] { return CrossFader().GetPosition() < fader; }));
    ASSERT_TRUE(TabTo(CrossFader().GetView()));
    Press(GDK_KEY_End);
    EXPECT_TRUE(RunLoopUntil([&] { return CrossFader().GetPosition() == DJCrossFader::kPositionMax; }));
    // Preferences through F10 and the arrows, closed with Escape.
    GtkWidget* appTitle = nullptr;
    for (GtkWidget* title : BarTitles())
        if (MenuTitleText(title) == "Vorn DJ")
            appTitle = title;
    ASSERT_NE(appTitle, nullptr);
    GtkWidget* appMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(appTitle));
    Press(GDK_KEY_F10);
    // Stops as soon as the title is selected, and the limit keeps a missing title from looping for
    // ever. The assertion after it tells the two endings apart.
    for (int i = 0; i < 20 && SelectedIn(LMainMenu::GetMenuBar()) != appTitle; ++i)
        Press(GDK_KEY_Right);
    ASSERT_EQ(SelectedIn(LMainMenu::GetMenuBar()), appTitle);
    // Gives an empty string while the drop-down has no selected item, so the loop below goes on
    // pressing Down until the item's text matches.
    const auto selectedText = [&] {
        GtkWidget* item = SelectedIn(appMenu);
        return item != nullptr ? MenuTitleText(item) : std::string();
    };
    for (int i = 0; i < 20 && selectedText() != "Preferences..."; ++i)
        Press(GDK_KEY_Down);
    ASSERT_EQ(selectedText(), "Preferences...");
    bool shown = false;
    // Set up before Return opens the preferences, so that the window can be closed even if the key
    // press does not come back while it is modal. Escape goes to that window's own toplevel, since
    // Press sends to the main window.
    WhenReady([] { return LWindow::FrontmostModalWindow() != nullptr; }, [&] {
        shown = true;
        LWindow* sheet = LWindow::FrontmostModalWindow();
        SendKeyToToplevel(sheet->GetGtkWindow(), GDK_KEY_Escape, 0, true, [] { return true; });
        SendKeyToToplevel(sheet->GetGtkWindow(), GDK_KEY_Escape, 0, false, [] { return true; });
    });
    Press(GDK_KEY_Return);
    // No modal window is also the state before the preferences open, so the flag is needed to
    // prove that they were shown and then closed.
    EXPECT_TRUE(RunLoopUntil([&] { return shown && LWindow::FrontmostModalWindow() == nullptr; }, 20000));
    EXPECT_TRUE((deck.GetState() == DJDeck::kPlaying)) << "the deck played on";
}

} // namespace
