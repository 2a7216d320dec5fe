// The program started as users start it, its info bar read from its report
// on standard error (VORN_REPORT_INFO_BAR=1): a user without real-time rights
// (RLIMIT_RTPRIO 0, no CAP_SYS_NICE, no real-time broker on the system bus)
// plays a track and is told once that real-time priority was refused; a
// shared settings file cut short (as a crash or a full disk leaves it) is
// told once, naming the file, and kept byte for byte; a deck effect chain
// that cannot be read (the disk fails the read) is told as a read error,
// not as a file of another kind, and is not saved over at the quit; a
// library that is some other XML or text, or a link, is told and left as it
// is.
#include <gtest/gtest.h>

#include "support/ClickTrack.h"
#include "support/LibraryNotAList.h"
#include "LMakerServices.h"
// Last: X11 defines names (None, Status) our headers use.
#include "DesktopSession.h"

#include <X11/keysym.h>

#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using desktop::WaitUntil;

constexpr const char* kRefusal = "info bar: The system refused Vorn real-time priority";

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(InfoBarNotes, PlayingWithoutRealtimeRightsIsToldOnceInTheWindow)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    desktop::Screen screen;
    if (program == nullptr || !screen)
        GTEST_SKIP() << "needs the program and a display";
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0 || access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "needs root, setpriv and prlimit to start the program without real-time rights";
    std::string folder = std::filesystem::temp_directory_path() / "realtime-refusal-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string track = folder + "/clicks.wav";
    WriteClickWav(track, 20.0, 120);
    {
        // The limit is inherited through the exec; the capability that would
        // pass over it is gone from the bounding set, so the program cannot
        // get it back.
        desktop::ProgramRun run(
            "/usr/bin/setpriv", { "--bounding-set=-sys_nice", "--", "/usr/bin/prlimit", "--rtprio=0:0", program, track },
            { "VORN_REPORT_DECK_LOADS=1", "VORN_REPORT_INFO_BAR=1",
              "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + folder + "/no-system-bus" },
            // The maker's question answered beforehand: the note has the bar to itself.
            { { "XDG_CONFIG_HOME/vorn/com.orvsoftware.vorn.settings",
                "Settings/SoundOutDevice=Null output\nMakerServices/ContactAllowed=0\n" } });
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(WaitUntil([&] { return run.Out().find("deck A: " + track + "\n") != std::string::npos; }, 60000))
            << run.Out() << run.Err();
        Window main = 0;
        ASSERT_TRUE(WaitUntil([&] { return (main = screen.MainWindowOf(run.Pid())) != 0; }, 20000));
        EXPECT_EQ(Count(run.Err(), kRefusal), 0u) << "nothing to tell before anything plays";
        screen.Type(main, {}, XK_space);
        EXPECT_TRUE(WaitUntil([&] { return Count(run.Err(), kRefusal) > 0; }, 30000)) << run.Err();
        // Paused and played again: nothing new to tell.
        screen.Type(main, {}, XK_space);
        screen.Type(main, {}, XK_space);
        EXPECT_EQ(run.Stop(), 0) << run.Err();
        EXPECT_EQ(Count(run.Err(), kRefusal), 1u) << run.Err();
    }
    std::filesystem::remove_all(folder);
}

TEST(InfoBarNotes, ADamagedSharedSettingsFileIsToldOnceAndKept)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    desktop::Screen screen;
    if (program == nullptr || !screen)
        GTEST_SKIP() << "needs the program and a display";
    const std::string shared = "XDG_DATA_HOME/vorn/Shared/SharedSettings.xml";
    const std::string damaged = "<Software>\n\t<Ref value=\"\"/>\n</Software>\n<ComponentVersions>\n\t<Deco";
    const std::string settings = "Settings/SoundOutDevice=Null output\nMakerServices/ContactAllowed=0\n";
    // The first start of a version writes a shared setting (the damaged file
    // is then moved aside); a later start only reads.
    const std::string later = std::string("Settings/CurrentVersion=") + kMakerProductVersion +
                              "\nSettings/InstallDate=4102444800\nSettings/InstallDateFirst=4102444800\n";
    for (const bool first : { true, false }) {
        desktop::ProgramRun run(program, {}, { "VORN_REPORT_INFO_BAR=1" },
                                { { "XDG_CONFIG_HOME/vorn/com.orvsoftware.vorn.settings",
                                    settings + (first ? "" : later) },
                                  { shared, damaged } });
        ASSERT_TRUE(run.Started());
        const std::string path = run.Folder() + "/" + shared;
        const std::string told = "info bar: The settings file \"" + path + "\"";
        EXPECT_TRUE(WaitUntil([&] { return Count(run.Err(), told) > 0 || !run.Running(); }, 60000))
            << (first ? "first start: " : "later start: ") << run.Err();
        EXPECT_EQ(run.Stop(), 0) << run.Err();
        EXPECT_EQ(Count(run.Err(), told), 1u) << run.Err();
        const std::string keptAside = desktop::ReadText(path + ".damaged");
        EXPECT_TRUE(desktop::ReadText(path) == damaged || keptAside == damaged)
            << (first ? "first start" : "later start") << ": kept byte for byte, in place or aside";
        if (!first) {
            EXPECT_EQ(desktop::ReadText(path), damaged) << "a start that only reads leaves it in place";
        }
    }
}

