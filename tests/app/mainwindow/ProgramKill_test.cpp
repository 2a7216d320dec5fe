// The program itself, started as a user starts it: with the background BPM
// scan on, the tempos of a library's tracks are found and written to
// "library.xml" while it runs; killed with SIGKILL, nothing of that is lost,
// and the next start reads it whole and quits cleanly on SIGTERM.
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "LUserSetting.h"
#include "TempPath.h"
#include "support/ClickTrack.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include "ChildProgram.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// A library of three click tracks without tempos is written first, together with the settings the
// program finds at its start. The first run is polled through library.xml until every track has a
// tempo, and is then killed; the second is left running for a while and asked to end. TemposIn
// reads the file the same way at each stage, so the maps can be compared directly. RunningProgram
// holds the child process and ends it even when an assertion leaves the test early.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which is enough here because the text only
// goes into failure messages.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The tempo of each track of the library file (empty when it cannot be read).
std::map<std::string, double> TemposIn(const std::string& path)
{
    std::map<std::string, double> tempos;
    LPlayList list;
    LProcessInterfaceVoid job;
    std::string error;
    if (!list.Load(job, path.c_str(), error))
        return tempos;
    // A missing tempo is read as "0", and strtod makes 0 of the "--" of an unscanned track, so
    // both count as no tempo.
    for (const LPlayItem* item = list.GetFirst(); item; item = item->next)
        tempos[item->Path()] = std::strtod(item->Attributes().GetParm("bpm", "0"), nullptr);
    return tempos;
}

// The pidfd becomes readable when the child ends, which lets poll wait with a time limit and
// without reaping. The child stays unreaped until waitpid in Stop, so its pid cannot pass to
// another process before the signal is sent.
class RunningProgram {
public:
    bool Start(const char* program, const std::string& errPath)
    {
        pid = SpawnWindowedProgram(program, errPath, true);
        const bool spawned = pid > 0;
        if (!spawned)
            return false;
        // If this fails, Start returns false with pid still set, and the destructor ends the
        // child.
        pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        return pidfd >= 0;
    }
    // Still running after ms.
    bool Runs(int ms)
    {
        // poll gives 0 only when the time runs out, so a child that ends early makes this return
        // at once.
        pollfd ended { pidfd, POLLIN, 0 };
        return poll(&ended, 1, ms) == 0;
    }
    // Signals it and waits for its end; the wait status.
    int Stop(int signal)
    {
        kill(pid, signal);
        pollfd ended { pidfd, POLLIN, 0 };
        poll(&ended, 1, 30000);
        int status = 0;
        waitpid(pid, &status, 0);
        close(pidfd);
        // Marks the child as gone, so the destructor does not signal it a second time.
        pid = 0;
        return status;
    }
    ~RunningProgram()
    {
        if (pid > 0)
            Stop(SIGKILL);
    }

private:
    pid_t pid = 0;
    int pidfd = -1;
};

TEST(ProgramKill, ScannedTempsAreWrittenWhileItRunsAndSurviveSigkill)
{
    const char* program = std::getenv("VORNDJ_PROGRAM");
    if (program == nullptr || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the program and a display";
    std::string pattern = testsupport::TempPattern("program-kill");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string library = folder + "/library.xml";
    const std::map<std::string, double> expected = {
        { folder + "/100.wav", 100 }, { folder + "/120.wav", 120 }, { folder + "/140.wav", 140 } };
    LPlayList list;
    for (const auto& [path, bpm] : expected) {
        WriteClickWav(path, 8.0, bpm);
        LPlayItem& item = list.AddSingleTrack(path.c_str());
        item.Attributes().SetString("originalfilepath", path.c_str());
        item.Attributes().SetString("title", fs::path(path).stem().c_str());
        item.Attributes().SetString("bpm", "--");
    }
    LProcessInterfaceVoid job;
    std::string error;
    ASSERT_TRUE(list.SaveToXml(job, library.c_str(), error)) << error;
    LUserSettingSetString("Settings", "LibraryPath", folder.c_str());
    LUserSettingSetString("Settings", "BackgroundBPMScan", "1");
    LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
    LUserSettingSetString("MakerServices", "WebSite", "");
    LUserSettingSetString("MakerServices", "ContactAllowed", "0"); // answered at an earlier start
    const std::string errPath = folder + "/stderr.txt";

    // A file that cannot be read gives an empty map, whose size differs from the expected 3, so
    // the caller simply tries again. A tempo below 1 is a track still waiting for its scan.
    auto allScanned = [&] {
        const std::map<std::string, double> tempos = TemposIn(library);
        if (tempos.size() != expected.size())
            return false;
        for (const auto& [path, bpm] : tempos)
            if (bpm < 1)
                return false;
        return true;
    };
    {
        RunningProgram vorndj;
        ASSERT_TRUE(vorndj.Start(program, errPath));
        bool scanned = false;
        // Runs(100) is both the pause between two looks and the check that the program is alive:
        // 1200 rounds give the scan about 120 seconds.
        for (int i = 0; i < 1200 && !scanned; ++i) {
            scanned = allScanned();
            if (!scanned) {
                ASSERT_TRUE(vorndj.Runs(100)) << "ended by itself: " << ReadFile(errPath);
            }
        }
        EXPECT_TRUE(scanned) << "no tempo reached library.xml while the program ran";
        // SIGKILL cannot be caught, so the program has no chance to save at its end; the tempos
        // found below were in the file before.
        const int status = vorndj.Stop(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    const std::map<std::string, double> killed = TemposIn(library);
    // Has to stop the test here, since at() below throws for a path that is not in the map.
    ASSERT_EQ(killed.size(), expected.size()) << ReadFile(library);
    for (const auto& [path, bpm] : expected)
        EXPECT_NEAR(killed.at(path), bpm, 3.0) << path;
    {
        RunningProgram vorndj;
        ASSERT_TRUE(vorndj.Start(program, errPath));
        ASSERT_TRUE(vorndj.Runs(4000)) << ReadFile(errPath);
        // A program that handles SIGTERM ends through its own exit, which WIFEXITED tells from
        // being ended by the signal.
        const int status = vorndj.Stop(SIGTERM);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(errPath);
    }
    EXPECT_EQ(TemposIn(library), killed) << "the next start read it whole and kept it";
    // The folder is removed next, so the stored library path must not go on pointing to it.
    for (const char* name : { "LibraryPath", "BackgroundBPMScan" })
        LUserSettingDeleteItem("Settings", name);
    fs::remove_all(folder);
}

} // namespace
