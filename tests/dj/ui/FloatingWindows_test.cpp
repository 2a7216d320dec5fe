// The floating list windows: opened once from their settings section (the
// minimum size, the monitor's work area), shown again where they were, docked
// by the close box through the main window, geometry stored at tear-down
// even while hidden, the main window's shortcuts except in a search box,
// everything the panel sends passed on, and only local files from drops.
#include "DJThemeTables.h"
#include "LDragDropHandler.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LKey.h"
#include "LMenu.h"
#include "LStatusBar.h"
#include "LUserSetting.h"
#include "VAudioBottomPanel.h"
#include "VBottomPanelButtons.h"
#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"
#include "VSoundProcessChain.h"
#include "support/ControlTestWindow.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The library's playlist as the floating window sees it: only its address.
class LPlayList {
public:
    int tag = 0;
};

namespace {

// The id ties three places together: InitDialog creates the area, LayoutControls sizes it, and the
// shortcut test gives it the focus to leave the search box.
constexpr int kListAreaId = 900;
// LayoutControls takes this off the bottom of the panel: a panel 640 high gets a list of 612 and a
// strip that starts at y = 612.
constexpr int kStripHeight = 28;
constexpr int kShortcutCommand = 5001;
// The stored sizes in the tests lean on this minimum: 800 x 400 has to fall below it so that it is
// raised, while 1150 x 660 must not, since that size is expected back unchanged.
constexpr int kMinClientWidth = VFloatingWindow::kWidthUnits * 8;
constexpr int kMinClientHeight = (VFloatingWindow::kHeightUnits + 2) * 17;

// A panel with what the windows need from a real one: a pane with an area
// for its list, the library's strip with the search box, and everything it
// hears passed on to its parent, as the real panels do.
template <class Interface>
class StandInPanel : public LEmbeddedWindow, public LInterWinMessageHandler, public Interface {
public:
    // The panel has no window yet after construction; that comes with InitPanel, so a floating
    // window that is built but not opened owns a panel without a root view.
    StandInPanel() : LEmbeddedWindow(false, false) { }
    // In a destructor the call resolves to this class's own DestroyPanel, and the strip, being a
    // member, is still alive while the body runs.
    ~StandInPanel() override { DestroyPanel(); }

    bool InitPanel(LWindow& host) override
    {
        // Counted so that a test can tell a window shown again from a panel built a second time.
        ++inits;
        return Init(host);
    }
    void DestroyPanel() override
    {
        // The check lets DestroyPanel be called on a panel that was not initialised, as happens in
        // the close box test, where two of the three windows are not opened in a pass.
        if (GetRootView() != nullptr)
            Destroy();
    }
    void MovePanel(int x, int y, int width, int height) override
    {
        // Keeps the rectangle the window asked for, so tests compare the window's own arithmetic
        // and not what the toolkit made of it.
        placed = { x, y, width, height };
        MovePixels(x, y, width, height);
    }
    void UpdateToolTips() override { ++tipUpdates; }

    void InitDialog() override
    {
        // The 10 x 10 size is a placeholder until LayoutControls runs with the panel's real size.
        AddArea(*this, kListAreaId, 0, 0, 10, 10);
        strip.Init(*this);
        // Registers the panel for the strip's two search messages, which EvInterWinMessage then
        // hands to the parent. Without this the typing test would wait in vain for
        // kMessageSearchChanged at the main window.
        for (int id : { VAudioBottomPanel::kMessageSearchChanged, VAudioBottomPanel::kMessageSearchFocus })
            HandleInterWinMessage(*this, id);
    }
    // The position arguments are ignored because the children are placed relative to the panel,
    // whose own place MovePanel has set.
    void LayoutControls(int, int, int width, int height) override
    {
        MoveControlPixels(kListAreaId, 0, 0, width, height - kStripHeight);
        strip.MovePixels(0, height - kStripHeight, width, kStripHeight);
    }
    // The id alone goes up; the command's value is dropped here.
    void Command(int id, int) override { SendParentCommand(id); }
    void EvInterWinMessage(int id, long a, long b) override { SendParentInterWinMessage(id, a, b); }

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    } placed;
    int inits = 0, tipUpdates = 0;
    VAudioBottomPanel strip;
};

class LibraryPanel : public StandInPanel<VFloatingLibraryPanel> {
public:
    // Appends instead of overwriting, so a second binding would show up as a second entry, even
    // one with the same playlist.
    void BindPlaylist(LWindow& window, LPlayList& playlist) override
    {
        reportTo.push_back(&window);
        playlists.push_back(&playlist);
    }
    std::vector<LWindow*> reportTo;
    std::vector<LPlayList*> playlists;
};

// Records what the effects window hands over while it opens. The pointers are kept for comparison
// and are not followed.
class EffectsPanel : public StandInPanel<VFloatingEffectsPanel> {
public:
    // The order add, remove, clear is what the close box test compares with 1697, 1700, 1706.
    void SetTipCommands(int add, int remove, int clear) override { tipCommands = { add, remove, clear }; }
    void BindChain(VSoundProcessChain& chain, VSoundProcessChainNotify*) override { chains.push_back(&chain); }
    std::vector<int> tipCommands;
    std::vector<VSoundProcessChain*> chains;
};

