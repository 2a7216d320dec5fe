// The main window's start-up and tear-down: decks and strip laid out once it
// shows, the user's files loaded after it shows and written back only when
// they were read whole, the usage count, the record folder, the program's
// arguments, and the program quitting cleanly on SIGTERM. A big library is
// read after the first frame, and a quit at any moment keeps all of it.
#include "LDebugCrashRecord.h"
#include "LDebugHangDetector.h"
#include "LFile.h"
#include "LGuiInit.h"
#include "LPrivateRuntimeFolder.h"
#include "LListView.h"
#include "LMakerConsent.h"
#include "LMenu.h"
#include "LSettingsDomainFile.h"
#include "LUserSetting.h"
#include "MainDialogVideo.h"
#include "MainMenuTable.h"
#include "MainTutorial.h"
#include "VKeyCommands.h"
#include "support/ClickTrack.h"
#include "support/FirstWidget.h"
#include "support/KeyTestSupport.h"
#include "support/MainTestWindow.h"
#include "support/ModalTestSupport.h"
#include "AudioDevice.h"

#include <gdk/gdkx.h>
#include "ChildProgram.h"

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string Setting(const char* section, const char* name)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(section, name, "", value);
    return value;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Four files in a private folder; a file is read whole when it starts with
// the header below, and missing means empty.
class FakeLibraries : public MainLibraryStore {
public:
    static constexpr const char* kHeader = "<library>";
    FakeLibraries()
    {
        std::string pattern = std::string(std::getenv("TMPDIR")) + "/libraries-XXXXXX";
        folder = mkdtemp(pattern.data());
    }
    ~FakeLibraries() override
    {
        for (int kind = 0; kind < kKinds; ++kind)
            std::remove(Path(Kind(kind)).c_str());
        rmdir(folder.c_str());
    }
    std::string Path(Kind kind) const
    {
        static const char* const names[kKinds] = { "library.xml", "samplelibrary.xml", "EffectChain.sdf",
                                                    "videolibrary.xml" };
        return folder + "/" + names[kind];
    }
    bool Load(Kind kind, LProcessInterface* job) override
    {
        if (loads.empty() && drawn != nullptr)
            drawnAtFirstLoad = *drawn;
        loads.push_back(kind);
        withJob = withJob && job != nullptr;
        if (!Exists(Path(kind)))
            return true;
        return ReadFile(Path(kind)).rfind(kHeader, 0) == 0;
    }
    bool Save(Kind kind) override
    {
        saves.push_back(kind);
        WriteFile(Path(kind), std::string(kHeader) + "saved");
        return true;
    }
    bool LoadEffectChainFile(const char* path, LProcessInterface*) override
    {
        chainFiles.push_back(path);
        return true;
    }

    std::string folder;
    std::vector<int> loads, saves;
    std::vector<std::string> chainFiles;
    bool withJob = true;
    const bool* drawn = nullptr; // whether the window has drawn a frame
    bool drawnAtFirstLoad = false;
};

class NullDevicesOnly {
public:
    NullDevicesOnly() { platform::AudioDevices::SetHardwareEnabled(false); }
    ~NullDevicesOnly() { platform::AudioDevices::SetHardwareEnabled(true); }
};

GtkAllocation Allocation(LEmbeddedWindow& panel)
{
    GtkAllocation box {};
    gtk_widget_get_allocation(panel.GetPlacedView(), &box);
    return box;
}

TEST(MainDialogStartup, TheWindowShowsWithDecksAndStripLaidOut)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return Allocation(main.GetDeckPanel(1)).x > Allocation(main.GetConsoleStrip()).x; }));
    const GtkAllocation a = Allocation(main.GetDeckPanel(0));
    const GtkAllocation strip = Allocation(main.GetConsoleStrip());
    const GtkAllocation b = Allocation(main.GetDeckPanel(1));
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(strip.width, 180);
    EXPECT_LE(a.x + a.width, strip.x);
    EXPECT_LE(strip.x + strip.width, b.x);
    EXPECT_EQ(a.height, strip.height);
    EXPECT_EQ(a.width, b.width);
    EXPECT_TRUE(main.IsControlShown(MainDialog::kIdTabBar));
    EXPECT_STREQ(main.GetTabBar().GetSelectedTab()->szCaption, "Audio Library");
    // The decks are bound to the console's decks.
    EXPECT_NE(main.GetDeckPanel(0).GetDeck(), nullptr);
    EXPECT_NE(main.GetDeckPanel(0).GetDeck(), main.GetDeckPanel(1).GetDeck());
    main.Quit();
}

// The window built as the shell builds it, before its main loop has run.
class UnshownMainWindow : public MainTestWindow {
public:
    bool Build()
    {
        if (!MainWindowInitWindow())
            return false;
        MainWindowInitCommon();
        return true;
    }
};

// The deck effects and video panels, hidden at the start, are built once
// the first frame is drawn and placed where the layout put them; whoever
// reaches one before gets it built at once.
TEST(MainDialogStartup, TheHiddenPanelsAreBuiltAfterTheFirstFrameOrWhenReachedBefore)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    constexpr int kWaitMs = 30000;
    for (bool reachedEarly : { false, true }) {
        SCOPED_TRACE(reachedEarly ? "reached before the first frame" : "left to the first frame");
        UnshownMainWindow main;
        ASSERT_TRUE(main.Build());
        EXPECT_TRUE(main.IsTabPanelBuilt(MainTabs::kLibrary));
        EXPECT_FALSE(main.IsTabPanelBuilt(MainTabs::kEffects));
        EXPECT_FALSE(main.IsTabPanelBuilt(MainTabs::kVideo));
        if (reachedEarly) {
            EXPECT_NE(main.GetDeckEffectsPanel().GetRootView(), nullptr);
            EXPECT_NE(main.GetVideo().Visible().GetRootView(), nullptr);
        }
        ASSERT_TRUE(RunLoopUntil(
            [&] { return main.IsTabPanelBuilt(MainTabs::kEffects) && main.IsTabPanelBuilt(MainTabs::kVideo); },
            kWaitMs));
        ASSERT_TRUE(RunLoopUntil([&] { return Allocation(main.GetAudioLibraryGui()).width > 100; }, kWaitMs));
        const GtkAllocation library = Allocation(main.GetAudioLibraryGui());
        EXPECT_FALSE(gtk_widget_get_mapped(main.GetDeckEffectsPanel().GetPlacedView()));
        main.GetTabBar().SelectTabWithDataTag(uint32_t(MainTabs::kEffects));
        main.EvTabChanged();
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(main.GetDeckEffectsPanel().GetPlacedView()); },
                                 kWaitMs));
        ASSERT_TRUE(RunLoopUntil([&] { return Allocation(main.GetDeckEffectsPanel()).width > 100; }, kWaitMs));
        const GtkAllocation effects = Allocation(main.GetDeckEffectsPanel());
        EXPECT_EQ(effects.x, library.x);
        EXPECT_EQ(effects.y, library.y);
        EXPECT_EQ(effects.width, library.width);
        EXPECT_EQ(effects.height, library.height);
        EXPECT_FALSE(gtk_widget_get_mapped(main.GetAudioLibraryGui().GetPlacedView()));
        main.Quit();
    }
}