TEST(InfoBarNotes, AChainFileTheDiskCannotReadIsToldAsAReadErrorAndKept)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    desktop::Screen screen;
    if (program == nullptr || !screen)
        GTEST_SKIP() << "needs the program and a display";
    // The chain's name links to the reading process's own memory, whose
    // first page fails every read with EIO, as a failing disk does.
    const std::string link = "mkdir -p \"$XDG_DATA_HOME/vorn/Library\" && "
                             "ln -s /proc/self/mem \"$XDG_DATA_HOME/vorn/Library/EffectChain.sdf\" && exec \"$0\"";
    desktop::ProgramRun run("/bin/sh", { "-c", link, program }, { "VORN_REPORT_INFO_BAR=1" },
                            { { "XDG_CONFIG_HOME/vorn/com.orvsoftware.vorn.settings",
                                "Settings/SoundOutDevice=Null output\nMakerServices/ContactAllowed=0\n" } });
    ASSERT_TRUE(run.Started());
    const std::string chain = run.Folder() + "/XDG_DATA_HOME/vorn/Library/EffectChain.sdf";
    const std::string told = "info bar: The effect list file \"" + chain + "\" could not be read (" +
                             std::strerror(EIO) + ")";
    EXPECT_TRUE(WaitUntil([&] { return Count(run.Err(), told) > 0 || !run.Running(); }, 60000)) << run.Err();
    EXPECT_EQ(run.Stop(), 0) << run.Err();
    EXPECT_EQ(Count(run.Err(), told), 1u) << run.Err();
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(chain, error), "/proc/self/mem") << "kept, not saved over";
}

// A library file that is some other XML or text is told in the window, and
// a link at the library's place is told as a link; each is left byte for
// byte (the link a link, the file it names as it was) through a list given
// at the start and the quit that follows.
TEST(InfoBarNotes, ALibraryThatIsNotAListOrIsALinkIsToldAndNeverWrittenOver)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    desktop::Screen screen;
    if (program == nullptr || !screen)
        GTEST_SKIP() << "needs the program and a display";
    // The list handed over at the start is a change the library's saver
    // must keep.
    std::string music = std::filesystem::temp_directory_path() / "library-kept-XXXXXX";
    ASSERT_NE(mkdtemp(music.data()), nullptr);
    const std::string track = music + "/clicks.wav", m3u = music + "/added.m3u";
    WriteClickWav(track, 5.0, 120);
    std::ofstream(m3u) << "#EXTM3U\n" << track << "\n";
    for (const LibraryNotAList& c : LibrariesNotAList()) {
        SCOPED_TRACE(c.name);
        // The link is made in the program's own folders by a shell that
        // then becomes the program.
        const std::string start =
            c.link ? "mkdir -p \"$XDG_DATA_HOME/vorn/Library\" && "
                     "ln -s \"$HOME/../elsewhere.xml\" \"$XDG_DATA_HOME/vorn/Library/library.xml\" && exec \"$0\" \"$1\""
                   : "exec \"$0\" \"$1\"";
        desktop::ProgramRun run(
            "/bin/sh", { "-c", start, program, m3u }, { "VORN_REPORT_INFO_BAR=1" },
            { { "XDG_CONFIG_HOME/vorn/com.orvsoftware.vorn.settings",
                "Settings/SoundOutDevice=Null output\nMakerServices/ContactAllowed=0\n"
                "Settings/DontShowDuplicateAudioFileWarning=1\n" },
              { c.link ? "elsewhere.xml" : "XDG_DATA_HOME/vorn/Library/library.xml", c.bytes } });
        ASSERT_TRUE(run.Started());
        const std::string library = run.Folder() + "/XDG_DATA_HOME/vorn/Library/library.xml";
        const std::string elsewhere = run.Folder() + "/elsewhere.xml";
        EXPECT_TRUE(WaitUntil([&] { return Count(run.Err(), c.says) > 0 || !run.Running(); }, 60000)) << run.Err();
        EXPECT_EQ(run.Stop(), 0) << run.Err();
        EXPECT_GE(Count(run.Err(), c.says), 1u) << run.Err();
        EXPECT_EQ(desktop::ReadText(c.link ? elsewhere : library), c.bytes);
        EXPECT_EQ(std::filesystem::is_symlink(library), c.link);
    }
    std::filesystem::remove_all(music);
}

} // namespace
