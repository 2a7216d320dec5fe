// The main window's timers: one dispatch on the timer's id.
#include "MainDialog.h"

#include "MainComposition.h"
#include "MainDeckAutoplay.h"
#include "MainMixer.h"

#include "DJConsole.h"

#include "LAlert.h"

void MainDialog::EvTimer(int id)
{
    // A timer due while the quit serves the waiting events is dropped.
    if (IsQuitting() || m_destroyed)
        return;
    if (m_infoRows.EvTimer(id))
        return;
    MainMidiPending::Knob knob;
    int deck = 0;
    if (MainMidiPending::KnobOfTimer(id, knob, deck)) {
        ApplyMidiKnob(id);
        return;
    }
    switch (id) {
    case kTimerInfoNotes:
        m_notes.Serve();
        break;
    case kTimerLibraryHint:
        EvLibraryHint();
        break;
    case kTimerNoDevice:
        ShowNoDeviceAlert();
        break;
    case kTimerPostInit:
        PostInitDialog();
        break;
    case kTimerCaching:
        if (m_converters != nullptr)
            if (const unsigned next = m_converters->StartBackGroundConverting(); next > 0)
                TimerSet(kTimerCaching, next);
        break;
    case kTimerMidiJog:
        for (int position = 0; position < MainMidiPending::kDecks; ++position)
            if (const int amount = m_midiPending.TakeJog(position); amount != 0)
                m_console->CmMidiScratchToPosition(DJDeckPosition(position), amount);
        break;
    case kTimerBPMProgress:
        CmUpdateBPMProgress();
        break;
    case kTimerBPMResults:
        RunBPMSchedulerOnce();
        break;
    case kTimerBadNumber:
    case kTimerPlayCountRefused:
        ShowBadNumberAlert();
        break;
    case kTimerBeatAutoPlay:
        m_features->deckAutoplay->Autoplay().Tick();
        break;
    case kTimerAutoCrossFade:
        m_features->mixer->Feature().Crossfade().Tick();
        break;
    default:
        // 13 and others do nothing.
        break;
    }
}

void MainDialog::ApplyMidiKnob(int id)
{
    MainMidiPending::Knob knob = MainMidiPending::kPitch;
    int deck = 0;
    MainMidiPending::KnobOfTimer(id, knob, deck);
    const unsigned short value = m_midiPending.pending[knob][deck];
    DJDeckGUI& panel = m_deckPanels[deck];
    if (knob == MainMidiPending::kPitch) {
        panel.SetPitchFromMidi(value);
        return;
    }
    // kLow .. kHigh are the rack's bands 0 .. 4.
    panel.GetEqualizerRack().Band(knob - MainMidiPending::kLow).SetPosition(MainMidiPending::SliderPosition(value));
}

void MainDialog::EvLibraryHint()
{
    // The docked strip's add button; the library panel brings its own strip
    // when it is plugged in, so only a shown library tab takes the hint.
    if (IsFloatingShown(MainTabs::kLibrary) || SelectedTag() != MainTabs::kLibrary) {
        TimerSet(kTimerLibraryHint, kLibraryHintRetryMs);
        return;
    }
    BubbleTipRun(FindControl(kIdTabBar), kLibraryHintText, -1, -1, 0);
}

void MainDialog::ShowNoDeviceAlert()
{
    ++m_noDeviceAlerts;
    LAlert alert(this, kNoDeviceText, kNoDeviceTitle);
    alert.type = LAlert::kStop;
    RunAlert(alert);
}

void MainDialog::ShowBadNumberAlert()
{
    LAlert alert(this, kBadNumberText, "Vorn DJ");
    alert.type = LAlert::kCaution;
    RunAlert(alert);
}