// One menu item as the user would find it.
struct ItemState {
    int command;
    std::string label;
    bool sensitive, active, radio;
    bool operator==(const ItemState&) const = default;
};

// Every item under shell, depth first, read from the widgets themselves (the
// menu layer would make pending items for whoever asks it).
void CollectItemStates(GtkWidget* shell, std::vector<ItemState>& out)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l != nullptr; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        if (!GTK_IS_MENU_ITEM(item) || GTK_IS_SEPARATOR_MENU_ITEM(item))
            continue;
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        const bool check = GTK_IS_CHECK_MENU_ITEM(item);
        out.push_back({ GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "vorn-menu-command")),
                        label != nullptr ? label : "", bool(gtk_widget_get_sensitive(item)),
                        check && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)),
                        check && gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(item)) });
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
            CollectItemStates(submenu, out);
    }
    g_list_free(children);
}

// The menus' items are made after the first frame; what the window set on
// them before (marks, greyed items, titles) is on them then, exactly as a
// menu made at once shows it.
TEST(MainDialogStartup, TheMenuItemsMadeAfterTheFirstFrameShowWhatTheWindowSetBefore)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    UnshownMainWindow main;
    ASSERT_TRUE(main.Build());
    GtkWidget* bar = RawMenuBar(main);
    ASSERT_NE(bar, nullptr);
    auto items = [bar] {
        std::vector<ItemState> out;
        CollectItemStates(bar, out);
        return out;
    };
    // The titles (and the few items added one by one) before the first frame.
    const size_t titles = items().size();
    auto markLength = [] {
        LMainMenu::CheckMenuRadioItem(unsigned(MainCommand::kFirstLoopLengthA),
                                      unsigned(MainCommand::kFirstLoopLengthA + MainCommand::kLoopLengths - 1),
                                      unsigned(MainCommand::kFirstLoopLengthA + 3));
    };
    markLength();
    ASSERT_TRUE(ShowAndMap(main));
    ASSERT_TRUE(RunLoopUntil([&] { return items().size() > titles; }));
    EXPECT_GT(items().size(), 5 * titles) << "most items are made after the first frame";
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kFirstLoopLengthA + 3)), 2);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kFirstLoopLengthB + 3)), 0);

    // The window's menus made at once (it shows), then again while it waits
    // for a frame: the same items in the same state.
    main.RefreshMenu();
    markLength();
    const std::vector<ItemState> atOnce = items();
    gtk_widget_hide(main.GetGtkWindow());
    ASSERT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_mapped(main.GetGtkWindow()); }));
    main.RefreshMenu();
    markLength();
    EXPECT_EQ(items().size(), titles);
    ASSERT_TRUE(ShowAndMap(main));
    std::vector<ItemState> made;
    ASSERT_TRUE(RunLoopUntil([&] {
        made = items();
        return made.size() >= atOnce.size();
    }));
    ASSERT_EQ(made.size(), atOnce.size());
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i], atOnce[i]) << made[i].label << " / " << atOnce[i].label;
    main.Quit();
}

// The mark of the item with command, read from the widgets as they are (0
// when that item is not made yet).
int RawMark(GtkWidget* bar, int command)
{
    std::vector<ItemState> all;
    CollectItemStates(bar, all);
    for (const ItemState& item : all)
        if (item.command == command)
            return item.active ? 1 : 0;
    return -1;
}

// A deck's marked menu items show the deck as it is: right after the start
// (the decks are made after the menus) and after every change, by the menu,
// a key or the deck panel, and after "Reset Deck to Defaults". (No
// controller reaches these; the headphones need a headphone output, which
// the null device lacks.)
TEST(MainDialogStartup, TheDeckItemsMarksShowTheDecksFromTheStartOn)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    LUserSettingDeleteSection(VKeyCommand::kKeySection); // the default keys
    using Deck = std::function<bool(MainDialog&, int)>;
    auto engine = [](MainDialog& main, int deck) -> DJDeck& { return *main.GetDeckPanel(deck).GetDeck(); };
    struct Item {
        const char* text;
        int commandA;
        Deck on;
        std::function<void(DJDeckGUI&)> fromPanel;
        unsigned keyA, modifiersA; // 0: no default key
    };
    const Item items[] = {
        { "Set FreeStyle Mode", 1533, [&](MainDialog& m, int d) { return !engine(m, d).strictBeatMode; },
          [](DJDeckGUI& p) { p.Command(DJDeckGUI::kCmBeatMode, 0); }, GDK_KEY_S, GDK_SHIFT_MASK },
        { "Set Scratch Mode Vinyl", 1539, [&](MainDialog& m, int d) { return engine(m, d).scratchWhilePlaying; },
          [](DJDeckGUI& p) { p.Command(DJDeckGUI::kCmVinylMode, 0); }, 0, 0 },
        { "Stereo Pan On/Off", 1545, [&](MainDialog& m, int d) { return engine(m, d).GetPan(); },
          [](DJDeckGUI& p) { p.Command(DJDeckGUI::kCmApplyPan, 0); }, 0, 0 },
        { "Set Cue Point Lock", 1495, [&](MainDialog& m, int d) { return engine(m, d).cueBeatLock; },
          [](DJDeckGUI& p) { p.EvInterWinMessage(VCuePointAndBeatLoopPanel::kMessageLock, 0, 0); }, 0, 0 },
    };
    for (bool reachedEarly : { false, true }) {
        SCOPED_TRACE(reachedEarly ? "menus made when reached before the first frame" : "menus made after it");
        UnshownMainWindow main;
        ASSERT_TRUE(main.Build());
        GtkWidget* bar = RawMenuBar(main);
        ASSERT_NE(bar, nullptr);
        if (reachedEarly)
            LMainMenu::GetMenuBar();
        ASSERT_TRUE(ShowAndMap(main));
        ASSERT_TRUE(RunLoopUntil([&] { return RawMark(bar, 1539) >= 0; }));
        auto expectShown = [&](const char* when) {
            for (const Item& item : items)
                for (int deck = 0; deck < 2; ++deck)
                    EXPECT_EQ(RawMark(bar, item.commandA + deck), item.on(main, deck) ? 1 : 0)
                        << item.text << " of deck " << deck << ", " << when;
        };
        EXPECT_TRUE(main.GetDeckPanel(0).GetDeck()->scratchWhilePlaying) << "the decks start in vinyl mode";
        expectShown("after the start");
        for (const Item& item : items)
            for (int deck = 0; deck < 2; ++deck) {
                SCOPED_TRACE(std::string(item.text) + " of deck " + std::to_string(deck));
                const int command = item.commandA + deck;
                auto change = [&](const char* how, const std::function<void()>& act) {
                    const bool before = item.on(main, deck);
                    act();
                    ASSERT_TRUE(RunLoopUntil([&] { return item.on(main, deck) != before; })) << how;
                    EXPECT_EQ(RawMark(bar, command), item.on(main, deck) ? 1 : 0) << how;
                };
                change("by the menu", [&] { main.Command(command, 0); });
                change("on the deck", [&] { item.fromPanel(main.GetDeckPanel(deck)); });
                if (item.keyA != 0 && deck == 0) {
                    change("by its key", [&] {
                        SendKey(main, item.keyA, item.modifiersA, true, [&] { return true; });
                        SendKey(main, item.keyA, item.modifiersA, false, [] { return true; });
                    });
                }
            }
        // Reset takes the pan and the cue lock off.
        for (int deck = 0; deck < 2; ++deck) {
            if (!engine(main, deck).GetPan())
                main.Command(1545 + deck, 0);
            if (!engine(main, deck).cueBeatLock)
                main.Command(1495 + deck, 0);
            main.Command(1521 + deck, 0);
            EXPECT_FALSE(engine(main, deck).GetPan());
            EXPECT_FALSE(engine(main, deck).cueBeatLock);
        }
        expectShown("after a reset");
        // And a menu bar made afresh (new settings) shows them too.
        main.RefreshMenu();
        expectShown("after the menus were made again");
        main.Quit();
    }
}

