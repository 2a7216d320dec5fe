#include "MainDialogMidiHost.h"

#include <algorithm>

#include "DeckPitch.h"
#include "MainDialog.h"
#include "MainMixer.h"

#include "VMidiMonitor.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"

namespace {

constexpr int kPitchMax = 1000;
// A jog step before the waveform has been laid out: about 6 ms of audio.
constexpr double kSamplesPerStepUnlaid = 256.0;

DJDeckPosition Position(int deck)
{
    return DJDeckPosition(deck);
}

} // namespace

void MainDialogMidiHost::SyncScratchModes()
{
    for (int deck = 0; deck < 2; ++deck)
        m_processor.SetScratchMode(deck, m_window.GetCommandState().midiScratchMode[deck]);
}

void MainDialogMidiHost::MidiCommand(int command, const LMidiEvent& event)
{
    m_window.ProcessMidiCommand(command, event);
}

void MainDialogMidiHost::MidiDeviceFailed()
{
    LAlert alert(&m_window, VMidiMonitor::kFailureText, VMidiMonitor::kFailureCaption);
    alert.type = LAlert::kStop;
    alert._Run();
}

void MainDialogMidiHost::Command(int id, int value)
{
    m_window.Command(id, value);
}

void MainDialogMidiHost::EnableControls()
{
    m_window.EnableControls();
}

VDBEditSlider* MainDialogMidiHost::VolumeSlider(int slider)
{
    switch (slider) {
    case kMasterVolume:
        return m_window.m_cmdStrip != nullptr ? &m_window.m_cmdStrip->GetMainSlider() : nullptr;
    case kHeadphoneVolume:
        return m_window.m_cmdStrip != nullptr ? &m_window.m_cmdStrip->GetHeadphoneSlider() : nullptr;
    case kDeckAVolume:
    case kDeckBVolume: {
        DJDeckGUI* panel = m_window.DeckPanel(slider - kDeckAVolume);
        return panel != nullptr ? &panel->GetVolumeSlider() : nullptr;
    }
    default:
        return nullptr;
    }
}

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
    m_window.GetMixer().Feature().Crossfade().Move(position);
}

void MainDialogMidiHost::SetPitchFromMidi(int deck, unsigned value)
{
    if (DJDeckGUI* panel = m_window.DeckPanel(deck))
        panel->SetPitchFromMidi(static_cast<int>(value));
}

void MainDialogMidiHost::SetEqPosition(int deck, int band, int position)
{
    DJDeckGUI* panel = m_window.DeckPanel(deck);
    if (panel != nullptr && band >= 0 && band < VEqualizerRack::kBands && panel->GetEqualizerRack().HasWindow())
        panel->GetEqualizerRack().Band(band).SetPosition(position);
}

void MainDialogMidiHost::BendStart(int deck, bool faster)
{
    DJDeckGUI* panel = m_window.DeckPanel(deck);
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
    DJDeckGUI* panel = m_window.DeckPanel(deck);
    if (panel != nullptr && panel->GetDeck() != nullptr)
        m_window.EvInterWinMessage(DJDeckGUI::kMessagePitchBend, deck, panel->iSavedPitch);
}

bool MainDialogMidiHost::IsDeckPlaying(int deck)
{
    return m_window.m_cmdConsole != nullptr && m_window.EngineDeck(deck) != nullptr &&
           m_window.m_cmdConsole->IsDeckPlaying(deck);
}

bool MainDialogMidiHost::IsVinylMode(int deck)
{
    const DJDeck* engineDeck = m_window.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->scratchWhilePlaying;
}

bool MainDialogMidiHost::IsDeckScratching(int deck)
{
    return m_window.EngineDeck(deck) != nullptr && m_window.m_cmdConsole->IsDeckScratching(Position(deck));
}

int MainDialogMidiHost::GetPitchSlider(int deck)
{
    DJDeckGUI* panel = m_window.DeckPanel(deck);
    return panel != nullptr ? panel->GetPitchSlider().GetPitch() : MainDialog::kPitchCentre;
}

void MainDialogMidiHost::SetDeckPitch(int deck, int pitch)
{
    if (m_window.EngineDeck(deck) != nullptr)
        m_window.GetDeckPitch().Pitch(deck, std::clamp(pitch, 0, kPitchMax));
}

void MainDialogMidiHost::BeginMidiBend(int deck)
{
    // The window's end of a scratch then sets the kept pitch back.
    m_window.GetDeckPitch().BeginBend(deck);
}

int MainDialogMidiHost::AutoplayMode()
{
    return m_window.GetCommandState().autoplayMode;
}

void MainDialogMidiHost::ShowAutoplayRefusal()
{
    m_window.ShowAutoplayManualTip();
}

void MainDialogMidiHost::StartMidiScratch(int deck)
{
    DJDeck* engineDeck = m_window.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_window.GetDeckPitch().CancelBend(deck);
    m_window.m_cmdConsole->CmStartMidiScratch(Position(deck));
    DJDeckGUI* panel = m_window.DeckPanel(deck);
    if (panel != nullptr && panel->GetDeck() != nullptr)
        panel->ScratchStopLoop();
    m_window.ShowDeckTransportState(deck);
    m_window.SyncDisplayTiming(deck, engineDeck->GetCurrentPosition());
}

void MainDialogMidiHost::MidiScratch(int deck, int delta)
{
    DJDeck* engineDeck = m_window.EngineDeck(deck);
    if (engineDeck == nullptr || !m_window.m_cmdConsole->IsDeckScratching(Position(deck)))
        return;
    DJDeckGUI* panel = m_window.DeckPanel(deck);
    double perStep = panel != nullptr ? panel->GetScrollingWaveform().GetSamplesPerPixel() : 0.0;
    if (perStep <= 0.0)
        perStep = kSamplesPerStepUnlaid;
    const int amount = static_cast<int>(perStep * engineDeck->GetRate() * delta);
    m_window.m_cmdConsole->CmMidiScratchToPosition(Position(deck), amount);
    const int sample = m_window.m_cmdConsole->GetMidiScratchTarget(Position(deck));
    if (panel != nullptr) {
        panel->GetScrollingWaveform().ScratchWave(sample);
        panel->GetOverviewWaveform().SetFrameNow(sample);
        panel->UpdateDeckTime(DJDeck::OutputSampleToTime(sample));
    }
    m_window.SyncDisplayTiming(deck, sample);
}

void MainDialogMidiHost::EndScratch(int deck)
{
    if (m_window.EngineDeck(deck) != nullptr)
        m_window.GetDeckPitch().EndScratch(deck);
}
