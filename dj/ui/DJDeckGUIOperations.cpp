// The deck panel kept in step with its deck: track and transport display,
// pitch, cue points, loops, seeking, the time display with its clock, the
// deck's notifications and the end-of-track flash (timer 101).

#include "DJDeckGUI.h"

#include "LTextCopy.h"
#include "LUserSetting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRate = DJDeck::kRateHz;
constexpr const char* kTipSetCue = "Click to set cue point";
constexpr const char* kTipPlayCue = "Click to play from cue point";
// Longer than any track: keeps the threshold's milliseconds in an int.
constexpr int kLongestFlashSeconds = 24 * 3600;

} // namespace

int DJDeckGUI::SamplesToMs(int samples)
{
    return DJDeck::OutputSampleToTime(samples).GetMilliseconds();
}

int DJDeckGUI::MsToSamples(int ms)
{
    // Whole seconds and leftover milliseconds are converted apart, so the full product ms * kRate,
    // which could overflow an int on a long track, is not formed. 61500 ms becomes 61 * kRate plus
    // 500 * kRate / 1000, and a fraction of a sample is dropped.
    return (ms / 1000) * kRate + ((ms % 1000) * kRate) / 1000;
}

// ---- Track and transport ----

void DJDeckGUI::Load(const char* path, int samplesPerBeat, int beatOffset, LSoundTime length)
{
    if (pDeck == nullptr)
        return;
    pDeck->Load(path, samplesPerBeat, beatOffset);
    infoWindow.SetTrackLength(length);
    scrollingWave.Load(path);
    overviewWave.Load(path);
    // Arms the play count for the new track. CmDeckPlay reports the play and lowers the flag, so
    // pausing and playing again does not count twice.
    bPlayNotCounted = true;
    bPlayedSinceLoad = false;
}

// A null title or artist becomes empty text, and both are limited to the info window's text size.
// The third text is handed on unchanged, null included.
void DJDeckGUI::SetTrackInfo(const char* title, const char* artist, const char* third)
{
    char titleText[VDeckInfoWindow::kTextBytes], artistText[VDeckInfoWindow::kTextBytes];
    CopyOnCharacterBoundary(titleText, sizeof titleText, title != nullptr ? title : "");
    CopyOnCharacterBoundary(artistText, sizeof artistText, artist != nullptr ? artist : "");
    infoWindow.SetDeckInfo(titleText, artistText, third);
}

// Follows a start the deck has already made: while it still reports kStopped nothing is shown or
// counted, so its state must change before this call.
void DJDeckGUI::CmDeckPlay()
{
    if (pDeck == nullptr || pDeck->GetState() == DJDeck::kStopped)
        return;
    SendParentInterWinMessage(kMessageTutorial, kTutorialDeckPlays, 0);
    if (bPlayNotCounted) {
        SendToMain(kMessageCountPlay);
        bPlayNotCounted = false;
    }
    bPlayedSinceLoad = true;
    bShownPaused = false;
    SetCoolButtonDown(kIdPlay, true);
    SetCoolButtonDown(kIdPause, false);
}

// The flash has to be ended here, because its timer re-arms itself for as long as bFlashActive is
// set, even when no more time reports arrive.
void DJDeckGUI::CmDeckStop()
{
    bShownPaused = true;
    SetCoolButtonDown(kIdPause, true);
    EnableControls();
    levelMeter.SetLevel({});
    StopFlash();
}

void DJDeckGUI::CmClearDeck()
{
    ClearDeck();
    SetCoolButtonDown(kIdPlay, false);
    SetCoolButtonDown(kIdPause, false);
    bShownPaused = false;
}

