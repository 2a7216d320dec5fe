// The BPM queue with a fake detector the test holds and releases: the
// worker count table, queue order by priority, pre-emption of the least
// progressed background scan, results stored and posted as plain records,
// removal, validation and clearing; the database's golden record, user edits
// kept across new detections and long paths kept apart.
#include "support/EngineTestSupport.h"
#include "LFile.h"
#include "LFileStoreListBase.h"
#include "LSettingsProblem.h"
#include "LThreadRunOnMainThread.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using enginetest::NotifyRecorder;
using enginetest::WaitUntil;

namespace {

// What the fake detector does: records each start, reports the progress the
// test chose for the track, and finishes only once the track is released.
struct FakeDetector {
    std::mutex mutex;
    std::vector<std::string> started;
    std::set<std::string> released;
    std::set<std::string> failing;
    std::map<std::string, double> progress;
    std::set<std::string> deaf; // do not look at stop requests
    int stops = 0;

    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        started.clear();
        released.clear();
        failing.clear();
        progress.clear();
        deaf.clear();
        stops = 0;
    }
    std::vector<std::string> Started()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return started;
    }
    void Release(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        released.insert(path);
    }
    int Stops()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stops;
    }
};
FakeDetector gFake;

constexpr double kFakeBPM = 123.25;
constexpr int kFakeOffset = 777;

LProcessResult FakeDetect(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    const std::string path = record.path;
    {
        std::lock_guard<std::mutex> lock(gFake.mutex);
        gFake.started.push_back(path);
        record.progress = gFake.progress.count(path) ? gFake.progress[path] : 0.0;
    }
    while (true) {
        bool deaf = false;
        {
            std::lock_guard<std::mutex> lock(gFake.mutex);
            if (gFake.released.count(path))
                break;
            deaf = gFake.deaf.count(path) > 0;
        }
        if (deaf) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (job.ProcessWait(1) == kWaitStopped || job.IsToStop()) {
            std::lock_guard<std::mutex> lock(gFake.mutex);
            ++gFake.stops;
            return kProcessStopped;
        }
    }
    std::lock_guard<std::mutex> lock(gFake.mutex);
    if (gFake.failing.count(path))
        return kProcessFailed;
    record.bpm = kFakeBPM;
    record.offset = kFakeOffset;
    record.sampleRate = 48000;
    record.progress = 1.0;
    return kProcessDone;
}

class BPMQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LThreadRunOnMainThread::Init();
        BPMDatabaseInit();
        gFake.Reset();
        VBPMProcessor::SetDetectFunction(FakeDetect);
    }
    void TearDown() override
    {
        VBPMProcessor::SetDetectFunction(nullptr);
        enginetest::DeliverQueued();
        LThreadRunOnMainThread::Destroy();
    }

    // An existing track file.
    std::string Track(const std::string& name)
    {
        const std::string path = home.Path(name);
        fixtures::WriteBytes(path, {1, 2, 3});
        return path;
    }
    int Queue(VBPMManager& manager, const std::string& path, int priority, bool force = false)
    {
        LProcessBPMDetectionData record;
        return manager.AddToBPMQueue(path.c_str(), record, &handler, priority, true, force);
    }
    static std::vector<int> Priorities(const VBPMManager& manager)
    {
        std::vector<int> out;
        for (const VBPMQueueItem* job = manager.GetQueue(); job; job = job->next)
            out.push_back(job->priority);
        return out;
    }
    static std::vector<std::string> Paths(const VBPMManager& manager)
    {
        std::vector<std::string> out;
        for (const VBPMQueueItem* job = manager.GetQueue(); job; job = job->next)
            out.push_back(job->path);
        return out;
    }
    static bool StartedCount(size_t count) { return gFake.Started().size() >= count; }
    // Waits for the detections to have started, running the scheduler as the
    // main window's timer does (a scan that took long to give way is taken
    // over there).
    static bool Scheduled(VBPMManager& manager, size_t count)
    {
        return WaitUntil([&] {
            manager.AllocateThreads();
            return StartedCount(count);
        });
    }
    // Runs the scheduler until the track has left the queue.
    static bool Drained(VBPMManager& manager, const std::string& path)
    {
        return WaitUntil([&] {
            manager.AllocateThreads();
            return !manager.IsTrackWaiting(path.c_str());
        });
    }

    enginetest::TempHome home;
    NotifyRecorder handler;
};

} // namespace

