// A window's life: the modal run and its result, closing in every way,
// closing during set-up, floating windows, a modal parent held disabled,
// captions and embedded panes, and the dark background.
#include "LDialog.h"
#include "LFixedView.h"
#include "LMainWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// InitDialog posts this id and Command answers it, so a script runs from the event loop after
// set-up has returned, not from inside InitDialog.
constexpr int kActionCommand = 4242;

// A dialog that runs `action` once its modal loop is going.
class ScriptedDialog : public LDialog {
public:
    // Each script has to close the dialog before it is done with it; otherwise OpenModal has no
    // reason to return and the test hangs.
    std::function<void(ScriptedDialog&)> action;
    std::function<void(ScriptedDialog&)> onInit;
    std::function<bool()> cancelAllowed = [] { return true; };
    // Raised before the answer is given, so refused requests count too.
    int cancelAsked = 0;
    int actionRuns = 0;

    void InitDialog() override
    {
        // onInit comes before the post, so a Close made in it has already happened when the action
        // command is queued.
        if (onInit)
            onInit(*this);
        PostCommand(kActionCommand);
    }
    bool CmCancel() override
    {
        ++cancelAsked;
        return cancelAllowed();
    }
    // Ids other than kActionCommand are dropped here without a call to the base class. The OK and
    // Cancel cases below still expect the dialog to close, so those two must be handled outside
    // this override.
    void Command(int id, int) override
    {
        if (id == kActionCommand && action) {
            ++actionRuns;
            action(*this);
        }
    }
};

// The close box as the window manager sends it.
void PressCloseBox(LWindow& window)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free releases the window held by the event, hence the extra reference. The window
    // must already be realized, or there is no GdkWindow to name here.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window.GetGtkWindow())));
    event->any.send_event = TRUE;
    // Dispatch is synchronous: the close handling, CmCancel included, has run when this returns,
    // so callers can look at the window straight away.
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void DrainQueue()
{
    RunLoopUntil([] { return platform::EventLoop::Main().Count() == 0; });
}

struct CloseCase {
    const char* name;
    std::function<void(ScriptedDialog&)> close;
    // What OpenModal must return for this way of closing.
    bool expected;
};

TEST(WindowLifecycle, ModalRunReturnsTrueOnlyWhenClosedWithOk)
{
    REQUIRE_GUI();
    // Only kCmdOk gives true, whether it comes through Close or as a command. An id that is
    // neither OK nor Cancel still ends the run, but counts as not OK.
    const CloseCase cases[] = {
        { "Close('ok  ')", [](ScriptedDialog& d) { d.Close(kCmdOk); }, true },
        { "OK command", [](ScriptedDialog& d) { d.SendCommand(kCmdOk); }, true },
        { "Cancel command", [](ScriptedDialog& d) { d.SendCommand(kCmdCancel); }, false },
        { "Close()", [](ScriptedDialog& d) { d.Close(); }, false },
        { "Close(other id)", [](ScriptedDialog& d) { d.Close(LCommandCode("abcd")); }, false },
        { "close box", [](ScriptedDialog& d) { PressCloseBox(d); }, false },
    };
    for (const CloseCase& c : cases) {
        // A new dialog for each case, so that the counter and the open and closed flags start
        // fresh.
        ScriptedDialog dialog;
        dialog.action = c.close;
        EXPECT_EQ(dialog.OpenModal(nullptr, 300, 200), c.expected) << c.name;
        EXPECT_EQ(dialog.actionRuns, 1) << c.name;
        EXPECT_FALSE(dialog.HasWindow()) << c.name << ": the run ends with the window destroyed";
        EXPECT_FALSE(dialog.bOpen) << c.name;
    }
}

TEST(WindowLifecycle, CloseBoxRefusedByCancelKeepsTheWindowOpen)
{
    REQUIRE_GUI();
    ScriptedDialog dialog;
    // Captured by reference, so one action can see both answers: the first press is refused, then
    // the flag is turned and the second press closes the window.
    bool allow = false;
    bool stillOpenAfterRefusal = false;
    dialog.cancelAllowed = [&] { return allow; };
    dialog.action = [&](ScriptedDialog& d) {
        PressCloseBox(d);
        // Noted inside the action, because the window no longer exists once OpenModal has
        // returned.
        stillOpenAfterRefusal = d.HasWindow() && d.IsWindowVisible() && !d.bClosed;
        allow = true;
        PressCloseBox(d);
    };
    EXPECT_FALSE(dialog.OpenModal(nullptr, 300, 200));
    EXPECT_TRUE(stillOpenAfterRefusal);
    // Two presses, two questions: the accepted close does not ask a second time on its way out.
    EXPECT_EQ(dialog.cancelAsked, 2);
}