// The main window: records commands and messages, reads dropped files as
// its own lists would, and docks (hides) a floating window on its close
// command.
class MainStandIn : public ControlTestWindow, public LInterWinMessageHandler {
public:
    // The values as they arrived; for a drop message a is a pointer, which tests should not follow
    // after the handler has returned.
    struct Message {
        int id;
        long a, b;
    };
    void EvInterWinMessage(int id, long a, long b) override
    {
        // Recorded before the payload is looked at, so a drop message with a = 0 still counts as
        // received.
        messages.push_back({ id, a, b });
        // The payload travels as an address inside a long. The relay test sends the drop id with
        // 0, and the check keeps that from being read as a record.
        if (a != 0 && (id == VFloatingPlaylistWindow::kMessageDropFiles ||
                       id == VFloatingSoundClipWindow::kMessageDropFiles)) {
            // Paths and URIs are copied into strings during the call, so the tests can compare
            // them later without relying on how long the record lives.
            const auto* files = reinterpret_cast<const LDroppedFileData*>(a);
            droppedUris.insert(droppedUris.end(), files->uris.begin(), files->uris.end());
            for (LDroppedFilesIterator it(*files); !it.Done(); it.Next())
                droppedPaths.emplace_back(it.path);
        }
    }
    void Command(int id, int value) override
    {
        // The base class does the recording that fills commands; it runs first so the close
        // command is on record before the window hides.
        ControlTestWindow::Command(id, value);
        if (docking != nullptr && id == docking->GetCloseCommand())
            docking->HideFloatingWindow();
    }
    std::vector<Message> messages;
    std::vector<std::string> droppedPaths, droppedUris;
    // Not owned. The close box test sets it for one pass and resets it before that pass's windows
    // are destroyed, since Command would otherwise call through a dangling pointer.
    VFloatingWindow* docking = nullptr;
};

// Pairs the frame's position with the client size above the status bar, the same pairing the tests
// expect in the X, Y, Width and Height settings.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

std::string Setting(const char* section, const char* name)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(section, name, "", value);
    return value;
}

// A null argument leaves its key out of the section, which is how the first case of the opening
// test gets a window with nothing stored.
void StoreGeometry(const char* section, const char* x, const char* y, const char* width, const char* height)
{
    // Clearing the whole section also removes keys not listed below, such as Maximized, so a
    // window closed in an earlier pass cannot influence the next one.
    LUserSettingDeleteSection(section);
    const char* names[] = { "X", "Y", "Width", "Height" };
    const char* values[] = { x, y, width, height };
    for (int i = 0; i < 4; ++i)
        if (values[i] != nullptr)
            LUserSettingSetString(section, names[i], values[i]);
}

