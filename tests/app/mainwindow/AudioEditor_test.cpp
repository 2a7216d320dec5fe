// The companion editor hand-off and the stock sounds: the open record, the
// editor's argument vector, the socket used only when it is the user's own,
// a fake editor program started and waited for, caching off, and a
// downloaded sound moved and added as a clip.
#include "DJConsole.h"
#include "LListView.h"
#include "LMenu.h"
#include "LUserSetting.h"
#include "MainAudioEditor.h"
#include "MainMenuTable.h"
#include "MainSampleList.h"
#include "SoundClip.h"
#include "support/FileText.h"
#include "support/LoadTestWindow.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Pins the record's byte layout: a 4-byte head, the name at 4 and the path at 264, each read back
// up to its terminating zero. From 524 on everything must be zero, which leaves 260 bytes for the
// path.
TEST(AudioEditorRecord, HasThePathAtItsOffsets)
{
    const std::vector<unsigned char> record = audioeditor::MakeRecord("/music/a b.wav");
    ASSERT_EQ(record.size(), 33284u);
    EXPECT_EQ(record[0], 2);
    EXPECT_EQ(record[1] | record[2] | record[3], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[4])), "Tovik");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[264])), "/music/a b.wav");
    // ASSERT stops at the first nonzero byte; EXPECT could report up to 32760 failures here.
    for (std::size_t i = 524; i < record.size(); ++i)
        ASSERT_EQ(record[i], 0) << i;
}

// The path mixes spaces, both kinds of quote and a $(x), so splitting the command after inserting
// the path, or passing it through a shell, would break it apart or change it. Comparing whole
// vectors shows that it stays one untouched element.
TEST(AudioEditorArguments, ThePathIsOneElementNeverQuoted)
{
    const char* path = "/m/it's \"a\" $(x) b.wav";
    using V = std::vector<std::string>;
    EXPECT_EQ(audioeditor::EditorArguments("editor --open %f", path), (V { "editor", "--open", path }));
    EXPECT_EQ(audioeditor::EditorArguments("editor --file=%f -q", path),
              (V { "editor", std::string("--file=") + path, "-q" }));
    // Quotes in the command group a program name that contains a space and are then dropped. With
    // no placeholder in the command, the path is added as the last argument.
    EXPECT_EQ(audioeditor::EditorArguments("\"/opt/my editor/run\"", path), (V { "/opt/my editor/run", path }));
    // An empty command gives no arguments at all, rather than the path alone, which would
    // otherwise be taken for the program.
    EXPECT_TRUE(audioeditor::EditorArguments("", path).empty());
    // A desktop entry's command line.
    EXPECT_EQ(audioeditor::EditorArguments("player --play %U %i 100%%", path), (V { "player", "--play", path, "100%" }));
}

// Plays the running editor's side: a listening Unix socket in a fresh folder. mkdtemp creates that
// folder with mode 0700, and the tests depend on this, since ConnectToEditor turns down a socket
// whose folder others may write to.
class EditorSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("editor-run");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        socketPath = folder + "/Tovik.socket";
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path holds only about a hundred bytes. snprintf keeps the copy terminated, but the
        // temporary folder's path must be short enough for the whole name to fit.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 1), 0);
    }
    void TearDown() override
    {
        close(listener);
        std::filesystem::remove_all(folder);
    }
    std::string folder, socketPath;
    int listener = -1;
};

TEST_F(EditorSocket, TheEditorReceivesTheWholeRecord)
{
    std::string received;
    // The reader runs beside the sender, so a send that fills the socket's buffer can continue
    // while this thread drains it. The loop ends when read returns 0, once the other end is
    // closed.
    std::thread editor([&] {
        const int peer = accept(listener, nullptr, nullptr);
        char buffer[4096];
        for (ssize_t n; (n = read(peer, buffer, sizeof buffer)) > 0;)
            received.append(buffer, std::size_t(n));
        close(peer);
    });
    std::string why;
    const int fd = audioeditor::ConnectToEditor(socketPath, why);
    ASSERT_GE(fd, 0) << why;
    EXPECT_TRUE(audioeditor::SendRecord(fd, audioeditor::MakeRecord("/x/clip.wav")));
    // Closing comes before join: without it the reader would wait for more bytes and join would
    // not return. Only after join may this thread look at received.
    close(fd);
    editor.join();
    ASSERT_EQ(received.size(), 33284u);
    // The path has 11 characters, so 12 bytes from offset 264 also cover its terminating zero.
    EXPECT_EQ(received.substr(264, 12), "/x/clip.wav" + std::string(1, '\0'));
}