TEST(MainDialogStartup, QuittingBeforeTheLoadingWritesNoLibraryFile)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    FakeLibraries libraries;
    {
        MainTestWindow main;
        main.SetLibraryStore(&libraries);
        ASSERT_TRUE(main.MainWindowInitWindow());
        main.MainWindowInitCommon();
        // No turn of the loop: the loading timer never ran.
        main.Quit();
        EXPECT_FALSE(main.AreLibrariesLoaded());
    }
    EXPECT_TRUE(libraries.loads.empty());
    EXPECT_TRUE(libraries.saves.empty());
    for (int kind = 0; kind < MainLibraryStore::kKinds; ++kind)
        EXPECT_FALSE(Exists(libraries.Path(MainLibraryStore::Kind(kind)))) << kind;
}

// The first frame needs none of the user's files: they are read once it is
// on screen.
TEST(MainDialogStartup, TheFilesAreReadOnlyAfterTheWindowsFirstFrame)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    FakeLibraries libraries;
    bool drawn = false;
    libraries.drawn = &drawn;
    {
        MainTestWindow main;
        main.SetLibraryStore(&libraries);
        ASSERT_TRUE(main.MainWindowInitWindow());
        g_signal_connect_after(main.GetGtkWindow(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                                   *static_cast<bool*>(data) = true;
                                   return FALSE;
                               }),
                               &drawn);
        main.MainWindowInitCommon();
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        EXPECT_EQ(libraries.loads.size(), size_t(MainLibraryStore::kKinds));
        EXPECT_TRUE(libraries.drawnAtFirstLoad) << "the first frame came before the first file was read";
        main.Quit();
    }
}

TEST(MainDialogStartup, AFileThatFailedToLoadIsLeftByteForByte)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    FakeLibraries libraries;
    const std::string corrupt = std::string("<libr\0ary broken", 16) + std::string(3000, '\xff');
    WriteFile(libraries.Path(MainLibraryStore::kAudioLibrary), corrupt);
    WriteFile(libraries.Path(MainLibraryStore::kSampleLibrary), std::string(FakeLibraries::kHeader) + "clips");
    chmod(libraries.Path(MainLibraryStore::kAudioLibrary).c_str(), 0644);
    {
        MainTestWindow main;
        main.SetLibraryStore(&libraries);
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        EXPECT_EQ(libraries.loads, std::vector<int>({ 0, 1, 2, 3 })) << "library, samples, effect chain, video";
        EXPECT_TRUE(libraries.withJob) << "under the progress dialog";
        EXPECT_FALSE(main.IsLibraryLoaded(MainLibraryStore::kAudioLibrary));
        EXPECT_TRUE(main.IsLibraryLoaded(MainLibraryStore::kSampleLibrary));
        main.Quit();
    }
    EXPECT_EQ(ReadFile(libraries.Path(MainLibraryStore::kAudioLibrary)), corrupt);
    EXPECT_EQ(libraries.saves, std::vector<int>({ 1, 2, 3 }));
    EXPECT_EQ(ReadFile(libraries.Path(MainLibraryStore::kSampleLibrary)), "<library>saved");
}

TEST(MainDialogStartup, TracksPlayedIsWrittenBackOnEveryOrderlyQuit)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    struct Case {
        const char* stored;
        const char* written;
    } cases[] = { { "", "0" }, { "7", "7" }, { "12 tracks", "12" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        LUserSettingSetString("UsageStats", "TracksPlayed", c.stored);
        MainTestWindow main;
        EXPECT_EQ(main.GetTracksPlayed(), std::atoi(c.written));
        ASSERT_TRUE(main.Open());
        LUserSettingDeleteItem("UsageStats", "TracksPlayed");
        main.Quit();
        EXPECT_EQ(Setting("UsageStats", "TracksPlayed"), c.written);
    }
    LUserSettingDeleteItem("UsageStats", "TracksPlayed");
}

TEST(MainDialogStartup, StartUpAtTutorialStepFourStoresFive)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    LUserSettingSetString(MainTutorial::kSection, MainTutorial::kName, "4");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    EXPECT_EQ(main.GetTutorial().GetStep(), 5);
    EXPECT_EQ(Setting(MainTutorial::kSection, MainTutorial::kName), "5");
    main.Quit();
    LUserSettingDeleteItem(MainTutorial::kSection, MainTutorial::kName);
}

TEST(MainDialogStartup, TheRecordFolderDefaultsToVornInTheMusicFolder)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    char music[kMaxPathBytes] = {};
    LFile::GetUserMusicFolder(music);
    const std::string expected = std::string(music) + "/Vorn";
    struct Case {
        const char* stored;
        std::string result;
        bool made;
    } cases[] = {
        { "", expected, true },
        { "/nonexistent-vorn-folder/records", "/nonexistent-vorn-folder/records", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        rmdir(expected.c_str());
        if (c.stored[0] != 0)
            LUserSettingSetString("Settings", "DefaultRecordFolder", c.stored);
        else
            LUserSettingDeleteItem("Settings", "DefaultRecordFolder");
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        EXPECT_EQ(Setting("Settings", "DefaultRecordFolder"), c.result);
        struct stat info {};
        EXPECT_EQ(stat(expected.c_str(), &info) == 0, c.made);
        if (c.made) {
            EXPECT_EQ(info.st_mode & 0777, 0755u);
        }
        EXPECT_FALSE(Exists(c.result) && !c.made) << "a folder the user named is not made";
        main.Quit();
    }
    LUserSettingDeleteItem("Settings", "DefaultRecordFolder");
}