TEST(WindowLifecycle, CloseDuringInitDialogNeverEntersTheLoop)
{
    REQUIRE_GUI();
    ScriptedDialog dialog;
    dialog.onInit = [](ScriptedDialog& d) { d.Close(kCmdOk); };
    dialog.action = [](ScriptedDialog&) { FAIL() << "the modal loop ran"; };
    // The OK given during set-up is kept as the result although no loop ever ran.
    EXPECT_TRUE(dialog.OpenModal(nullptr, 300, 200));
    EXPECT_FALSE(dialog.HasWindow());
    // The command posted from InitDialog finds no window and is dropped.
    DrainQueue();
    EXPECT_EQ(dialog.actionRuns, 0);
}

TEST(WindowLifecycle, FloatingWindowCloseRecordsTheResultButEndsNothing)
{
    REQUIRE_GUI();
    LWindow floating;
    ASSERT_TRUE(floating.CreateResizableModelessWindow(200, 100));
    floating.SetFloating(true);
    ScriptedDialog dialog;
    bool dialogStillRunning = false;
    dialog.action = [&](ScriptedDialog& d) {
        // This runs inside the dialog's modal loop. If closing the floating window ended whatever
        // run is current, the dialog would be marked closed on the next line.
        floating.Close(kCmdOk);
        dialogStillRunning = d.HasWindow() && !d.bClosed;
        d.Close(kCmdCancel);
    };
    // False comes from the dialog's own kCmdCancel; the OK recorded by the floating window must
    // not leak into it.
    EXPECT_FALSE(dialog.OpenModal(nullptr, 300, 200));
    EXPECT_TRUE(dialogStillRunning);
    EXPECT_TRUE(floating.bResultOk);
    EXPECT_FALSE(floating.bClosed);
    EXPECT_TRUE(floating.HasWindow());
}

TEST(WindowLifecycle, ModalParentIsDisabledWhileItsChildRunsAndRestoredAfter)
{
    REQUIRE_GUI();
    struct Case {
        const char* name;
        bool parentModal;
        bool parentEnabledDuringChild;
    } cases[] = { { "modal parent", true, false }, { "modeless parent", false, true } };
    for (const Case& c : cases) {
        ScriptedDialog parent;
        // Starts as the opposite of the expected value, so the check fails if the child's action
        // never runs.
        bool enabledDuring = !c.parentEnabledDuringChild;
        bool enabledAfter = false;
        // The switch to modeless is made during set-up, before the child opens. OpenModal still
        // runs the parent and returns its result in both cases.
        parent.onInit = [&](ScriptedDialog& p) {
            if (!c.parentModal)
                p.SetModeless();
        };
        parent.action = [&](ScriptedDialog& p) {
            ScriptedDialog child;
            child.action = [&](ScriptedDialog& ch) {
                enabledDuring = p.IsWindowEnabled();
                ch.Close(kCmdOk);
            };
            EXPECT_TRUE(child.OpenModal(&p, 200, 100));
            // Read as soon as the child's run returns and while the parent is still open, so the
            // parent must be enabled again by then.
            enabledAfter = p.IsWindowEnabled();
            p.Close(kCmdOk);
        };
        EXPECT_TRUE(parent.OpenModal(nullptr, 400, 300)) << c.name;
        EXPECT_EQ(enabledDuring, c.parentEnabledDuringChild) << c.name;
        EXPECT_TRUE(enabledAfter) << c.name;
    }
}

TEST(WindowLifecycle, CaptionCopyIsCutOnACharacterBoundary)
{
    REQUIRE_GUI();
    struct Case {
        std::string caption;
        // The copy holds at most 259 bytes. For 150 two-byte characters that limit falls inside
        // the 130th, so the cut moves back to 129 * 2 = 258.
        size_t expectedBytes;
    } cases[] = {
        { std::string(300, 'a'), 259 },
        { [] { std::string s; for (int i = 0; i < 150; ++i) s += "\xC3\xA9"; return s; }(), 258 }, // "é" x 150
        { "Short", 5 },
    };
    for (const Case& c : cases) {
        LWindow window;
        ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
        window.SetCaption(c.caption.c_str());
        const std::string copy = window.GetCaptionCopy();
        EXPECT_EQ(copy.size(), c.expectedBytes);
        EXPECT_TRUE(g_utf8_validate(copy.c_str(), -1, nullptr));
        // The copy must be an exact prefix of the caption, with nothing such as an ellipsis added
        // at the cut.
        EXPECT_EQ(c.caption.compare(0, copy.size(), copy), 0);
        // Room for the longest caption here, 300 bytes and its terminator, so this buffer is not
        // what shortens the text.
        char title[600];
        window.GetCaption(title, sizeof title);
        EXPECT_EQ(std::string(title), c.caption) << "the title bar keeps the whole caption";
    }
}

