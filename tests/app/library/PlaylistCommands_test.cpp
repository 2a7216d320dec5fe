// The main window's add, import and export commands on a private library:
// files and folders through the chooser (WAVs made by sox), dropped audio CD
// tracks, a playlist of duplicates, exports read back by the converter, and
// an iTunes playlist chosen again on the next run.
#include "ChildProgram.h"
#include "LAlert.h"
#include "LDragDropHandler.h"
#include "LFileNavigationDialog.h"
#include "LListView.h"
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "VITunesDialog.h"
#include "VLibraryDeckHooks.h"
#include "support/DialogTestSupport.h"
#include "support/ITunesFixture.h"
#include "support/LibraryHostWindow.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What the next chooser answers: these paths, or Cancel when empty.
std::vector<std::string>& NextChoice()
{
    // FakeChooser has no parameter for a test's data, so the answer waits in this static, which
    // test and chooser both reach by reference. It outlives each test, hence the clearing in
    // FakeChooser and TearDown.
    static std::vector<std::string> paths;
    return paths;
}

// The filter row the user picks in the next chooser (0-based).
int& NextFilter()
{
    static int index = 0;
    return index;
}

// Answers once and then forgets: the paths and the filter row are used up by the call. A test must
// set NextChoice again before each command that opens a chooser, or that command gets Cancel with
// filter row 0.
LFileNavigationDialog::Answer FakeChooser(LFileNavigationDialog&, LWindow*)
{
    LFileNavigationDialog::Answer answer;
    // Must be read before the list is cleared below, as an empty list is what stands for Cancel.
    answer.accepted = !NextChoice().empty();
    for (const std::string& path : NextChoice())
        answer.items.push_back({ path, path, true });
    answer.filterIndex = NextFilter();
    NextChoice().clear();
    NextFilter() = 0;
    return answer;
}

// Counts the requests to start a BPM calculation and does no calculating, so a test can tell that
// added files were handed on for it.
class CountingBPM : public VLibraryDeckHooks {
public:
    void StartBPMCalculation(std::size_t) override { ++starts; }
    int starts = 0;
};

// The main window with its alerts recorded instead of shown.
class RecordingMain : public MainDialog {
public:
    std::vector<std::string> alerts;

protected:
    // Returns at once, so a command that raises an alert runs on without a user. Only the caption
    // is kept, so the tests can tell which alert came up but not its text.
    short RunAlert(LAlert& alert) override
    {
        alerts.push_back(alert.caption);
        return 1;
    }
};

bool MakeWav(const std::string& path)
{
    // sox does not create missing folders, so the parents are made first; this lets tests name
    // files such as "sub/deeper/c.wav" directly.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return RunChildProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.2", "sine",
                             "440" }) == 0;
}

// Follows the next links from the first item, so the paths come in library order. A test that
// cares only about the set of files has to sort them.
std::vector<std::string> LibraryPaths(MainDialog& main)
{
    std::vector<std::string> paths;
    for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next)
        paths.push_back(item->Path());
    return paths;
}

class PlaylistCommands : public ::testing::Test {
protected:
    // The settings and the fake chooser are in place before the panel is built and the library
    // loaded, so both work on the test's own folder. Without a display the skip leaves before any
    // setting is written; the test body does not run then, but TearDown still does.
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LUserSettingSetString("Settings", "LibraryPath", folder.Path().c_str());
        LUserSettingSetString("Settings", "DontShowDuplicateAudioFileWarning", "1");
        LUserSettingSetString("Settings", "LoadFromFolder", folder.Path().c_str());
        LUserSettingDeleteItem("Settings", "iTunes Playlist");
        previous = LFileNavigationDialog::GetChooser();
        LFileNavigationDialog::SetChooser(FakeChooser);
        main.SetLibraryDeckHooks(&bpm);
        ASSERT_TRUE(host.OpenHost(1000, 500));
        ASSERT_TRUE(main.InitAudioLibraryPanel(host));
        main.GetAudioLibraryGui().MovePanel(0, 0, 1000, 500);
        LProcessInterfaceVoid job;
        main.LoadDJLibrary(job);
        list = main.GetAudioLibraryGui().GetList();
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        // Still null when SetUp was skipped before it asked for the old chooser; there is nothing
        // to put back then.
        if (previous)
            LFileNavigationDialog::SetChooser(previous);
        NextChoice().clear();
        // The list is longer than what SetUp writes, so that choices stored while a test ran do
        // not carry over into the next one.
        for (const char* name : { "LibraryPath", "DontShowDuplicateAudioFileWarning", "LoadFromFolder",
                                  "iTunes Playlist", "iTunesLibraryLocation", "SelectedAudioType" })
            LUserSettingDeleteItem("Settings", name);
    }

    // Members are destroyed from the bottom up: the window goes before the hooks object whose
    // address it was given, and the folder goes last. Keep folder and bpm declared before main.
    LibraryTestFolder folder;
    CountingBPM bpm;
    RecordingMain main;
    LibraryHostWindow host;
    LListView* list = nullptr;
    LFileNavigationDialog::Chooser previous = nullptr;
};

