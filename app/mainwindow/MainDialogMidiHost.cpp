/*
 * Connects MIDI input to the decks, mixer and commands of the main window. Mapped events enter
 * through Process and go to the processor, which is built with this host as its counterpart; the
 * methods here turn requests into slider moves, pitch changes, commands and scratching. Panels,
 * strip and engine decks are fetched from the shell on each call and not kept, and a request for
 * one that is absent is dropped or answered with a neutral value. A scratch runs in order:
 * StartMidiScratch, then MidiScratch for each movement, then EndScratch.
 */
#include "MainDialogMidiHost.h"

#include <algorithm>

#include "DeckPitch.h"
#include "MainShellPorts.h"
#include "Mixer.h"

#include "VMidiMonitor.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"
#include "LInterWinMessageHandler.h"
#include "LWindow.h"

namespace {

constexpr int kPitchMax = DeckPitch::kPitchMax;
// The answer of GetPitchSlider for a deck without a panel, so such a deck reads as neither raised
// nor lowered.
constexpr int kPitchCentre = kPitchMax / 2;
// A jog step before the waveform has been laid out: about 6 ms of audio.
constexpr double kSamplesPerStepUnlaid = 256.0;

DJDeckPosition Position(int deck)
{
    return DJDeckPosition(deck);
}

} // namespace

// The processor and the feature are both handed this host while it is still being constructed, so
// their constructors must not call back into it.
MainDialogMidiHost::MainDialogMidiHost(MainShell& shell, ShellCommands& commands, LWindow& window,
                                       LInterWinMessageHandler& messages, DeckPitch& pitch, Crossfader& crossfader)
    : m_shell(shell),
      m_commands(commands),
      m_window(window),
      m_messages(messages),
      m_pitch(pitch),
      m_crossfader(crossfader),
      m_processor(*this),
      m_feature(shell.State(), *this)
{
}

void MainDialogMidiHost::MidiDeviceFailed()
{
    LAlert alert(&m_window, VMidiMonitor::kFailureText, VMidiMonitor::kFailureCaption);
    alert.type = LAlert::kStop;
    alert._Run();
}

void MainDialogMidiHost::Process(int command, const LMidiEvent& event)
{
    m_processor.ProcessMidiCommand(command, event);
}

void MainDialogMidiHost::SetScratchMode(int deck, bool on)
{
    m_processor.SetScratchMode(deck, on);
}

// BeginScratch, SetScratchMode and EndScratchMode only pass the request to the processor. The work
// on the deck itself is in StartMidiScratch, MidiScratch and EndScratch further down.
void MainDialogMidiHost::BeginScratch(int deck)
{
    m_processor.CmDeckMidiBeginScratch(deck);
}

void MainDialogMidiHost::EndScratchMode(int deck)
{
    m_processor.CmMidiDisableScratchMode(deck);
}

void MainDialogMidiHost::Command(int id, int value)
{
    m_commands.RunCommand(id, value);
}

void MainDialogMidiHost::EnableControls()
{
    m_shell.EnableControls();
}

// Finds the control behind a slider number, or null when the strip or deck panel is absent or the
// number is unknown. Callers must test the result.
VDBEditSlider* MainDialogMidiHost::VolumeSlider(int slider)
{
    switch (slider) {
    case kMasterVolume:
        return m_shell.CommandStrip() != nullptr ? &m_shell.CommandStrip()->GetMainSlider() : nullptr;
    case kHeadphoneVolume:
        return m_shell.CommandStrip() != nullptr ? &m_shell.CommandStrip()->GetHeadphoneSlider() : nullptr;
    case kDeckAVolume:
    case kDeckBVolume: {
        // Subtracting gives the deck number, 0 for A and 1 for B, which holds only while the two
        // constants are adjacent and in this order.
        DJDeckGUI* panel = m_shell.DeckPanel(slider - kDeckAVolume);
        return panel != nullptr ? &panel->GetVolumeSlider() : nullptr;
    }
    default:
        return nullptr;
    }
}

// On false, minDb and maxDb are left as they were, so the caller must look at the result before
// using them.
bool MainDialogMidiHost::GetVolumeRange(int slider, int& minDb, int& maxDb)
{
    const VDBEditSlider* control = VolumeSlider(slider);
    if (control == nullptr || !control->IsBound())
        return false;
    minDb = control->GetMinimum();
    maxDb = control->GetMaximum();
    return true;
}

void MainDialogMidiHost::SetVolumeLevel(int slider, int level)
{
    // The slider reports the move to its owner as a drag would.
    if (VDBEditSlider* control = VolumeSlider(slider); control != nullptr && control->IsBound())
        control->SetLevel(VDBEditSlider::Level(static_cast<signed char>(std::clamp(level, -127, 127))));
}

void MainDialogMidiHost::SetCrossfadePosition(int position)
{
    m_crossfader.Move(position);
}

void MainDialogMidiHost::SetPitchFromMidi(int deck, unsigned value)
{
    if (DJDeckGUI* panel = m_shell.DeckPanel(deck))
        panel->SetPitchFromMidi(static_cast<int>(value));
}

// The band is checked against the rack's size and the rack must have its window; otherwise the
// move is ignored.
void MainDialogMidiHost::SetEqPosition(int deck, int band, int position)
{
    DJDeckGUI* panel = m_shell.DeckPanel(deck);
    if (panel != nullptr && band >= 0 && band < VEqualizerRack::kBands && panel->GetEqualizerRack().HasWindow())
        panel->GetEqualizerRack().Band(band).SetPosition(position);
}