TEST(MainDialogStartup, ArgumentsAskForTheCDImportAndLoadEffectChains)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    FakeLibraries libraries;
    MainTestWindow main;
    main.SetLibraryStore(&libraries);
    // A name longer than a string keeps in place: its text is on the heap.
    const char* args[] = { "vorndj", "song.mp3", "Party chain for the whole night.ECF", "-cd" };
    main.SetStartArguments(4, args);
    // "-cd" opens the CD import once the libraries are in; with no drive it
    // says so and closes.
    setenv("VORN_CD_IMAGES", "", 1);
    bool toldNoDrives = false;
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        toldNoDrives = true;
        LAlert::CancelAll();
    }, 60000);
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    EXPECT_TRUE(toldNoDrives);
    // After the stored chain, so the one named wins.
    EXPECT_EQ(libraries.chainFiles, std::vector<std::string>({ "Party chain for the whole night.ECF" }));
    EXPECT_STREQ(main.GetTabBar().GetSelectedTab()->szCaption, "Deck Effects");
    EXPECT_FALSE(main.IsCDImportRequested()) << "taken once the libraries are in";

    const char* cd[] = { "vorndj", "-CD" };
    main.EvRunArguments(cd, 2);
    EXPECT_TRUE(main.IsCDImportRequested());
    const char* alone[] = { "-CD" };
    main.EvRunArguments(alone, 1);
    main.Quit();
}

// A window manager on the test display for one test: without one, nothing
// zooms a window.
class WindowManager {
public:
    WindowManager()
    {
        std::string path = "/usr/bin/openbox";
        if (access(path.c_str(), X_OK) != 0)
            return;
        char* argv[] = { path.data(), const_cast<char*>("--sm-disable"), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WindowManager()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    bool Started() const { return pid > 0; }
    // The manager has announced itself on the root window, and the window it
    // names is alive and names itself. A manager that ended leaves its
    // announcement on the root; trusting that alone would let the next test
    // open its window before the new manager took over, and the manager-less
    // display drops the zoom request.
    static bool Managing()
    {
        GdkDisplay* gdk = gdk_display_get_default();
        Display* display = GDK_DISPLAY_XDISPLAY(gdk);
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const auto named = [&](Window on) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            gdk_x11_display_error_trap_push(gdk);
            const int got = XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                               &after, &data);
            const bool failed = gdk_x11_display_error_trap_pop(gdk) != 0;
            Window window = None;
            if (!failed && got == Success && type == XA_WINDOW && items == 1 && data != nullptr)
                std::memcpy(&window, data, sizeof window);
            if (data != nullptr)
                XFree(data);
            return window;
        };
        const Window announced = named(DefaultRootWindow(display));
        return announced != None && named(announced) == announced;
    }

private:
    pid_t pid = 0;
};

TEST(MainDialogStartup, TheFirstRunZoomsTheWindowToTheScreen)
{
    REQUIRE_GUI();
    WindowManager manager;
    if (!manager.Started())
        GTEST_SKIP() << "needs openbox";
    ASSERT_TRUE(RunLoopUntil([] { return WindowManager::Managing(); }, 20000));
    NullDevicesOnly devices;
    const struct {
        const char* firstRun;
        bool zoomed;
    } rows[] = { { "", true }, { "0", true }, { "1", false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("FirstRun \"") + row.firstRun + "\"");
        LUserSettingSetString("Settings", "FirstRun", row.firstRun);
        LUserSettingSetString("MainWindow", "Maximized", "0"); // as the last run left it
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        if (row.zoomed)
            EXPECT_TRUE(RunLoopUntil([&] { return main.IsWindowMaximized(); }, 10000));
        else
            EXPECT_FALSE(RunLoopUntil([&] { return main.IsWindowMaximized(); }, 300));
        main.Quit();
    }
    LUserSettingDeleteItem("Settings", "FirstRun");
    LUserSettingDeleteItem("MainWindow", "Maximized");
}

// After a run that was killed the window comes up with its decks at once:
// the question about the last run waits in its info bar, nothing stands
// before it, and "It Crashed" there opens the bug report's page.
std::vector<std::string>& OpenedPages()
{
    static std::vector<std::string> pages;
    return pages;
}

std::vector<std::string>& AskedAlerts()
{
    static std::vector<std::string> asked;
    return asked;
}

TEST(MainDialogStartup, AKilledRunIsAskedAboutInTheInfoBarNotBeforeTheWindow)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    LUserSettingSetString("Settings", "FirstRun", "1");
    // What a killed run leaves: its marker, still agreeing with the clock.
    char runtime[kPrivateRuntimeFolderBytes];
    ASSERT_TRUE(LGetPrivateRuntimeFolder(runtime));
    char login[64];
    LDebugGetLoginForFileName(login, sizeof login);
    const std::string marker = std::string(runtime) + "/_vorn_rl_" + login;
    timeval now {};
    gettimeofday(&now, nullptr);
    const int32_t values[2] = { int32_t(now.tv_sec - 100), int32_t(uint32_t((int64_t(now.tv_sec) - 100) * 1000)) };
    {
        std::ofstream out(marker, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values), sizeof values);
    }
    // What a case before (or this one, repeated) saw is not this start's.
    AskedAlerts().clear();
    OpenedPages().clear();
    LDebugReportHooks hooks;
    hooks.alert = [](const char* caption, const char*, const char*, const char*) {
        AskedAlerts().push_back(caption);
        return 2;
    };
    hooks.openWebPage = [](const char* address) { OpenedPages().push_back(address); };
    LDebugInstallReportHooks(hooks);
    LDebugDeferQuestions(true);
    {
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        EXPECT_TRUE(AskedAlerts().empty()) << AskedAlerts()[0];
        ASSERT_TRUE(RunLoopUntil([&] { return main.GetInfoBar().IsShown(); }));
        EXPECT_EQ(std::string(main.GetInfoBar().GetMessage()).rfind("Did Vorn DJ hang or crash when last run?", 0), 0u)
            << main.GetInfoBar().GetMessage();
        EXPECT_STREQ(main.GetInfoBar().GetButton(0).caption, "It Crashed");
        EXPECT_STREQ(main.GetInfoBar().GetButton(1).caption, "Something Else");
        EXPECT_TRUE(OpenedPages().empty());
        main.SendCommand(main.GetInfoBar().GetButton(0).command);
        ASSERT_EQ(OpenedPages().size(), 1u);
        EXPECT_NE(OpenedPages()[0].find("xi=AbTermOrHang-"), std::string::npos) << OpenedPages()[0];
        EXPECT_TRUE(AskedAlerts().empty());
        main.Quit();
    }
    LDebugDeferQuestions(false);
    LGuiInstallApplicationHooks();
    LUserSettingDeleteItem("Settings", "FirstRun");
}

