/*
 * Routes the mixer's menu commands, keys and panel messages to the crossfader, the decks'
 * channels, the outputs, the recorder and the microphone. Register fills the command table with
 * handlers that hold this Mixer's address, so the Mixer must stay in place while the table can run
 * them. A handler calls a method here, which makes the checks its action needs and passes the work
 * on through an interface. Whether a pan, the recorder or the microphone is on is not kept here
 * but asked of the interfaces at each toggle.
 */
#include "Mixer.h"

#include <cstdint>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character, or a special key in the top byte,
// with the modifier bits.
constexpr uint32_t kCtrlBit = 0x00010000, kShiftBit = 0x00020000, kAltBit = 0x00080000;
// The key fills the top byte, clear of the modifier bits, so the two combine with |: Alt and the
// left key make 0x7B000000 | 0x00080000 = 0x7B080000.
constexpr uint32_t kLeftKey = 0x7Bu << 24, kRightKey = 0x7Cu << 24;

// Takes a long so that a message's value is tested whole, before it is cut down to int.
bool IsMixerDeck(long deck)
{
    return deck == 0 || deck == 1;
}

// Panel messages that name no deck are deck A's.
int MessageDeck(long a)
{
    return IsMixerDeck(a) ? int(a) : 0;
}

} // namespace

void Mixer::ToggleHeadphones(int deck)
{
    if (IsMixerDeck(deck))
        m_channels.PressHeadphones(deck);
}

void Mixer::StepVolume(int deck, bool up)
{
    if (IsMixerDeck(deck))
        m_channels.StepVolume(deck, up);
}

void Mixer::ResetEqualiser(int deck)
{
    if (!IsMixerDeck(deck))
        return;
    // The panel goes flat even without a console; ApplyEqualiser makes its own console check
    // before it touches the console's deck.
    m_channels.FlattenEqualiser(deck);
    ApplyEqualiser(deck);
}

void Mixer::ApplyEqualiser(int deck)
{
    if (IsMixerDeck(deck) && m_channels.HasConsole())
        m_channels.ApplyEqualiser(deck);
}

void Mixer::TogglePan(int deck)
{
    if (IsMixerDeck(deck) && m_channels.HasConsole())
        m_channels.SetPan(deck, !m_channels.HasPan(deck));
}

void Mixer::EditPan(int deck)
{
    // Safe Live Mode is asked last because its refusal speaks to the user; a wrong deck number or
    // a missing console ends the call silently before that.
    if (!IsMixerDeck(deck) || !m_channels.HasConsole() || m_safeLive.RefusesInSafeLiveMode())
        return;
    m_channels.EditPan(deck);
}

void Mixer::StepOutputVolume(int output, bool up)
{
    if (output == MixerOutputs::kMaster || output == MixerOutputs::kHeadphones)
        m_outputs.StepOutputVolume(output, up);
}

void Mixer::Record()
{
    if (!m_channels.HasConsole())
        return;
    if (m_outputs.IsRecording()) {
        m_outputs.StopRecording();
        m_outputs.ShowRecording(false);
    } else {
        // The result of StartRecording is what gets shown, so a recording that could not start
        // leaves the mark and the button off.
        m_outputs.ShowRecording(m_outputs.StartRecording());
    }
}

void Mixer::ToggleMicrophone()
{
    if (!m_outputs.HasMicrophone())
        return;
    if (m_outputs.MicrophoneOn()) {
        m_outputs.StopSpeaking();
        m_outputs.ShowMicrophone(false);
    } else {
        // The console may refuse to open the input.
        m_outputs.StartSpeaking();
        // The state is read back because StartSpeaking returns nothing to tell a refusal by.
        m_outputs.ShowMicrophone(m_outputs.MicrophoneOn());
    }
}

