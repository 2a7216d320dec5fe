// The mixer over fake ports, each step recorded in order: the crossfader's
// hand moves and their refusals, the keys' steps at the ends, the automatic
// fade on a fake clock from wherever the mix is, the stored fade time; the
// decks' channel, output, recording and microphone commands; the panels'
// messages; and its rows' menu states, which are the menu rules' own.
#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "Mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object serves as all six ports, so the order of calls across them is visible in one list. By
// default there is a console, neither deck plays, the mix is at 50 and nothing is refused; each
// test changes only what its case needs.
struct FakePorts : CrossfaderConsole, CrossfaderWindow, CrossfaderClock, MixerChannels, MixerOutputs, MixerSafeLive {
    bool console = true, playing[2] = { false, false }, refusesMove = false, safeLive = false;
    int position = 50, shift = 2;
    // The clock stands still unless a test moves it, so fade times come out exact and do not
    // depend on how fast the test runs.
    int64_t now = 1000;
    std::string fadeTime = "8";
    bool loaded = true, pan = false, recording = false, recordStarts = true, microphone = true, speaking = false;
    Calls calls;

    void Log(const std::string& what) { calls.push_back(what); }
    // Flags go through here as numbers: ShowRecording(true) is logged as "ShowRecording(1)" and
    // false as "ShowRecording(0)".
    void Log(const std::string& what, long value) { calls.push_back(what + "(" + std::to_string(value) + ")"); }

    bool HasConsole() const override { return console; }
    bool IsPlaying(int deck) const override { return playing[deck]; }
    int Position() const override { return position; }
    // This both moves the mix and logs it, so the next Position() answers with the new place.
    // ShowControlAt only logs, which keeps the drawn control apart from the mix itself.
    void Apply(int at) override
    {
        position = at;
        Log("Apply", at);
    }
    void ShowControlAt(int at) override { Log("ShowControlAt", at); }
    void ShowAutoFade(int deck) override { Log("ShowAutoFade", deck); }

    // This question is logged, unlike the const ones, so the tests can tell a move that was
    // refused from one that never got as far as asking.
    bool RefusesMove() override
    {
        Log("RefusesMove");
        return refusesMove;
    }
    bool SafeLiveMode() const override { return safeLive; }
    void ShowSafeLiveRefusal() override { Log("SafeLiveTip"); }
    void BothDecksFaded() override { Log("BothDecksFaded"); }
    int Shift() const override { return shift; }

    int64_t NowMs() override { return now; }
    std::string StoredFadeTime() const override { return fadeTime; }
    void StartTimer(unsigned ms) override { Log("StartTimer", long(ms)); }
    void StopTimer() override { Log("StopTimer"); }

    // One flag answers for both decks, as pan does below, so a case cannot have one deck loaded
    // and the other empty.
    bool PanelDeckLoaded(int) const override { return loaded; }
    void PressHeadphones(int deck) override { Log("PressHeadphones", deck); }
    void StepVolume(int deck, bool up) override { Log(up ? "VolumeUp" : "VolumeDown", deck); }
    void FlattenEqualiser(int deck) override { Log("FlattenEqualiser", deck); }
    void ApplyEqualiser(int deck) override { Log("ApplyEqualiser", deck); }
    bool HasPan(int) const override { return pan; }
    void SetPan(int deck, bool on) override { Log(on ? "PanOn" : "PanOff", deck); }
    void EditPan(int deck) override { Log("EditPan", deck); }

    void StepOutputVolume(int output, bool up) override { Log(up ? "OutputUp" : "OutputDown", output); }
    bool IsRecording() const override { return recording; }
    // The recording flag is left alone, so IsRecording() still says false after a start. The
    // "ShowRecording(1)" expected after it can therefore come only from the value returned here.
    bool StartRecording() override
    {
        Log("StartRecording");
        return recordStarts;
    }
    void StopRecording() override { Log("StopRecording"); }
    void ShowRecording(bool on) override { Log("ShowRecording", on); }
    bool HasMicrophone() const override { return microphone; }
    bool MicrophoneOn() const override { return speaking; }
    void StartSpeaking() override
    {
        Log("StartSpeaking");
        speaking = true;
    }
    void StopSpeaking() override
    {
        Log("StopSpeaking");
        speaking = false;
    }
    void ShowMicrophone(bool on) override { Log("ShowMicrophone", on); }
    void RevealRecordingFolder() override { Log("RevealRecordingFolder"); }