// A first start asks whether the maker's site may be contacted in the info
// bar beside the decks, with the alert's answers: "Allow" stores a yes, the
// other answer and the close box a no, and the bar asks nothing more. An
// answered question is not asked again.
TEST(MainDialogStartup, TheMakersSiteQuestionIsAskedOnceInTheInfoBar)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    LUserSettingSetString("Settings", "FirstRun", "1");
    LMakerConsentLeaveToWindow(true);
    struct Case {
        const char* name;
        int answer; // -1: the close box
        const char* stored;
    } cases[] = {
        { "Allow", 0, "1" },
        { "Don't Allow", 1, "0" },
        { "close box", -1, "0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LUserSettingDeleteItem("MakerServices", "ContactAllowed");
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        ASSERT_TRUE(RunLoopUntil([&] { return main.GetInfoBar().IsShown(); }));
        EXPECT_STREQ(main.GetInfoBar().GetMessage(), kMakerConsentLine);
        EXPECT_STREQ(main.GetInfoBar().GetButton(0).caption, "Allow");
        EXPECT_STREQ(main.GetInfoBar().GetButton(1).caption, "Don't Allow");
        EXPECT_FALSE(LMakerContactAllowed()) << "nothing is allowed before the answer";
        // A click where the answer is drawn, as the user gives it.
        LInfoBarBase& bar = main.GetInfoBar();
        ASSERT_TRUE(RunLoopUntil([&] { return bar.GetCloseRect().right > 0 && bar.GetButton(1).hit.right > 0; }));
        const LInfoBarBase::HitRect hit = c.answer < 0 ? bar.GetCloseRect() : bar.GetButton(c.answer).hit;
        bar.EvLButtonDown((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2);
        bar.EvLButtonUp((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2);
        char stored[kSettingValueBytes];
        _LUserSettingGetString("MakerServices", "ContactAllowed", "", stored);
        EXPECT_STREQ(stored, c.stored);
        EXPECT_FALSE(LMakerConsentWaitsForWindow());
        EXPECT_FALSE(bar.IsShown()) << "asked once";
        main.Quit();
    }
    {
        // The next start, answered before: the bar stays free.
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        EXPECT_FALSE(main.GetInfoBar().IsShown() && std::string(main.GetInfoBar().GetMessage()) == kMakerConsentLine);
        main.Quit();
    }
    LMakerConsentLeaveToWindow(false);
    LUserSettingDeleteItem("MakerServices", "ContactAllowed");
    LUserSettingDeleteItem("Settings", "FirstRun");
}

// Window › Maximize zooms the window and, chosen again, puts it back as it
// was. Each state is written as it changes, while the window is still open:
// a program killed then comes back as it was left.
TEST(MainDialogStartup, WindowMaximizeTogglesTheZoomBack)
{
    REQUIRE_GUI();
    WindowManager manager;
    if (!manager.Started())
        GTEST_SKIP() << "needs openbox";
    ASSERT_TRUE(RunLoopUntil([] { return WindowManager::Managing(); }, 20000));
    NullDevicesOnly devices;
    LUserSettingSetString("Settings", "FirstRun", "1");
    LUserSettingSetString("MainWindow", "Maximized", "0");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    ASSERT_FALSE(main.IsWindowMaximized());
    // The first size is the program's own guess; the manager may still trim
    // it to the work area. A size that fits the screen, once applied, is the
    // one a restore must give back.
    const int width = 1100, height = 800;
    gtk_window_resize(GTK_WINDOW(main.GetGtkWindow()), width, height);
    ASSERT_TRUE(RunLoopUntil([&] {
        int nowWidth = 0, nowHeight = 0;
        gtk_window_get_size(GTK_WINDOW(main.GetGtkWindow()), &nowWidth, &nowHeight);
        return nowWidth == width && nowHeight == height;
    }, 10000));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto stored = [] {
            char value[kSettingValueBytes] = "";
            _LUserSettingGetString("MainWindow", "Maximized", "", value);
            return std::string(value);
        };
        main.SendCommand(kMenuWindowMaximize);
        EXPECT_TRUE(RunLoopUntil([&] { return main.IsWindowMaximized(); }, 10000));
        EXPECT_TRUE(RunLoopUntil([&] { return stored() == "1"; }, 10000)) << stored();
        main.SendCommand(kMenuWindowMaximize);
        EXPECT_TRUE(RunLoopUntil([&] { return !main.IsWindowMaximized(); }, 10000));
        EXPECT_TRUE(RunLoopUntil([&] { return stored() == "0"; }, 10000)) << stored();
        int nowWidth = 0, nowHeight = 0;
        EXPECT_TRUE(RunLoopUntil([&] {
            gtk_window_get_size(GTK_WINDOW(main.GetGtkWindow()), &nowWidth, &nowHeight);
            return nowWidth == width && nowHeight == height;
        }, 10000)) << nowWidth << "x" << nowHeight << " after, " << width << "x" << height << " before";
    }
    main.Quit();
    LUserSettingDeleteItem("Settings", "FirstRun");
    LUserSettingDeleteItem("MainWindow", "Maximized");
}

// Where the library list's last visible column is (left edge and width), and
// the width the list shows.
struct ColumnsAndView {
    int lastLeft = 0, lastWidth = 0, shown = 0;
};

ColumnsAndView LibraryColumnsAndView(GtkWidget* tree)
{
    ColumnsAndView result;
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(tree));
    for (GList* l = columns; l != nullptr; l = l->next) {
        GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(l->data);
        if (gtk_tree_view_column_get_visible(column) && gtk_tree_view_column_get_x_offset(column) >= result.lastLeft) {
            result.lastLeft = gtk_tree_view_column_get_x_offset(column);
            result.lastWidth = gtk_tree_view_column_get_width(column);
        }
    }
    g_list_free(columns);
    GdkRectangle visible;
    gtk_tree_view_get_visible_rect(GTK_TREE_VIEW(tree), &visible);
    result.shown = visible.width;
    return result;
}

