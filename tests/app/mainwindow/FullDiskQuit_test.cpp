// The program quit (SIGTERM) with its data folder on a full file system (a
// small memory file system filled up, mounted over the data folder in a
// mount namespace of the program's own): the effect chain opened while
// nothing could be written is kept in the settings folder, the quit says so
// once on standard error with no box and ends, and the next start (the disk
// as it was) brings the chain back, writes it, and says so in the window.
// A quit while a list given at the start is still being read ends as well,
// with no box asking about the list it did not finish, and so does a Cancel
// of its reading.
#include <gtest/gtest.h>

#include "LSPLowPass.h"
#include "VDeckEffectChainEdit.h"
#include "VSoundProcessChain.h"
#include "support/ClickTrack.h"
// Last: X11 defines names (None, Status) our headers use.
#include "DesktopSession.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

using desktop::WaitUntil;

TEST(FullDiskQuit, TheChainsAreKeptInTheSettingsFolderAndRestoredAtTheNextStart)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    desktop::Screen screen;
    if (program == nullptr || !screen)
        GTEST_SKIP() << "needs the program and a display";
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0 ||
        std::system("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a mount namespace to make a full file system";
    std::string folder = std::filesystem::temp_directory_path() / "full-disk-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string ecf = folder + "/low pass.ecf";
    std::string chainBytes;
    {
        VSoundProcessChain chain;
        DeckChainAdd(chain, new LSPLowPass(440), new LSPLowPass(440));
        ASSERT_TRUE(chain.SaveToFile(ecf.c_str()));
        ASSERT_TRUE(chain.SaveToBytes(chainBytes));
    }
    const std::string settings = "Settings/SoundOutDevice=Null output\nMakerServices/ContactAllowed=0\n";
    // The data folder gets a full file system of its own, then the program.
    const std::string fill = "mkdir -p \"$XDG_DATA_HOME/vorn\" && mount -t tmpfs -o size=256k tmpfs \"$XDG_DATA_HOME/vorn\" && "
                             "(dd if=/dev/zero of=\"$XDG_DATA_HOME/vorn/filler\" bs=4k >/dev/null 2>&1; true) && "
                             "exec \"$0\" \"$@\"";
    desktop::ProgramRun full("/usr/bin/unshare", { "-m", "sh", "-c", fill, program, ecf },
                             { "VORN_REPORT_INFO_BAR=1" },
                             { { "XDG_CONFIG_HOME/vorn/com.orvsoftware.vorn.settings", settings } });
    ASSERT_TRUE(full.Started());
    // The chain was opened: its saver met the full disk and said so.
    ASSERT_TRUE(WaitUntil([&] {
        return full.Err().find("info bar: The effect chains cannot be saved") != std::string::npos || !full.Running();
    }, 60000)) << full.Err();
    EXPECT_EQ(full.Stop(), 0) << "the quit ends by itself, no box waits: " << full.Err();
    const std::string config = full.Folder() + "/XDG_CONFIG_HOME/vorn/";
    EXPECT_NE(full.Err().find("kept in \"" + config + "EffectChain-recovery.sdf\""), std::string::npos) << full.Err();
    EXPECT_EQ(desktop::ReadText(config + "EffectChain-recovery.sdf"), chainBytes);
    // The next start, the disk as it was (nothing mounted over the data
    // folder), quit once it told the chains came back (or after 60 s).
    const std::string next = "\"$0\" 2>\"$HOME/../next-err.txt\" & p=$!; i=0; "
                             "while ! grep -q 'effect chains' \"$HOME/../next-err.txt\" && kill -0 $p && [ $i -lt 600 ]; "
                             "do sleep 0.1; i=$((i+1)); done; kill -TERM $p; wait $p";
    EXPECT_EQ(full.RunAgain({ "sh", "-c", next, program }), 0);
    const std::string again = desktop::ReadText(full.Folder() + "/next-err.txt");
    // Alone, or told with the library, which met the same full disk.
    EXPECT_TRUE(again.find("info bar: The effect chains could not be saved when Vorn DJ last quit") != std::string::npos ||
                again.find("the effect chains kept beside it were restored too") != std::string::npos)
        << again;
    EXPECT_EQ(desktop::ReadText(full.Folder() + "/XDG_DATA_HOME/vorn/Library/EffectChain.sdf"), chainBytes);
    EXPECT_FALSE(std::filesystem::exists(config + "EffectChain-recovery.sdf")) << "offered once";
    std::filesystem::remove_all(folder);
}