// Clears the panel together with the deck's cue points and cue loops. The wave sources are closed
// before UpdateNow so that the redraw no longer draws from them. Pitch, volume and equalizer keep
// their values; CmResetDeckToDefaultAfterClear handles those.
void DJDeckGUI::ClearDeck()
{
    if (pDeck == nullptr)
        return;
    scrollingWave.CloseSource();
    overviewWave.CloseSource();
    scrollingWave.UpdateNow();
    overviewWave.UpdateNow();
    infoWindow.ClearInfo();
    for (int i = 0; i < DJDeck::kCueCount; ++i) {
        pDeck->CuePointClear(i);
        pDeck->SetCueLoopLength(i, DJDeck::kNoCueLoop);
        cuePanel.UpdateCuePointToolTip(i, kTipSetCue);
    }
    // Sent once, after the loop, when the last cue point has already been cleared.
    SendToMain(kMessageCueCleared);
    cuePanel.GetClock().ShowTime(LSoundTime(0));
    cuePanel.AutoSetSmallButtons();
    cuePanel.EnableControls();
    for (int i = 0; i < DJDeck::kCueCount; ++i)
        cuePanel.SetCuePointButtonDown(i, false);
    levelMeter.SetLevel({});
    ResetGUI();
}

void DJDeckGUI::ResetDeck()
{
    if (pDeck == nullptr)
        return;
    CmResetDeckToDefaultAfterClear();
    ResetGUI();
}

void DJDeckGUI::CmResetDeckToDefaultAfterClear()
{
    scrollingWave.EvPitchChange();
    overviewWave.EvPitchChange();
    pitchSlider.SetPitch(DJPitchSlider::kPositionCentre);
    volumeSlider.SetLevel(LdB<signed char>(0));
    equalizerRack.ResetValues();
}

void DJDeckGUI::ResetGUI()
{
    UpdateBeatLoop(0);
    cuePanel.SetAppliedCueBeatLoopButton(-1);
    scrollingWave.UpdateNow();
    overviewWave.UpdateNow();
    EnableControls();
}

void DJDeckGUI::SetAutoPlayMode(bool on)
{
    if (on == bAutoPlay)
        return;
    // A running flash must end before auto play starts: UpdateDeckFlash returns at once in that
    // mode and could no longer lower bFlashActive, so the timer would keep going.
    if (on)
        StopFlash();
    bAutoPlay = on;
    scrollingWave.SetAutoPlay(on);
    overviewWave.SetAutoPlay(on);
}

// ---- Pitch and BPM ----

void DJDeckGUI::CmSetPitchSlider(int value)
{
    // Moves the knob without an echo: the slider's SetPitch stores the value and repaints but
    // posts no position message.
    pitchSlider.SetPitch(value);
}

void DJDeckGUI::CmUpdatePitch()
{
    if (pDeck == nullptr)
        return;
    SetCoolButtonDown(kIdSync, pDeck->syncRole == DJDeck::kSyncSlave);
    const double r = pDeck->GetRate();
    // Maps the playing rate to slider units, with 1.0 at 500 and one unit per 0.001. A rate of
    // 1.25 gives 1250 - 500 = 750, and 0.75 gives 0.25 * 1000 = 250.
    const int value = r >= 1.0 ? int(r * 1000) - 500 : int((r - 0.5) * 1000);
    // The waves and the info window are refreshed only when the knob really moves, so repeated
    // calls at an unchanged rate stay cheap.
    if (value != pitchSlider.GetPitch()) {
        pitchSlider.SetPitch(value);
        scrollingWave.EvPitchChange();
        overviewWave.EvPitchChange();
        EvUpdateDeckInfoPitch();
    }
}

void DJDeckGUI::CmSetDeckPitch()
{
    scrollingWave.EvPitchChange();
    overviewWave.EvPitchChange();
    EvUpdateDeckInfoPitch();
}