// Gives 0xRRGGBB, the layout of a rendered pixel once its top byte is masked off: r = 16, g = 32,
// b = 48 becomes 0x102030.
uint32_t Packed(const DJThemeTables::RGB& c)
{
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

class FloatingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // The main window has to exist before the floating ones, which take it as owner and as the
        // receiver of their commands.
        ASSERT_TRUE(main.CreateResizableModelessWindow(300, 200));
        main.SetInterWinMessageHandler(&main);
        // No menu is installed, just the key table, which is enough for the floating windows to
        // find the main window's shortcut.
        LMainMenu::SetMenuFromMainWindow(main, nullptr, 0, kKeys, std::size(kKeys));
        // A pane or handler that outlives its window shows as the object
        // system's warnings about stale pointers.
        objectWarnings = 0;
        // The callback captures nothing because the C interface takes a plain function pointer;
        // the counter it raises is therefore static and has to be reset for each test.
        logHandler = g_log_set_handler("GLib-GObject", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                       [](const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++objectWarnings; },
                                       nullptr);
        // DropUris uses a drag context with no real drag behind it, so the calls that would answer
        // or query one are replaced. The third returns true, as if the data had been requested,
        // and the test then delivers that data itself.
        savedPlatform = LDragDropHandlerHolder::platform;
        LDragDropHandlerHolder::platform = {
            [](_GdkDragContext*, bool, uint32_t) { },
            [](_GdkDragContext*, bool, uint32_t) { },
            [](_GtkWidget*, _GdkDragContext*, uint32_t) { return true; },
        };
    }
    void TearDown() override
    {
        // The platform table is shared by the whole process, so later tests would run on the stubs
        // if it were not put back.
        LDragDropHandlerHolder::platform = savedPlatform;
        // Withdraws the key table and the reference to main, which is destroyed with the fixture
        // right after this.
        LMainMenu::SetMenuFromMainWindow(main, nullptr, 0, nullptr, 0);
        // The test body's local windows are already gone here, so warnings from their destruction
        // have been counted; those from main, a member, come after the handler is removed.
        g_log_remove_handler("GLib-GObject", logHandler);
        EXPECT_EQ(objectWarnings, 0) << "windows and their panes went cleanly";
    }

    // Opened, mapped and laid out.
    bool OpenLibrary(VFloatingPlaylistWindow& window, const char* section, LPlayList& playlist)
    {
        // main is passed twice: once as the owner window and once as the window the panel's
        // playlist reports to.
        window.Open(&main, section, main, playlist, VFloatingPlaylistWindow::kCloseCommand);
        return Settled(window);
    }
    // Waits for two things, as a mapped window may not have had its first layout yet, and sizes
    // read before that would mean nothing.
    static bool Settled(VFloatingWindow& window)
    {
        // HasWindow is tested first so that a failed Open gives false at once instead of asking
        // GTK about a missing widget.
        return window.HasWindow() && RunLoopUntil([&] {
                   GtkWidget* top = window.GetGtkWindow();
                   return gtk_widget_get_mapped(top) && window.lastWidth > 0;
               });
    }
    // The client area above the status bar, and the frame's place.
    static Geometry Current(const VFloatingWindow& window)
    {
        Geometry g;
        window.GetWindowPosition(g.x, g.y);
        window.GetClientSizeMinusToolbarMinusStatusBar(g.width, g.height);
        return g;
    }
    // Polls because the window manager applies a size some time after it was asked for; a direct
    // comparison could still see the old one.
    static bool Reaches(const VFloatingWindow& window, int width, int height)
    {
        return RunLoopUntil([&] {
            const Geometry g = Current(window);
            return g.width == width && g.height == height;
        });
    }
    // Kept apart from the size, because a move and a resize can take effect at different moments.
    static bool ReachesPlace(const VFloatingWindow& window, int x, int y)
    {
        return RunLoopUntil([&] {
            const Geometry g = Current(window);
            return g.x == x && g.y == y;
        });
    }

    // A drag of uris as "text/uri-list" dropped in the middle of top, through
    // the window's own drag signals.
    static void DropUris(GtkWidget* top, const std::vector<std::string>& uris)
    {
        // The text/uri-list format ends each entry with a carriage return and a line feed, the
        // last one included.
        std::string list;
        for (const std::string& uri : uris)
            list += uri + "\r\n";
        // A bare context, made without a source or a running drag; it serves as the identity that
        // the three signals share.
        GdkDragContext* drag = GDK_DRAG_CONTEXT(g_object_new(GDK_TYPE_DRAG_CONTEXT, nullptr));
        const int x = 200, y = 200;
        gboolean handled = FALSE;
        // Motion, drop and data follow in the order of a real drag. Emission is synchronous, so
        // the window's handlers have finished when DropUris returns and callers need not run the
        // loop.
        g_signal_emit_by_name(top, "drag-motion", drag, x, y, 0u, &handled);
        g_signal_emit_by_name(top, "drag-drop", drag, x, y, 0u, &handled);
        // The toolkit's selection record, as a drag's data arrives.
        struct {
            // The fields must keep the order and types of GTK's own GtkSelectionData, since
            // handlers read this memory through that type. The data pointer refers to list, which
            // therefore has to outlive the emission; format 8 means the length counts bytes.
            GdkAtom selection, target, type;
            gint format;
            guchar* data;
            gint length;
            GdkDisplay* display;
        } selection { GDK_NONE, gdk_atom_intern("text/uri-list", FALSE), gdk_atom_intern("text/uri-list", FALSE), 8,
                      reinterpret_cast<guchar*>(list.data()), gint(list.size()), gdk_display_get_default() };
        g_signal_emit_by_name(top, "drag-data-received", drag, x, y, &selection, 0u, 0u);
        g_object_unref(drag);
    }

    // The table names a capital K, while the shortcut test sends GDK_KEY_k without modifiers and
    // still expects the command.
    static constexpr LKeyToCommandMap kKeys[] = { { LKey::Char(u'K'), kShortcutCommand } };
    static inline int objectWarnings = 0;
    guint logHandler = 0;
    MainStandIn main;
    LDragDropHandlerHolder::Platform savedPlatform {};
};