TEST(BPMWorkerCount, FollowsTheProcessorCount)
{
    const struct {
        int processors;
        int workers;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {8, 4}, {64, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(VBPMManager::WorkerCountFor(c.processors), c.workers) << c.processors;
    VBPMManager manager(8);
    EXPECT_EQ(manager.GetWorkerCount(), 4u);
    EXPECT_TRUE(manager.IsProcessingThreadAvailable());
    EXPECT_FALSE(manager.IsProcessingActive());
}

TEST_F(BPMQueueTest, UrgentJobsGoBeforeLowerOnesAndEqualOnesKeepTheirOrder)
{
    VBPMManager manager(2); // one worker: it takes the first track
    const std::string a = Track("a"), b = Track("b"), c = Track("c"), d = Track("d"), e = Track("e");
    EXPECT_EQ(Queue(manager, a, 1), 0);
    ASSERT_TRUE(WaitUntil([] { return StartedCount(1); }));
    Queue(manager, b, 3); // pre-empts a
    Queue(manager, c, 1);
    Queue(manager, d, 4);
    Queue(manager, e, 3);
    EXPECT_EQ(Priorities(manager), (std::vector<int>{4, 3, 3, 1, 1}));
    EXPECT_EQ(Paths(manager), (std::vector<std::string>{d, b, e, a, c}));

    // A queued path changes its priority and keeps its place.
    Queue(manager, c, 4);
    EXPECT_EQ(Paths(manager), (std::vector<std::string>{d, b, e, a, c}));
    EXPECT_EQ(manager.GetPriority(c.c_str()), 4);
    manager.SetPriority(e.c_str(), 2);
    EXPECT_EQ(manager.GetPriority(e.c_str()), 2);
    EXPECT_EQ(manager.GetPriority("/not/queued"), 1);
    EXPECT_EQ(Paths(manager), (std::vector<std::string>{d, b, e, a, c}));
}

TEST_F(BPMQueueTest, DeckTrackPreemptsTheBackgroundScanWhichRunsAgainLater)
{
    VBPMManager manager(2);
    const std::string library = Track("library"), deck = Track("deck");
    gFake.progress[library] = 0.4;
    Queue(manager, library, kBPMPriorityBackground);
    ASSERT_TRUE(WaitUntil([] { return StartedCount(1); }));
    EXPECT_TRUE(manager.IsTrackActive(library.c_str()));

    Queue(manager, deck, kBPMPriorityDeck);
    ASSERT_TRUE(Scheduled(manager, 2));
    EXPECT_EQ(gFake.Stops(), 1);
    EXPECT_EQ(gFake.Started()[1], deck);
    EXPECT_TRUE(manager.IsTrackWaiting(library.c_str())) << "a pre-empted scan stays queued";
    EXPECT_TRUE(manager.IsTrackActive(deck.c_str()));
    EXPECT_FALSE(manager.IsTrackActive(library.c_str()));

    gFake.Release(deck);
    ASSERT_TRUE(Drained(manager, deck));
    ASSERT_TRUE(WaitUntil([] { return StartedCount(3); }));
    EXPECT_EQ(gFake.Started()[2], library) << "the scan runs again from the start";
    gFake.Release(library);
    ASSERT_TRUE(Drained(manager, library));
    EXPECT_EQ(manager.GetQueue(), nullptr);
    EXPECT_EQ(handler.Count(kNotifyBPMResult), 2u) << "the stopped scan posted nothing";
}

TEST_F(BPMQueueTest, PreemptionDoesNotHangOnAScanThatIgnoresTheStop)
{
    VBPMManager manager(2);
    const std::string library = Track("library"), deck = Track("deck");
    gFake.deaf.insert(library);
    Queue(manager, library, kBPMPriorityBackground);
    ASSERT_TRUE(WaitUntil([] { return StartedCount(1); }));

    const auto before = std::chrono::steady_clock::now();
    Queue(manager, deck, kBPMPriorityDeck);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "the main thread waits briefly";
    EXPECT_FALSE(manager.IsTrackActive(deck.c_str()));
    EXPECT_TRUE(manager.IsTrackWaiting(deck.c_str()));

    // Once the scan has ended, the next scheduler run gives the worker away.
    gFake.Release(library);
    ASSERT_TRUE(Scheduled(manager, 2));
    EXPECT_EQ(gFake.Started()[1], deck);
    gFake.Release(deck);
    ASSERT_TRUE(Drained(manager, deck));
    EXPECT_FALSE(manager.IsTrackWaiting(library.c_str())) << "the scan finished and was stored";
    EXPECT_TRUE(manager.DoesDataRecordExist(library.c_str()));
}

TEST_F(BPMQueueTest, TheLeastProgressedScanGivesWayAndBusyUrgentWorkersAreLeftAlone)
{
    VBPMManager manager(4); // three workers
    const std::string slow = Track("slow"), mid = Track("mid"), fast = Track("fast");
    gFake.progress = {{slow, 0.7}, {mid, 0.2}, {fast, 0.5}};
    Queue(manager, slow, 1);
    Queue(manager, mid, 1);
    Queue(manager, fast, 1);
    ASSERT_TRUE(WaitUntil([] { return StartedCount(3); }));

    const std::string clip = Track("clip");
    Queue(manager, clip, kBPMPrioritySoundClip);
    ASSERT_TRUE(Scheduled(manager, 4));
    EXPECT_TRUE(manager.IsTrackActive(slow.c_str()));
    EXPECT_FALSE(manager.IsTrackActive(mid.c_str()));
    EXPECT_TRUE(manager.IsTrackActive(fast.c_str()));
    EXPECT_TRUE(manager.IsTrackActive(clip.c_str()));

    // Two more urgent jobs take the other two scans; a third has to wait.
    const std::string u1 = Track("u1"), u2 = Track("u2"), u3 = Track("u3");
    Queue(manager, u1, 3);
    Queue(manager, u2, 3);
    ASSERT_TRUE(Scheduled(manager, 6));
    Queue(manager, u3, 4);
    EXPECT_FALSE(manager.IsTrackActive(u3.c_str()));
    EXPECT_TRUE(manager.IsTrackWaiting(u3.c_str()));
    EXPECT_FALSE(manager.IsProcessingThreadAvailable());
    EXPECT_EQ(gFake.Stops(), 3);
}

TEST_F(BPMQueueTest, ResultsAreStoredAndPostedAsPlainRecords)
{
    VBPMManager manager(2);
    const std::string good = Track("good track.mp3"), bad = Track("bad.mp3");
    gFake.failing.insert(bad);
    gFake.Release(good);
    gFake.Release(bad);
    Queue(manager, good, 1);
    Queue(manager, bad, 1);
    ASSERT_TRUE(Drained(manager, good));
    ASSERT_TRUE(Drained(manager, bad));
    ASSERT_TRUE(WaitUntil([&] { return handler.Count(kNotifyBPMResult) == 2; }));

    std::map<std::string, VBPMResult> results;
    for (const auto& r : handler.received) {
        ASSERT_EQ(r.bytes.size(), sizeof(VBPMResult));
        VBPMResult result;
        std::memcpy(&result, r.bytes.data(), sizeof result);
        results[result.path] = result;
    }
    EXPECT_EQ(results[good].result, 2);
    EXPECT_EQ(results[good].bpm, kFakeBPM);
    EXPECT_EQ(results[good].offset, kFakeOffset);
    EXPECT_EQ(results[good].sampleRate, 48000);
    EXPECT_EQ(results[bad].result, 1);

    // The stored result comes back at once, without a new detection.
    LProcessBPMDetectionData record;
    EXPECT_EQ(manager.AddToBPMQueue(good.c_str(), record, &handler, 2, true, false), 1);
    EXPECT_EQ(record.bpm, kFakeBPM);
    EXPECT_EQ(record.offset, kFakeOffset);
    EXPECT_EQ(record.sampleRate, 48000);
    EXPECT_FALSE(manager.DoesDataRecordExist(bad.c_str())) << "a failed detection stores nothing";
    EXPECT_EQ(gFake.Started().size(), 2u);
}

TEST_F(BPMQueueTest, MissingRemovedAndClearedTracksLeaveTheQueue)
{
    VBPMManager manager(4);
    EXPECT_EQ(Queue(manager, home.Path("absent"), 1), 0);
    EXPECT_FALSE(manager.IsTrackWaiting(home.Path("absent").c_str()));

    const std::string a = Track("a"), b = Track("b"), c = Track("c"), d = Track("d"), e = Track("e");
    for (const std::string& p : {a, b, c, d})
        Queue(manager, p, 1);
    Queue(manager, e, 3);
    ASSERT_TRUE(WaitUntil([] { return StartedCount(3); }));

    manager.DeleteFromBPMQueue(e.c_str()); // running: stopped first
    EXPECT_FALSE(manager.IsTrackWaiting(e.c_str()));
    ASSERT_EQ(unlink(b.c_str()), 0);
    manager.ValidateQueue();
    EXPECT_FALSE(manager.IsTrackWaiting(b.c_str()));
    EXPECT_TRUE(manager.IsTrackWaiting(a.c_str()));

    const std::string urgent = Track("urgent");
    Queue(manager, urgent, 3);
    manager.Clear(1);
    EXPECT_EQ(Paths(manager), (std::vector<std::string>{urgent}));
    ASSERT_TRUE(WaitUntil([&] { return manager.IsTrackActive(urgent.c_str()); }));
    manager.StopThreads();
    EXPECT_FALSE(manager.IsTrackActive(urgent.c_str()));
    EXPECT_EQ(handler.Count(kNotifyBPMResult), 0u);
}

TEST_F(BPMQueueTest, ForcedDetectionKeepsTheUsersTempo)
{
    VBPMManager manager(2);
    const std::string track = Track("edited.mp3");
    ASSERT_TRUE(manager.EditBPM(track.c_str(), 100.5, 250));
    EXPECT_TRUE(manager.IsBPMUserEdited(track.c_str()));

    LProcessBPMDetectionData record;
    EXPECT_EQ(manager.AddToBPMQueue(track.c_str(), record, &handler, 3, true, false), 1);
    EXPECT_EQ(record.bpm, 100.5);
    EXPECT_EQ(record.offset, 250);

    gFake.Release(track);
    EXPECT_EQ(manager.AddToBPMQueue(track.c_str(), record, &handler, 3, true, true), 0);
    ASSERT_TRUE(Drained(manager, track));
    LProcessBPMDetectionData stored;
    ASSERT_TRUE(RetrieveBPMDataFromLibrary(stored, track.c_str(), true));
    EXPECT_EQ(stored.bpm, 100.5);
    ASSERT_TRUE(RetrieveBPMDataFromLibrary(stored, track.c_str(), false));
    EXPECT_EQ(stored.bpm, kFakeBPM);
    double bpm = 0;
    int offset = 0;
    ASSERT_TRUE(manager.GetCalculatedBPM(track.c_str(), bpm, offset));
    EXPECT_EQ(bpm, kFakeBPM);
    EXPECT_EQ(offset, kFakeOffset);

    manager.SetUserBPMFlag(track.c_str(), false);
    EXPECT_FALSE(manager.IsBPMUserEdited(track.c_str()));
    ASSERT_TRUE(RetrieveBPMDataFromLibrary(stored, track.c_str(), true));
    EXPECT_EQ(stored.bpm, kFakeBPM);
}

TEST_F(BPMQueueTest, DatabaseRecordsHaveTheirExactForm)
{
    LProcessBPMDetectionData record;
    record.SetFile("/Music/a b.mp3");
    record.bpm = 128.5;
    record.offset = 1234;
    record.sampleRate = 44100;
    ASSERT_TRUE(AddBPMDataToLibrary(record));
    const std::string file = BPMDatabaseOpen().GetFolder() + std::string("/%2FMusic%2Fa%20b.mp3.dat");
    const fixtures::Bytes bytes = fixtures::ReadBytes(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "FILEPATH=%2FMusic%2Fa%20b.mp3&USER_MODIFIED=0&USER_BPM=1.000000&USER_OFFSET=0&BPM=128.500000"
              "&OFFSET=1234&SAMPLERATE=44100");

    VBPMManager manager(2);
    ASSERT_TRUE(manager.EditBPM("/Music/edit only.mp3", 99.0, 5));
    const fixtures::Bytes edit =
        fixtures::ReadBytes(BPMDatabaseOpen().GetFolder() + std::string("/%2FMusic%2Fedit%20only.mp3.dat"));
    EXPECT_EQ(std::string(edit.begin(), edit.end()),
              "FILEPATH=%2FMusic%2Fedit%20only.mp3&USER_MODIFIED=1&USER_BPM=99.000000&USER_OFFSET=5");

    // The user's edit survives a new detection, in the same record.
    record.SetFile("/Music/edit only.mp3");
    record.bpm = 140;
    record.offset = 1234;
    ASSERT_TRUE(AddBPMDataToLibrary(record));
    const fixtures::Bytes both =
        fixtures::ReadBytes(BPMDatabaseOpen().GetFolder() + std::string("/%2FMusic%2Fedit%20only.mp3.dat"));
    EXPECT_EQ(std::string(both.begin(), both.end()),
              "FILEPATH=%2FMusic%2Fedit%20only.mp3&USER_MODIFIED=1&USER_BPM=99.000000&USER_OFFSET=5"
              "&BPM=140.000000&OFFSET=1234&SAMPLERATE=44100");

    // A copy for a renamed track keeps every value.
    ASSERT_TRUE(AddBPMDataToLibraryFromSpecifiedRecord("/Music/edit only.mp3", "/Music/renamed.mp3"));
    EXPECT_TRUE(manager.IsBPMUserEdited("/Music/renamed.mp3"));
    EXPECT_FALSE(AddBPMDataToLibraryFromSpecifiedRecord("/Music/none.mp3", "/Music/other.mp3"));
    // No temporary files are left next to the records.
    int files = 0;
    for (LFile::FolderIteratorAllFiles it(BPMDatabaseOpen().GetFolder()); it.Name()[0]; it.Next())
        files += std::strcmp(it.Name(), ".") != 0 && std::strcmp(it.Name(), "..") != 0;
    EXPECT_EQ(files, 3);
}

TEST_F(BPMQueueTest, LongPathsThatEscapeAlikeKeepTheirOwnRecords)
{
    // Escaping triples every space: both names run far past 259 characters
    // and differ only at the end.
    const std::string stem = "/Music/" + std::string(200, ' ');
    const std::string first = stem + "one.mp3", second = stem + "two.mp3";
    LProcessBPMDetectionData record;
    record.SetFile(first.c_str());
    record.bpm = 90;
    ASSERT_TRUE(AddBPMDataToLibrary(record));
    record.SetFile(second.c_str());
    record.bpm = 150;
    ASSERT_TRUE(AddBPMDataToLibrary(record));
    VBPMManager manager(2);
    ASSERT_TRUE(manager.EditBPM(first.c_str(), 91, 0));

    LProcessBPMDetectionData read;
    ASSERT_TRUE(RetrieveBPMDataFromLibrary(read, first.c_str(), true));
    EXPECT_EQ(read.bpm, 91);
    ASSERT_TRUE(RetrieveBPMDataFromLibrary(read, second.c_str(), true));
    EXPECT_EQ(read.bpm, 150);
    EXPECT_FALSE(RetrieveBPMDataFromLibrary(read, (stem + "three.mp3").c_str(), true));
}

TEST_F(BPMQueueTest, UnreadableDatabaseRecordsAreReportedAsMissing)
{
    // A record file that is a folder, and one with a foreign body.
    LFileStoreListBase library = BPMDatabaseOpen();
    char path[kMaxPathBytes];
    ASSERT_TRUE(library.MakeRecordPath("/Music/folder.mp3", path));
    ASSERT_EQ(mkdir(path, 0755), 0);
    ASSERT_TRUE(library.MakeRecordPath("/Music/garbage.mp3", path));
    fixtures::WriteBytes(path, {'%', 'Z', '&', '=', '=', 0xFF, '&'});

    VBPMManager manager(2);
    LProcessBPMDetectionData read;
    EXPECT_FALSE(RetrieveBPMDataFromLibrary(read, "/Music/folder.mp3", true));
    EXPECT_FALSE(RetrieveBPMDataFromLibrary(read, "/Music/garbage.mp3", true));
    double bpm = 5;
    int offset = 5;
    EXPECT_FALSE(manager.GetCalculatedBPM("/Music/folder.mp3", bpm, offset));
    EXPECT_EQ(bpm, 0.0);
    EXPECT_FALSE(manager.IsBPMUserEdited("/Music/garbage.mp3"));
    // A damaged record was kept aside: the user's tempo is stored afresh.
    EXPECT_TRUE(LFile::Exists((std::string(path) + ".damaged").c_str()));
    EXPECT_TRUE(manager.EditBPM("/Music/garbage.mp3", 120, 0));
    EXPECT_TRUE(manager.IsBPMUserEdited("/Music/garbage.mp3"));
}

// Tracks queued in bulk (a library's): queueing opens neither the files nor
// the database, so it goes on while another thread holds the database; the
// worker then takes a stored result without a detection, passes over a
// missing file and one that must be converted first (posting that it did),
// and detects the rest. A path queued twice is one job.
TEST_F(BPMQueueTest, TracksQueuedInBulkAreCheckedByTheWorkerNotWhileQueueing)
{
    VBPMManager manager(2);
    const std::string stored = home.Path("stored.wav"), fresh = home.Path("fresh.wav");
    ASSERT_TRUE(enginetest::WriteBeatTrack(stored, 120, 1));
    ASSERT_TRUE(enginetest::WriteBeatTrack(fresh, 120, 1));
    const std::string missing = home.Path("missing.wav"), other = Track("other.ogg");
    {
        LProcessBPMDetectionData record;
        record.SetFile(stored.c_str());
        record.bpm = 99.5;
        record.offset = 12;
        record.sampleRate = 44100;
        ASSERT_TRUE(AddBPMDataToLibrary(record));
    }
    gFake.Release(fresh);

    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        LRecursiveMutexLocker lock(mtxBPMFileData);
        held = true;
        std::unique_lock<std::mutex> wait(mutex);
        changed.wait_for(wait, std::chrono::seconds(30), [&] { return letGo; });
        held = false;
    });
    while (!held)
        std::this_thread::yield();
    for (const std::string* path : {&stored, &fresh, &missing, &other, &stored})
        manager.QueueTrack(path->c_str(), &handler, kBPMPriorityBackground);
    EXPECT_TRUE(held) << "queueing waited for the database";
    EXPECT_EQ(Paths(manager), (std::vector<std::string>{stored, fresh, missing, other}));
    EXPECT_EQ(manager.GetQueuedCount(), 4u);
    {
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
    }
    changed.notify_all();
    holder.join();

    ASSERT_TRUE(WaitUntil([&] {
        manager.AllocateThreads();
        return manager.GetQueuedCount() == 0 && handler.Count(kNotifyBPMResult) == 4;
    }));
    std::map<std::string, VBPMResult> results;
    for (const auto& r : handler.received) {
        VBPMResult result;
        std::memcpy(&result, r.bytes.data(), sizeof result);
        results[result.path] = result;
    }
    EXPECT_EQ(results[stored].result, kBPMResultStored);
    EXPECT_EQ(results[stored].bpm, 99.5);
    EXPECT_EQ(results[stored].offset, 12);
    EXPECT_EQ(results[fresh].result, kBPMResultStored);
    EXPECT_EQ(results[fresh].bpm, kFakeBPM);
    EXPECT_EQ(results[missing].result, kBPMResultSkipped);
    EXPECT_EQ(results[other].result, kBPMResultSkipped);
    EXPECT_EQ(gFake.Started(), (std::vector<std::string>{fresh})) << "only the track without a record was detected";
    EXPECT_EQ(manager.GetQueue(), nullptr);
}

