// The track cache of the real main window: timer 49's pass (tracks read
// directly start nothing and wait 30 s; deleted copies come back one at a
// time; a large library never holds the loop for long), "Cache selected
// tracks", and the temporary copies made while caching is off, deleted at
// quit.
#include "FileConversion.h"
#include "LFile.h"
#include "LListView.h"
#include "support/LoadTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class TrackCache : public LoadTestFixture {
protected:
    std::string Cached(const std::string& path) const
    {
        char out[kMaxPathBytes];
        FileConversion::MakeCachedPath(out, path.c_str());
        return out;
    }
    // One timer-49 run as the timer sees it: a slice that ran out of time
    // (a loaded host) is followed at once by the next, as the timer would.
    unsigned Pass()
    {
        unsigned next = main.StartBackGroundConverting();
        for (int i = 0; next == MainDialog::kCachingSliceMs && i < 1000; ++i)
            next = main.StartBackGroundConverting();
        return next;
    }
};

TEST_F(TrackCache, TracksReadDirectlyStartNothingAndTheTimerWaitsThirtySeconds)
{
    FakeConverter* background = UseFakeConverter(MainDialog::kConverterBackground);
    AddTrack(MakeTone("direct.wav", 440, 1), "", "Direct", "0.0");
    const std::string own = MakeTone("own.wav", 660, 1);
    AddTrack(own, own, "Own file", "0.0");
    EXPECT_EQ(Pass(), MainDialog::kCachingIdleMs);
    EXPECT_TRUE(background->requests.empty());
}

TEST_F(TrackCache, DeletedCopiesComeBackOneAtATime)
{
    FakeConverter* background = UseFakeConverter(MainDialog::kConverterBackground);
    std::string own[3];
    int ids[3];
    for (int i = 0; i < 3; ++i) {
        own[i] = MakeTone("track " + std::to_string(i) + ".flac", 440 + 110 * i, 1);
        ids[i] = AddTrack(Cached(own[i]), own[i], "Track", "0.0");
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Pass(), i < 2 ? MainDialog::kCachingBusyMs : MainDialog::kCachingIdleMs);
        ASSERT_EQ(background->requests.size(), size_t(i + 1));
        EXPECT_EQ(background->requests.back(), own[i]);
        EXPECT_STREQ(main.GetAudioLibrary().FindByOrder(ids[i])->Attributes().GetParm("filepathvalid", ""), "0");
        // While it runs nothing else starts.
        EXPECT_EQ(Pass(), MainDialog::kCachingBusyMs);
        EXPECT_EQ(background->requests.size(), size_t(i + 1));
        ASSERT_TRUE(fixtures::RunProgram({ "sox", "-D", own[i], Cached(own[i]) }));
        background->Finish(kProcessDone, ids[i]);
        const LPlayItem& item = *main.GetAudioLibrary().FindByOrder(ids[i]);
        ASSERT_TRUE(RunLoopUntil([&] { return std::string(item.Attributes().GetParm("filepathvalid", "")) == "1"; }));
        EXPECT_EQ(item.Path(), Cached(own[i]));
    }
    EXPECT_EQ(Pass(), MainDialog::kCachingIdleMs);
    EXPECT_EQ(background->requests.size(), 3u);
}

TEST_F(TrackCache, AFinishedCopyForAnItemNowNamingAnotherFileChangesNothing)
{
    FakeConverter* background = UseFakeConverter(MainDialog::kConverterBackground);
    const std::string own = MakeTone("renamed.flac", 440, 1);
    const int id = AddTrack(Cached(own), own, "Renamed", "0.0");
    Pass();
    ASSERT_TRUE(background->IsBusy());
    // The user pointed the item at another file meanwhile.
    const std::string other = MakeTone("other.wav", 660, 1);
    LPlayItem& item = *main.GetAudioLibrary().FindByOrder(id);
    item.SetPath(other.c_str());
    item.Attributes().SetString("originalfilepath", "");
    ASSERT_TRUE(fixtures::RunProgram({ "sox", "-D", own, Cached(own) }));
    background->Finish(kProcessDone, id);
    // A BPM result posted after it shows when the first was handled.
    VBPMResult result;
    result.bpm = 140;
    std::snprintf(result.path, sizeof result.path, "%s", other.c_str());
    main.GetLoadNotifyHandler().PostNotifyFromSender(kNotifyBPMResult, &result, sizeof result);
    ASSERT_TRUE(RunLoopUntil([&] { return std::string(item.Attributes().GetParm("bpm", "")) == "140.00"; }));
    EXPECT_EQ(item.Path(), other);
}