TEST_F(FloatingWindow, OpensAtTheMinimumInsideTheWorkArea)
{
    // The work area leaves out panels and docks of the desktop, so the limits below depend on the
    // machine and are read instead of written down.
    GdkRectangle area {};
    gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
    ASSERT_GT(area.width, 0);
    // A clientWidth of 0 marks the case whose exact size is not compared; it is held to the work
    // area's bounds instead.
    struct Case {
        const char* name;
        const char *x, *y, *width, *height;
        int clientWidth, clientHeight;
    } cases[] = {
        { "nothing stored: the default", nullptr, nullptr, nullptr, nullptr, kMinClientWidth, kMinClientHeight },
        { "800 x 400 is raised to the minimum", "40", "60", "800", "400", kMinClientWidth, kMinClientHeight },
        { "a larger size is kept", "40", "60", "1200", "700", 1200, 700 },
        { "a size beyond the screen is cut to it", "0", "0", "9000", "9000", 0, 0 },
        { "a place off the screen comes back onto it", "-4000", "7000", "800", "400", kMinClientWidth,
          kMinClientHeight },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the window opens, because the stored geometry is read at that moment.
        StoreGeometry("FloatingOpenSize", c.x, c.y, c.width, c.height);
        // The raw pointer is kept for looking inside; the window owns the panel, so it is valid as
        // long as the window is.
        LibraryPanel* panel = new LibraryPanel;
        VFloatingPlaylistWindow window { std::unique_ptr<VFloatingLibraryPanel>(panel) };
        LPlayList playlist;
        ASSERT_TRUE(OpenLibrary(window, "FloatingOpenSize", playlist));
        // A small screen wins over the wanted size: with a work area 1024 wide, the 1200 case
        // expects 1024.
        const int wantWidth = std::min(c.clientWidth > 0 ? c.clientWidth : area.width, area.width);
        // The client height excludes the status bar, so the bar's height comes off the work area
        // before the two are compared.
        const int wantHeight =
            std::min(c.clientHeight > 0 ? c.clientHeight : area.height, area.height - LStatusBar::kHeightPixels);
        if (c.clientWidth > 0) {
            EXPECT_TRUE(Reaches(window, wantWidth, wantHeight));
        } else {
            // The result is left unused: on a screen no wider than the minimum the condition
            // cannot come true, and the bounds checked next decide the case.
            RunLoopUntil([&] { return Current(window).width > kMinClientWidth; });
            EXPECT_LE(Current(window).width, area.width);
            EXPECT_LE(Current(window).height + LStatusBar::kHeightPixels, area.height);
        }
        const Geometry g = Current(window);
        EXPECT_GE(g.x, area.x);
        EXPECT_GE(g.y, area.y);
        EXPECT_LE(g.x + g.width, area.x + area.width);
        EXPECT_LE(g.y + g.height + LStatusBar::kHeightPixels, area.y + area.height);
        // Compares the rectangle handed to the panel with the client area; this window leaves no
        // margin, unlike the effects window with its 5 pixels.
        EXPECT_EQ(panel->placed.width, g.width) << "the library fills the window";
        EXPECT_EQ(panel->placed.height, g.height) << "down to the status bar";
        // Being transient for the main window is what tells the window manager to keep the
        // floating window above it.
        EXPECT_TRUE(gtk_window_get_transient_for(GTK_WINDOW(window.GetGtkWindow())) ==
                    GTK_WINDOW(main.GetGtkWindow()));
    }
}

TEST_F(FloatingWindow, SecondOpenIgnoresTheSettingsAndKeepsTheFirstBinding)
{
    StoreGeometry("FloatingTwice", "40", "60", "1200", "700");
    auto* panel = new LibraryPanel;
    VFloatingPlaylistWindow window { std::unique_ptr<VFloatingLibraryPanel>(panel) };
    LPlayList first, second;
    ASSERT_TRUE(OpenLibrary(window, "FloatingTwice", first));
    ASSERT_TRUE(Reaches(window, 1200, 700));
    GtkWidget* top = window.GetGtkWindow();

    // Hidden first, so that the later wait for a mapped window proves the second Open showed it.
    window.HideFloatingWindow();
    // Settings, owner, playlist and close command all differ from the first call, so whichever of
    // them were taken over again would fail one of the checks below.
    StoreGeometry("FloatingTwice", "10", "30", "1300", "800");
    ControlTestWindow other;
    ASSERT_TRUE(other.CreateResizableModelessWindow(100, 100));
    window.Open(&other, "FloatingTwice", other, second, 1234);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(top); }));

    EXPECT_EQ(window.GetGtkWindow(), top) << "the same window, shown again";
    EXPECT_TRUE(Reaches(window, 1200, 700)) << "the settings are read once";
    // One entry in each list means BindPlaylist ran just once, and with the first call's
    // arguments.
    EXPECT_EQ(panel->playlists, std::vector<LPlayList*> { &first });
    EXPECT_EQ(panel->reportTo, std::vector<LWindow*> { &main });
    EXPECT_EQ(panel->inits, 1);
    EXPECT_EQ(window.GetCloseCommand(), VFloatingPlaylistWindow::kCloseCommand);
}