    bool RefusesInSafeLiveMode() override
    {
        Log("RefusesInSafeLiveMode");
        return safeLive;
    }
};

// The set function prepares the ports, run acts on the mixer, and position is where the mix must
// stand afterwards. The lambdas in the tables must capture nothing, or they would not convert to
// these function pointers.
struct Case {
    const char* name;
    void (*set)(FakePorts&);
    void (*run)(Mixer&, FakePorts&);
    Calls calls;
    int position;
};

// Each case gets its own ports and mixer, so no fade, position or logged call carries over to the
// next. The set function runs before the mixer is built, so the mixer meets the prepared state
// from the start.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        FakePorts ports;
        c.set(ports);
        Mixer mixer(ports, ports, ports, ports, ports, ports);
        c.run(mixer, ports);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
        EXPECT_EQ(ports.position, c.position) << c.name;
    }
}

// The rows fix the order of the checks. Without a console nothing is asked; then RefusesMove is
// asked, even for a move to where the mix already is; then safe live mode has its say; only then
// comes Apply. With only A playing at 50, a move to 70 is refused and one to 20 goes through.
TEST(Mixer, AHandMoveIsRefusedByAutoplayAndBySafeLiveModeAwayFromTheOnlyPlayingDeck)
{
    RunCases({
        { "plain", [](FakePorts&) { }, [](Mixer& m, FakePorts&) { m.Crossfade().Move(70); }, { "RefusesMove", "Apply(70)" }, 70 },
        { "clamped", [](FakePorts&) { }, [](Mixer& m, FakePorts&) { m.Crossfade().Move(130); }, { "RefusesMove", "Apply(100)" },
          100 },
        { "no console", [](FakePorts& p) { p.console = false; }, [](Mixer& m, FakePorts&) { m.Crossfade().Move(70); }, {}, 50 },
        { "autoplay", [](FakePorts& p) { p.refusesMove = true; }, [](Mixer& m, FakePorts&) { m.Crossfade().Move(70); },
          { "RefusesMove" }, 50 },
        { "where it is", [](FakePorts&) { }, [](Mixer& m, FakePorts&) { m.Crossfade().Move(50); }, { "RefusesMove" }, 50 },
        // Towards B while only A plays: the control goes back to the mix.
        { "safe live, away from A", [](FakePorts& p) { p.safeLive = true; p.playing[0] = true; },
          [](Mixer& m, FakePorts&) { m.Crossfade().Move(70); }, { "RefusesMove", "SafeLiveTip", "ShowControlAt(50)" }, 50 },
        { "safe live, towards A", [](FakePorts& p) { p.safeLive = true; p.playing[0] = true; },
          [](Mixer& m, FakePorts&) { m.Crossfade().Move(20); }, { "RefusesMove", "Apply(20)" }, 20 },
        { "safe live, both playing", [](FakePorts& p) { p.safeLive = true; p.playing[0] = p.playing[1] = true; },
          [](Mixer& m, FakePorts&) { m.Crossfade().Move(0); }, { "RefusesMove", "Apply(0)", "BothDecksFaded" }, 0 },
        { "safe live off", [](FakePorts& p) { p.playing[0] = true; }, [](Mixer& m, FakePorts&) { m.Crossfade().Move(70); },
          { "RefusesMove", "Apply(70)" }, 70 },
        // The panel's own setting asks nothing.
        { "set", [](FakePorts& p) { p.refusesMove = true; p.safeLive = true; p.playing[0] = true; },
          [](Mixer& m, FakePorts&) { m.Crossfade().SetPosition(-5); }, { "Apply(0)" }, 0 },
    });
}