// A folder with a list long enough to read that a quit or a Cancel comes
// while its box is up: one track named many times over.
struct BigList {
    BigList()
    {
        folder = std::filesystem::temp_directory_path() / "quit-reading-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) {
            folder.clear();
            return;
        }
        const std::string track = folder + "/clicks.wav";
        m3u = folder + "/big.m3u";
        WriteClickWav(track, 5.0, 120);
        std::ofstream out(m3u);
        out << "#EXTM3U\n";
        for (int i = 0; i < 400000; ++i)
            out << track << "\n";
    }
    ~BigList()
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    std::string folder, m3u;
};

constexpr const char* kQuietSettings = "Settings/SoundOutDevice=Null output\nMakerServices/ContactAllowed=0\n";

// The program's dialog box, 0 for none.
Window DialogOf(const desktop::Screen& screen, pid_t pid)
{
    for (Window w : screen.WindowsOf(pid))
        if (screen.TypeOf(w).find("_DIALOG") != std::string::npos)
            return w;
    return 0;
}

// The program started on a display with the big list to read, as a user
// handing it a list at the start; skipped where the program or the display
// is missing.
class AListReadAtStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (program == nullptr || !screen)
            GTEST_SKIP() << "needs the program and a display";
        list.emplace();
        ASSERT_FALSE(list->folder.empty()) << "the list could not be written";
        run = std::make_unique<desktop::ProgramRun>(
            program, std::vector<std::string>{ list->m3u }, std::vector<std::string>{},
            std::vector<std::pair<std::string, std::string>>{
                { "XDG_CONFIG_HOME/vorn/com.orvsoftware.vorn.settings", kQuietSettings } });
        ASSERT_TRUE(run->Started());
    }

    const char* program = std::getenv("VORNDJ_PROGRAM");
    desktop::Screen screen;
    std::optional<BigList> list;
    std::unique_ptr<desktop::ProgramRun> run;
};

TEST_F(AListReadAtStart, AQuitMeanwhileEndsWithNoBox)
{
    ASSERT_TRUE(WaitUntil([&] { return DialogOf(screen, run->Pid()) != 0 || !run->Running(); }, 60000));
    ASSERT_TRUE(run->Running()) << run->Err();
    EXPECT_EQ(run->Stop(), 0) << "the quit ends by itself, no box waits: " << run->Err();
    // The box may have been the first duplicate's ("File is a duplicate"):
    // the quit answers it, and the list's other entries are not gone on with.
    const std::string err = run->Err();
    std::size_t duplicates = 0;
    for (std::size_t at = err.find("is already in the playlist"); at != std::string::npos;
         at = err.find("is already in the playlist", at + 1))
        ++duplicates;
    EXPECT_LE(duplicates, 1u) << "the add went on after the quit";
}

// Cancel in the "Adding Files..." box while the list is read stops the read
// with no "No Tracks were Found" box after it: the user stopped it, nothing
// was wrong with the file. A box shown would come while the "Adding Files..."
// box is still up.
TEST_F(AListReadAtStart, ACancelMeanwhileEndsWithNoBox)
{
    desktop::ProgramRun& run = *this->run;
    Window adding = 0;
    ASSERT_TRUE(WaitUntil([&] { return (adding = screen.Titled(run.Pid(), "Adding Files...")) != 0 || !run.Running(); },
                          60000));
    ASSERT_TRUE(run.Running()) << run.Err();
    screen.Type(adding, {}, XK_Escape);
    // Any other box (the note is one) comes over the "Adding Files..." one.
    const auto anotherBox = [&] {
        for (Window w : screen.WindowsOf(run.Pid()))
            if (w != adding && screen.TypeOf(w).find("_DIALOG") != std::string::npos)
                return true;
        return false;
    };
    const auto addingGone = [&] { return screen.Titled(run.Pid(), "Adding Files...") == 0; };
    ASSERT_TRUE(WaitUntil([&] { return anotherBox() || addingGone() || !run.Running(); }, 60000));
    EXPECT_FALSE(anotherBox());
    EXPECT_TRUE(addingGone());
    EXPECT_EQ(DialogOf(screen, run.Pid()), Window(0));
    ASSERT_TRUE(run.Running()) << run.Err();
    EXPECT_EQ(run.Stop(), 0) << run.Err();
}

} // namespace