TEST_F(FloatingWindow, CloseBoxSendsTheDockCommandAndTheWindowOnlyHides)
{
    // Declared outside the loop, and so outlives each window that is bound to it.
    VSoundProcessChain chain;
    struct Case {
        const char* name;
        int command;
    } cases[] = {
        { "library", VFloatingPlaylistWindow::kCloseCommand },
        { "deck effects", VFloatingEffectChainWindow::kCloseCommand },
        { "samples", VFloatingSoundClipWindow::kCloseCommand },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LPlayList playlist;
        auto* library = new LibraryPanel;
        auto* effects = new EffectsPanel;
        // The three windows are built in each pass but one is opened; the other two also check
        // that an unopened window can be destroyed without object warnings.
        VFloatingPlaylistWindow libraryWindow { std::unique_ptr<VFloatingLibraryPanel>(library) };
        VFloatingEffectChainWindow effectsWindow { std::unique_ptr<VFloatingEffectsPanel>(effects) };
        VFloatingSoundClipWindow samplesWindow;
        VFloatingWindow* window = nullptr;
        if (c.command == VFloatingPlaylistWindow::kCloseCommand) {
            libraryWindow.Open(&main, "FloatingCloseLibrary", main, playlist, c.command);
            window = &libraryWindow;
        } else if (c.command == VFloatingSoundClipWindow::kCloseCommand) {
            samplesWindow.Open(&main, "FloatingCloseSamples", c.command);
            window = &samplesWindow;
        } else {
            effectsWindow.Open(&main, "FloatingCloseEffects", c.command, chain, nullptr);
            window = &effectsWindow;
            EXPECT_EQ(effects->chains, std::vector<VSoundProcessChain*> { &chain });
            // The inner parentheses are needed: the macro would otherwise split its arguments at
            // the commas inside the braces.
            EXPECT_EQ(effects->tipCommands, (std::vector<int> { 1697, 1700, 1706 }));
        }
        ASSERT_TRUE(Settled(*window));
        // Cleared once the window has settled, so the comparison below sees the close box's
        // command and nothing from opening.
        main.commands.clear();
        main.docking = window;

        // No loop runs between this call and the checks, so the command and the hiding it causes
        // must both happen inside it: close box, main.Command, HideFloatingWindow.
        window->OnModelessCloseBox();
        EXPECT_EQ(main.commands, std::vector<int> { c.command });
        EXPECT_TRUE(window->HasWindow()) << "the window object and its panel survive";
        EXPECT_FALSE(window->IsWindowVisible()) << "the main window docked it";

        // The next undock shows the same window.
        GtkWidget* top = window->GetGtkWindow();
        if (window == &libraryWindow)
            libraryWindow.Open(&main, "FloatingCloseLibrary", main, playlist, c.command);
        else if (window == &samplesWindow)
            samplesWindow.Open(&main, "FloatingCloseSamples", c.command);
        else
            effectsWindow.Open(&main, "FloatingCloseEffects", c.command, chain, nullptr);
        EXPECT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(top); }));
        EXPECT_EQ(window->GetGtkWindow(), top);
        main.docking = nullptr;
    }
}

TEST_F(FloatingWindow, HiddenWindowComesBackWhereItWas)
{
    StoreGeometry("FloatingComeBack", "30", "50", "1150", "660");
    VFloatingPlaylistWindow window { std::make_unique<LibraryPanel>() };
    LPlayList playlist;
    ASSERT_TRUE(OpenLibrary(window, "FloatingComeBack", playlist));
    ASSERT_TRUE(Reaches(window, 1150, 660));
    ASSERT_TRUE(ReachesPlace(window, 30, 50));
    window.HideFloatingWindow();
    // Without this wait the checks after the second Open could pass on a window that had not gone
    // away yet.
    ASSERT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_mapped(window.GetGtkWindow()); }));
    window.Open(&main, "FloatingComeBack", main, playlist, VFloatingPlaylistWindow::kCloseCommand);
    EXPECT_TRUE(ReachesPlace(window, 30, 50));
    EXPECT_TRUE(Reaches(window, 1150, 660));
}

TEST_F(FloatingWindow, GeometryIsStoredAtTearDownAlsoWhenHidden)
{
    for (bool hidden : { false, true }) {
        SCOPED_TRACE(hidden ? "hidden" : "visible");
        // The starting values differ from the 70, 90, 1180 and 700 set later, so storing the
        // opening geometry again would fail.
        StoreGeometry("FloatingTearDown", "20", "40", "1120", "646");
        VFloatingPlaylistWindow window { std::make_unique<LibraryPanel>() };
        LPlayList playlist;
        ASSERT_TRUE(OpenLibrary(window, "FloatingTearDown", playlist));
        GtkWindow* top = GTK_WINDOW(window.GetGtkWindow());
        gtk_window_move(top, 70, 90);
        // GTK resizes the whole content including the status bar, so its height is added to end
        // with a client height of 700.
        gtk_window_resize(top, 1180, 700 + LStatusBar::kHeightPixels);
        ASSERT_TRUE(Reaches(window, 1180, 700));
        ASSERT_TRUE(ReachesPlace(window, 70, 90));
        if (hidden) {
            window.HideFloatingWindow();
            ASSERT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_mapped(window.GetGtkWindow()); }));
        }
        // Emptied after the move and the hiding, so whatever is read back below was written by
        // CloseFloatingWindow itself.
        LUserSettingDeleteSection("FloatingTearDown");
        window.CloseFloatingWindow();
        EXPECT_FALSE(window.HasWindow());
        EXPECT_EQ(Setting("FloatingTearDown", "X"), "70");
        EXPECT_EQ(Setting("FloatingTearDown", "Y"), "90");
        EXPECT_EQ(Setting("FloatingTearDown", "Width"), "1180");
        // Stored without the status bar. If the bar were included, the window would grow by its
        // height each time it was closed and opened again.
        EXPECT_EQ(Setting("FloatingTearDown", "Height"), "700");
        EXPECT_EQ(Setting("FloatingTearDown", "Maximized"), "0");
    }
}