// With a shift of 2, 50 steps left to 48, while 1 and 99 are held at 0 and 100 instead of passing
// the ends. The full and centre commands go straight to 0, 100 or 50 whatever the shift.
TEST(Mixer, TheKeysStepByTheShiftAndStopAtTheEnds)
{
    const struct {
        int from, id, to;
    } rows[] = {
        { 0, MainCommand::kCmdCrossfadeLeftStep, 0 },    { 1, MainCommand::kCmdCrossfadeLeftStep, 0 },
        { 50, MainCommand::kCmdCrossfadeLeftStep, 48 },  { 99, MainCommand::kCmdCrossfadeRightStep, 100 },
        { 100, MainCommand::kCmdCrossfadeRightStep, 100 }, { 0, MainCommand::kCmdCrossfadeRightStep, 2 },
        { 30, MainCommand::kCmdCrossfadeLeftFull, 0 },   { 30, MainCommand::kCmdCrossfadeRightFull, 100 },
        { 30, MainCommand::kCmdCrossfadeCentre, 50 },
    };
    for (const auto& row : rows) {
        FakePorts ports;
        ports.position = row.from;
        Mixer mixer(ports, ports, ports, ports, ports, ports);
        CommandTable table;
        // Registering is fatal on failure because the command performed next is looked up in this
        // table.
        ASSERT_TRUE(mixer.Register(table));
        ASSERT_TRUE(table.Perform(row.id, 0));
        EXPECT_EQ(ports.position, row.to) << row.id << " from " << row.from;
        // At an end the step asks nothing.
        EXPECT_EQ(ports.calls.empty(), row.from == row.to) << row.id << " from " << row.from;
    }
}

// Steps the fade every 50 ms until it stops; the time the mix took to reach end.
int64_t RunFade(FakePorts& ports, Crossfader& fader, int end)
{
    const int64_t start = ports.now;
    // -1 is returned if the mix never gets to end, which no expected time can match.
    int64_t reached = -1;
    // The limit on ticks, 5000 seconds of fake time, makes a fade that never finishes fail the
    // test instead of hanging it.
    for (int tick = 0; tick < 100000 && fader.AutoFadeState().targetDeck != AutoCrossfade::kNoFade; ++tick) {
        // The clock moves before the step, so the first Tick already sees 50 ms gone by and the
        // result is a multiple of 50.
        ports.now += 50;
        fader.Tick();
        // Only the first arrival is kept; the loop runs on after it, because the fade is still
        // active until a later Tick ends it.
        if (reached < 0 && ports.position == end)
            reached = ports.now - start;
    }
    return reached;
}

// The fade time is for the full way from 0 to 100, and a shorter way takes its share: with 8
// seconds, 50 to 100 takes 4000 ms and 75 to 0 takes 6000 ms. An empty stored time counts as 8
// seconds.
TEST(Mixer, TheAutomaticFadeTakesTheFadeTimeFromWhereTheMixIs)
{
    const struct {
        const char* fadeTime;
        int from, deck, end;
        int64_t ms;
    } rows[] = {
        { "8", 0, 1, 100, 8000 },  { "8", 50, 1, 100, 4000 }, { "8", 100, 0, 0, 8000 },
        { "8", 75, 0, 0, 6000 },   { "2", 0, 1, 100, 2000 },  { "", 0, 1, 100, 8000 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.end << " in " << row.fadeTime);
        FakePorts ports;
        ports.fadeTime = row.fadeTime;
        ports.position = row.from;
        Mixer mixer(ports, ports, ports, ports, ports, ports);
        Crossfader& fader = mixer.Crossfade();
        fader.AutoFade(row.deck);
        ASSERT_EQ(fader.AutoFadeState().targetDeck, row.deck);
        // Checked before any Tick: starting a fade asks for permission, shows the deck and starts
        // the timer, but does not move the mix yet.
        EXPECT_EQ(ports.calls,
                  (Calls { "RefusesMove", "ShowAutoFade(" + std::to_string(row.deck) + ")", "StartTimer(50)" }));
        // The time must match exactly, so rounding matters. At 8 seconds one 50 ms step is 0.625
        // of the mix; a fade down from 100 is at 0.625 after 7950 ms and must not read as 0 until
        // 8000.
        EXPECT_EQ(RunFade(ports, fader, row.end), row.ms);
        EXPECT_EQ(ports.position, row.end);
        // The end is noticed on the next step: the buttons go out, the timer stops.
        EXPECT_EQ(fader.AutoFadeState().targetDeck, AutoCrossfade::kNoFade);
        // Only the tail is compared, because the steps in between log calls of their own, such as
        // Apply and StartTimer.
        const Calls last(ports.calls.end() - 2, ports.calls.end());
        EXPECT_EQ(last, (Calls { "ShowAutoFade(-1)", "StopTimer" }));
    }
}

