// The files of a list added to the library are looked at ahead by workers:
// each entry's probe is handed over once, in any order it is asked for;
// what cannot be taken as it is (missing, not sound, a named pipe) is left
// to the add's own path without holding a worker; a stop ends the wait.
#include <gtest/gtest.h>

#include "MainTrackProbes.h"
#include "TempPath.h"
#include "support/ClickTrack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class TrackProbes : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("track-probes");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

TEST_F(TrackProbes, EachFileIsTakenAsItIsOrLeftToTheAdd)
{
    const std::string wav = folder + "/tone.wav";
    WriteWav16(wav, std::vector<int16_t>(2 * 22050, 1000), 22050, 2);
    const std::string text = folder + "/notes.wav";
    std::ofstream(text) << "not a sound file at all, only words in a file named like one\n";
    const std::string pipe = folder + "/pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool usable;
    };
    const std::vector<Case> cases = {
        { wav, true },
        { folder + "/gone.wav", false },
        { text, false },
        // Opening a pipe would wait for a writer that never comes.
        { pipe, false },
    };
    std::vector<std::string> paths;
    for (const Case& c : cases)
        paths.push_back(c.path);
    MainTrackProbes probes(paths, 2);
    const auto wait = [](unsigned) { return true; };
    // Asked for from the last: the workers' order is not the adds'.
    for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
        MainTrackProbe probe;
        ASSERT_TRUE(probes.Take(c->path.c_str(), probe, wait)) << c->path;
        EXPECT_EQ(probe.usable, c->usable) << c->path;
        if (c->usable) {
            EXPECT_EQ(probe.sampleRate, 22050);
            EXPECT_EQ(probe.endSample, 22050);
        }
        EXPECT_FALSE(probes.Take(c->path.c_str(), probe, wait)) << "handed over twice: " << c->path;
    }
    MainTrackProbe none;
    EXPECT_FALSE(probes.Take((folder + "/not listed.wav").c_str(), none, wait));
}

TEST_F(TrackProbes, AStopEndsTheWaitAndTheProbesGoWhileTheirWorkersAreBusy)
{
    std::atomic<int> started { 0 };
    std::atomic<bool> release { false };
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i)
        paths.push_back(folder + "/" + std::to_string(i) + ".wav");
    {
        MainTrackProbes probes(paths, 2, [&](const std::string&) {
            ++started;
            while (!release.load())
                std::this_thread::yield();
            return MainTrackProbe {};
        });
        int waits = 0;
        MainTrackProbe probe;
        // The caller's wait says stop (once a worker is busy): the take gives
        // up with nothing.
        const auto wait = [&](unsigned) {
            std::this_thread::yield();
            return started.load() == 0 || ++waits < 5;
        };
        EXPECT_FALSE(probes.Take(paths[0].c_str(), probe, wait));
        EXPECT_EQ(waits, 5);
        EXPECT_GE(started.load(), 1);
        release = true;
    }
    // Gone with the probes (under the sanitizers: no worker left touching them).
    EXPECT_LE(started.load(), 1000);
}

} // namespace