TEST_F(FloatingWindow, ShortcutRunsTheMainWindowsCommandButTypesInTheSearchBox)
{
    auto* panel = new LibraryPanel;
    VFloatingPlaylistWindow window { std::unique_ptr<VFloatingLibraryPanel>(panel) };
    LPlayList playlist;
    ASSERT_TRUE(OpenLibrary(window, "FloatingKeys", playlist));
    // Key events go to a window that is shown and mapped, so this has to come before SendKey.
    ASSERT_TRUE(ShowAndMap(window));
    GtkWidget* search = panel->strip.FindControl(VBottomPanel::kSearchInputId);
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(window.IsEditControlFocus()) << "a fresh window takes shortcuts at once";

    // Outside the search box: the main window's command, nothing typed.
    window._SetFocus(panel->FindControl(kListAreaId));
    ASSERT_FALSE(window.IsEditControlFocus());
    main.commands.clear();
    // The last argument is what the press waits for, here the command's arrival at the main
    // window.
    EXPECT_TRUE(SendKey(window, GDK_KEY_k, 0, true, [&] { return !main.commands.empty(); }));
    // The release keeps the key from staying down into the second half, where the same key must
    // count as a new press.
    SendKey(window, GDK_KEY_k, 0, false, [] { return true; });
    EXPECT_EQ(main.commands, std::vector<int> { kShortcutCommand });
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(search)), "");

    // In the search box the key types, runs nothing, and the search change
    // reaches the main window through the panel and the window.
    panel->strip._SetFocus(search);
    ASSERT_TRUE(window.IsEditControlFocus());
    // Moving the focus may itself have sent a message, so both records are emptied before the key
    // is pressed.
    main.commands.clear();
    main.messages.clear();
    // Waits for a message this time, since a typed letter must not produce a command.
    EXPECT_TRUE(SendKey(window, GDK_KEY_k, 0, true, [&] { return !main.messages.empty(); }));
    SendKey(window, GDK_KEY_k, 0, false, [] { return true; });
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(search)), "k");
    EXPECT_TRUE(main.commands.empty());
    ASSERT_FALSE(main.messages.empty());
    EXPECT_EQ(main.messages.back().id, VAudioBottomPanel::kMessageSearchChanged);
}

TEST_F(FloatingWindow, EverythingThePanelSendsReachesTheMainWindowUnchanged)
{
    auto* panel = new LibraryPanel;
    VFloatingPlaylistWindow window { std::unique_ptr<VFloatingLibraryPanel>(panel) };
    LPlayList playlist;
    ASSERT_TRUE(OpenLibrary(window, "FloatingRelay", playlist));
    main.commands.clear();
    main.messages.clear();
    panel->SendParentCommand(1404);
    // 42 carries dropped files, which the main window reads: none here.
    const auto first = [](int id) { return id == VFloatingPlaylistWindow::kMessageDropFiles ? 0L : id * 10L; };
    // Each id gets its own pair of values, for example 50 goes with 500 and -50, so swapped,
    // dropped or mixed-up arguments would be noticed.
    for (int id : VFloatingPlaylistWindow::kMessages)
        panel->SendParentInterWinMessage(id, first(id), -id);
    EXPECT_EQ(main.commands, std::vector<int> { 1404 });
    // An assertion, not an expectation, because the loop below indexes kMessages by the number of
    // messages received.
    ASSERT_EQ(main.messages.size(), std::size(VFloatingPlaylistWindow::kMessages));
    for (size_t i = 0; i < main.messages.size(); ++i) {
        const int id = VFloatingPlaylistWindow::kMessages[i];
        EXPECT_EQ(main.messages[i].id, id);
        EXPECT_EQ(main.messages[i].a, first(id));
        EXPECT_EQ(main.messages[i].b, -id);
    }
    EXPECT_GE(panel->tipUpdates, 1) << "the strip's tips are built with their keys";
}

