// Ripping a whole image into WAV files in one pass: each file holds its
// track's sectors exactly, a file that cannot be written or a stop leaves no
// file (finished or temporary) for that track, and the cut tank keeps
// nothing once the rip is over.
#include "LAudioCutTank.h"
#include "LCDRip.h"
#include "support/CDImageFixture.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A job nobody watches, which asks to stop once the given condition holds.
class StoppingJob final : public LProcessInterface {
public:
    explicit StoppingJob(std::function<bool()> when) : stopWhen(std::move(when)) { }

    bool IsToStop() override { return stopWhen && stopWhen(); }
    // True while the job waits for a copy's worker, which is then under way.
    bool IsWaitingForWorker() const { return waitingForWorker; }
    int ProcessWait(unsigned ms) override
    {
        for (unsigned waited = 0; waited < ms; waited += kSliceMs) {
            if (IsToStop())
                return kWaitStopped;
            std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
        }
        return kWaitTimedOut;
    }
    // Waits without end are cut into slices so that a stop is noticed.
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override
    {
        waitingForWorker = true;
        int result = kWaitTimedOut;
        for (unsigned waited = 0; waited < ms; waited += kSliceMs) {
            if (IsToStop()) {
                result = kWaitStopped;
                break;
            }
            if (ref.WaitSignal(kSliceMs)) {
                result = kWaitSignaled;
                break;
            }
        }
        waitingForWorker = false;
        return result;
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override
    {
        return group.Select(ms) ? kWaitSignaled : kWaitTimedOut;
    }
    void SetError(const char* text) override { error = text; }

    std::string error;

private:
    static constexpr unsigned kSliceMs = 10;
    std::function<bool()> stopWhen;
    bool waitingForWorker = false;
};

std::vector<std::string> Names(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

off_t Size(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class CDRipToWav : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(folder.File("tank").c_str(), 0755), 0);
        gLAudioCutTank.SetWorkingFolder(folder.File("tank").c_str());
        ASSERT_TRUE(CDImageFixture::Make(folder, "disc", { { 3.0, "sine 440 sine 660" }, { 2.2, "square 220 noise" } },
                                         cue, &starts));
        image.device = cue;
        image.image = true;
    }
    void TearDown() override { gLAudioCutTank.SetWorkingFolder(""); }

    // The sample bytes of track t (from 0) as the image holds them.
    std::string TrackBytes(size_t t) const
    {
        const std::string bin = LibraryTestFolder::Read(folder.File("disc.bin"));
        const size_t from = starts[t] * CDImageFixture::kSectorBytes;
        const size_t to = t + 1 < starts.size() ? starts[t + 1] * CDImageFixture::kSectorBytes : bin.size();
        return bin.substr(from, to - from);
    }

    LibraryTestFolder folder;
    std::string cue;
    std::vector<size_t> starts;
    CDDriveEntry image;
};

TEST_F(CDRipToWav, EveryTrackEqualsItsSectors)
{
    const std::string out = folder.File("out");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    StoppingJob job(nullptr);
    ASSERT_EQ(LCDRipAllTracks(job, image, out.c_str()), kProcessDone) << job.error;
    EXPECT_EQ(Names(out), (std::vector<std::string> { "Track01.wav", "Track02.wav" }));
    for (size_t t = 0; t < 2; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "/Track%02zu.wav", t + 1);
        const std::string data = CDImageFixture::WavData(out + name);
        ASSERT_FALSE(data.empty()) << t;
        EXPECT_TRUE(data == TrackBytes(t)) << "track " << t + 1;
    }
    EXPECT_TRUE(Names(folder.File("tank")).empty());
}

TEST_F(CDRipToWav, AFailedOrStoppedTrackLeavesNoFile)
{
    struct Case {
        const char* name;
        const char* blocked;                // a folder in the way of this temporary name
        const char* watched;                // stop while this file is being written
        LProcessResult result;
        std::vector<std::string> left;      // what the output folder holds afterwards
    } cases[] = {
        // The failed rip takes back the track it finished.
        { "second WAV cannot be created", "Track02.wav.part", nullptr, kProcessFailed, { "Track02.wav.part" } },
        { "stopped within the first track", nullptr, "Track01.wav.part", kProcessStopped, {} },
    };
    for (const Case& c : cases) {
        const std::string out = folder.File(std::string("out-") + (c.blocked ? "blocked" : "stopped"));
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0) << c.name;
        if (c.blocked) {
            ASSERT_EQ(mkdir((out + "/" + c.blocked).c_str(), 0755), 0) << c.name;
        }
        const std::string watched = c.watched ? out + "/" + c.watched : "";
        // The stop comes while the job waits for the copy of the watched
        // file, however fast the copy runs: a size to wait for would let a
        // fast build finish the track before the stop is seen.
        StoppingJob* running = nullptr;
        StoppingJob job(c.watched ? std::function<bool()>([&] {
            return running != nullptr && running->IsWaitingForWorker() && Size(watched) >= 0;
        })
                                  : nullptr);
        running = &job;
        EXPECT_EQ(LCDRipAllTracks(job, image, out.c_str()), c.result) << c.name;
        EXPECT_EQ(Names(out), c.left) << c.name;
        if (c.result == kProcessFailed) {
            EXPECT_NE(job.error.find("Track02.wav"), std::string::npos) << c.name << ": " << job.error;
        }
        EXPECT_TRUE(Names(folder.File("tank")).empty()) << c.name;
    }
}

} // namespace
