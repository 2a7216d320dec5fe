#pragma once
// The main window as the loading, cache, BPM and drop tests drive it: the
// alerts with a check box and the BPM edit dialog answered by the test, the
// pointer placed by the test, converters that a test can replace by fakes,
// and a private folder of generated tracks and cached copies.
#include "AudioDevice.h"
#include "FileConversion.h"
#include "LMainWindow.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MainTrackLoading.h"
#include "support/FormatFixtures.h"
#include "TempPath.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class LoadTestWindow : public MainTestWindow {
public:
    void RunCheckBoxAlert(LAlertWithButtonTextAndCheckBox& alert, const LWindow*) override
    {
        checkAlerts.push_back(alert.headline != nullptr ? alert.headline : "");
        alert.result = checkAnswer;
        alert.bChecked = checkTicked;
    }
    bool RunBPMEditDialog(LWindow*, const char*, double& bpm, int& offset) override
    {
        ++bpmDialogs;
        shownBpm = bpm;
        bpm = editedBpm;
        offset = editedOffset;
        return true;
    }
    // The test's point, or the real pointer while none is set.
    void GetGlobalMouse(int& x, int& y) override
    {
        if (mouseX < 0) {
            MainTestWindow::GetGlobalMouse(x, y);
            return;
        }
        x = mouseX;
        y = mouseY;
    }

    std::vector<std::string> checkAlerts;
    short checkAnswer = 1;
    bool checkTicked = false;
    int bpmDialogs = 0;
    double editedBpm = 0;
    double shownBpm = -1; // the tempo the last dialog opened at
    int editedOffset = 0;
    int mouseX = -1, mouseY = -1;
};

// A converter that stays busy until the test finishes its job.
class FakeConverter : public MainDeckConverter {
public:
    bool ConvertFileForDeck(const char* path, LQueuedNotifyDataHandler& to, DJDeckPosition forDeck, int id,
                            LWindow*) override
    {
        requests.push_back(path);
        if (busy)
            return false;
        char cached[kMaxPathBytes] = {};
        FileConversion::MakeCachedPath(cached, path);
        cachePath = cached;
        busy = true;
        deck = forDeck;
        itemId = id;
        handler = &to;
        return true;
    }
    std::string GetCachePath() override { return busy ? cachePath : std::string(); }
    bool IsBusy() override { return busy; }
    void SetDeck(DJDeckPosition forDeck) override { deck = forDeck; }
    void StopConverting() override { ++stops; }
    // Posts the end of the job as the converter thread does.
    void Finish(int result, int id)
    {
        FileConversionDone done;
        done.result = result;
        std::snprintf(done.cachePath, sizeof done.cachePath, "%s", cachePath.c_str());
        done.deck = deck;
        done.itemId = id;
        busy = false;
        handler->PostNotifyFromSender(kNotifyConversionDone, &done, sizeof done);
    }

    std::vector<std::string> requests;
    std::string cachePath;
    bool busy = false;
    int deck = kDeckNone;
    int itemId = -1;
    int stops = 0;
    LQueuedNotifyDataHandler* handler = nullptr;
};

class LoadTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // The workers' reports reach the window through the loop.
        LThreadRunOnMainThread::Init();
        platform::AudioDevices::SetHardwareEnabled(false);
        std::string pattern = testsupport::TempPattern("deck-load");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        cache = folder + "/cache";
        std::filesystem::create_directories(cache);
        LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
        LUserSettingSetString("Settings", "LibraryPath", folder.c_str());
        LUserSettingSetString("Settings", "CachePath", cache.c_str());
        for (const char* name : { "CacheYesNo", "NotWarnWhilePlaying", "FeedTo", "ResetDeckWhenLoaded",
                                  "NotWarnUserForExistingBPMData", "DeletExistingBPMData" })
            LUserSettingDeleteItem("Settings", name);
        LUserSettingSetString("Settings", "BackgroundBPMScan", "0");
        // Every case opens the window at one size. Otherwise the first case
        // is a first start, whose zoom to the screen lands only when the
        // loop next lays the window out, and each later case opens at the
        // size the case before stored at its quit: the default size when
        // that case quit before the zoom had landed (a docked list then
        // shows only a few rows).
        LUserSettingSetString("Settings", "FirstRun", "1");
        const char* const size[][2] = { { "Maximized", "0" }, { "X", "0" }, { "Y", "0" }, { "Width", "1200" },
                                        { "Height", "900" } };
        for (const auto& [name, value] : size)
            LUserSettingSetString(LMainWindow::kSizeSection, name, value);
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        opened = true;
    }
    void TearDown() override
    {
        if (opened)
            main.Quit();
        LThreadRunOnMainThread::Destroy();
        platform::AudioDevices::SetHardwareEnabled(true);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // A stereo 44.1 kHz tone; the extension picks the format.
    std::string MakeTone(const std::string& name, int hz, int seconds)
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(fixtures::RunProgram({ "sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                                           std::to_string(seconds), "sine", std::to_string(hz), "gain", "-6" }));
        return path;
    }
    // A library item as an add-files job makes it; its id.
    int AddTrack(const std::string& path, const std::string& original, const char* title, const char* bpm)
    {
        LPlayItem& item = main.GetAudioLibrary().AddSingleTrack(path.c_str());
        LItemAttributes& a = item.Attributes();
        a.SetString("originalfilepath", original.c_str());
        a.SetString("title", title);
        a.SetString("artist", "Tester");
        a.SetString("bpm", bpm);
        a.SetString("length", "88200");
        a.SetString("samplerate", "44100");
        main.m_libraryEmpty = false;
        main.RefreshAudioLibrary();
        return item.GetOrder();
    }
    static std::string Setting(const char* name)
    {
        char value[kSettingValueBytes] = {};
        _LUserSettingGetString("Settings", name, "", value);
        return value;
    }
    FakeConverter* UseFakeConverter(int index)
    {
        auto fake = std::make_unique<FakeConverter>();
        FakeConverter* kept = fake.get();
        main.SetDeckConverter(index, std::move(fake));
        return kept;
    }
    // The frequency of a 16-bit stereo WAV's left channel from its zero
    // crossings.
    static double ZeroCrossingHz(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t at = 12;
        while (at + 8 <= bytes.size()) {
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            if (bytes.compare(at, 4, "data") == 0) {
                const std::size_t frames = std::min<std::size_t>(size, bytes.size() - at - 8) / 4;
                int crossings = 0;
                int16_t previous = 0;
                for (std::size_t f = 0; f < frames; ++f) {
                    int16_t left = 0;
                    std::memcpy(&left, bytes.data() + at + 8 + f * 4, 2);
                    if (f > 0 && (previous < 0) != (left < 0))
                        ++crossings;
                    previous = left;
                }
                return frames > 0 ? crossings / 2.0 / (double(frames) / 44100.0) : 0;
            }
            at += 8 + size + (size & 1);
        }
        return 0;
    }

    LoadTestWindow main;
    std::string folder, cache;
    bool opened = false;
};
