// The deck: loading (also files that fail), transport and its notifications,
// time and level reports, the heard position, the rate, levels and flags, and
// the search for the first sound.
#include "DJOpenTrack.h"
#include "LUserSetting.h"
#include "support/DeckTestKit.h"

#include <fstream>
#include <vector>

namespace {

// Ten seconds at 44100 Hz, the length of the tone SetUp makes, so a loaded track should end
// exactly here.
constexpr int kTrackFrames = 441000;

// The deck is built with a reference to the console and is handed the addresses of both listeners.
// It is declared last, so it is destroyed first, while the objects it was given still exist. Keep
// that order when adding members.
class Deck : public ::testing::Test {
protected:
    void SetUp() override
    {
        tone = files.Sox("tone.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "10", "sine", "440"});
        ASSERT_FALSE(tone.empty());
        // The order of registration matters: console1 comes before panel, and the refusal test
        // depends on console1 being asked first.
        deck.AddNotify(&console1);
        deck.AddNotify(&panel);
    }

    DeckFixtureFolder files;
    std::string tone;
    FakeConsole console;
    RecordingListener console1;
    RecordingListener panel;
    DJDeck deck{kDeckA, console};
};

TEST_F(Deck, LoadsATrackConvertedForTheDeck)
{
    const std::string mono = files.Sox("mono.wav", {"-r", "22050", "-c", "1", "-b", "16"}, {"synth", "2", "sine", "300"});
    ASSERT_FALSE(mono.empty());
    LSoundSource source;
    EXPECT_TRUE(VSourceOpenWithConvert(source, mono.c_str()));
    EXPECT_EQ(44100, source.GetSampleRate());
    EXPECT_EQ(2, source.GetChannels());
    // The same source object held a good track a moment ago, so a failed open must replace that
    // state with an error and not leave the old track readable.
    EXPECT_FALSE(VSourceOpenWithConvert(source, ""));
    EXPECT_TRUE(source.Error());
    EXPECT_EQ(kProcessFailed, VGenSourceOpen(source, nullptr));

    EXPECT_TRUE(deck.Load(tone.c_str(), 22050, 100));
    EXPECT_TRUE(deck.IsLoaded());
    EXPECT_STREQ(tone.c_str(), deck.GetSourcePath());
    EXPECT_EQ(kTrackFrames, deck.GetTrackSource().GetEndSample());
    // Until a chain is built the deck outputs the track itself, read through a
    // view of its own.
    const LSoundSource& out = deck.GetOutputSource();
    EXPECT_EQ(kTrackFrames, out.GetEndSample());
    EXPECT_EQ(0, out.GetPositionSample());
    // Buffers are interleaved stereo, so 1000 frames take 2000 ints. Both are filled from frame
    // 500, and equal contents show that the output adds no processing of its own.
    std::vector<int> heard(2 * 1000), direct(2 * 1000);
    out.Seek(500);
    out.Read(heard.data(), 1000);
    deck.GetTrackSource().Seek(500);
    deck.GetTrackSource().Read(direct.data(), 1000);
    EXPECT_EQ(direct, heard);
    EXPECT_EQ(22050, deck.GetLoadedSamplesPerBeat());
    EXPECT_EQ(100, deck.GetLoadedFirstBeat());
}

TEST_F(Deck, AFileThatFailsToOpenLeavesTheDeckUnloaded)
{
    const std::string missing = (files.folder / "missing.wav").string();
    const std::string corrupt = (files.folder / "corrupt.wav").string();
    std::ofstream(corrupt) << "RIFF\x10\0\0\0WAVEnot a format chunk";
    const std::string truncated = (files.folder / "truncated.wav").string();
    {
        // The first 30 bytes of a good file end inside the format chunk, which in a plain PCM WAV
        // runs to byte 36. The file therefore starts correctly and fails only when the header is
        // read further.
        std::ifstream in(tone, std::ios::binary);
        std::string head(30, '\0');
        in.read(head.data(), 30);
        std::ofstream(truncated, std::ios::binary) << head;
    }
    // The paths run through one deck in turn, so a failure must also leave it fit for the next
    // load. Neither log is cleared between rounds, so the empty console1 log covers the whole run.
    for (const std::string& path : {missing, corrupt, truncated, std::string()}) {
        // The flag is raised before each load, because otherwise the check that a failed load
        // lowers it would pass without testing anything.
        deck.SetLoadPending(true);
        EXPECT_FALSE(deck.Load(path.c_str(), 22050, 0)) << path;
        EXPECT_FALSE(deck.IsLoaded()) << path;
        EXPECT_FALSE(deck.IsLoadPending());
        EXPECT_TRUE(deck.GetOutputSource().Error());
        deck.Play();  // nothing to play: nobody is asked
        EXPECT_EQ(DJDeck::kStopped, deck.GetState());
        EXPECT_EQ("", console1.log);
    }
    // The fixture files are left as they were.
    EXPECT_TRUE(std::filesystem::exists(corrupt));
    // An unchanged length shows that the failed open neither repaired nor extended the file.
    EXPECT_EQ(30u, std::filesystem::file_size(truncated));
    // A good track after a bad one loads.
    EXPECT_TRUE(deck.Load(tone.c_str(), 0, 0));
    EXPECT_TRUE(deck.IsLoaded());
}

TEST_F(Deck, PlayAsksEachListenerAndStopTellsThemOnce)
{
    ASSERT_TRUE(deck.Load(tone.c_str(), 0, 0));
    deck.Play();
    EXPECT_EQ("play(2) ", console1.log);
    EXPECT_EQ("play(2) ", panel.log);
    EXPECT_EQ(DJDeck::kPlaying, deck.GetState());

    deck.Stop();
    EXPECT_EQ("play(2) stop(0) ", console1.log);
    EXPECT_EQ(DJDeck::kStopped, deck.GetState());
    // Stopping goes through kStopping before it settles in kStopped, so the previous state is
    // kStopping and not kPlaying.
    EXPECT_EQ(DJDeck::kStopping, deck.GetPreviousState());
    deck.Stop();  // already stopped: nothing sent
    EXPECT_EQ("play(2) stop(0) ", panel.log);
}

// console1 refuses first, which ends the asking before panel's turn. The stop still goes to both
// listeners, so a listener must cope with a stop that no play came before.
TEST_F(Deck, AListenerThatRefusesPlayStopsTheDeck)
{
    ASSERT_TRUE(deck.Load(tone.c_str(), 0, 0));
    console1.acceptPlay = false;
    deck.Play();
    EXPECT_EQ(DJDeck::kStopped, deck.GetState());
    EXPECT_EQ(DJDeck::kStopping, deck.GetPreviousState());
    EXPECT_EQ("play(2) stop(0) ", console1.log);
    EXPECT_EQ("stop(0) ", panel.log);  // never asked to play
}

TEST_F(Deck, TimeReportsAndTheHeardPosition)
{
    ASSERT_TRUE(deck.Load(tone.c_str(), 0, 0));
    // A report before the track's start moves the current position but not the start position.
    // Listeners get milliseconds: -500 / 44.1 is about -11.3, passed on as -11. One report sends
    // the time first and then the level.
    deck.EvTimeChanged(-500);
    EXPECT_EQ(0, deck.GetStartPosition());
    EXPECT_EQ(-500, deck.GetCurrentPosition());
    EXPECT_EQ(-11, panel.lastTime);
    EXPECT_EQ("time level ", panel.log);
    EXPECT_EQ(-127, panel.lastLevels[0].Get());  // nothing metered yet

    // 463050 frames are exactly 10500 ms. The place lies half a second past the end of the track
    // and is reported as it is, not held at the end.
    deck.EvTimeChanged(441000 + 22050);
    EXPECT_EQ(10500, panel.lastTime);

    deck.ScratchStartAt(1000, 0);
    panel.log.clear();
    deck.EvTimeChanged(5000);  // frozen while scratching
    EXPECT_EQ("", panel.log);
    deck.ScratchEnd();

    deck.Seek(5000);
    // Without a loop the lag is simply subtracted, 5000 - 1000 = 4000, and a result below zero is
    // held at 0, as with a lag of 9000.
    EXPECT_EQ(4000, deck.GetRealPosition(1000));
    EXPECT_EQ(0, deck.GetRealPosition(9000));
    // At 120 BPM a beat is 22050 samples, so the two-beat loop runs from 88200 to 132300. At 88500
    // a lag of 1000 gives 87500, which is 700 before the loop, so the heard place is 132300 - 700
    // = 131600.
    deck.SetBPM(120, 0);
    deck.CmApplyBeatLoop(88200, 2.0);
    deck.Seek(88500);
    EXPECT_EQ(131600, deck.GetRealPosition(1000));  // the lag taken back into the loop's end
    // A place more than a loop before its start still wraps into the loop.
    EXPECT_EQ(125400, deck.HeardPosition(88200 - 50000, 1000));
    EXPECT_EQ(120800, deck.HeardPosition(88500, 100000));
}

TEST_F(Deck, SetPitchMovesPositionsCuesAndLoopWithTheRate)
{
    ASSERT_TRUE(deck.Load(tone.c_str(), 22050, 0));
    deck.strictBeatMode = false;
    deck.SetCuePointAtIndex(0, 44100);
    deck.SetCuePointAtIndex(4, 300000);
    deck.SetBPM(120, 0);
    deck.CmApplyBeatLoop(88200, 2.0);
    deck.Seek(220500);
    // Positions count output samples, so doubling the rate halves them: 220500 becomes 110250, the
    // cue at 300000 becomes 150000, and the loop at 88200 with length 44100 becomes 44100 with
    // length 22050. Cues and loop may be off by one sample from rounding.
    deck.SetPitch(2.0);
    EXPECT_EQ(2.0, deck.GetRate());
    EXPECT_EQ(1.0, deck.GetPreviousRate());
    EXPECT_EQ(110250, deck.GetCurrentPosition());
    EXPECT_EQ(110250, deck.GetStartPosition());
    EXPECT_NEAR(22050, deck.GetCuePoint(0)->position, 1);
    EXPECT_NEAR(150000, deck.GetCuePoint(4)->position, 1);
    EXPECT_NEAR(44100, deck.GetLoopStart(), 1);
    EXPECT_NEAR(22050, deck.GetLoopLength(), 1);
    // Positions scale with the inverse of the rate, so a rate of zero has no usable result, and
    // the old rate must survive the call.
    deck.SetPitch(0.0);  // refused
    EXPECT_EQ(2.0, deck.GetRate());
}

TEST_F(Deck, BeatGridFromABPM)
{
    // 44100 * 60 / 120 = 22050 samples per beat. No track is loaded, so the grid does not depend
    // on one.
    deck.SetBPM(120, 0);
    EXPECT_EQ(22050, deck.GetSamplesPerBeat());
    EXPECT_EQ("beats ", panel.log);
    // A tempo this low gives no grid at all: the first beat passed in, 77, is dropped together
    // with the beat length.
    deck.SetBPM(1.0, 77);
    EXPECT_EQ(0, deck.GetSamplesPerBeat());
    EXPECT_EQ(0, deck.GetFirstBeat());
    deck.ClearBPM();
    EXPECT_EQ(0.0, deck.GetBPM());
    // The log held one entry after the first SetBPM, so the two later calls add just one between
    // them.
    EXPECT_EQ("beats beats ", panel.log);
}

TEST_F(Deck, LevelsAndFlags)
{
    struct Case {
        signed char fader, crossfade, total;
    };
    // Fader and crossfade are added and held within -127 to 127: -100 - 60 = -160 becomes -127,
    // and 200 becomes 127. The sum has to be formed in a type wider than signed char, or -160
    // would wrap round to 96.
    for (const Case& c : {Case{-100, -60, -127}, Case{-10, -3, -13}, Case{100, 100, 127}, Case{0, 0, 0}}) {
        deck.SetVolume(c.fader);
        deck.crossfadeLevel = c.crossfade;
        EXPECT_EQ(c.total, deck.GetVolumeTotal().Get());
    }
    EXPECT_EQ(0, deck.GetLevelRing().GetVolume().Get());
    // The deck keeps the mode even when the console has no headphones. CheckHeadphones also needs
    // the console's answer, so it turns true only once that flag is set.
    deck.SetHeadphoneMode(true);
    EXPECT_TRUE(deck.GetHeadphoneMode());
    EXPECT_FALSE(deck.CheckHeadphones());
    console.headphones = true;
    EXPECT_TRUE(deck.CheckHeadphones());

    panel.log.clear();
    deck.SetPan(true);  // no track: no chain to rebuild
    EXPECT_EQ("", panel.log);
    ASSERT_TRUE(deck.Load(tone.c_str(), 0, 0));
    deck.SetPan(false);
    deck.djntfFXUpdate();
    EXPECT_EQ("fx fx ", panel.log);

    // Settings are moved away from their defaults first, so that the reset has something to undo.
    deck.equalizer.gains[2] = LdB<signed char>(-6);
    deck.pitchLock = true;
    deck.SetPitch(1.3);
    deck.GetPanPoints().Append(new LPanPoint(0, 50));
    deck.ResetDeckToDefaults();
    EXPECT_EQ(1.0, deck.GetRate());
    EXPECT_FALSE(deck.pitchLock);
    EXPECT_TRUE(deck.GetPanPoints().IsEmpty());
    EXPECT_EQ(0, deck.equalizer.gains[2].Get());
}

TEST_F(Deck, UnloadClearsTheTrackCuesAndLoop)
{
    ASSERT_TRUE(deck.Load(tone.c_str(), 22050, 10));
    deck.SetBPM(120, 10);
    deck.SetCuePointAtIndex(2, 30000);
    deck.SetBeatLoopWithStart(2, 44100);
    // Clearing here drops what the setup calls sent. Unload then sends only the loop notice,
    // although it clears the beat grid too, so a listener gets no separate beats notice.
    panel.log.clear();
    deck.Unload();
    EXPECT_FALSE(deck.IsLoaded());
    EXPECT_FALSE(deck.IsLoopActive());
    EXPECT_EQ(VCuePoint::kNotSet, deck.GetCuePoint(2)->position);
    EXPECT_STREQ("", deck.GetSourcePath());
    EXPECT_EQ(0, deck.GetSamplesPerBeat());
    EXPECT_EQ(0.0, deck.GetBPM());
    EXPECT_EQ("loop ", panel.log);
}

// The result may lie up to 1023 frames before the first sound but not after it, so no music is cut
// off. For 50000 silent frames, a search in steps of 1024 frames could answer 49152, which is
// within the limits.
TEST(FindFirstSound, FindsTheMusicAfterSilenceAndKeepsThePosition)
{
    struct Case {
        int silentFrames;
        int expectedAtLeast;
        int expectedAtMost;
    };
    const Case cases[] = {
        {3 * 44100, 3 * 44100 - 1023, 3 * 44100},
        {0, 0, 0},      // loud from the first frame
        {50000, 50000 - 1023, 50000},
    };
    for (const Case& c : cases) {
        LSoundSource source = MakeMemorySource(MakeSine(c.silentFrames + 2 * 44100, 1000, 300000, c.silentFrames));
        // A place other than 0 is used so that a search which merely rewinds the source would be
        // caught.
        source.Seek(777);
        const int found = FindFirstSound(source);
        EXPECT_GE(found, c.expectedAtLeast) << c.silentFrames;
        EXPECT_LE(found, c.expectedAtMost) << c.silentFrames;
        EXPECT_EQ(777, source.GetPositionSample());
    }
    // With no sound to find the answer is 0 and not the end, so a silent track would still play
    // from its start. A source in error gives 0 as well.
    LSoundSource silence = MakeMemorySource(std::vector<int>(2 * 44100 * 2, 0));
    EXPECT_EQ(0, FindFirstSound(silence));
    LSoundSource tiny = MakeMemorySource(std::vector<int>(1000 * 2, 5000));
    EXPECT_EQ(0, FindFirstSound(tiny));
    LSoundSource broken;
    EXPECT_EQ(0, FindFirstSound(broken));
}

TEST_F(Deck, SilenceDetectionStartsPlayAtTheFirstSound)
{
    const std::string late = files.Sox("late.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                                       {"synth", "2", "sine", "440", "pad", "3"});
    ASSERT_FALSE(late.empty());
    // Load reads this setting, so it has to be written beforehand. The file has three seconds of
    // silence before the tone, which puts the expected start just before or at frame 132300.
    ASSERT_TRUE(LUserSettingSetString("Settings", "SilenceDetection", "1"));
    ASSERT_TRUE(deck.Load(late.c_str(), 0, 0));
    EXPECT_GE(deck.GetFirstSound(), 3 * 44100 - 1023);
    EXPECT_LE(deck.GetFirstSound(), 3 * 44100);
    EXPECT_EQ(deck.GetFirstSound(), deck.GetStartPosition());

    // Play moves the deck forward to the first sound even after a seek back into the silence, so
    // the start position is no longer 0.
    deck.Seek(0);
    deck.Play();
    EXPECT_EQ(deck.GetFirstSound(), deck.GetStartPosition());
    deck.Stop();

    ASSERT_TRUE(LUserSettingSetString("Settings", "SilenceDetection", "0"));
    deck.ResetFirstSoundPosition();
    EXPECT_EQ(0, deck.GetFirstSound());
    ASSERT_TRUE(deck.Load(late.c_str(), 0, 0));
    EXPECT_EQ(0, deck.GetStartPosition());
}

}  // namespace