// A fade to the end where the mix already is, or to a deck other than 0 and 1, is dropped before
// RefusesMove is asked. In safe live mode a fade to silent B while A plays gets the tip but no
// ShowControlAt, unlike a refused hand move.
TEST(Mixer, AnAutomaticFadeIsRefusedOrCancelledAndItsClockNeverRunsBack)
{
    RunCases({
        { "already there", [](FakePorts& p) { p.position = 100; }, [](Mixer& m, FakePorts&) { m.Crossfade().AutoFade(1); }, {},
          100 },
        { "not a deck", [](FakePorts&) { }, [](Mixer& m, FakePorts&) { m.Crossfade().AutoFade(2); }, {}, 50 },
        { "autoplay", [](FakePorts& p) { p.refusesMove = true; }, [](Mixer& m, FakePorts&) { m.Crossfade().AutoFade(1); },
          { "RefusesMove" }, 50 },
        { "safe live, B silent while A plays", [](FakePorts& p) { p.safeLive = true; p.playing[0] = true; },
          [](Mixer& m, FakePorts&) { m.Crossfade().AutoFade(1); }, { "RefusesMove", "SafeLiveTip" }, 50 },
        // A hand's move ends the fade; the panel's own setting does not.
        { "hand move", [](FakePorts&) { },
          [](Mixer& m, FakePorts&) {
              m.Crossfade().AutoFade(1);
              // Changes the mix while the fade runs: only Apply(60) is logged, and the fade's
              // display and timer are left as they are.
              m.Crossfade().SetPosition(60);
              // Permission is asked first, then the fade is ended and its timer stopped, and only
              // then is the mix moved, so the fade has let go before the hand's position is
              // applied.
              m.Crossfade().Move(40);
          },
          { "RefusesMove", "ShowAutoFade(1)", "StartTimer(50)", "Apply(60)", "RefusesMove", "ShowAutoFade(-1)",
            "StopTimer", "Apply(40)" },
          40 },
        { "clock back", [](FakePorts&) { },
          [](Mixer& m, FakePorts& p) {
              m.Crossfade().AutoFade(1);
              // This puts the clock at -4000, before the fade began. The step must count that as
              // no time gone by: the mix stays at 50 instead of moving away from B, and the timer
              // is started again so the fade can go on.
              p.now -= 5000;
              m.Crossfade().Tick();
          },
          { "RefusesMove", "ShowAutoFade(1)", "StartTimer(50)", "Apply(50)", "StartTimer(50)" }, 50 },
    });
}

// Both limits are themselves allowed: 2 and 300 are kept, 1 and 301 give 8. Leading digits are
// enough, so "12s" is 12, while text without any gives 8. The twenty-digit number is too large for
// 64 bits and must also end as 8, not as some wrapped value.
TEST(Mixer, AFadeTimeOutsideTwoTo300SecondsIsTheDefault)
{
    const struct {
        const char* stored;
        int seconds;
    } rows[] = { { "", 8 }, { "abc", 8 }, { "1", 8 },   { "2", 2 },  { "300", 300 },
                 { "301", 8 }, { "-5", 8 }, { "12s", 12 }, { "99999999999999999999", 8 } };
    for (const auto& row : rows)
        EXPECT_EQ(Crossfader::FadeSeconds(row.stored), row.seconds) << row.stored;
}