// The scheduler passes no more of a long background queue than the busy
// workers hold: with every worker busy, a run over 20,000 queued tracks and
// a deck track raised in the middle of them keeps the order and the count.
TEST_F(BPMQueueTest, ALongQueueKeepsItsOrderWhenTracksAreRaisedAndRemoved)
{
    constexpr int kTracks = 20000;
    VBPMManager manager(2);
    std::vector<std::string> paths;
    for (int i = 0; i < kTracks; ++i)
        paths.push_back("/queued/" + std::to_string(i) + ".wav");
    for (const std::string& path : paths)
        manager.QueueTrack(path.c_str(), &handler, kBPMPriorityBackground);
    EXPECT_EQ(manager.GetQueuedCount(), std::size_t(kTracks));
    manager.SetPriority(paths[kTracks / 2].c_str(), kBPMPriorityDeck);
    EXPECT_EQ(manager.GetPriority(paths[kTracks / 2].c_str()), kBPMPriorityDeck);
    manager.DeleteFromBPMQueue(paths[1].c_str());
    manager.DeleteFromBPMQueue(paths[kTracks - 1].c_str());
    EXPECT_FALSE(manager.IsTrackWaiting(paths[1].c_str()));
    EXPECT_TRUE(manager.IsTrackWaiting(paths[2].c_str()));
    const std::vector<std::string> queued = Paths(manager);
    ASSERT_EQ(queued.size(), std::size_t(kTracks - 2));
    EXPECT_EQ(queued[0], paths[0]);
    EXPECT_EQ(queued[1], paths[2]);
    EXPECT_EQ(queued.back(), paths[kTracks - 2]);
    // A new urgent track goes before the background ones; a new background
    // one after the last.
    const std::string deck = Track("deck.mp3");
    Queue(manager, deck, kBPMPriorityUser);
    manager.QueueTrack("/queued/new.wav", &handler, kBPMPriorityBackground);
    const std::vector<std::string> after = Paths(manager);
    EXPECT_EQ(after.front(), deck);
    EXPECT_EQ(after.back(), "/queued/new.wav");
    manager.StopThreads();
}