void MainDialogMidiHost::BendStart(int deck, bool faster)
{
    DJDeckGUI* panel = m_shell.DeckPanel(deck);
    if (panel == nullptr)
        return;
    if (faster)
        panel->SetPlaySpeedFast();
    else
        panel->SetPlaySpeedLow();
}

void MainDialogMidiHost::BendEnd(int deck)
{
    // As the panel's bend button does on release: back to the kept pitch.
    DJDeckGUI* panel = m_shell.DeckPanel(deck);
    // The message is delivered by a direct call, so the bend has been handled when this returns.
    // iSavedPitch is the pitch the deck goes back to.
    if (panel != nullptr && panel->GetDeck() != nullptr)
        m_messages.EvInterWinMessage(DJDeckGUI::kMessagePitchBend, deck, panel->iSavedPitch);
}

bool MainDialogMidiHost::IsDeckPlaying(int deck)
{
    return m_shell.CommandConsole() != nullptr && m_shell.EngineDeck(deck) != nullptr &&
           m_shell.CommandConsole()->IsDeckPlaying(deck);
}

bool MainDialogMidiHost::IsVinylMode(int deck)
{
    const DJDeck* engineDeck = m_shell.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->scratchWhilePlaying;
}

bool MainDialogMidiHost::IsDeckScratching(int deck)
{
    return m_shell.EngineDeck(deck) != nullptr && m_shell.CommandConsole()->IsDeckScratching(Position(deck));
}

int MainDialogMidiHost::GetPitchSlider(int deck)
{
    DJDeckGUI* panel = m_shell.DeckPanel(deck);
    return panel != nullptr ? panel->GetPitchSlider().GetPitch() : kPitchCentre;
}

// Values outside the slider's range are held at its ends: -5 becomes 0, and anything above
// kPitchMax becomes kPitchMax.
void MainDialogMidiHost::SetDeckPitch(int deck, int pitch)
{
    if (m_shell.EngineDeck(deck) != nullptr)
        m_pitch.Pitch(deck, std::clamp(pitch, 0, kPitchMax));
}

void MainDialogMidiHost::BeginMidiBend(int deck)
{
    // The window's end of a scratch then sets the kept pitch back.
    m_pitch.BeginBend(deck);
}

int MainDialogMidiHost::AutoplayMode()
{
    return m_shell.State().autoplayMode;
}

void MainDialogMidiHost::ShowAutoplayRefusal()
{
    m_shell.ShowAutoplayManualTip();
}

// A bend still in progress is cancelled before the console starts the scratch. The panel's loop is
// stopped next, and the transport state and display timing are refreshed last, so they show the
// deck as it is once scratching.
void MainDialogMidiHost::StartMidiScratch(int deck)
{
    DJDeck* engineDeck = m_shell.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_pitch.CancelBend(deck);
    m_shell.CommandConsole()->CmStartMidiScratch(Position(deck));
    DJDeckGUI* panel = m_shell.DeckPanel(deck);
    if (panel != nullptr && panel->GetDeck() != nullptr)
        panel->ScratchStopLoop();
    m_shell.ShowDeckTransportState(deck);
    m_shell.SyncDisplayTiming(deck, engineDeck->GetCurrentPosition());
}

// Turns a jog movement into a distance in samples and moves the deck and its displays by it.
// Movements that arrive while the deck is not scratching are ignored, so StartMidiScratch has to
// come first.
void MainDialogMidiHost::MidiScratch(int deck, int delta)
{
    DJDeck* engineDeck = m_shell.EngineDeck(deck);
    if (engineDeck == nullptr || !m_shell.CommandConsole()->IsDeckScratching(Position(deck)))
        return;
    DJDeckGUI* panel = m_shell.DeckPanel(deck);
    // One jog step equals one pixel of the scrolling waveform, so the wheel moves the picture
    // evenly at each zoom. A missing panel gives 0 and takes the fixed step below.
    double perStep = panel != nullptr ? panel->GetScrollingWaveform().GetSamplesPerPixel() : 0.0;
    if (perStep <= 0.0)
        perStep = kSamplesPerStepUnlaid;
    // With 256 samples per step, rate 1.0 and delta 3 the move is 768 samples; delta -2 at rate
    // 0.5 gives -256. The cast drops the fraction toward zero.
    const int amount = static_cast<int>(perStep * engineDeck->GetRate() * delta);
    m_shell.CommandConsole()->CmMidiScratchToPosition(Position(deck), amount);
    // The position is read back from the console instead of being added up here, so both
    // waveforms, the time and the display timing show the same sample.
    const int sample = m_shell.CommandConsole()->GetMidiScratchTarget(Position(deck));
    if (panel != nullptr) {
        panel->GetScrollingWaveform().ScratchWave(sample);
        panel->GetOverviewWaveform().SetFrameNow(sample);
        panel->UpdateDeckTime(DJDeck::OutputSampleToTime(sample));
    }
    m_shell.SyncDisplayTiming(deck, sample);
}

// Ends through the pitch object, which also holds the bend begun by BeginMidiBend, and not through
// the console as the start did.
void MainDialogMidiHost::EndScratch(int deck)
{
    if (m_shell.EngineDeck(deck) != nullptr)
        m_pitch.EndScratch(deck);
}