void DJDeckGUI::EvUpdateDeckInfoPitch()
{
    if (pDeck == nullptr)
        return;
    infoWindow.EvPitchChange(pitchSlider.GetPitch());
    UpdateDeckTime(LSoundTime(SamplesToMs(pDeck->GetCurrentPosition())));
    const double rate = pDeck->GetRate() > 0 ? pDeck->GetRate() : 1.0;
    // The length shown is playing time at the current rate: a track of 300 s at rate 1.25 shows
    // 240 s. A rate of zero or less counts as 1.0, which keeps the division valid.
    infoWindow.SetTrackLength(LSoundTime(SamplesToMs(int(pDeck->GetTrackSource().GetEndSample() / rate))));
}

void DJDeckGUI::CmDeckPitchLock()
{
    if (pDeck != nullptr)
        SetCoolButtonDown(kIdPitchLock, pDeck->pitchLock);
}

void DJDeckGUI::UpdateBPM()
{
    infoWindow.UpdateBPM();
    scrollingWave.UpdateBPM();
}

// ---- Cue points ----

void DJDeckGUI::CmLoadAllCuePoints(const LHashTable& attributes)
{
    if (pDeck == nullptr)
        return;
    // LoadCuePoint leaves the deck's cue point alone when the table has no usable position, so cue
    // points already set survive. The display of each index is refreshed either way.
    for (int i = 0; i < DJDeck::kCueCount; ++i) {
        LoadCuePoint(attributes, i);
        CmUpdateCuePoint(i);
    }
}

// Reads one cue point from a pair of keys, for index 2 "cuemarkpos2" and "cuemarkfraction2". An
// index outside the deck's range is ignored.
void DJDeckGUI::LoadCuePoint(const LHashTable& attributes, int i)
{
    if (pDeck == nullptr || i < 0 || i >= DJDeck::kCueCount)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", "cuemarkpos", i);
    const int position = attributes.GetInt(name, -1);
    // Only -1 means "not set"; any other negative position is damage in the
    // stored table and is left out rather than placed before the track.
    if (position < 0)
        return;
    std::snprintf(name, sizeof name, "%s%d", "cuemarkfraction", i);
    double fraction = std::strtod(attributes.GetParm(name, "0.0"), nullptr);
    // strtod gives 0 for text that is no number but accepts "nan" and "inf". NaN would pass
    // through std::clamp unchanged, so it has to be caught first.
    if (!std::isfinite(fraction))
        fraction = 0.0;
    pDeck->SetCuePointAtIndex(i, position);
    pDeck->SetCuePointFractionAtIndex(i, std::clamp(fraction, 0.0, 1.0));
}

void DJDeckGUI::CmUpdateCuePoint(int i)
{
    if (pDeck == nullptr || i < 0 || i >= DJDeck::kCueCount)
        return;
    scrollingWave.ThrottledUpdate();
    overviewWave.UpdateCuePoint();
    const VCuePoint* cue = pDeck->GetCuePoint(i);
    // A cue point counts as set only when it exists and its position is not negative; position 0,
    // the very start, is valid.
    cuePanel.UpdateCuePointToolTip(i, cue != nullptr && cue->position >= 0 ? kTipPlayCue : kTipSetCue);
    cuePanel.AutoSetSmallButtons();
    cuePanel.EnableControls();
    cuePanel.SetCuePointButtonDown(i, false);
}

// ---- Loops and scratching ----

bool DJDeckGUI::IsLooping() const
{
    return pDeck != nullptr && pDeck->IsLoopActive();
}

void DJDeckGUI::UpdateBeatLoop(double beats)
{
    if (pDeck == nullptr)
        return;
    // Zero goes to SetBeatLoop like a positive length, and callers here use it to end the loop.
    // Negative values take the other call, with start 0.
    if (beats >= 0)
        pDeck->SetBeatLoop(beats);
    else
        pDeck->SetBeatLoopWithStart(beats, 0);
    // The drawing follows what the deck reports afterwards, not the beats asked for, so a loop the
    // deck did not take up is not drawn.
    if (pDeck->IsLoopActive())
        scrollingWave.SetBeatLoop(pDeck->GetLoopStart(), pDeck->GetLoopLength());
    else
        scrollingWave.RemoveLoop();
}