TEST_F(BPMQueueTest, ManyTracksMarkedForAScanAtOnceQueueInOrderWithoutWalkingTheOthers)
{
    // 100,000 tracks marked at once: a walk of the urgent jobs per track
    // would take 5 * 10^9 steps here.
    constexpr int kMarked = 100000;
    VBPMManager manager(2);
    manager.QueueTrack("/queued/background.wav", &handler, kBPMPriorityBackground);
    std::vector<std::string> expected;
    for (int i = 0; i < kMarked; ++i) {
        expected.push_back("/marked/" + std::to_string(i) + ".wav");
        manager.QueueTrack(expected.back().c_str(), &handler, kBPMPriorityUser);
        if (i == kMarked / 2) {
            // A pad goes first and a deck's track after the marked ones,
            // whenever they arrive.
            manager.QueueTrack("/queued/pad.wav", &handler, kBPMPrioritySoundClip);
            manager.QueueTrack("/queued/deck.wav", &handler, kBPMPriorityDeck);
        }
    }
    expected.insert(expected.begin(), "/queued/pad.wav");
    expected.push_back("/queued/deck.wav");
    expected.push_back("/queued/background.wav");
    EXPECT_EQ(Paths(manager), expected);

    // Lowering a marked track keeps its place; one marked after it still
    // goes where a walk from the front puts it.
    manager.SetPriority(expected[1].c_str(), kBPMPriorityDeck);
    manager.QueueTrack("/marked/late.wav", &handler, kBPMPriorityUser);
    const std::vector<std::string> after = Paths(manager);
    ASSERT_EQ(after.size(), expected.size() + 1);
    EXPECT_EQ(after[0], "/queued/pad.wav");
    EXPECT_EQ(after[1], "/marked/late.wav");
    EXPECT_EQ(after[2], expected[1]);
    // Removing the one marked last leaves the next in its place.
    manager.DeleteFromBPMQueue("/marked/late.wav");
    manager.QueueTrack("/marked/later.wav", &handler, kBPMPriorityUser);
    EXPECT_EQ(Paths(manager)[1], "/marked/later.wav");
    manager.StopThreads();
}

