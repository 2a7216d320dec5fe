// The button strips under the DJ lists: placement by width and by the
// buttons present, enabling by the owner's flags (disabled drawn down), one
// action per press wherever it is released, and tips naming assigned keys.
#include "DJThemeTables.h"
#include "LInterWinMessageHandler.h"
#include "LKey.h"
#include "VAudioBottomPanel.h"
#include "VBottomPanelButtons.h"
#include "VEffectBottomPanel.h"
#include "VSoundClipBottomPanel.h"
#include "VVideoBottomPanel.h"
#include "support/ControlTestWindow.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Buttons 16 high are centred in it, at (28 - 16) / 2 = 6.
constexpr int kStripHeight = 28;

// The owner: records commands (ControlTestWindow) and messages.
class Owner : public ControlTestWindow, public LInterWinMessageHandler {
public:
    std::vector<int> messages;
    // Keeps only the message's id; the tests do not look at the two other values.
    void EvInterWinMessage(int id, long, long) override { messages.push_back(id); }
};

// Packs a colour as 0xRRGGBB, the form in which PixelAt results are compared: 100, 100, 100 gives
// 0x646464.
uint32_t Packed(const DJThemeTables::RGB& c)
{
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// Lets a failed comparison print the rectangle in readable form.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

class BottomPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(owner.CreateResizableModelessWindow(1100, 100));
        // The owner is both the window that gets commands and the handler that gets messages, so
        // one object records the two kinds.
        owner.SetInterWinMessageHandler(&owner);
    }
    void TearDown() override { DJTheme::DestroyInstance(); }

    Rect At(const LWindow& strip, int id) const
    {
        // Zeroed first, so a control that gives no position compares as an empty rectangle.
        Rect r {};
        strip.GetControlPixels(id, r.x, r.y, r.width, r.height);
        return r;
    }
    static bool Sensitive(const LWindow& strip, int id) { return gtk_widget_get_sensitive(strip.FindControl(id)); }

    // The face colour inside the button (clear of its caption and frames).
    uint32_t Face(LWindow& strip, int id)
    {
        const Rect r = At(strip, id);
        // Renders the strip again on each call, so the colour is that of the button's present
        // state.
        cairo_surface_t* surface = RenderRootView(strip);
        const uint32_t pixel = PixelAt(surface, r.x + 3, r.y + 3);
        cairo_surface_destroy(surface);
        return pixel;
    }

    Owner owner;
};

using Strip = VSoundClipBottomPanel;

// Types one letter into the strip's search box, as the keyboard would.
bool TypeIntoSearch(LWindow& strip, Owner& owner, unsigned keyval)
{
    // The key is sent to the owner window, so the search input must have the focus to receive it.
    strip._SetFocus(strip.FindControl(VBottomPanel::kSearchInputId));
    return SendKey(owner, keyval, 0, true, [&] { return !owner.messages.empty(); });
}