TEST_F(FloatingWindow, DroppedFilesOfThisMachineReachTheMainWindowDecoded)
{
    VFloatingPlaylistWindow library { std::make_unique<LibraryPanel>() };
    LPlayList playlist;
    ASSERT_TRUE(OpenLibrary(library, "FloatingDrops", playlist));
    VFloatingSoundClipWindow samples;
    samples.Open(&main, "FloatingDropsSamples", VFloatingSoundClipWindow::kCloseCommand);
    ASSERT_TRUE(Settled(samples));
    // A file URI may name the machine it is on; the first case uses this name to check that it
    // counts as local, like localhost or no host.
    const std::string host = g_get_host_name();
    // The paths are those expected after filtering and decoding, in the order of the URIs. One
    // name holds shell characters, which have to come through as ordinary text.
    struct Case {
        const char* name;
        std::vector<std::string> uris;
        std::vector<std::string> paths;
    } cases[] = {
        { "local files, percent-decoded",
          { "file:///music/My%20Track%2342.mp3", "file://localhost/music/b.wav", "file://" + host + "/music/c.wav" },
          { "/music/My Track#42.mp3", "/music/b.wav", "/music/c.wav" } },
        { "web addresses and other hosts are left out",
          { "http://example.com/x.mp3", "file:///music/d.wav", "file://otherhost/music/e.wav",
            "file:///music/$(rm%20-rf%20x).wav" },
          { "/music/d.wav", "/music/$(rm -rf x).wav" } },
        { "nothing of this machine: no message", { "http://example.com/x.mp3", "file://otherhost/e.wav" }, {} },
    };
    VFloatingWindow* const windows[] = { &library, &samples };
    for (const Case& c : cases) {
        for (VFloatingWindow* window : windows) {
            const bool onLibrary = window == &library;
            const int message =
                onLibrary ? VFloatingPlaylistWindow::kMessageDropFiles : VFloatingSoundClipWindow::kMessageDropFiles;
            SCOPED_TRACE(std::string(c.name) + (onLibrary ? " on the library" : " on the samples"));
            main.messages.clear();
            main.droppedPaths.clear();
            main.droppedUris.clear();
            DropUris(window->GetGtkWindow(), c.uris);
            const size_t drops = size_t(std::count_if(main.messages.begin(), main.messages.end(),
                                                      [&](const auto& m) { return m.id == message; }));
            // One message per drop, however many files it holds: the second case drops four URIs,
            // keeps two and sends a single message. With none left, nothing is sent.
            EXPECT_EQ(drops, c.paths.empty() ? 0u : 1u);
            // Rules out other messages caused by the drop.
            EXPECT_EQ(main.messages.size(), drops);
            EXPECT_EQ(main.droppedPaths, c.paths);
            EXPECT_EQ(main.droppedUris.size(), c.paths.size()) << "the URIs passed on are only the local files";
        }
    }
}

TEST_F(FloatingWindow, LooksFinishedWithTheProductLineAndItsFace)
{
    auto* panel = new EffectsPanel;
    VFloatingEffectChainWindow window { std::unique_ptr<VFloatingEffectsPanel>(panel) };
    VSoundProcessChain chain;
    window.Open(&main, "FloatingLooks", VFloatingEffectChainWindow::kCloseCommand, chain, nullptr);
    ASSERT_TRUE(Settled(window));
    char caption[LWindow::kCaptionBytes] = {};
    window.GetCaption(caption, sizeof caption);
    EXPECT_STREQ(caption, "Effects");
    EXPECT_TRUE(window.HasStatusBar());
    EXPECT_STREQ(window.parts[0].text, VFloatingWindow::ProductLine());
    // Searching backwards from position 0 can match just at the start, so this tests a prefix and
    // leaves the rest of the version free.
    EXPECT_EQ(std::string(VFloatingWindow::ProductLine()).rfind("Vorn DJ 0.", 0), 0u) << "product and version";
    const Geometry g = Current(window);
    EXPECT_EQ(panel->placed.x, 5);
    EXPECT_EQ(panel->placed.y, 5);
    // The 5 pixel margin applies on both sides, hence 10 off the width and the height.
    EXPECT_EQ(panel->placed.width, g.width - 10);
    EXPECT_EQ(panel->placed.height, g.height - 10);
    ASSERT_TRUE(ShowAndMap(window));
    cairo_surface_t* surface = RenderRootView(window);
    // The point (2, 2) lies inside the 5 pixel margin, where the panel does not paint; the mask
    // drops the top byte, which carries no colour.
    EXPECT_EQ(PixelAt(surface, 2, 2) & 0xFFFFFF, Packed(DJThemeTables::kColours[VFloatingWindow::kBackgroundColour]))
        << "the margin shows the window's face";
    EXPECT_FALSE(WriteScreenshot("floating-effects-window", surface).empty());
    cairo_surface_destroy(surface);
}

TEST_F(FloatingWindow, SampleListContentFollowsTheListsOwnRule)
{
    VFloatingSoundClipWindow window;
    window.Open(&main, "FloatingSampleContent", VFloatingSoundClipWindow::kCloseCommand);
    ASSERT_TRUE(Settled(window));
    VSoundClipGUI& list = window.GetSoundClipList();
    // Indices 0, 4, 8, 12 and 16 become Kick and the other fifteen Snare, which gives the five
    // visible clips below. The lower-case search also shows that case is ignored.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(list.AddSoundClip(i % 4 == 0 ? ("Kick " + std::to_string(i)).c_str()
                                                 : ("Snare " + std::to_string(i)).c_str()));
    list.EvRefreshSearch("kick");
    ASSERT_EQ(list.GetVisibleClipAmount(), 5);
    int width = 0, height = 0;
    // The list's layout and the window's give the same content, however
    // often each runs: no size flips between them.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        window.Relayout();
        list.GetContentSize(width, height);
        // Five visible rows of 34 make 170, plus 2. Counting the hidden clips too would give at
        // least 680, so this shows the layout follows the search.
        EXPECT_EQ(height, 172);
        list.EvUpdateLayout();
        list.GetContentSize(width, height);
        EXPECT_EQ(height, 172);
    }
    const Geometry g = Current(window);
    int x = 0, y = 0;
    list.GetPositionPixels(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(list.GetClientAreaWidth(), g.width - 10);
    // The list begins at 5 and the strip at g.height - 30, so 35 comes off: at a height of 700 the
    // list covers 5 to 670 and the strip starts at 670.
    EXPECT_EQ(list.GetClientAreaHeight(), g.height - 35);
    window.GetBottomPanel().GetPositionPixels(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, g.height - 30);
}