TEST(MainDialogStartup, TheFirstStartFillsTheWorkAreaSoEveryLibraryColumnShows)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    LUserSettingSetString("Settings", "FirstRun", "");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(main.GetGtkWindow()));
    ASSERT_NE(monitor, nullptr);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(main.GetGtkWindow()) == area.width; }))
        << gtk_widget_get_allocated_width(main.GetGtkWindow()) << " of " << area.width;
    GtkWidget* tree = FirstWidgetOfType(main.GetAudioLibraryGui().GetRootView(), GTK_TYPE_TREE_VIEW);
    ASSERT_NE(tree, nullptr);
    // The fill column keeps its nominal width, so the last column may run a
    // few pixels past the edge; its caption and most of it show.
    EXPECT_TRUE(RunLoopUntil([&] {
        const ColumnsAndView c = LibraryColumnsAndView(tree);
        return c.lastWidth > 0 && c.lastLeft + c.lastWidth / 2 <= c.shown;
    })) << "the last column starts at " << LibraryColumnsAndView(tree).lastLeft << " ("
        << LibraryColumnsAndView(tree).lastWidth << " wide), the list shows " << LibraryColumnsAndView(tree).shown;
    main.Quit();
    LUserSettingDeleteItem("Settings", "FirstRun");
}

// ---- The program itself

// A folder where the user's settings file should be: the window tells it
// once in its info bar, however many settings are written; the program goes
// on with the defaults.
TEST(MainDialogStartup, ASettingsFileThatCannotBeUsedIsToldOnceInTheWindow)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    const std::string file = LSettingsDomainFile(kUserSettingsDomain).Path();
    const std::string kept = file + ".kept";
    const bool had = Exists(file);
    ASSERT_TRUE(!had || rename(file.c_str(), kept.c_str()) == 0);
    // Put back however the case ends: every later case needs the file.
    struct PutBack {
        const std::string& file;
        const std::string& kept;
        bool had;
        ~PutBack()
        {
            rmdir(file.c_str());
            if (had)
                rename(kept.c_str(), file.c_str());
        }
    } putBack { file, kept, had };
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    {
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        for (int i = 0; i < 5; ++i)
            LUserSettingSetString("Test", ("k" + std::to_string(i)).c_str(), "v");
        RunLoopUntil([] { return false; }, 200);
        ASSERT_EQ(main.GetSettingsProblems().Shown().size(), 1u);
        EXPECT_NE(main.GetSettingsProblems().Shown()[0].find(file), std::string::npos);
        EXPECT_TRUE(main.GetInfoBar().IsShown());
        EXPECT_STREQ(main.GetInfoBar().GetMessage(), main.GetSettingsProblems().Shown()[0].c_str());
        main.Quit();
    }
}

// Without its resources folder (removed, or an install that put it
// elsewhere) the window says so in its info bar and names the folder.
TEST(MainDialogStartup, MissingResourcesAreToldInTheWindowNamingTheFolder)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    const char* had = std::getenv("VORN_RESOURCES_DIR");
    const std::string previous = had != nullptr ? had : "";
    const std::string gone = std::string(std::getenv("TMPDIR")) + "/removed-share/vorndj";
    setenv("VORN_RESOURCES_DIR", gone.c_str(), 1);
    {
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_EQ(main.GetSettingsProblems().Shown().size(), 1u);
        EXPECT_NE(main.GetSettingsProblems().Shown()[0].find("\"" + gone + "\""), std::string::npos);
        EXPECT_TRUE(main.GetInfoBar().IsShown());
        EXPECT_STREQ(main.GetInfoBar().GetMessage(), main.GetSettingsProblems().Shown()[0].c_str());
        main.Quit();
    }
    if (had != nullptr)
        setenv("VORN_RESOURCES_DIR", previous.c_str(), 1);
    else
        unsetenv("VORN_RESOURCES_DIR");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    EXPECT_TRUE(main.GetSettingsProblems().Shown().empty()) << "nothing to tell with the resources in place";
    main.Quit();
}

// The empty library's hint names the key bound to "Add Music File(s)...";
// "Open Recording Folder" without the desktop's opener says so, naming the
// folder, instead of doing nothing.
TEST(MainDialogStartup, TheEmptyLibraryNamesItsKeyAndAnUnopenableFolderIsTold)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    std::string pattern = std::string(std::getenv("TMPDIR")) + "/empty-library-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    LUserSettingSetString("Settings", "LibraryPath", pattern.c_str());
    LUserSettingSetString("Settings", "DefaultRecordFolder", pattern.c_str());
    {
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        const std::string key = KeyShortcutTextForCommand(VKeyCommandsSingleton::Instance(), MainDialog::kCmdAddMusicFiles);
        ASSERT_FALSE(key.empty());
        LListView* list = main.GetAudioLibraryGui().GetList();
        ASSERT_NE(list, nullptr);
        EXPECT_NE(std::string(list->GetEmptyText()).find("pressing on " + key), std::string::npos)
            << list->GetEmptyText();

        main.alertTexts.clear(); // what the start asked (an earlier run's end) is not this
        setenv("VORN_DESKTOP_OPENER", "/nonexistent/bin/xdg-open", 1);
        main.Command(MainDialog::kOpenRecordingFolder, 0);
        unsetenv("VORN_DESKTOP_OPENER");
        ASSERT_EQ(main.alertTexts.size(), 1u);
        EXPECT_NE(main.alertTexts[0].find("xdg-utils"), std::string::npos) << main.alertTexts[0];
        EXPECT_NE(main.alertTexts[0].find(pattern), std::string::npos) << main.alertTexts[0];
        main.Quit();
    }
    LUserSettingDeleteItem("Settings", "LibraryPath");
    LUserSettingDeleteItem("Settings", "DefaultRecordFolder");
    std::filesystem::remove_all(pattern);
}

// What the program said and had mapped when its first frame was drawn, and
// its settings file once it had ended.
struct FirstFrameRun {
    std::string out;
    std::string err;
    std::string maps;
    std::string settings;
};

// The test machine has no sound card: the null output is chosen beforehand,
// as a user does once told none was found, so that the question about it
// cannot come up at some moment of a run.
void ChooseTheNullOutput()
{
    LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
}