TEST_F(PlaylistCommands, AddMusicFolderAddsTheTreeAndClearsTheSearch)
{
    const std::string music = folder.File("music");
    // Three files at three depths must be found; the one whose name starts with a dot must not,
    // which is why four files are made and three expected.
    for (const char* name : { "a.wav", "sub/b.wav", "sub/deeper/c.wav", ".hidden.wav" })
        ASSERT_TRUE(MakeWav(music + "/" + name));
    folder.Write("music/notes.txt", "not audio");
    // The link sub/up leads back to the music folder. A walk that followed it would circle or meet
    // the same files again.
    ASSERT_EQ(symlink("..", (music + "/sub/up").c_str()), 0);
    // With this search left in place the new rows would match nothing and stay hidden, so the
    // command has to empty it for the list to show 3.
    main.GetAudioLibraryGui().SetSearchText("nothing matches this");
    NextChoice() = { music };
    main.CmBrowseLoadFolder();
    std::vector<std::string> paths = LibraryPaths(main);
    // The order in which a folder walk meets its files is not part of what is checked.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{ music + "/a.wav", music + "/sub/b.wav", music + "/sub/deeper/c.wav" }));
    EXPECT_EQ(main.GetAudioLibraryGui().GetSearchText(), "");
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_GE(bpm.starts, 1);
    const LPlayItem* first = main.GetAudioLibrary().GetFirst();
    EXPECT_STREQ(first->Attributes().GetParm("samplerate", ""), "44100");
    // The decks alternate by position in the library: first item Deck A, second Deck B, whichever
    // files these are.
    EXPECT_STREQ(first->Attributes().GetParm("feedto", ""), "Deck A");
    EXPECT_STREQ(first->next->Attributes().GetParm("feedto", ""), "Deck B");

    // The same folder again adds nothing new.
    NextChoice() = { music };
    main.CmBrowseLoadFolder();
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 3u);
}

TEST_F(PlaylistCommands, ChosenFilesSkipUnknownOnesAndAreSaved)
{
    ASSERT_TRUE(MakeWav(folder.File("one.wav")));
    ASSERT_TRUE(MakeWav(folder.File("two.wav")));
    folder.Write("three.xyz", "?");
    // The unknown file stands between the two good ones, so the test also shows that skipping it
    // does not end the run. The result is compared unsorted: the chosen order is kept.
    NextChoice() = { folder.File("one.wav"), folder.File("three.xyz"), folder.File("two.wav") };
    main.CmBrowseLoadFiles();
    EXPECT_EQ(LibraryPaths(main), (std::vector<std::string>{ folder.File("one.wav"), folder.File("two.wav") }));
    // Adding files writes the library at once.
    LPlayList saved;
    LProcessInterfaceVoid job;
    std::string error;
    // Read into a separate list, so the count comes from the file on disk and not from the
    // window's memory.
    ASSERT_TRUE(saved.Load(job, (folder.Path() + "/library.xml").c_str(), error)) << error;
    EXPECT_EQ(saved.GetCount(), 2u);
}

TEST_F(PlaylistCommands, FourDroppedCdTracksShowTheHintThreeTimes)
{
    for (int i = 0; i < 4; ++i) {
        LDroppedFileData drop;
        drop.uris = { "file://" + folder.File("Track0" + std::to_string(i + 1) + ".cda") };
        main.EvFilesDroppedOnPlaylist(drop);
        // The expected counts are 1, 2, 3 and 3: the fourth drop no longer raises the hint count.
        EXPECT_EQ(main.GetCDHintCount(), std::min(i + 1, 3));
    }
    EXPECT_TRUE(main.GetAudioLibrary().IsEmpty());
}

TEST_F(PlaylistCommands, PlaylistOfDuplicatesAddsNothingAndWritesNothing)
{
    ASSERT_TRUE(MakeWav(folder.File("one.wav")));
    ASSERT_TRUE(MakeWav(folder.File("two.wav")));
    NextChoice() = { folder.File("one.wav"), folder.File("two.wav") };
    main.CmBrowseLoadFiles();
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 2u);
    const std::string before = LibraryTestFolder::Read(folder.File("library.xml"));
    // The entries are bare names, so they match the two library files only when taken relative to
    // the playlist's own folder.
    const std::string m3u = folder.Write("dups.m3u", "one.wav\r\ntwo.wav\r\n");
    LProcessInterfaceVoid job;
    // False here means that nothing was added, and the comparison below shows that the library
    // file was not changed either.
    EXPECT_FALSE(main.LoadPlayList(job, m3u.c_str(), true));
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 2u);
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("library.xml")), before);
}