void DJDeckGUI::SetBeatLoopWithStart(double beats, int start)
{
    if (pDeck == nullptr)
        return;
    pDeck->SetBeatLoopWithStart(beats, start);
    scrollingWave.SetBeatLoop(start, pDeck->IsLoopActive() ? pDeck->GetLoopLength() : 0);
    // A playing deck is not moved, so setting a loop causes no jump in the sound. The rest brings
    // a deck that is not playing into its new loop.
    if (pDeck->GetState() == DJDeck::kPlaying || beats <= 0)
        return;
    const int position = pDeck->GetCurrentPosition();
    const int loopStart = pDeck->GetLoopStart();
    // Both ends count as inside. With a loop from 1000 of length 500, positions 1000 to 1500 stay
    // where they are, while 1501 is moved to the start.
    if (!(pDeck->IsLoopActive() && position >= loopStart && position <= loopStart + pDeck->GetLoopLength())) {
        pDeck->Seek(start);
    }
    // Read again because the seek above may have moved the deck.
    const int now = pDeck->GetCurrentPosition();
    scrollingWave.SetFrame(now);
    overviewWave.SetPreviewFrame(now);
}

// Remembers the loop and switches it off for the time of a scratch. Call it once per
// ScratchResumeLoop: a second call would find no active loop and overwrite the saved one with
// nothing.
void DJDeckGUI::ScratchStopLoop()
{
    if (pDeck == nullptr)
        return;
    bSavedLoopOn = pDeck->IsLoopActive();
    savedLoopStart = bSavedLoopOn ? pDeck->GetLoopStart() : 0;
    savedLoopBeats = bSavedLoopOn ? pDeck->GetLoopBeats() : 0;
    if (bSavedLoopOn)
        pDeck->SetBeatLoop(0);
}

void DJDeckGUI::ScratchResumeLoop()
{
    if (pDeck == nullptr || !bSavedLoopOn)
        return;
    // The loop is rebuilt from its length in beats, not in samples, and a deck that is not playing
    // is moved back into it if the scratch ended outside.
    SetBeatLoopWithStart(savedLoopBeats, savedLoopStart);
    savedLoopBeats = 0;
    UpdateDeckTime(LSoundTime(SamplesToMs(pDeck->GetCurrentPosition())));
    EnableControls();
    SendParentInterWinMessage(kMessageRefresh, 0, 0);
    // Lowered so that a second resume without a new stop does nothing.
    bSavedLoopOn = false;
}

void DJDeckGUI::JumpToStart()
{
    if (pDeck == nullptr || !pDeck->IsLoaded())
        return;
    // The loop and its button are dropped before the seek, so the deck does not go to the start
    // with the old loop still on.
    if (pDeck->IsLoopActive()) {
        UpdateBeatLoop(0);
        cuePanel.SetAppliedCueBeatLoopButton(-1);
        SendParentInterWinMessage(kMessageRefresh, 0, 0);
    }
    // The target is the first sound in the track, which need not be sample 0, and the seek is
    // asked of the parent window like one made in a wave.
    djwwntfSeek(pDeck->GetFirstSound(), false);
}

// ---- Seeking and time ----

bool DJDeckGUI::DisplayPanDialog(DJStereoPanDialog& dialog)
{
    if (pDeck == nullptr)
        return false;
    // One chain is drawn, the other heard, so each needs its own read position.
    LSoundSource source = pDeck->OpenStereoPanSource();
    LSoundSource preview = pDeck->OpenStereoPanSource();
    if (!dialog.OpenAdvancedPanDialog(*this, source, preview, pDeck->GetPanPoints()))
        return false;
    // Panning is switched on only after the dialog returns true; otherwise the deck's pan switch
    // stays as it was.
    pDeck->SetPan(true);
    SendParentInterWinMessage(kMessageRefresh, 0, 0);
    return true;
}