// Starts the program after its first run, or as a new user's first start
// (its own empty folders; only the question about the maker's site was
// answered), and ends it once its first frame is drawn.
FirstFrameRun StartUntilTheFirstFrame(const char* program, bool firstStart = false)
{
    FirstFrameRun run;
    std::string pattern = std::string(std::getenv("TMPDIR")) + "/first-frame-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    const char* const kFolders[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };
    std::vector<std::string> saved;
    for (const char* variable : kFolders) {
        saved.push_back(std::getenv(variable) != nullptr ? std::getenv(variable) : "");
        if (firstStart) {
            const std::string folder = pattern + "/" + variable;
            mkdir(folder.c_str(), 0700);
            setenv(variable, folder.c_str(), 1);
        }
    }
    LUserSettingSetString("MakerServices", "ContactAllowed", "0"); // answered at an earlier start
    ChooseTheNullOutput();
    if (!firstStart)
        LUserSettingSetString("Settings", "FirstRun", "1");
    setenv("VORN_REPORT_FIRST_FRAME", "1", 1);
    const std::string outPath = pattern + "/out.txt", errPath = pattern + "/err.txt";
    const pid_t pid = SpawnWindowedProgram(program, errPath, false, outPath);
    const int pidfd = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    EXPECT_GE(pidfd, 0);
    if (pidfd >= 0) {
        pollfd ended { pidfd, POLLIN, 0 };
        for (int i = 0; i < 1200 && run.out.find("times\n") == std::string::npos; ++i)
            if (run.out = ReadFile(outPath); run.out.find("times\n") == std::string::npos && poll(&ended, 1, 50) == 1)
                break; // it ended by itself
        run.maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
        kill(pid, SIGTERM);
        EXPECT_EQ(poll(&ended, 1, 30000), 1) << "ended after SIGTERM: " << ReadFile(errPath);
        int status = 0;
        waitpid(pid, &status, 0);
        close(pidfd);
    }
    run.err = ReadFile(errPath);
    run.settings = ReadFile(LSettingsDomainFile(kUserSettingsDomain).Path());
    unsetenv("VORN_REPORT_FIRST_FRAME");
    if (!firstStart)
        LUserSettingDeleteItem("Settings", "FirstRun");
    for (size_t i = 0; i < saved.size(); ++i)
        setenv(kFolders[i], saved[i].c_str(), 1);
    std::filesystem::remove_all(pattern);
    return run;
}

// The number after what in text; -1 when what is not there.
long NumberAfter(const std::string& text, const std::string& what)
{
    const size_t at = text.find(what);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + what.size());
}

// A new user's first start with a FLAC file from the desktop: the program
// itself points its track cache at the user's cache folder (nothing set by
// the test but the answer about the maker's site), the converted copy is
// there and still there after the quit, and the library names it.
TEST(MainDialogStartup, TheFirstStartKeepsConvertedCopiesInTheUsersCacheFolderAcrossAQuit)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    if (program == nullptr || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the program and a display";
    std::string pattern = std::string(std::getenv("TMPDIR")) + "/first-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const char* const kFolders[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" };
    std::vector<std::string> saved;
    for (const char* variable : kFolders) {
        saved.push_back(std::getenv(variable) != nullptr ? std::getenv(variable) : "");
        const std::string folder = pattern + "/" + variable;
        mkdir(folder.c_str(), 0700);
        setenv(variable, folder.c_str(), 1);
    }
    const std::string cache = pattern + "/XDG_CACHE_HOME/vorn", data = pattern + "/XDG_DATA_HOME/vorn";
    LUserSettingSetString("MakerServices", "ContactAllowed", "0"); // answered at the question
    ChooseTheNullOutput();
    const std::string flac = pattern + "/tone.flac";
    ASSERT_EQ(RunChildProgram({ "sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", flac, "synth", "1", "sine",
                                "440", "gain", "-6" }),
              0);
    setenv("VORN_REPORT_DECK_LOADS", "1", 1);
    const std::string outPath = pattern + "/out.txt", errPath = pattern + "/err.txt";
    const pid_t pid = SpawnWindowedProgram(program, errPath, false, outPath, { flac });
    unsetenv("VORN_REPORT_DECK_LOADS");
    const int pidfd = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    ASSERT_GE(pidfd, 0);
    pollfd ended { pidfd, POLLIN, 0 };
    std::string out;
    for (int i = 0; i < 2400 && (out = ReadFile(outPath)).find("deck A: ") == std::string::npos; ++i)
        if (poll(&ended, 1, 50) == 1)
            break; // it ended by itself
    kill(pid, SIGTERM);
    EXPECT_EQ(poll(&ended, 1, 30000), 1) << "ended after SIGTERM: " << ReadFile(errPath);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pidfd);
    EXPECT_NE(out.find("deck A: " + cache + "/tone-"), std::string::npos) << out << ReadFile(errPath);

    EXPECT_NE(ReadFile(LSettingsDomainFile(kUserSettingsDomain).Path()).find(cache), std::string::npos)
        << "the program's first start set the cache folder";
    std::vector<std::string> copies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cache, error))
        if (entry.path().extension() == ".wav")
            copies.push_back(entry.path().string());
    ASSERT_EQ(copies.size(), 1u) << "the copy outlives the quit";
    const std::string library = ReadFile(data + "/Library/library.xml");
    EXPECT_NE(library.find(copies[0]), std::string::npos) << library;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data, error))
        EXPECT_NE(entry.path().extension(), ".wav") << entry.path() << ": no copy among the user's data";

    for (size_t i = 0; i < saved.size(); ++i)
        setenv(kFolders[i], saved[i].c_str(), 1);
    std::filesystem::remove_all(pattern);
}

// The libraries of features the first frame does not show (https, spell
// checking, CDs, signature checks) are not in the program when it has drawn.
TEST(MainDialogStartup, TheFirstFrameIsDrawnWithoutTheLibrariesOfFeaturesNotYetUsed)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    if (program == nullptr || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the program and a display";
    const FirstFrameRun run = StartUntilTheFirstFrame(program);
    ASSERT_NE(run.out.find("first frame drawn\n"), std::string::npos) << run.out << run.err;
    ASSERT_NE(run.maps.find("libgtk-3.so"), std::string::npos) << run.maps;
    for (const char* library : { "libgnutls.so", "libnettle.so", "libgspell-1.so", "libenchant-2.so", "libcdio.so",
                                 "libcdio_paranoia.so", "libsodium.so" })
        EXPECT_EQ(run.maps.find(library), std::string::npos) << library << " is loaded before it is needed";
}

// The window reads some two hundred settings before it is drawn; they come
// from memory, not each from the file again. A new user's first start
// writes the settings file twice before it is drawn (the install's record,
// the window's defaults and first-run mark), each write with its syncs, and
// keeps all of it.
TEST(MainDialogStartup, TheSettingsFileIsReadAndWrittenAFewTimesBeforeTheFirstFrame)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    if (program == nullptr || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the program and a display";
    for (bool firstStart : { false, true }) {
        SCOPED_TRACE(firstStart ? "a first start" : "a later start");
        const FirstFrameRun run = StartUntilTheFirstFrame(program, firstStart);
        const long reads = NumberAfter(run.out, "settings file read ");
        const long writes = NumberAfter(run.out, " times, written ");
        ASSERT_GE(reads, 1) << run.out << run.err;
        EXPECT_LE(reads, 12) << run.out;
        if (!firstStart)
            continue;
        EXPECT_EQ(writes, 2) << run.out;
        for (const char* setting : { "Settings/InstallDate=", "Settings/CurrentVersion=", "Software/Ref=",
                                     "Settings/DefaultRecordFolder=/", "Settings/FirstRun=1\n" })
            EXPECT_NE(run.settings.find(setting), std::string::npos) << setting << " in\n" << run.settings;
    }
}

