// Loading library tracks into the decks of the real main window (the engine
// on the null output): the freest deck, the BPM texts, a track played from
// its file, a cached copy re-made from the track's own FLAC while the deck
// shows the percent, a running background conversion taken over, same-named
// tracks of two folders kept apart, missing files, the question before a
// playing deck is replaced, the records of the workers checked by size, and
// detection results that never undo the user's BPM.
#include "AudioDevice.h"
#include "DJConsole.h"
#include "FileConversion.h"
#include "LFile.h"
#include "LProcessBPMDetectionData.h"
#include "LUserSetting.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"
#include "support/FormatFixtures.h"
#include "support/LoadTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using fixtures::RunProgram;
using trackloading::DeckOccupancy;

namespace {

TEST(DeckLoadRules, FreestDeckTable)
{
    struct Case {
        DeckOccupancy decks;
        int expected;
    };
    const Case cases[] = {
        { { true, true, false, false, 50, 0 }, 0 },    // both empty: A
        { { false, true, false, false, 50, 0 }, 1 },   // A holds a track: B
        { { false, false, true, false, 50, 0 }, 1 },   // A plays: B
        { { false, false, false, true, 50, 1 }, 0 },   // B plays: A
        { { false, false, true, true, 50, 0 }, 9 },    // both play, fader in the middle: none
        { { false, false, true, true, 0, 0 }, 1 },     // only A heard: B
        { { false, false, true, true, 100, 1 }, 0 },   // only B heard: A
        { { false, false, false, false, 50, 0 }, 1 },  // none plays: not the last loaded
        { { false, false, false, false, 50, 1 }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(trackloading::FindFreestDeck(c.decks), c.expected)
            << c.decks.freeA << c.decks.freeB << c.decks.playingA << c.decks.playingB << " " << c.decks.crossfader;
}

TEST(DeckLoadRules, BpmTextsSamplesPerBeatAndOffsets)
{
    struct Case {
        double bpm;
        const char* attribute;
        const char* column;
        int samplesPerBeat;
    };
    const Case cases[] = {
        { 128.0, "128.00", "128.00", 20671 }, { 99.999, "100.00", "100.00", 26460 }, { 1.0, "1.0", "Unknown", 0 },
        { 0.5, "1.0", "Unknown", 0 },         { 0.0, "0.0", "--", 0 },              { -3, "0.0", "--", 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trackloading::BpmAttributeText(c.bpm), c.attribute) << c.bpm;
        EXPECT_EQ(trackloading::BpmColumnText(c.bpm), c.column) << c.bpm;
        EXPECT_EQ(trackloading::SamplesPerBeat(c.bpm), c.samplesPerBeat) << c.bpm;
    }
    EXPECT_EQ(trackloading::RescaleOffset(11025, 44100, 22050), 22050);
    EXPECT_EQ(trackloading::RescaleOffset(11025, 44100, 0), 11025); // no rate: kept
    EXPECT_EQ(trackloading::LengthMs(2646000, 44100), 60000);
    EXPECT_EQ(trackloading::LengthMs(44099, 44100), 999);
    EXPECT_EQ(trackloading::LengthMs(1000, 0), 0);
    EXPECT_EQ(trackloading::FeedToDeck(nullptr, 4), 0);
    EXPECT_EQ(trackloading::FeedToDeck(nullptr, 5), 1);
    EXPECT_EQ(trackloading::FeedToDeck("Deck B", 4), 1);
    EXPECT_EQ(trackloading::FeedToDeck("Deck", 4), 9);
}

class DeckLoad : public LoadTestFixture { };

TEST_F(DeckLoad, ALibraryTrackPlaysFromItsFile)
{
    const std::string wav = MakeTone("tone 440.wav", 440, 3);
    const int id = AddTrack(wav, "", "Tone", "128.00");
    main.CmAddTrackToDeck(0, id);
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_TRUE(deck.IsLoaded());
    EXPECT_STREQ(deck.GetSourcePath(), wav.c_str());
    EXPECT_EQ(deck.GetSamplesPerBeat(), 20671);
    EXPECT_EQ(main.GetCommandState().loadedItem[0], id);
    EXPECT_EQ(main.GetLastLoadedDeck(), 0);
    deck.Play();
    EXPECT_TRUE(RunLoopUntil([&] { return deck.GetCurrentPosition() > 4410; }, 10000));
    // The next double click goes to the other deck.
    EXPECT_EQ(main.FindFreestDeck(), 1);
}

TEST_F(DeckLoad, ADeletedCopyIsMadeAgainFromTheOwnFileAndTheDeckShowsThePercent)
{
    const std::string flac = MakeTone("song.flac", 440, 4);
    char cachedPath[kMaxPathBytes];
    FileConversion::MakeCachedPath(cachedPath, flac.c_str());
    // The item points at a copy that is gone; its BPM record is for that path.
    const std::string stale = cache + "/song-gone.wav";
    const int id = AddTrack(stale, flac, "Song", "0.0");
    ASSERT_TRUE(main.GetBPMQueue().EditBPM(stale.c_str(), 120.0, 0));

    int highest = -1;
    main.CmAddTrackToDeck(1, id);
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckB);
    EXPECT_TRUE(deck.IsLoadPending());
    ASSERT_TRUE(RunLoopUntil([&] {
        highest = std::max(highest, main.GetDeckPanel(1).GetScrollingWaveform().GetLoadProgress());
        return deck.IsLoaded();
    }, 30000));
    EXPECT_GE(highest, 0);
    EXPECT_EQ(main.GetDeckPanel(1).GetScrollingWaveform().GetLoadProgress(), -1);
    const LPlayItem& item = *main.GetAudioLibrary().FindByOrder(id);
    EXPECT_STREQ(item.GetPath(), cachedPath);
    EXPECT_STREQ(deck.GetSourcePath(), cachedPath);
    EXPECT_STREQ(item.Attributes().GetParm("filepathvalid", ""), "1");
    // The BPM record followed the copy.
    LProcessBPMDetectionData record;
    ASSERT_TRUE(RetrieveBPMDataFromLibrary(record, cachedPath, true));
    EXPECT_DOUBLE_EQ(record.bpm, 120.0);
    deck.Play();
    EXPECT_TRUE(RunLoopUntil([&] { return deck.GetCurrentPosition() > 4410; }, 10000));
}

TEST_F(DeckLoad, ARunningBackgroundConversionIsTakenOverNotRunTwice)
{
    FakeConverter* background = UseFakeConverter(MainDialog::kConverterBackground);
    FakeConverter* deckA = UseFakeConverter(0);
    const std::string flac = MakeTone("take over.flac", 440, 2);
    char cachedPath[kMaxPathBytes];
    FileConversion::MakeCachedPath(cachedPath, flac.c_str());
    const int id = AddTrack(cachedPath, flac, "Take Over", "0.0");
    ASSERT_EQ(main.StartBackGroundConverting(), MainDialog::kCachingIdleMs);
    ASSERT_TRUE(background->IsBusy());
    EXPECT_STREQ(main.GetAudioLibrary().FindByOrder(id)->Attributes().GetParm("filepathvalid", ""), "0");

    main.CmAddTrackToDeck(0, id);
    EXPECT_TRUE(deckA->requests.empty());
    EXPECT_EQ(background->deck, 0);
    EXPECT_TRUE(main.GetConsole().GetDeck(kDeckA)->IsLoadPending());

    // The conversion ends: its report now names deck A.
    ASSERT_TRUE(RunProgram({ "sox", "-D", flac, cachedPath }));
    background->Finish(kProcessDone, id);
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_TRUE(RunLoopUntil([&] { return deck.IsLoaded(); }));
    EXPECT_STREQ(deck.GetSourcePath(), cachedPath);
    EXPECT_EQ(main.GetCommandState().loadedItem[0], id);
}

TEST_F(DeckLoad, SameNamedTracksOfTwoFoldersKeepTheirOwnCopies)
{
    ASSERT_TRUE(LFile::CreateFolderTree((folder + "/one").c_str()));
    ASSERT_TRUE(LFile::CreateFolderTree((folder + "/two").c_str()));
    const std::string low = folder + "/one/01 Intro.m4a", high = folder + "/two/01 Intro.m4a";
    for (const auto& [path, hz] : { std::pair { low, 440 }, std::pair { high, 660 } })
        ASSERT_TRUE(RunProgram({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(hz) + ":duration=2", "-c:a", "aac", path }));
    const int first = AddTrack(cache + "/gone-1.wav", low, "Low", "0.0");
    const int second = AddTrack(cache + "/gone-2.wav", high, "High", "0.0");
    main.CmAddTrackToDeck(0, first);
    main.CmAddTrackToDeck(1, second);
    DJDeck& a = *main.GetConsole().GetDeck(kDeckA);
    DJDeck& b = *main.GetConsole().GetDeck(kDeckB);
    ASSERT_TRUE(RunLoopUntil([&] { return a.IsLoaded() && b.IsLoaded(); }, 30000));
    EXPECT_STRNE(a.GetSourcePath(), b.GetSourcePath());
    // Each copy holds its own tone: count the zero crossings of a second.
    EXPECT_NEAR(ZeroCrossingHz(a.GetSourcePath()), 440, 10);
    EXPECT_NEAR(ZeroCrossingHz(b.GetSourcePath()), 660, 10);
}

TEST_F(DeckLoad, AMissingFileIsReportedUnlessAutoplayOrAConversionRuns)
{
    const int id = AddTrack(folder + "/nowhere.wav", "", "Gone", "0.0");
    main.CmAddTrackToDeck(0, id);
    ASSERT_EQ(main.alerts.size(), 1u);
    EXPECT_EQ(main.alerts[0], "Error");
    EXPECT_STREQ(main.GetAudioLibrary().FindByOrder(id)->Attributes().GetParm("filepathvalid", ""), "0");
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());

    // Autoplay tries the next track instead: no message, false.
    main.GetCommandState().autoplayMode = 1;
    EXPECT_FALSE(main.CmAddValidFileToDeck(0, id));
    EXPECT_EQ(main.alerts.size(), 1u);
    main.GetCommandState().autoplayMode = 0;

    // A deck still converting says so in the info bar.
    FakeConverter* deckB = UseFakeConverter(1);
    deckB->busy = true;
    EXPECT_FALSE(main.CmAddValidFileToDeck(1, id));
    EXPECT_EQ(main.alerts.size(), 1u);
    EXPECT_TRUE(main.GetInfoBarQueue().IsRowShown(10) || main.GetInfoBarQueue().IsQueued(10));
}

TEST_F(DeckLoad, APlayingDeckIsReplacedOnlyAsTheUserSays)
{
    const std::string first = MakeTone("first.wav", 440, 5), second = MakeTone("second.wav", 660, 5);
    const int one = AddTrack(first, "", "First", "120.00");
    const int two = AddTrack(second, "", "Second", "120.00");
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    main.CmAddTrackToDeck(0, one);
    deck.Play();
    ASSERT_TRUE(RunLoopUntil([&] { return deck.GetState() == DJDeck::kPlaying; }));

    // "No" with the box ticked: remembered, nothing loaded.
    LUserSettingSetString("Settings", "NotWarnWhilePlaying", "0");
    main.checkAnswer = 2;
    main.checkTicked = true;
    main.CmAddTrackToDeck(0, two);
    ASSERT_EQ(main.checkAlerts.size(), 1u);
    EXPECT_EQ(main.checkAlerts[0], "Add File To Deck");
    EXPECT_EQ(Setting("NotWarnWhilePlaying"), "1");
    EXPECT_STREQ(deck.GetSourcePath(), first.c_str());

    // Now the deck is replaced without a question.
    main.CmAddTrackToDeck(0, two);
    EXPECT_EQ(main.checkAlerts.size(), 1u);
    EXPECT_STREQ(deck.GetSourcePath(), second.c_str());
}

TEST_F(DeckLoad, WorkerRecordsOfAnotherSizeOrForAVanishedItemAreIgnored)
{
    const std::string wav = MakeTone("kept.wav", 440, 1);
    const int id = AddTrack(wav, "", "Kept", "0.0");
    // A record of the old 32-bit form is not read.
    std::string shortRecord(276, '\0');
    main.EvQueuedNotifyData(kNotifyConversionDone, shortRecord.data(), uint32_t(shortRecord.size()));
    VBPMResult result;
    result.bpm = 140;
    std::snprintf(result.path, sizeof result.path, "%s", wav.c_str());
    main.EvQueuedNotifyData(kNotifyBPMResult, &result, sizeof result - 4);
    EXPECT_STREQ(main.GetAudioLibrary().FindByOrder(id)->Attributes().GetParm("bpm", ""), "0.0");
    // A finished background copy for an item that is gone changes nothing.
    FileConversionDone done;
    done.result = kProcessDone;
    done.deck = kDeckNone;
    done.itemId = 7;
    std::snprintf(done.cachePath, sizeof done.cachePath, "%s", wav.c_str());
    main.EvQueuedNotifyData(kNotifyConversionDone, &done, sizeof done);
    // The right size is read.
    main.EvQueuedNotifyData(kNotifyBPMResult, &result, sizeof result);
    EXPECT_STREQ(main.GetAudioLibrary().FindByOrder(id)->Attributes().GetParm("bpm", ""), "140.00");
}

TEST_F(DeckLoad, ADetectionNeverUndoesTheUsersBPM)
{
    const std::string edited = MakeTone("edited.wav", 440, 2), plain = MakeTone("plain.wav", 440, 2);
    const int e = AddTrack(edited, "", "Edited", "100.00");
    const int p = AddTrack(plain, "", "Plain", "0.0");
    main.GetAudioLibrary().FindByOrder(e)->Attributes().SetInt("beatoffset", 500);
    ASSERT_TRUE(main.GetBPMQueue().EditBPM(edited.c_str(), 100.0, 500));
    main.CmAddTrackToDeck(0, e);
    DJDeck& a = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_TRUE(a.IsLoaded());
    EXPECT_DOUBLE_EQ(a.GetBPM(), 100.0);

    main.fcntfBPMDone(128.0, 1000, 22050, edited.c_str());
    EXPECT_DOUBLE_EQ(a.GetBPM(), 100.0);
    const LItemAttributes& kept = main.GetAudioLibrary().FindByOrder(e)->Attributes();
    EXPECT_STREQ(kept.GetParm("bpm", ""), "100.00");
    EXPECT_EQ(kept.GetInt("beatoffset", 0), 500);

    // A track the user never edited takes the result, its offset at 44.1 kHz.
    main.fcntfBPMDone(128.0, 1000, 22050, plain.c_str());
    const LItemAttributes& taken = main.GetAudioLibrary().FindByOrder(p)->Attributes();
    EXPECT_STREQ(taken.GetParm("bpm", ""), "128.00");
    EXPECT_EQ(taken.GetInt("beatoffset", 0), 2000);
    // A result without its rate leaves the offset alone.
    main.fcntfBPMDone(126.0, 77, 0, plain.c_str());
    EXPECT_STREQ(taken.GetParm("bpm", ""), "126.00");
    EXPECT_EQ(taken.GetInt("beatoffset", 0), 2000);
    // Nothing found: "1.0", shown as "Unknown".
    main.fcntfBPMDone(1.0, 0, 44100, plain.c_str());
    EXPECT_STREQ(taken.GetParm("bpm", ""), "1.0");
}

} // namespace