// The logged number is the deck, 0 for A and 1 for B, or for the output volumes 0 for the master
// and 1 for the headphones. Resetting the equaliser must flatten the panel before applying it,
// since applying first would send on the old settings.
TEST(Mixer, EachDeckAndOutputCommandReachesItsAction)
{
    const struct {
        int id;
        Calls calls;
    } rows[] = {
        { MainCommand::kCmdHeadphonesA, { "PressHeadphones(0)" } },
        { MainCommand::kCmdHeadphonesB, { "PressHeadphones(1)" } },
        { MainCommand::kCmdVolumeUpA, { "VolumeUp(0)" } },
        { MainCommand::kCmdVolumeDownB, { "VolumeDown(1)" } },
        { MainCommand::kCmdResetEqA, { "FlattenEqualiser(0)", "ApplyEqualiser(0)" } },
        { MainCommand::kCmdResetEqB, { "FlattenEqualiser(1)", "ApplyEqualiser(1)" } },
        { MainCommand::kCmdStereoPanB, { "PanOn(1)" } },
        { MainCommand::kCmdEditStereoPanA, { "RefusesInSafeLiveMode", "EditPan(0)" } },
        { MainCommand::kCmdMasterVolumeUp, { "OutputUp(0)" } },
        { MainCommand::kCmdMasterVolumeDown, { "OutputDown(0)" } },
        { MainCommand::kCmdHeadphoneVolumeUp, { "OutputUp(1)" } },
        { MainCommand::kCmdHeadphoneVolumeDown, { "OutputDown(1)" } },
        { MainCommand::kCmdRecord, { "StartRecording", "ShowRecording(1)" } },
        { MainCommand::kCmdMicrophone, { "StartSpeaking", "ShowMicrophone(1)" } },
        { MainCommand::kOpenRecordingFolder, { "RevealRecordingFolder" } },
        { MainCommand::kCmdCrossfadeRightAuto, { "RefusesMove", "ShowAutoFade(1)", "StartTimer(50)" } },
    };
    // A new table and mixer for each row keep one command's effects, such as a started fade or an
    // open microphone, out of the next row's calls.
    for (const auto& row : rows) {
        FakePorts ports;
        Mixer mixer(ports, ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(mixer.Register(table));
        EXPECT_TRUE(table.Perform(row.id, 0)) << row.id;
        EXPECT_EQ(ports.calls, row.calls) << row.id;
        EXPECT_EQ(table.Find(row.id)->owner, Mixer::kOwner);
    }
}

// The pan editor checks the deck and the console before it asks about safe live mode, so those
// rows expect no calls at all. After a refused start the recording display is still updated, with
// 0, so it follows the result and not the request.
TEST(Mixer, ChannelsAndRecordingKeepTheirGuardsAndFollowWhatHappened)
{
    RunCases({
        // Without a console nothing reaches the engine; the panel still moves.
        { "no console: equaliser", [](FakePorts& p) { p.console = false; },
          [](Mixer& m, FakePorts&) { m.ResetEqualiser(1); }, { "FlattenEqualiser(1)" }, 50 },
        { "no console: pan", [](FakePorts& p) { p.console = false; }, [](Mixer& m, FakePorts&) { m.TogglePan(0); },
          {}, 50 },
        { "no console: pan editor", [](FakePorts& p) { p.console = false; },
          [](Mixer& m, FakePorts&) { m.EditPan(0); }, {}, 50 },
        { "no console: record", [](FakePorts& p) { p.console = false; }, [](Mixer& m, FakePorts&) { m.Record(); },
          {}, 50 },
        { "pan switches off", [](FakePorts& p) { p.pan = true; }, [](Mixer& m, FakePorts&) { m.TogglePan(0); },
          { "PanOff(0)" }, 50 },
        { "not a deck", [](FakePorts&) { },
          [](Mixer& m, FakePorts&) {
              // Six calls share one case: each names a deck or output just outside 0 and 1, and a
              // single one getting through would leave a call in the list that must stay empty.
              m.ToggleHeadphones(2);
              m.StepVolume(-1, true);
              m.ResetEqualiser(2);
              m.TogglePan(2);
              m.EditPan(2);
              m.StepOutputVolume(2, true);
          },
          {}, 50 },
        { "safe live: pan editor", [](FakePorts& p) { p.safeLive = true; },
          [](Mixer& m, FakePorts&) { m.EditPan(1); }, { "RefusesInSafeLiveMode" }, 50 },
        { "recording stops", [](FakePorts& p) { p.recording = true; }, [](Mixer& m, FakePorts&) { m.Record(); },
          { "StopRecording", "ShowRecording(0)" }, 50 },
        { "recording refused", [](FakePorts& p) { p.recordStarts = false; },
          [](Mixer& m, FakePorts&) { m.Record(); }, { "StartRecording", "ShowRecording(0)" }, 50 },
        { "microphone off", [](FakePorts& p) { p.speaking = true; },
          [](Mixer& m, FakePorts&) { m.ToggleMicrophone(); }, { "StopSpeaking", "ShowMicrophone(0)" }, 50 },
        { "no microphone controls", [](FakePorts& p) { p.microphone = false; },
          [](Mixer& m, FakePorts&) { m.ToggleMicrophone(); }, {}, 50 },
    });
}

// The two crossfader messages differ in their checks: one goes through RefusesMove like a hand
// move, the other sets the mix without asking. For the pan messages an unknown deck becomes A, but
// for the equaliser it is ignored.
TEST(Mixer, ThePanelsMessagesReachTheMixer)
{
    const struct {
        int message;
        // The message's first value: a position for the crossfader messages, a deck for the pan
        // and equaliser ones.
        long a;
        bool loaded;
        Calls calls;
        int position;
    } rows[] = {
        { MainCommand::kMessageCrossfader, 70, true, { "RefusesMove", "Apply(70)" }, 70 },
        { MainCommand::kMessageSetCrossfader, 30, true, { "Apply(30)" }, 30 },
        { MainCommand::kMessageApplyPan, 1, true, { "PanOn(1)" }, 50 },
        // A message naming no deck is deck A's.
        { MainCommand::kMessageApplyPan, 7, true, { "PanOn(0)" }, 50 },
        { MainCommand::kMessageEditPan, 1, true, { "RefusesInSafeLiveMode", "EditPan(1)" }, 50 },
        { MainCommand::kMessageEqualiserChanged, 1, true, { "ApplyEqualiser(1)" }, 50 },
        // The equaliser's only for a deck named exactly that holds a track.
        { MainCommand::kMessageEqualiserChanged, 1, false, {}, 50 },
        { MainCommand::kMessageEqualiserChanged, 7, true, {}, 50 },
        { MainCommand::kMessageRecord, 0, true, { "StartRecording", "ShowRecording(1)" }, 50 },
        { MainCommand::kMessageMicrophone, 0, true, { "StartSpeaking", "ShowMicrophone(1)" }, 50 },
    };
    for (const auto& row : rows) {
        FakePorts ports;
        ports.loaded = row.loaded;
        Mixer mixer(ports, ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(mixer.Register(table));
        // Deliver must answer true even where no calls are expected, since a message that is
        // handled and then ignored is still a known one.
        EXPECT_TRUE(table.Deliver(row.message, row.a, 0)) << row.message;
        EXPECT_EQ(ports.calls, row.calls) << row.message << " " << row.a;
        EXPECT_EQ(ports.position, row.position) << row.message;
    }
}

// The expected states are worked out by MenuState for the same snapshot, so the test holds the
// table's rows and the menu rules together without writing any state down.
TEST(Mixer, TheRowsMenuStatesAreTheMenuRulesOwnAndRegisteringTwiceIsRefused)
{
    FakePorts ports;
    Mixer mixer(ports, ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(mixer.Register(table));
    const std::vector<int> ids = table.Ids();
    EXPECT_EQ(ids.size(), 26u);
    EXPECT_EQ(table.MessageIds().size(), 7u);

    // The first snapshot keeps its defaults and the second switches nearly everything on. The next
    // three are copies of the second with a few fields changed, so a mismatch there points to
    // those fields.
    std::vector<MenuSnapshot> snapshots(6);
    snapshots[1].providedRoles = ~0u;
    snapshots[1].stripAttached = true;
    snapshots[1].recording = snapshots[1].microphone = true;
    for (MenuSnapshot::Deck& d : snapshots[1].deck) {
        d.attached = d.hasDeck = d.loaded = d.headphones = d.pan = true;
    }
    snapshots[2] = snapshots[1];
    snapshots[2].autoplayMode = 2; // autoplay keeps the pan editor away
    snapshots[3] = snapshots[1];
    snapshots[3].panEditor = false;
    snapshots[3].deck[0].hasDeck = false; // a pan without a deck shows no mark
    snapshots[4] = snapshots[1];
    // Puts deck B back to its defaults while deck A keeps everything on, so a row that reads the
    // wrong deck's state shows up.
    snapshots[4].deck[1] = MenuSnapshot::Deck();
    snapshots[4].stripAttached = false;
    // Here only one role is provided and only deck A is attached, so rows belonging to other
    // owners are compared with their owner absent.
    snapshots[5].providedRoles = 1u << unsigned(MainRole::kPitch);
    snapshots[5].deck[0].attached = true;
    for (size_t i = 0; i < snapshots.size(); ++i) {
        MenuState state;
        state.Compute(snapshots[i]);
        for (int id : ids) {
            EXPECT_EQ(table.Enabled(id, snapshots[i]), state.Enabled(id)) << "snapshot " << i << ", id " << id;
            EXPECT_EQ(table.Checked(id, snapshots[i]), state.Checked(id)) << "snapshot " << i << ", id " << id;
        }
    }

    Mixer again(ports, ports, ports, ports, ports, ports);
    EXPECT_FALSE(again.Register(table));
    // One refusal a row, a deck's pair or a message.
    EXPECT_EQ(table.Refusals().size(), 7u + 6u + 7u + 7u);
}

} // namespace