TEST_F(BottomPanel, SampleStripPlacesImportNextToSearchAndHidesExportWhenNarrow)
{
    Strip strip;
    ASSERT_TRUE(strip.Init(owner));
    strip.MovePixels(0, 0, 1000, kStripHeight);
    const int text = VBottomPanel::SearchTextWidth(strip);
    // The positions after the label depend on the measured width of its text. This check makes
    // sure a real width came back before it is used.
    ASSERT_GT(text, 20);
    const int threshold = text + Strip::kNarrowBeyondText;
    const int y = (kStripHeight - 16) / 2;
    // Buttons are 75 wide with a gap of 5, so they start 80 apart: 10, 90, 170, 250.
    EXPECT_EQ(At(strip, 1344), (Rect { 10, y, 75, 16 }));
    EXPECT_EQ(At(strip, 1345), (Rect { 90, y, 75, 16 }));
    EXPECT_EQ(At(strip, 1346), (Rect { 170, y, 75, 16 }));
    EXPECT_EQ(At(strip, 1361), (Rect { 250, y, 75, 16 }));
    EXPECT_EQ(At(strip, VBottomPanel::kSearchLabelId), (Rect { 350, y, text + 5, 16 }));
    const Rect search = At(strip, VBottomPanel::kSearchInputId);
    EXPECT_GE(search.x, text + 355) << "the input's own frame may inset it a little";
    EXPECT_LE(search.x, text + 355 + 3);
    EXPECT_EQ(search.y, (kStripHeight - 18) / 2);

    // At the threshold itself the strip is still wide; one pixel less makes it narrow. When wide,
    // import keeps 255 from the right edge and export 130, so at 1000 they stand at 745 and 870.
    // When narrow, import stays at a fixed place after the search box whatever the width. The last
    // row goes from wide back to narrow, so export has to be hidden again.
    struct Case {
        int width;
        bool narrow;
        int importX;
    } cases[] = {
        { threshold - 1, true, text + 510 },
        { threshold, false, threshold - 255 },
        { 1000, false, 1000 - 255 },
        { 400, true, text + 510 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        strip.MovePixels(0, 0, c.width, kStripHeight);
        EXPECT_EQ(strip.IsNarrow(), c.narrow);
        EXPECT_EQ(At(strip, 1358).x, c.importX);
        EXPECT_EQ(strip.IsControlShown(1347), !c.narrow) << "export";
        if (!c.narrow) {
            EXPECT_EQ(At(strip, 1347).x, c.width - 130);
        }
    }
}

TEST_F(BottomPanel, SampleStripEnablesByTheOwnersFlagsAndDrawsDisabledButtonsDown)
{
    Strip strip;
    ASSERT_TRUE(strip.Init(owner));
    strip.MovePixels(0, 0, 1000, kStripHeight);
    owner.ShowWindow(true);
    // Waits until the strip is really on screen before its pixels are read.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(strip.FindControl(1347)); }));
    const uint32_t up = Packed(DJThemeTables::kBrushes[16]);
    const uint32_t down = Packed(DJThemeTables::kBrushes[17]);
    // If the two faces had the same colour, the checks below could not tell them apart.
    ASSERT_NE(up, down);

    // Add, download and import follow bCanAdd, remove follows bHasSelection, and clear and export
    // follow bHasRows. The three rows set each flag both ways.
    struct Case {
        const char* name;
        bool canAdd, hasRows, hasSelection;
        bool add, remove, clear, download, import, exportList; // enabled
    } cases[] = {
        { "32 clips, one selected", false, true, true, false, true, true, false, false, true },
        { "no clips", true, false, false, true, false, false, true, true, false },
        { "clips, none selected", true, true, false, true, false, true, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip.bCanAdd = c.canAdd;
        strip.bHasRows = c.hasRows;
        strip.bHasSelection = c.hasSelection;
        // Changing the flags has no effect on the buttons until this call.
        strip.EnableControls();
        const std::pair<int, bool> expected[] = { { 1344, c.add },      { 1345, c.remove }, { 1346, c.clear },
                                                  { 1361, c.download }, { 1358, c.import }, { 1347, c.exportList } };
        for (const auto& [id, enabled] : expected) {
            SCOPED_TRACE(id);
            EXPECT_EQ(Sensitive(strip, id), enabled);
            // A disabled control is painted at half strength: drawn down it
            // stays darker than the up face would (B17 100 against B16 186).
            const uint32_t face = Face(strip, id);
            // The shift leaves the red part only. 93 is half of the up face's 186, so a button
            // that was disabled but still drawn up would not get below it.
            if (enabled)
                EXPECT_EQ(face, up);
            else
                EXPECT_LT(face >> 16, 93u) << std::hex << face;
        }
    }
    // The rows flag is still set from the last case and the selection flag is not, so with adding
    // barred only clear and export are enabled in the picture.
    strip.bCanAdd = false;
    strip.EnableControls();
    cairo_surface_t* surface = RenderRootView(strip);
    SaveScreenshot(surface, "BottomPanelSampleStrip32Clips");
    cairo_surface_destroy(surface);
}

TEST_F(BottomPanel, SampleStripButtonsActOnceOnReleaseWhereverThePointerIs)
{
    Strip strip;
    ASSERT_TRUE(strip.Init(owner));
    strip.MovePixels(0, 0, 1000, kStripHeight);
    strip.bHasRows = strip.bHasSelection = true;
    strip.EnableControls();
    GtkWidget* lastShown = strip.FindControl(1347);
    ASSERT_TRUE(ShowAndWait(owner, lastShown));
    const uint32_t down = Packed(DJThemeTables::kBrushes[17]);

    // The first four buttons send a message and the last two a command. The other list is expected
    // to stay empty, so a button that sent both would fail.
    struct Case {
        int id;
        std::vector<int> messages, commands;
    } cases[] = {
        { 1344, { Strip::kMessageAdd }, {} },    { 1345, { Strip::kMessageRemove }, {} },
        { 1346, { Strip::kMessageClear }, {} },  { 1361, { Strip::kMessageDownload }, {} },
        { 1358, {}, { Strip::kCommandImport } }, { 1347, {}, { Strip::kCommandExport } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        owner.messages.clear();
        owner.commands.clear();
        GtkWidget* button = strip.FindControl(c.id);
        SendButton(button, GDK_BUTTON_PRESS, 1, 5, 5);
        EXPECT_TRUE(owner.messages.empty() && owner.commands.empty()) << "nothing acts on the press";
        EXPECT_EQ(Face(strip, c.id), down) << "held down";
        // The first release is far outside the button and still has to act. The second, inside it
        // but without a press before it, must add nothing, so each list ends with one entry.
        SendButton(button, GDK_BUTTON_RELEASE, 1, 600, 60);
        SendButton(button, GDK_BUTTON_RELEASE, 1, 5, 5);
        EXPECT_EQ(owner.messages, c.messages);
        EXPECT_EQ(owner.commands, c.commands);
        EXPECT_NE(Face(strip, c.id), down) << "up again";
    }

    // Cleared before the text is set from code. The single message expected after the typed key
    // therefore also shows that SetSearchString announces nothing.
    owner.messages.clear();
    strip.SetSearchString("kick");
    char text[VBottomPanel::kSearchBytes];
    strip.GetSearchString(text);
    EXPECT_STREQ(text, "kick");
    strip.SetFocusToSearchInput();
    EXPECT_TRUE(SendKey(owner, GDK_KEY_s, 0, true, [&] { return !owner.messages.empty(); }));
    EXPECT_EQ(owner.messages, (std::vector<int> { Strip::kMessageSearchChanged })) << "typed change";
    strip.ClearSearchString();
    strip.GetSearchString(text);
    EXPECT_STREQ(text, "");
}

TEST_F(BottomPanel, TipsNameTheKeyOnlyOfCommandsThatHaveOne)
{
    Strip strip;
    ASSERT_TRUE(strip.Init(owner));
    // The texts are there before UpdateToolTips has been called.
    EXPECT_STREQ(LWindow::GetToolText(strip.FindControl(1361)), "Download samples from the ORV Sound Library");
    // The table pairs a key with a command number, not with a button id: 1398 puts Ctrl+O into the
    // tip of button 1344.
    const LKeyToCommandMap keys[] = {
        { LKey::Char(u'O', LKey::kModCtrl), 1398 }, // add samples
        { LKey::Char(u'D', LKey::kModCtrl), 1399 }, // clear samples
    };
    // The expected text is built from the key's own description, so the test does not depend on
    // how a key is spelled out.
    char ctrlO[LKey::kDescriptionBytes], ctrlD[LKey::kDescriptionBytes];
    keys[0].key.GetDescription(ctrlO);
    keys[1].key.GetDescription(ctrlD);
    strip.UpdateToolTips(keys, 2);
    EXPECT_EQ(std::string(LWindow::GetToolText(strip.FindControl(1344))), std::string("Add sample(s) (") + ctrlO + ")");
    EXPECT_STREQ(LWindow::GetToolText(strip.FindControl(1345)), "Remove sample(s)");
    EXPECT_EQ(std::string(LWindow::GetToolText(strip.FindControl(1346))),
              std::string("Clear all sample(s) from the list (") + ctrlD + ")");
    // Passes only the second entry. A tip has to be rebuilt from its plain text, or the old key
    // would stay in it.
    strip.UpdateToolTips(keys + 1, 1);
    EXPECT_STREQ(LWindow::GetToolText(strip.FindControl(1344)), "Add sample(s)") << "the key was taken away";
}

TEST_F(BottomPanel, LibraryStripClosesUpOverAbsentButtons)
{
    const int y = (kStripHeight - 16) / 2;
    // A command of 0 or -1 means that the button is absent. Each missing button at the left moves
    // what follows by 80: without add, remove moves from 90 to 10 and the search label from 265 to
    // 185. Without export, import takes its place at 870 and the label stays.
    struct Case {
        const char* name;
        int commands[VBottomPanelBase::kButtonCount];
        int addX, removeX, clearX, exportX, importX; // -1: hidden
        int searchLabelX;
    } cases[] = {
        { "all", { 1397, 1406, 1407, 1408, 1403 }, 10, 90, 170, 870, 745, 25 + 240 },
        { "no add", { 0, 1406, 1407, 1408, 1403 }, -1, 10, 90, 870, 745, 25 + 160 },
        { "no remove", { 1397, -1, 1407, 1408, 1403 }, 10, -1, 90, 870, 745, 25 + 160 },
        { "only clear", { 0, 0, 1407, 1408, 1403 }, -1, -1, 10, 870, 745, 25 + 80 },
        { "no export", { 1397, 1406, 1407, 0, 1403 }, 10, 90, 170, -1, 870, 25 + 240 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VAudioBottomPanel strip;
        // The commands are set before Init and MovePixels, since they decide which buttons are
        // shown and where.
        std::copy(std::begin(c.commands), std::end(c.commands), strip.iCommands);
        ASSERT_TRUE(strip.Init(owner));
        strip.MovePixels(0, 0, 1000, kStripHeight);
        const int expected[] = { c.addX, c.removeX, c.clearX, c.exportX, c.importX };
        for (int b = 0; b < VBottomPanelBase::kButtonCount; ++b) {
            SCOPED_TRACE(VBottomPanelBase::kIds[b]);
            EXPECT_EQ(strip.IsControlShown(VBottomPanelBase::kIds[b]), expected[b] >= 0);
            if (expected[b] >= 0) {
                EXPECT_EQ(At(strip, VBottomPanelBase::kIds[b]).x, expected[b]);
            }
        }
        EXPECT_EQ(At(strip, VBottomPanel::kSearchLabelId).x, c.searchLabelX);
        EXPECT_EQ(At(strip, VBottomPanel::kSearchLabelId).y, y);
        // The cases share one owner, so the strip is taken down before the next one is built in
        // it.
        strip.Destroy();
    }
}

TEST_F(BottomPanel, LibraryStripSendsItsCommandsAndSearchChanges)
{
    VAudioBottomPanel strip;
    ASSERT_TRUE(strip.Init(owner));
    strip.MovePixels(0, 0, 1000, kStripHeight);
    strip.bHasRows = strip.bHasSelection = true;
    strip.EnableControls();
    ASSERT_TRUE(ShowAndWait(owner, strip.FindControl(1358)));
    cairo_surface_t* surface = RenderRootView(strip);
    SaveScreenshot(surface, "BottomPanelLibraryStrip");
    cairo_surface_destroy(surface);
    for (int b = 0; b < VBottomPanelBase::kButtonCount; ++b) {
        owner.commands.clear();
        GtkWidget* button = strip.FindControl(VBottomPanelBase::kIds[b]);
        SendButton(button, GDK_BUTTON_PRESS, 1, 5, 5);
        // Released to the left of the button, at a negative x; the command is still sent once.
        SendButton(button, GDK_BUTTON_RELEASE, 1, -40, 5);
        EXPECT_EQ(owner.commands, (std::vector<int> { strip.iCommands[b] }));
    }
    owner.messages.clear();
    EXPECT_TRUE(TypeIntoSearch(strip, owner, GDK_KEY_d));
    // Looks for the message among those received, so others may come along with it.
    EXPECT_NE(std::find(owner.messages.begin(), owner.messages.end(), VAudioBottomPanel::kMessageSearchChanged),
              owner.messages.end());
    unsigned long none = 0;
    // An empty key table may be passed as a null pointer with a count of 0; the tips then show
    // their plain text.
    strip.UpdateToolTips(nullptr, none);
    EXPECT_STREQ(LWindow::GetToolText(strip.FindControl(1344)), "Add Music File(s)");
}

TEST_F(BottomPanel, EffectStripSitsBelowItsTopLineAndSendsTheEffectCommands)
{
    VEffectBottomPanel strip;
    ASSERT_TRUE(strip.Init(owner));
    strip.MovePixels(0, 0, 1000, kStripHeight);
    // The extra pixel makes room for the top line: (28 - 17) / 2 is 5 in whole numbers, plus 1
    // gives 6.
    EXPECT_EQ(At(strip, 1697), (Rect { 10, (kStripHeight - 17) / 2 + 1, 75, 16 }));
    EXPECT_EQ(At(strip, 1712).x, 1000 - 255);
    EXPECT_EQ(At(strip, 1709).x, 1000 - 130);
    // Only these two flags are set, which is why 1706 and 1709 are expected to stay disabled
    // below, while import needs neither.
    strip.bCanAdd = strip.bCanRemove = true;
    strip.EnableControls();
    ASSERT_TRUE(ShowAndWait(owner, strip.FindControl(1709)));
    cairo_surface_t* surface = RenderRootView(strip);
    SaveScreenshot(surface, "BottomPanelEffectStrip");
    EXPECT_EQ(PixelAt(surface, 500, 0), 0x838383u) << "P18 top line";
    EXPECT_EQ(PixelAt(surface, 500, 1), 0x424242u) << "C13 face";
    cairo_surface_destroy(surface);
    const std::pair<int, bool> usable[] = { { 1697, true }, { 1700, true }, { 1706, false }, { 1709, false },
                                            { 1712, true } };
    for (const auto& [id, enabled] : usable)
        EXPECT_EQ(Sensitive(strip, id), enabled) << id;
    // Only the enabled buttons are clicked. The same index picks the button's id and the command
    // it must send.
    for (int b : { VEffectBottomPanel::kAdd, VEffectBottomPanel::kRemove, VEffectBottomPanel::kImport }) {
        owner.commands.clear();
        GtkWidget* button = strip.FindControl(VEffectBottomPanel::kIds[b]);
        SendButton(button, GDK_BUTTON_PRESS, 1, 5, 5);
        SendButton(button, GDK_BUTTON_RELEASE, 1, 5, 5);
        EXPECT_EQ(owner.commands, (std::vector<int> { VEffectBottomPanel::kCommands[b] }));
    }
    owner.commands.clear();
    // Hands the command to the strip directly, with no button press before it.
    strip.Command(1710, 0);
    EXPECT_TRUE(owner.commands.empty()) << "export acts only after its press";
    const LKeyToCommandMap keys[] = { { LKey::Char(u'E', LKey::kModCtrl), 1697 } };
    // The tips look up keys by these command numbers, so they are set before the update. 1697 has
    // a key in the table and 1700 has none, so only the first tip names one.
    strip.iAddCommand = 1697;
    strip.iRemoveCommand = 1700;
    strip.UpdateToolTips(keys, 1);
    char description[LKey::kDescriptionBytes];
    keys[0].key.GetDescription(description);
    EXPECT_EQ(std::string(LWindow::GetToolText(strip.FindControl(1697))),
              std::string("Add Selected Effect (") + description + ")");
    EXPECT_STREQ(LWindow::GetToolText(strip.FindControl(1700)), "Delete Selected Effect");
}

TEST_F(BottomPanel, VideoStripEnablesByItsFlagsAndSendsTheVideoCommands)
{
    VVideoBottomPanel strip;
    ASSERT_TRUE(strip.Init(owner));
    strip.MovePixels(0, 0, 1000, kStripHeight);
    // The fourth place in the row: 10 + 3 * 80.
    EXPECT_EQ(At(strip, 1755).x, 250);
    ASSERT_TRUE(ShowAndWait(owner, strip.FindControl(1347)));
    // With no flag set, only the first and the fifth button can be used.
    const bool none[] = { true, false, false, false, true, false };
    for (int b = 0; b < VVideoBottomPanel::kButtonCount; ++b)
        EXPECT_EQ(Sensitive(strip, VVideoBottomPanel::kIds[b]), none[b]) << VVideoBottomPanel::kIds[b];
    // With rows and a selection reported, the loop below clicks each button in turn and expects
    // exactly its own command.
    strip.bHasRows = strip.bHasSelection = true;
    strip.EnableControls();
    cairo_surface_t* surface = RenderRootView(strip);
    SaveScreenshot(surface, "BottomPanelVideoStrip");
    cairo_surface_destroy(surface);
    for (int b = 0; b < VVideoBottomPanel::kButtonCount; ++b) {
        owner.commands.clear();
        GtkWidget* button = strip.FindControl(VVideoBottomPanel::kIds[b]);
        SendButton(button, GDK_BUTTON_PRESS, 1, 5, 5);
        SendButton(button, GDK_BUTTON_RELEASE, 1, 5, 5);
        EXPECT_EQ(owner.commands, (std::vector<int> { VVideoBottomPanel::kCommands[b] }));
    }
}

} // namespace