bool Mixer::RegisterCrossfader(CommandTable& table)
{
    // Each row goes through Step, Move or AutoFade and not SetPosition, so the crossfader's
    // refusals hold for the menu and the keys too. The lambdas capture nothing, which lets them be
    // stored as plain function pointers.
    const struct {
        int id;
        void (*run)(Crossfader&);
        uint32_t key;
    } rows[] = {
        { MainCommand::kCmdCrossfadeLeftStep, [](Crossfader& c) { c.Step(-1); }, kLeftKey },
        { MainCommand::kCmdCrossfadeRightStep, [](Crossfader& c) { c.Step(1); }, kRightKey },
        { MainCommand::kCmdCrossfadeLeftAuto, [](Crossfader& c) { c.AutoFade(0); }, kAltBit | kLeftKey },
        { MainCommand::kCmdCrossfadeRightAuto, [](Crossfader& c) { c.AutoFade(1); }, kAltBit | kRightKey },
        { MainCommand::kCmdCrossfadeLeftFull, [](Crossfader& c) { c.Move(Crossfader::kLeft); }, kShiftBit | kLeftKey },
        { MainCommand::kCmdCrossfadeRightFull, [](Crossfader& c) { c.Move(Crossfader::kRight); },
          kShiftBit | kRightKey },
        { MainCommand::kCmdCrossfadeCentre, [](Crossfader& c) { c.Move(Crossfader::kCentre); }, '=' },
    };
    bool all = true;
    for (const auto& r : rows) {
        CommandRow row;
        row.id = r.id;
        row.owner = kOwner;
        // Copies run, because r refers to a local array that is gone by the time the command is
        // chosen.
        row.handler = [this, run = r.run](int) { run(m_crossfader); };
        row.enabled = [](const MenuSnapshot& s) { return s.Provides(MainRole::kPitch); };
        row.defaultKey = r.key;
        // Register stands before && so that it runs even after an earlier refusal; with all first,
        // one refused row would skip the rest.
        all = table.Register(std::move(row)) && all;
    }
    return all;
}

bool Mixer::RegisterChannels(CommandTable& table)
{
    // IsMixerDeck comes first so that the snapshot's deck array is not read with any other index.
    auto attached = [](const MenuSnapshot& s, int deck) { return IsMixerDeck(deck) && s.deck[deck].attached; };
    auto transport = [](const MenuSnapshot& s, int) { return s.Provides(MainRole::kTransport); };

    DeckPairRows headphones;
    headphones.idA = MainCommand::kCmdHeadphonesA;
    headphones.idB = MainCommand::kCmdHeadphonesB;
    headphones.owner = kOwner;
    headphones.handler = [this](int deck, int) { ToggleHeadphones(deck); };
    headphones.enabled = attached;
    headphones.checked = [](const MenuSnapshot& s, int deck) { return IsMixerDeck(deck) && s.deck[deck].headphones; };
    headphones.defaultKeys[0] = 'H';
    headphones.defaultKeys[1] = kAltBit | 'H';

    DeckPairRows volumeUp;
    volumeUp.idA = MainCommand::kCmdVolumeUpA;
    volumeUp.idB = MainCommand::kCmdVolumeUpB;
    volumeUp.owner = kOwner;
    volumeUp.handler = [this](int deck, int) { StepVolume(deck, true); };
    volumeUp.enabled = attached;
    volumeUp.defaultKeys[0] = 'V';
    volumeUp.defaultKeys[1] = kAltBit | 'V';

    // Copied for its owner and its enabled rule; the ids, the handler and both keys have to be
    // replaced, or the pair would repeat volume up.
    DeckPairRows volumeDown = volumeUp;
    volumeDown.idA = MainCommand::kCmdVolumeDownA;
    volumeDown.idB = MainCommand::kCmdVolumeDownB;
    volumeDown.handler = [this](int deck, int) { StepVolume(deck, false); };
    volumeDown.defaultKeys[0] = kShiftBit | 'V';
    volumeDown.defaultKeys[1] = kAltBit | kShiftBit | 'V';

    DeckPairRows resetEq;
    resetEq.idA = MainCommand::kCmdResetEqA;
    resetEq.idB = MainCommand::kCmdResetEqB;
    resetEq.owner = kOwner;
    resetEq.handler = [this](int deck, int) { ResetEqualiser(deck); };
    resetEq.enabled = transport;

    DeckPairRows pan;
    pan.idA = MainCommand::kCmdStereoPanA;
    pan.idB = MainCommand::kCmdStereoPanB;
    pan.owner = kOwner;
    pan.handler = [this](int deck, int) { TogglePan(deck); };
    pan.enabled = transport;
    pan.checked = [](const MenuSnapshot& s, int deck) {
        return IsMixerDeck(deck) && s.deck[deck].hasDeck && s.deck[deck].pan;
    };

    // Autoplay keeps its decks playing; the editor stops them.
    DeckPairRows editPan;
    editPan.idA = MainCommand::kCmdEditStereoPanA;
    editPan.idB = MainCommand::kCmdEditStereoPanB;
    editPan.owner = kOwner;
    editPan.handler = [this](int deck, int) { EditPan(deck); };
    // This rule guards the menu row only. kMessageEditPan calls EditPan without it, which is why
    // EditPan checks the deck, the console and Safe Live Mode itself.
    editPan.enabled = [](const MenuSnapshot& s, int deck) {
        return s.Provides(MainRole::kTransport) && DeckTrackItemEnabled(s, deck) && s.autoplayMode != 2 &&
               s.panEditor;
    };

    bool all = true;
    // The list holds pointers, so the pairs are not copied to build it; a new pair has to be added
    // here to reach the table.
    for (const DeckPairRows* pair : { &headphones, &volumeUp, &volumeDown, &resetEq, &pan, &editPan })
        all = table.Register(*pair) && all;
    return all;
}