TEST_F(PlaylistCommands, ExportsReadBackAsTheLibraryAndUnknownNamesAreRefused)
{
    // UTF-8 accents, spaces, an ampersand and a plus sign each need care in XML or in URL escapes.
    // A hex escape takes in every hex digit after it, so the character following each one here
    // must not be such a digit.
    const std::vector<std::string> names = { "plain.wav", "Caf\xC3\xA9 \xC3\xA9t\xC3\xA9.wav", "R&B+Mix.wav" };
    std::vector<std::string> chosen;
    for (const std::string& name : names) {
        ASSERT_TRUE(MakeWav(folder.File("music/" + name)));
        chosen.push_back(folder.File("music/" + name));
    }
    NextChoice() = chosen;
    main.CmBrowseLoadFiles();
    ASSERT_EQ(LibraryPaths(main), chosen);

    // Both M3U forms use filter row 3, so the extension of the chosen name has to tell them apart.
    const struct {
        const char* extension;
        int filter;
    } forms[] = { { ".xml", 0 }, { ".m3u", 3 }, { ".m3u8", 3 }, { ".pls", 1 }, { ".wpl", 2 } };
    for (const auto& [extension, filter] : forms) {
        SCOPED_TRACE(extension);
        const std::string exported = folder.File(std::string("export") + extension);
        NextChoice() = { exported };
        NextFilter() = filter;
        main.CmExportAudioPlaylist();
        // Whatever the exported form, the converter turns it into an .m3u8, so one reader and one
        // comparison serve all five forms.
        const std::string back = folder.File(std::string("back") + extension + ".m3u8");
        ASSERT_EQ(RunChildProgram({ VORN_PLAYLIST_TOOL, exported, back }), 0);
        LPlayList read;
        LProcessInterfaceVoid job;
        std::string error;
        ASSERT_TRUE(read.Load(job, back.c_str(), error)) << error;
        std::vector<std::string> paths;
        for (const LPlayItem* item = read.GetFirst(); item; item = item->next)
            paths.push_back(item->Path());
        EXPECT_EQ(paths, chosen);
    }
    // Checked before the refused export, so the single alert expected after it can only come from
    // that export.
    EXPECT_TRUE(main.alerts.empty());

    // Neither this extension nor the filter row names a playlist form, so the command has to raise
    // an alert and leave no file behind.
    NextChoice() = { folder.File("export.txt") };
    NextFilter() = 4; // "All Files"
    main.CmExportAudioPlaylist();
    EXPECT_EQ(main.alerts, std::vector<std::string>{ "Export Audio Playlist" });
    EXPECT_FALSE(std::filesystem::exists(folder.File("export.txt")));
}

TEST_F(PlaylistCommands, ITunesPlaylistImportsItsFilesAndIsChosenAgain)
{
    using namespace itunesfixture;
    std::vector<Track> tracks;
    std::vector<long> items;
    for (int i = 0; i < 5; ++i) {
        const std::string path = folder.File("itunes/Caf\xC3\xA9 " + std::to_string(i) + ".wav");
        ASSERT_TRUE(MakeWav(path));
        tracks.push_back({ 100 + i, i == 2 ? "" : FileUrl(path, i == 1 ? "file://localhost" : "file://") });
        items.push_back(100 + i);
    }
    const std::string library = folder.Write(
        "Library.xml", Library(tracks, { { "Library", "AAAA000000000001", {} }, { "Set", "BBBB000000000002", items } }));

    int shownRow = -2;
    // Has to be called before the command, because the dialog opens inside it. Once the window
    // exists, the action notes the selected row, picks another unless row is negative, and presses
    // OK. The row is captured by copy because the action runs after this call has returned.
    auto choose = [&](int row) {
        WhenReady([] { return OpenWindowOf<ViTunesDialog>() != nullptr; }, [&, row] {
            ViTunesDialog& dialog = *OpenWindowOf<ViTunesDialog>();
            shownRow = dialog.LVGetCurSel(ViTunesDialog::kIdList);
            if (row >= 0)
                dialog.LVSetCurSel(ViTunesDialog::kIdList, row);
            dialog.SendCommand(kCmdOk);
        });
    };
    NextChoice() = { library };
    choose(1);
    main.CmBrowseItunesPlaylists();
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 4u);
    EXPECT_EQ(main.alerts, std::vector<std::string>{ "iTunes Playlist Import" }) << "the skipped track is told";
    EXPECT_EQ(main.GetAudioLibrary().GetFirst()->Path(), folder.File("itunes/Caf\xC3\xA9 0.wav"));

    // The next run shows the same playlist selected.
    main.alerts.clear();
    NextChoice() = { library };
    // -1 leaves the selection alone, so the row noted is the one the dialog itself restored. SetUp
    // deleted the stored playlist, so it can only come from the first import.
    choose(-1);
    main.CmBrowseItunesPlaylists();
    EXPECT_EQ(shownRow, 1);
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 4u); // all duplicates now
}

} // namespace