TEST_F(EditorSocket, ASocketInAFolderOthersMayWriteIsNotUsed)
{
    // The listener is still up, so the refusal can come only from the folder's mode.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    std::string why;
    EXPECT_EQ(audioeditor::ConnectToEditor(socketPath, why), -1);
    EXPECT_FALSE(why.empty());
    // With the mode back at 0700, the second refusal is due to the missing socket and not to the
    // folder.
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(audioeditor::ConnectToEditor(folder + "/nothing.socket", why), -1);
}

// Points XDG_RUNTIME_DIR at the test folder, where no editor listens, and supplies a script as the
// editor. What the script was given is read back from args.txt.
class AudioEditorWindow : public LoadTestFixture {
protected:
    void SetUp() override
    {
        LoadTestFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the folder is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // No running editor: the program is started.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // Copied into a string because setenv may invalidate the pointer getenv returned. An unset
        // variable is kept as an empty string, which TearDown turns back into unsetenv.
        savedRuntime = runtime != nullptr ? runtime : "";
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        chmod(folder.c_str(), 0700);
    }
    void TearDown() override
    {
        if (savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        LUserSettingDeleteItem("Settings", audioeditor::kCommandSetting);
        LoadTestFixture::TearDown();
    }
    // A program that writes its arguments, one a line, and then appends a
    // second of silence to the file when asked.
    std::string FakeEditor(bool lengthen)
    {
        const std::string script = folder + "/fake-editor.sh";
        // The first line of args.txt is the argument count: one file gives "1" and then its path,
        // no file gives just "0". The lengthened sound goes to a second file and is then moved
        // over the first, as sox cannot write the file it is reading.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << folder << "/args.txt'\n"
                              << (lengthen ? "sox \"$1\" \"$1.tmp.wav\" pad 0 1 && mv \"$1.tmp.wav\" \"$1\"\n" : "");
        chmod(script.c_str(), 0700);
        return script;
    }
    std::string savedRuntime;
};

TEST_F(AudioEditorWindow, TheEditorGetsTheFileAsOneArgumentAndIsWaitedFor)
{
    const std::string clip = MakeTone("my clip's \"take\".wav", 440, 1);
    // The script's path is quoted inside the setting while %f is left bare, although the clip's
    // name contains spaces and quotes.
    LUserSettingSetString("Settings", audioeditor::kCommandSetting, ('"' + FakeEditor(true) + "\" %f").c_str());
    ASSERT_TRUE(main.GetAudioEditor().LLaunchTovik(&main, clip.c_str(), true));
    EXPECT_EQ(ReadAll(folder + "/args.txt"), "1\n" + clip + "\n");
    // The edit is there when the call returns: one second longer.
    ASSERT_TRUE(fixtures::RunProgram({ "soxi", "-s", clip }, folder + "/samples.txt"));
    // soxi -s prints the sample count: 44100 for the tone plus 44100 of added silence makes 88200.
    EXPECT_EQ(std::atol(ReadAll(folder + "/samples.txt").c_str()), 2 * 44100);
}

TEST_F(AudioEditorWindow, WithoutAnEditorTheSettingIsNamed)
{
    LUserSettingSetString("Settings", audioeditor::kCommandSetting, "");
    // With the setting empty too, neither source names a program, so the launch returns false and
    // raises an alert.
    main.GetAudioEditor().SetDefaultApplicationLookup([] { return std::string(); });
    EXPECT_FALSE(main.GetAudioEditor().LLaunchTovik(&main, "/x.wav", false));
    ASSERT_FALSE(main.alerts.empty());
    EXPECT_EQ(main.alerts.back(), "Run Tovik");
}

TEST_F(AudioEditorWindow, WithoutTheSettingTheDesktopsApplicationOpensTheFile)
{
    const std::string clip = MakeTone("default.wav", 440, 1);
    LUserSettingSetString("Settings", audioeditor::kCommandSetting, "");
    const std::string script = FakeEditor(false);
    // The lookup stands in for the desktop's choice, so the result does not depend on what is
    // installed on the machine.
    main.GetAudioEditor().SetDefaultApplicationLookup([&] { return script + " %U"; });
    ASSERT_TRUE(main.GetAudioEditor().LLaunchTovik(&main, clip.c_str(), true));
    EXPECT_EQ(ReadAll(folder + "/args.txt"), "1\n" + clip + "\n");
}

TEST_F(AudioEditorWindow, EditingLibraryTracksNeedsTheCache)
{
    LUserSettingSetString("Settings", "CacheYesNo", "0");
    main.GetAudioEditor().CmEditWithTovik();
    // Deleted before the assertions, so a failing one cannot leave the cache switched off for
    // later tests.
    LUserSettingDeleteItem("Settings", "CacheYesNo");
    ASSERT_FALSE(main.alerts.empty());
    EXPECT_EQ(main.alerts.back(), "No cache available");
}

TEST_F(AudioEditorWindow, AnEditedTrackIsItsCachedCopyMeasuredAgain)
{
    const std::string track = MakeTone("song.wav", 440, 1);
    const int id = AddTrack(track, track, "Song", "120.00");
    LUserSettingSetString("Settings", audioeditor::kCommandSetting, (FakeEditor(true) + " %f").c_str());
    main.GetVisibleLibraryGui().GetList()->SelectAll();
    main.GetAudioEditor().CmEditWithTovik();
    char cached[kMaxPathBytes] = "";
    // Works out the copy's path from the track's own path, to compare with what the editor
    // received and with what the library item points to afterwards.
    FileConversion::MakeCachedPath(cached, track.c_str());
    EXPECT_EQ(ReadAll(folder + "/args.txt"), std::string("1\n") + cached + "\n") << "the copy, never the user's file";
    const LPlayItem* item = main.GetAudioLibrary().FindByOrder(id);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetPath(), cached);
    EXPECT_STREQ(item->Attributes().GetParm("length", ""), "88200") << "one second longer";
    EXPECT_EQ(ReadAll(track).size(), std::filesystem::file_size(track)) << "the original is left alone";
    // Only the copy gained the second of silence, so the original must now be the smaller file.
    EXPECT_LT(std::filesystem::file_size(track), std::filesystem::file_size(cached));
}