bool Mixer::RegisterOutputs(CommandTable& table)
{
    // One handler serves the four rows: output picks the slider and up the direction, so Alt with
    // K steps the headphones down.
    const struct {
        int id, output;
        bool up;
        uint32_t key;
    } volumes[] = {
        { MainCommand::kCmdMasterVolumeUp, MixerOutputs::kMaster, true, 'L' },
        { MainCommand::kCmdMasterVolumeDown, MixerOutputs::kMaster, false, 'K' },
        { MainCommand::kCmdHeadphoneVolumeUp, MixerOutputs::kHeadphones, true, kAltBit | 'L' },
        { MainCommand::kCmdHeadphoneVolumeDown, MixerOutputs::kHeadphones, false, kAltBit | 'K' },
    };
    bool all = true;
    for (const auto& v : volumes) {
        CommandRow row;
        row.id = v.id;
        row.owner = kOwner;
        row.handler = [this, output = v.output, up = v.up](int) { StepOutputVolume(output, up); };
        row.enabled = [](const MenuSnapshot& s) { return s.stripAttached; };
        row.defaultKey = v.key;
        all = table.Register(std::move(row)) && all;
    }

    CommandRow record;
    record.id = MainCommand::kCmdRecord;
    record.owner = kOwner;
    record.handler = [this](int) { Record(); };
    record.enabled = [](const MenuSnapshot& s) { return s.Provides(MainRole::kTransport); };
    record.checked = [](const MenuSnapshot& s) { return s.recording; };
    record.defaultKey = kCtrlBit | 'R';
    all = table.Register(std::move(record)) && all;

    CommandRow microphone;
    microphone.id = MainCommand::kCmdMicrophone;
    microphone.owner = kOwner;
    microphone.handler = [this](int) { ToggleMicrophone(); };
    microphone.enabled = [](const MenuSnapshot& s) { return s.Provides(MainRole::kTransport); };
    microphone.checked = [](const MenuSnapshot& s) { return s.microphone; };
    microphone.defaultKey = kCtrlBit | 'N';
    all = table.Register(std::move(microphone)) && all;

    CommandRow folder;
    folder.id = MainCommand::kOpenRecordingFolder;
    folder.owner = kOwner;
    folder.handler = [this](int) { RevealRecordingFolder(); };
    return table.Register(std::move(folder)) && all;
}

bool Mixer::RegisterMessages(CommandTable& table)
{
    // Being written inside a member function, the lambdas may use Mixer's private members. The
    // value a is a position for the crossfader messages and a deck for the pan and equaliser ones;
    // record and microphone ignore it.
    const struct {
        int message;
        void (*run)(Mixer&, long a);
    } messages[] = {
        // The strip's control is a hand on the crossfader; the panel's own
        // setting leaves a running fade alone.
        { MainCommand::kMessageCrossfader, [](Mixer& m, long a) { m.m_crossfader.Move(int(a)); } },
        { MainCommand::kMessageSetCrossfader, [](Mixer& m, long a) { m.m_crossfader.SetPosition(int(a)); } },
        { MainCommand::kMessageApplyPan, [](Mixer& m, long a) { m.TogglePan(MessageDeck(a)); } },
        { MainCommand::kMessageEditPan, [](Mixer& m, long a) { m.EditPan(MessageDeck(a)); } },
        // Only a deck named exactly, holding a track, takes its equaliser.
        { MainCommand::kMessageEqualiserChanged,
          [](Mixer& m, long a) {
              // A value such as 5 is dropped here, while the pan messages would turn it into deck
              // 0.
              if (IsMixerDeck(a) && m.m_channels.PanelDeckLoaded(int(a)))
                  m.ApplyEqualiser(int(a));
          } },
        { MainCommand::kMessageRecord, [](Mixer& m, long) { m.Record(); } },
        { MainCommand::kMessageMicrophone, [](Mixer& m, long) { m.ToggleMicrophone(); } },
    };
    bool all = true;
    for (const auto& r : messages)
        all = table.RegisterMessage(r.message, kOwner, [this, run = r.run](long a, long) { run(*this, a); }) && all;
    return all;
}

bool Mixer::Register(CommandTable& table)
{
    // Each result gets its own variable so that the four groups are registered even when one
    // fails; chaining the calls with && would stop at the first refusal.
    const bool crossfader = RegisterCrossfader(table);
    const bool channels = RegisterChannels(table);
    const bool outputs = RegisterOutputs(table);
    const bool messages = RegisterMessages(table);
    return crossfader && channels && outputs && messages;
}