TEST_F(FloatingWindow, SampleWindowPassesTheStripOnAndAppliesItsSearch)
{
    VFloatingSoundClipWindow window;
    window.Open(&main, "FloatingSampleStrip", VFloatingSoundClipWindow::kCloseCommand);
    ASSERT_TRUE(Settled(window));
    char caption[LWindow::kCaptionBytes] = {};
    window.GetCaption(caption, sizeof caption);
    EXPECT_STREQ(caption, "Loops and Samples");
    VSoundClipGUI& list = window.GetSoundClipList();
    VSoundClipBottomPanel& strip = window.GetBottomPanel();
    for (const char* title : { "Kick Drum", "Vocal Chop", "Kick Roll" })
        ASSERT_TRUE(list.AddSoundClip(title));

    // The strip's buttons and search box reach the main window through the
    // window, which then enables the strip by the flags the main window set.
    main.messages.clear();
    main.commands.clear();
    // The flag is set by hand before the message, although the list has clips, because the window
    // enables the strip by this flag.
    strip.bHasRows = false;
    strip.SendParentInterWinMessage(VSoundClipBottomPanel::kMessageAdd, 0, 0);
    strip.SendParentCommand(VSoundClipBottomPanel::kCommandImport);
    ASSERT_EQ(main.messages.size(), 1u);
    EXPECT_EQ(main.messages[0].id, VSoundClipBottomPanel::kMessageAdd);
    EXPECT_EQ(main.commands, std::vector<int> { VSoundClipBottomPanel::kCommandImport });
    GtkWidget* clear = strip.FindControl(VSoundClipBottomPanel::kIds[VSoundClipBottomPanel::kClear]);
    EXPECT_FALSE(gtk_widget_get_sensitive(clear)) << "no rows: clear is disabled";

    // A row's message passes unchanged, its values too.
    main.messages.clear();
    // Sent from the list itself, so the values travel the same way as those of a real row. The
    // negative one checks that the sign survives.
    list.SendParentInterWinMessage(VSoundClipGUI::kMessageVolume, 2, -12);
    ASSERT_EQ(main.messages.size(), 1u);
    EXPECT_EQ(main.messages[0].id, VSoundClipGUI::kMessageVolume);
    EXPECT_EQ(main.messages[0].a, 2);
    EXPECT_EQ(main.messages[0].b, -12);

    // Setting the text alone is not relied on to filter the list; EvRefreshSearch follows each
    // change of the strip's text. KICK in capitals matches Kick Drum and Kick Roll.
    strip.SetSearchString("KICK");
    window.EvRefreshSearch();
    EXPECT_EQ(list.GetVisibleClipAmount(), 2);
    strip.ClearSearchString();
    window.EvRefreshSearch();
    // With the search text cleared, the three clips are visible again, so filtering hides clips
    // and does not remove them.
    EXPECT_EQ(list.GetVisibleClipAmount(), 3);
}

TEST_F(FloatingWindow, SampleWindowWithEightClipsLooksFinished)
{
    VFloatingSoundClipWindow window;
    window.Open(&main, "FloatingSampleLooks", VFloatingSoundClipWindow::kCloseCommand);
    ASSERT_TRUE(Settled(window));
    VSoundClipGUI& list = window.GetSoundClipList();
    const char* titles[] = { "Kick Drum", "Snare Roll",  "Air Horn",    "Vocal Chop",
                             "Bass Stab", "Hi-Hat Loop", "Crowd Cheer", "Scratch FX" };
    for (const char* title : titles)
        ASSERT_TRUE(list.AddSoundClip(title));
    list.SetPlay(2);
    // The flag has to be set before EnableControls, which applies it to the strip's buttons.
    window.GetBottomPanel().bHasRows = true;
    window.EnableControls();
    ASSERT_TRUE(ShowAndMap(window));
    Drain();
    cairo_surface_t* surface = RenderRootView(window);
    const Geometry g = Current(window);
    EXPECT_EQ(PixelAt(surface, 2, 2) & 0xFFFFFF, Packed(DJThemeTables::kColours[VFloatingWindow::kBackgroundColour]));
    // Eight rows of 34 from y = 5 end at 277, so y = 297 is 20 pixels below the last one. The
    // check asks just for a colour other than black, as an unpainted area would show.
    EXPECT_NE(PixelAt(surface, g.width / 2, 5 + 8 * 34 + 20) & 0xFFFFFF, 0u) << "below the rows the list's face";
    EXPECT_FALSE(WriteScreenshot("floating-sample-window", surface).empty());
    // The surface belongs to the test and is released after the last read and the screenshot.
    cairo_surface_destroy(surface);
}

} // namespace