// A BPM record damaged on the disk (a byte its writer never writes, a number
// that is no number, a path that names another record) is not used: it is
// moved aside byte for byte, told once, and the track's tempo is stored
// afresh.
TEST_F(BPMQueueTest, ADamagedRecordIsKeptAsideByteForByteAndToldOnce)
{
    const auto Slurp = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    static std::vector<std::string> told;
    told.clear();
    LSettingsSetProblemReporter([](const char* text) { told.push_back(text); });
    struct Case {
        const char* name;
        const char* from;
        const char* to; // what the damage made of it; null: the record is whole
    } const cases[] = {
        { "a digit of the tempo turned into a letter", "BPM=120.500000", "BPM=1q0.500000" },
        { "an escape in lower case", "%2F", "%2f" },
        { "a byte the writer escapes left raw", "USER_MODIFIED", "USER MODIFIED" },
        { "the path naming another record", "FILEPATH=%2F", "FILEPATH=%2E" },
        { "a field without its value", "&OFFSET=", "&OFFSET&" },
        { "as written", "", nullptr },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Track("track" + std::to_string(++n) + ".wav");
        LProcessBPMDetectionData job;
        job.SetFile(path.c_str());
        job.bpm = 120.5;
        job.offset = 441;
        job.sampleRate = 44100;
        ASSERT_TRUE(AddBPMDataToLibrary(job));
        char file[kMaxPathBytes];
        ASSERT_TRUE(BPMDatabaseOpen().MakeRecordPath(path.c_str(), file));
        std::string bytes = Slurp(file);
        if (c.to != nullptr) {
            const std::size_t at = bytes.find(c.from);
            ASSERT_NE(at, std::string::npos) << bytes;
            bytes.replace(at, std::strlen(c.from), c.to);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
        LProcessBPMDetectionData read;
        const bool found = RetrieveBPMDataFromLibrary(read, path.c_str(), true);
        if (c.to == nullptr) {
            EXPECT_TRUE(found);
            EXPECT_DOUBLE_EQ(read.bpm, 120.5);
            EXPECT_FALSE(LFile::Exists((std::string(file) + ".damaged").c_str()));
            continue;
        }
        EXPECT_FALSE(found) << "a damaged record is not used";
        EXPECT_EQ(Slurp(std::string(file) + ".damaged"), bytes);
        EXPECT_FALSE(LFile::Exists(file));
        // Found again and stored afresh.
        ASSERT_TRUE(AddBPMDataToLibrary(job));
        EXPECT_TRUE(RetrieveBPMDataFromLibrary(read, path.c_str(), true));
        EXPECT_DOUBLE_EQ(read.bpm, 120.5);
        EXPECT_EQ(Slurp(std::string(file) + ".damaged"), bytes);
    }
    // Told once for this list (texts told before the reporter came are
    // handed to it too).
    const std::string folder = BPMDatabaseOpen().GetFolder();
    const auto ours = std::count_if(told.begin(), told.end(), [&](const std::string& text) {
        return text.find("A damaged BPM record was kept as \"" + folder) != std::string::npos;
    });
    EXPECT_EQ(ours, 1) << "told once for the list";
    LSettingsSetProblemReporter(nullptr);
}