TEST_F(AudioEditorWindow, TheEditorAndProgramItemsAreOfferedAndTheEditorItemOpensTheSelectedTrack)
{
    main.EnableControls();
    for (unsigned command : { 1426u, 1428u, 1429u, 1430u })
        EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(command)) << command;

    const std::string track = MakeTone("song.wav", 440, 1);
    AddTrack(track, track, "Song", "120.00");
    LUserSettingSetString("Settings", audioeditor::kCommandSetting, (FakeEditor(false) + " %f").c_str());
    main.GetVisibleLibraryGui().GetList()->SelectAll();
    LCommandRecord fromMenu;
    fromMenu.attributes = kCommandFromMenu;
    fromMenu.id = MainCommand::kRunTovik;
    main.DeliverCommand(fromMenu);
    char cached[kMaxPathBytes] = "";
    FileConversion::MakeCachedPath(cached, track.c_str());
    EXPECT_EQ(ReadAll(folder + "/args.txt"), std::string("1\n") + cached + "\n") << "the track's copy";

    // Nothing selected and no editor running: the editor starts on its own.
    std::filesystem::remove(folder + "/args.txt");
    main.GetVisibleLibraryGui().GetList()->SetSel(0, false);
    fromMenu.id = MainCommand::kRunTovik;
    main.DeliverCommand(fromMenu);
    // This launch is not waited for, so the file is polled while the main loop runs. The "0" is
    // the script's argument count: it was started with no file.
    EXPECT_TRUE(RunLoopUntil([&] { return ReadAll(folder + "/args.txt") == "0\n"; }, 10000));
}

TEST_F(AudioEditorWindow, ADownloadedStockSoundIsMovedAndAdded)
{
    const std::string downloaded = MakeTone("stock kick.wav", 440, 1);
    // Replaces the dialog with a runner that reports success and hands back the finished file's
    // path.
    main.GetAudioEditor().SetStockDialogRunner([&](LWindow*, std::string& path) {
        path = downloaded;
        return true;
    });
    main.GetAudioEditor().DownloadStockDialog();
    const std::string target = main.GetAudioEditor().DownloadedClipsFolder() + "/stock kick.wav";
    EXPECT_FALSE(std::filesystem::exists(downloaded));
    EXPECT_TRUE(std::filesystem::exists(target));
    ASSERT_EQ(main.GetConsole().GetSoundClips().Count(), 1);
    EXPECT_EQ(main.GetConsole().GetSoundClips().Get(0ul)->path, target);
    // Deleted so that a leftover file cannot satisfy the existence check in a later run.
    std::filesystem::remove(target);

    std::string error;
    // A relative path, a path ending in ".." and an empty path are each turned down with an empty
    // result.
    for (const char* refused : { "relative.wav", "/tmp/..", "" })
        EXPECT_EQ(main.GetAudioEditor().TakeDownloadedFile(refused, error), "") << refused;
}

} // namespace