// Moves the display only. The deck itself is not sought here, so the caller has to take care of
// that.
void DJDeckGUI::CmSeek(int position)
{
    scrollingWave.SetFrame(position);
    overviewWave.SetPreviewFrame(position);
    UpdateDeckTimeAndWaveformPos(LSoundTime(SamplesToMs(position)));
}

void DJDeckGUI::UpdateDeckTimeAndWaveformPos(LSoundTime time)
{
    UpdateDeckTime(time);
    scrollingWave.SetFrame(time);
    // The overview takes its position in samples while the scrolling wave also accepts a time,
    // hence the conversion.
    overviewWave.SetPreviewFrame(MsToSamples(time.GetMilliseconds()));
}

void DJDeckGUI::UpdateDeckTime(LSoundTime time)
{
    if (pDeck == nullptr)
        return;
    const double rate = pDeck->GetRate() > 0 ? pDeck->GetRate() : 1.0;
    const int length = SamplesToMs(int(pDeck->GetTrackSource().GetEndSample() / rate));
    // Both values are playing time at the current rate. With 240 s of length and 230 s elapsed, 10
    // s remain; a time past the end gives 0 instead of a negative value.
    const int remaining = std::max(0, length - time.GetMilliseconds());
    char elapsedText[32], remainingText[32];
    LSoundTime(remaining)._GetTextHMMSSF(remainingText);
    // The flash is judged on every time update, so a seek or a pitch change can start or end it as
    // well as normal playing.
    UpdateDeckFlash(remaining);
    time._GetTextHMMSSF(elapsedText);
    infoWindow.SetDeckTime(elapsedText, remainingText);
    cuePanel.GetClock().ShowTime(time);
}

// ---- Drag feedback ----

void DJDeckGUI::EvDragging(bool on)
{
    // The casts give both windows one common pointer type, which the braced list needs to be
    // deduced.
    for (DJWaveWindow* wave : { static_cast<DJWaveWindow*>(&scrollingWave), static_cast<DJWaveWindow*>(&overviewWave) }) {
        wave->bListDragOver = on;
        wave->ThrottledUpdate();
    }
}

void DJDeckGUI::EvDetailedHovering(bool on)
{
    scrollingWave.bDropTarget = on;
    scrollingWave.ThrottledUpdate();
}

void DJDeckGUI::EvPreviewHovering(bool on)
{
    overviewWave.bDropTarget = on;
    overviewWave.ThrottledUpdate();
}

// ---- Notifications ----

void DJDeckGUI::djDeckNtfStop(DJDeck&)
{
    CmDeckStop();
}

void DJDeckGUI::djDeckNtfLevel(const LDBMultiChannel<LdB<signed char>>& levels)
{
    levelMeter.SetLevel(levels);
}

void DJDeckGUI::djDeckNtfTime(LSoundTime& time)
{
    if (pDeck == nullptr)
        return;
    UpdateDeckTime(time);
    scrollingWave.SetFrame(time);
    overviewWave.SetPreviewFrame(MsToSamples(time.GetMilliseconds()));
    const double rate = pDeck->GetRate() > 0 ? pDeck->GetRate() : 1.0;
    // The rate is positive by now, so this tests the beat length: a track without one sends no
    // sync time.
    if (pDeck->GetSamplesPerBeat() / rate > 0)
        SendToMain(kMessageSyncTime, time.GetMilliseconds());
}

void DJDeckGUI::djDeckNtfFX(DJDeck&)
{
    SendParentInterWinMessage(kMessageRefresh, 0, 0);
}

void DJDeckGUI::djDeckNtfBeats()
{
    if (pDeck != nullptr && pDeck->IsLoaded()) {
        // The beat array is filled before the redraw is asked for, so the new beats are there when
        // the wave is painted.
        scrollingWave.FillBeatArray();
        scrollingWave.ThrottledUpdate();
    }
}