TEST_F(TrackCache, ALargeLibraryIsCheckedInSlicesThatNeverHoldTheLoop)
{
    FakeConverter* background = UseFakeConverter(MainDialog::kConverterBackground);
    LPlayList& library = main.GetAudioLibrary();
    for (int i = 0; i < 50000; ++i) {
        LPlayItem& item = library.AddSingleTrack((folder + "/missing/" + std::to_string(i) + ".m4a.wav").c_str());
        item.Attributes().SetString("originalfilepath", (folder + "/missing/" + std::to_string(i) + ".m4a").c_str());
    }
    // Each slice's own work, in this thread's CPU time: on a loaded host the
    // wall clock also counts the time the thread waited to be scheduled.
    auto threadTime = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    std::vector<std::chrono::nanoseconds> slices;
    unsigned next = 0;
    do {
        const auto start = threadTime();
        next = main.StartBackGroundConverting();
        slices.push_back(threadTime() - start);
        EXPECT_TRUE(next == MainDialog::kCachingSliceMs || next == MainDialog::kCachingIdleMs);
    } while (next == MainDialog::kCachingSliceMs && slices.size() < 10000);
    EXPECT_EQ(next, MainDialog::kCachingIdleMs);
    EXPECT_GT(slices.size(), 1u);
    std::sort(slices.begin(), slices.end());
    auto ms = [](std::chrono::nanoseconds d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    if (kSanitized) {
        // The sanitizer's allocator now and then recycles its quarantine
        // inside a free, tens of milliseconds that can land on any slice:
        // nearly all slices are judged, and the longest more loosely.
        EXPECT_LT(ms(slices[slices.size() * 95 / 100]), 20);
        EXPECT_LT(ms(slices.back()), 200);
    } else {
        EXPECT_LT(ms(slices.back()), 20);
    }
    EXPECT_TRUE(background->requests.empty());
}

TEST_F(TrackCache, CachingSelectedTracksPointsAtCopiesThatExistAndMakesTheMissingOnes)
{
    const std::string there = MakeTone("there.flac", 440, 1), missing = MakeTone("missing.flac", 660, 1);
    ASSERT_TRUE(fixtures::RunProgram({ "sox", "-D", there, Cached(there) }));
    const int a = AddTrack(there, there, "There", "0.0");
    const int b = AddTrack(folder + "/gone.wav", missing, "Missing", "0.0");
    LListView* list = main.GetVisibleLibraryGui().GetList();
    ASSERT_NE(list, nullptr);
    list->SelectAll();
    EXPECT_TRUE(main.CanAnySelectedTracksBeCached());
    main.CmCacheSelectedFiles();
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(a)->Path(), Cached(there));
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(b)->Path(), Cached(missing));
    EXPECT_TRUE(LFile::Exists(Cached(missing).c_str()));
    EXPECT_FALSE(main.CanAnySelectedTracksBeCached());
    LUserSettingSetString("Settings", "CacheYesNo", "0");
    std::filesystem::remove(Cached(missing));
    EXPECT_FALSE(main.CanAnySelectedTracksBeCached()) << "caching is off";
}

TEST_F(TrackCache, TemporaryCopiesMadeWhileCachingIsOffGoAtQuit)
{
    LUserSettingSetString("Settings", "CacheYesNo", "0");
    const std::string own = MakeTone("a.flac", 440, 1);
    char temp[kMaxPathBytes];
    FileConversion::MakeCachedPath(temp, own.c_str());
    ASSERT_NE(std::string(temp).find("/Temp/"), std::string::npos) << temp;
    std::filesystem::create_directories(std::filesystem::path(temp).parent_path());
    ASSERT_TRUE(fixtures::RunProgram({ "sox", "-D", own, temp }));
    const std::string folderOfTemp = std::filesystem::path(temp).parent_path();
    const std::string note = folderOfTemp + "/keep.txt";
    std::ofstream(note) << "not a copy";
    main.Quit();
    opened = false;
    EXPECT_FALSE(LFile::Exists(temp));
    EXPECT_TRUE(LFile::Exists(note.c_str()));
    EXPECT_TRUE(LFile::Exists(own.c_str()));
    std::filesystem::remove(note);
}

} // namespace
