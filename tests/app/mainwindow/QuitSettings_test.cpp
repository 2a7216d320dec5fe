// The program quit as the system quits it (SIGTERM): the settings its quit
// stores (the window's place and size, the decks', the panels') reach the
// settings file in one write, through a temporary file and a rename, and
// the file then holds each of them.
#include <gtest/gtest.h>

// Last: X11 defines names (None, Status) our headers use.
#include "DesktopSession.h"

#include <sys/inotify.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using desktop::WaitUntil;

constexpr const char* kSettingsName = "com.orvsoftware.vorn.settings";
constexpr const char* kMarkName = "quit-begins";

std::map<std::string, std::string> SettingsOf(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

// The names the folder's events carry, in their order, as far as they came.
std::vector<std::pair<uint32_t, std::string>> Events(int watch)
{
    std::vector<std::pair<uint32_t, std::string>> events;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        pollfd p { watch, POLLIN, 0 };
        if (poll(&p, 1, 0) != 1)
            return events;
        const ssize_t got = read(watch, buffer, sizeof buffer);
        if (got <= 0)
            return events;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            events.emplace_back(event->mask, event->len > 0 ? event->name : "");
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

TEST(QuitSettings, AQuitWritesTheSettingsFileOnceWithEverySettingItStores)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    desktop::Screen screen;
    if (program == nullptr || !screen)
        GTEST_SKIP() << "needs the program and a display";
    desktop::ProgramRun run(program, {}, { "VORN_REPORT_FIRST_FRAME=1" },
                            { { std::string("XDG_CONFIG_HOME/vorn/") + kSettingsName,
                                "Settings/SoundOutDevice=Null output\nMakerServices/ContactAllowed=0\n" } });
    ASSERT_TRUE(run.Started());
    const std::string folder = run.Folder() + "/XDG_CONFIG_HOME/vorn";
    const std::string path = folder + "/" + kSettingsName;
    ASSERT_TRUE(WaitUntil([&] { return run.Out().find("library read") != std::string::npos || !run.Running(); },
                          60000))
        << run.Err();
    ASSERT_TRUE(run.Running()) << run.Err();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE), 0);
    const std::map<std::string, std::string> before = SettingsOf(path);
    // Whatever the start still writes comes before this mark; the quit after it.
    std::ofstream(folder + "/" + kMarkName) << "";
    EXPECT_EQ(run.Stop(), 0) << run.Err();
    const auto events = Events(watch);
    close(watch);
    bool marked = false;
    int writes = 0;
    for (const auto& [mask, name] : events) {
        marked = marked || ((mask & IN_CREATE) != 0 && name == kMarkName);
        if (marked && (mask & IN_MOVED_TO) != 0 && name == kSettingsName)
            ++writes;
    }
    ASSERT_TRUE(marked);
    EXPECT_EQ(writes, 1) << "one whole write of the file at the quit";
    const std::map<std::string, std::string> after = SettingsOf(path);
    // What the quit stores, each of which was once a write of its own.
    const char* const stored[] = {
        "MainWindow/X", "MainWindow/Y", "MainWindow/Width", "MainWindow/Height", "MainWindow/Maximized",
        "LVAudioPlaylist/ColumnWidth1", "LVAudioPlaylist/ColumnWidth8", "LVVideoPlaylist/ColumnWidth1",
        "LVVideoPlaylist/ColumnWidth4", "Settings/MasterDBLevel", "Settings/HeadphoneDBLevel",
        "UsageStats/TracksPlayed",
    };
    for (const char* key : stored)
        EXPECT_EQ(after.count(key), 1u) << key;
    for (const auto& [key, value] : before)
        EXPECT_EQ(after.count(key), 1u) << key << ": a setting of the start kept";
}

} // namespace