// The deck travels as an address: the message is sent, so the main window
// handles it before this returns.
void DJDeckGUI::djwwntfSeek(int position, bool)
{
    if (pDeck != nullptr)
        SendParentInterWinMessage(kMessageSeek, position, static_cast<long>(reinterpret_cast<intptr_t>(pDeck)));
}

void DJDeckGUI::djwwntfZoom(int ms)
{
    overviewWave.SetBaseFrameTime(ms);
    overviewWave.EvSize();
}

// ---- End-of-track flash ----

void DJDeckGUI::ReadFlashSettings()
{
    // The count is taken before the values are read. A change that arrives in between then leaves
    // the counts different, and the next time report reads the settings again.
    flashSettingsChanges = LUserSettingChangeCount();
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "FlashWaveform", "", value);
    // Only a text that begins with 0 turns the flash off; any other text, even an empty one,
    // leaves it on.
    bFlashEnabled = value[0] != '0';
    _LUserSettingGetString("Settings", "FlashWaveformTime", "", value);
    char* end = nullptr;
    // Leading digits are enough, so "20 s" gives 20000 ms. Zero is accepted and flashes only when
    // no time remains. A number too large for long comes back as its limit and fails the range
    // check.
    const long seconds = std::strtol(value, &end, 10);
    // Empty, not a number or out of range: the usual 15 s.
    flashThresholdMs = end == value || seconds < 0 || seconds > kLongestFlashSeconds
                           ? kDefaultFlashSeconds * 1000
                           : int(seconds) * 1000;
    bFlashSettingsRead = true;
}

void DJDeckGUI::UpdateDeckFlash(int remainingMs)
{
    if (bAutoPlay)
        return;
    // Time reports come many times a second: the settings are asked again
    // only after a change, so playing costs no settings lookups.
    if (!bFlashSettingsRead || flashSettingsChanges != LUserSettingChangeCount())
        ReadFlashSettings();
    if (!bFlashEnabled)
        return;
    if (remainingMs > flashThresholdMs) {
        bFlashActive = false; // the armed timer runs out and turns the phase off
    } else if (!bFlashActive) {
        bFlashActive = true;
        bFlashTimerArmed = true;
        // The zero delay brings the first tick at once; EvTimer then keeps the rhythm.
        // bFlashActive stops later time reports from starting the timer again.
        TimerSet(kFlashTimer, 0);
    }
}

void DJDeckGUI::EvTimer(int id)
{
    if (pDeck == nullptr || id != kFlashTimer)
        return;
    bFlashTimerArmed = false;
    // Each tick flips the phase and sets the next one. Once UpdateDeckFlash has lowered
    // bFlashActive, the tick still pending clears the phase and sets no other.
    if (bFlashActive) {
        bFlashPhase = !bFlashPhase;
        bFlashTimerArmed = true;
        TimerSet(kFlashTimer, kFlashPeriodMs);
    } else {
        bFlashPhase = false;
    }
    // The phase keeps ticking while the deck is paused or scratched, and only its display is held
    // back. The warning thus returns by itself when normal playing goes on.
    const bool shown = bFlashPhase && pDeck->GetState() == DJDeck::kPlaying && !pDeck->IsScratching();
    if (scrollingWave.bEndWarning != shown) {
        scrollingWave.bEndWarning = shown;
        scrollingWave.Update();
    }
}

// Ends the flash at once. The warning is cleared by hand because no tick will follow to do it. The
// next time report starts the flash again if the remaining time is still within the threshold.
void DJDeckGUI::StopFlash()
{
    bFlashActive = false;
    bFlashPhase = false;
    bFlashTimerArmed = false;
    TimerReset(kFlashTimer);
    ClearWaveformFlash();
}

void DJDeckGUI::ClearWaveformFlash()
{
    if (scrollingWave.bEndWarning) {
        scrollingWave.bEndWarning = false;
        scrollingWave.UpdateNow();
    }
}