TEST(WindowLifecycle, SecondEmbeddedPaneIsParked510PixelsFurtherRight)
{
    REQUIRE_GUI();
    LWindow host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(400, 300));
    // Declared after the host, so the panes are destroyed before it; the next test covers the
    // opposite order.
    LWindow first, second;
    ASSERT_TRUE(first.CreateEmbeddedWindow(host, 11));
    ASSERT_TRUE(second.CreateEmbeddedWindow(host, 12));
    GdkRectangle a {}, b {};
    ASSERT_TRUE(LFixedViewGetRect(host.GetRootView(), first.GetRootView(), a));
    ASSERT_TRUE(LFixedViewGetRect(host.GetRootView(), second.GetRootView(), b));
    // The distance between the panes is compared, so the check does not depend on where the first
    // one is parked.
    EXPECT_EQ(b.x - a.x, 510);
    EXPECT_EQ(a.y, -300);
    EXPECT_FALSE(first.bOwnsWindow);
    EXPECT_EQ(first.GetParent(), &host);
    EXPECT_STREQ(first.GetCaptionCopy(), "LEmbeddedWindow");
    // A creation call on an object that has its window shows it and fails.
    EXPECT_FALSE(first.CreateEmbeddedWindow(host, 13));
}

TEST(WindowLifecycle, HostDestroyedBeforeItsPaneLeavesThePaneSafe)
{
    REQUIRE_GUI();
    // Declared outside the block so that it outlives its host.
    LWindow pane;
    {
        LWindow host;
        ASSERT_TRUE(host.CreateResizableModelessWindow(400, 300));
        ASSERT_TRUE(pane.CreateEmbeddedWindow(host, 11));
    }
    // The pane object is still alive but must have let go of its widgets when the host took them
    // down.
    EXPECT_FALSE(pane.HasWindow());
    EXPECT_EQ(pane.GetRootView(), nullptr);
    pane.SendCommand(5); // nothing to reach, nothing read
}

TEST(WindowLifecycle, WindowsAreDarkByDefault)
{
    REQUIRE_GUI();
    ScriptedDialog dialog;
    // Starts white, which fails all three channel checks, so an action that never draws cannot
    // pass.
    uint32_t pixel = 0xFFFFFF;
    dialog.action = [&](ScriptedDialog& d) {
        // Until layout has given the view its full width, the pixel read below could lie outside
        // the drawn area.
        RunLoopUntil([&] { return gtk_widget_get_allocated_width(d.GetRootView()) >= 300; });
        cairo_surface_t* image = RenderRootView(d);
        // The middle of the 300 by 200 window.
        pixel = PixelAt(image, 150, 100);
        SaveScreenshot(image, "LDialog-empty");
        cairo_surface_destroy(image);
        d.Close(kCmdOk);
    };
    EXPECT_TRUE(dialog.OpenModal(nullptr, 300, 200));
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    EXPECT_LT(r, 0x40);
    EXPECT_LT(g, 0x40);
    EXPECT_LT(b, 0x40);
}

TEST(WindowLifecycle, MainWindowCaptionNamesTheProductAndTheDocument)
{
    REQUIRE_GUI();
    struct Shell : LMainWindow {
        void CmSettings() override { }
    } shell;
    ASSERT_TRUE(shell.MainWindowInitWindow());
    // An empty path leaves the product name alone, a path is cut to its last component, and the
    // asterisk goes before the whole caption, not before the file name.
    struct Case {
        const char* path;
        bool modified;
        const char* caption;
    } cases[] = {
        { "", false, "Vorn DJ" },
        { "/music/sets/friday.m3u", false, "Vorn DJ - friday.m3u" },
        { "friday.m3u", true, "*Vorn DJ - friday.m3u" },
    };
    for (const Case& c : cases) {
        shell.SetCaptionDefaultDocument(c.path, c.modified);
        EXPECT_STREQ(shell.GetCaptionCopy(), c.caption) << c.path;
    }
    int width = 0, height = 0;
    shell.GetClientSize(width, height);
    EXPECT_EQ(width, LMainWindow::kDefaultWidth);
    EXPECT_EQ(height, LMainWindow::kDefaultHeight);
}

} // namespace

TEST(WindowLifecycle, ATitleBarShowsTheCaptionGivenBeforeOpeningOrTheProductsName)
{
    REQUIRE_GUI();
    const struct {
        const char* given; // before the window exists; null: none
        const char* shown;
    } rows[] = {
        { "Optional Programs and Extras", "Optional Programs and Extras" },
        { nullptr, "Vorn DJ" },
    };
    for (const auto& row : rows) {
        ScriptedDialog dialog;
        std::string title;
        // The null row makes no call at all, so it tests a dialog whose caption was never set.
        if (row.given != nullptr)
            dialog.SetCaption(row.given);
        std::string emptied;
        dialog.action = [&](ScriptedDialog& d) {
            // The title string belongs to the window and is replaced by the next SetCaption, so it
            // is copied here.
            title = gtk_window_get_title(GTK_WINDOW(d.GetGtkWindow()));
            // An empty caption given later never leaves the title bar empty.
            d.SetCaption("");
            emptied = gtk_window_get_title(GTK_WINDOW(d.GetGtkWindow()));
            d.Close();
        };
        dialog.OpenModal(nullptr, 300, 200);
        EXPECT_EQ(title, row.shown);
        EXPECT_EQ(emptied, "Vorn DJ");
    }
}