TEST(MainDialogStartup, SigtermEndsTheProgramWithZeroAndTheSettingsSaved)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    if (program == nullptr || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the program and a display";
    LUserSettingSetString("UsageStats", "TracksPlayed", "5");
    LUserSettingDeleteItem("Settings", "DefaultRecordFolder");
    LUserSettingSetString("MakerServices", "WebSite", "");
    LUserSettingSetString("MakerServices", "ContactAllowed", "0"); // answered at an earlier start
    ChooseTheNullOutput();
    const std::string errPath = std::string(std::getenv("TMPDIR")) + "/vorndj-stderr.txt";
    const pid_t pid = SpawnWindowedProgram(program, errPath, false);
    ASSERT_GT(pid, 0);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ASSERT_GE(pidfd, 0);
    // The window has been built once its start-up wrote the record folder.
    pollfd ended { pidfd, POLLIN, 0 };
    bool up = false;
    for (int i = 0; i < 600 && !up; ++i) {
        up = !Setting("Settings", "DefaultRecordFolder").empty();
        if (!up && poll(&ended, 1, 50) == 1)
            break; // it ended by itself
    }
    EXPECT_TRUE(up);
    LUserSettingDeleteItem("UsageStats", "TracksPlayed"); // written back at the quit
    kill(pid, SIGTERM);
    ASSERT_EQ(poll(&ended, 1, 30000), 1) << "ended after SIGTERM: " << ReadFile(errPath);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pidfd);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Setting("UsageStats", "TracksPlayed"), "5");
    EXPECT_FALSE(Setting("MainWindow", "Width").empty()) << "the window size stored";
    LUserSettingDeleteItem("UsageStats", "TracksPlayed");
    LUserSettingDeleteItem("Settings", "DefaultRecordFolder");
}

// A library as the program writes it, tracks tempos known.
std::string LibraryText(int tracks)
{
    std::string text = "<playlist>\n\n";
    char item[512];
    for (int i = 0; i < tracks; ++i) {
        std::snprintf(item, sizeof item,
                      "\t<playitem>\n\t\t<path>/nowhere/Artist %03d/%06d Title.mp3</path>\n"
                      "\t\t<title>%06d Title</title>\n\t\t<artist>Artist %03d</artist>\n"
                      "\t\t<bpm>%d</bpm>\n\t</playitem>\n\n",
                      i % 400, i, i, i % 400, 80 + i % 90);
        text += item;
    }
    return text + "</playlist>\n";
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The program started as a user starts it, over a library of kBigLibrary
// tracks: its first frame is on screen before the library is read, every
// row arrives afterwards, and a SIGTERM while it reads or once it has read
// leaves every track in the file.
TEST(MainDialogStartup, ABigLibraryIsReadAfterTheFirstFrameAndAQuitAtAnyMomentKeepsIt)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    if (program == nullptr || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the program and a display";
    constexpr int kBigLibrary = 20000;
    std::string pattern = std::string(std::getenv("TMPDIR")) + "/big-library-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string library = folder + "/library.xml";
    const std::string written = LibraryText(kBigLibrary);
    LUserSettingSetString("MakerServices", "ContactAllowed", "0");
    LUserSettingSetString("Settings", "FirstRun", "1");
    LUserSettingSetString("Settings", "LibraryPath", folder.c_str());
    LUserSettingSetString("Settings", "BackgroundBPMScan", "0");
    setenv("VORN_REPORT_FIRST_FRAME", "1", 1);
    setenv("VORN_REPORT_DECK_LOADS", "1", 1);
    const std::string track = folder + "/click.wav";
    WriteClickWav(track, 2.0, 120);
    struct Case {
        const char* name;
        int afterFrameMs; // SIGTERM this long after the first frame; < 0: once every row is in
    } cases[] = { { "quit at the first frame", 0 }, { "quit while reading", 400 }, { "quit once read", -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(library, written);
        const std::string outPath = folder + "/out.txt";
        const std::string errPath = folder + "/err.txt";
        // A track named on the command line still reaches deck A, decoded,
        // once the deferred start is done.
        const pid_t pid = SpawnWindowedProgram(program, errPath, false, outPath, { track });
        ASSERT_GT(pid, 0);
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        ASSERT_GE(pidfd, 0);
        pollfd ended { pidfd, POLLIN, 0 };
        const std::string rowsLine = std::to_string(kBigLibrary) + " tracks, library read\n";
        const std::string deckLine = "deck A: " + track + "\n";
        std::string out;
        const bool waitForRows = c.afterFrameMs < 0;
        for (int i = 0; i < 2400; ++i) {
            out = ReadFile(outPath);
            if (out.find(waitForRows ? deckLine : std::string("first frame drawn\n")) != std::string::npos)
                break;
            if (poll(&ended, 1, 50) == 1)
                break; // it ended by itself
        }
        const size_t frame = out.find("first frame drawn\n");
        ASSERT_NE(frame, std::string::npos) << out << ReadFile(errPath);
        if (waitForRows) {
            EXPECT_LT(frame, out.find(rowsLine)) << "the first frame before the library: " << out;
            EXPECT_LT(out.find(rowsLine), out.find(deckLine)) << out;
        }
        else
            EXPECT_EQ(out.find("library read"), std::string::npos) << "not read before the first frame: " << out;
        if (c.afterFrameMs > 0)
            poll(&ended, 1, c.afterFrameMs);
        kill(pid, SIGTERM);
        ASSERT_EQ(poll(&ended, 1, 60000), 1) << "ended after SIGTERM: " << ReadFile(errPath);
        int status = 0;
        waitpid(pid, &status, 0);
        close(pidfd);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(errPath);
        const std::string after = ReadFile(library);
        // The track opened once the library was in joins it. A quit while
        // reading may come before or after that on a fast machine; either
        // way no row is lost.
        const bool trackJoined = after.find(track) != std::string::npos;
        if (waitForRows) {
            EXPECT_TRUE(trackJoined);
        } else if (c.afterFrameMs == 0) {
            EXPECT_FALSE(trackJoined);
        }
        EXPECT_EQ(CountOf(after, "<playitem>"), size_t(kBigLibrary) + (trackJoined ? 1 : 0));
        EXPECT_NE(after.find("000000 Title"), std::string::npos);
        EXPECT_NE(after.find(std::to_string(kBigLibrary - 1) + " Title"), std::string::npos);
    }
    unsetenv("VORN_REPORT_FIRST_FRAME");
    unsetenv("VORN_REPORT_DECK_LOADS");
    for (const char* name : { "LibraryPath", "BackgroundBPMScan" })
        LUserSettingDeleteItem("Settings", name);
    std::filesystem::remove_all(folder);
}

} // namespace
