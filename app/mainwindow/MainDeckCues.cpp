#include "MainDeckCues.h"

#include <algorithm>
#include <cstdint>

#include "MainDialog.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

// The feature's loop lengths are the console's and the panel's.
static_assert(DeckCues::kCues == DJDeck::kCueCount);
static_assert(DeckCues::kLoopLengths == DJConsole::kLoopLengthCount);
static_assert(DeckCues::kShortestLoopBeats == DJDeck::kSmallestLoopBeats);
static_assert(DeckCues::kLongestLoopBeats == DJDeckGUI::kLongestBeatLoop);

bool MainDeckCues::HasDeck(int deck) const
{
    return m_main.EngineDeck(deck) != nullptr;
}

bool MainDeckCues::HasPanel(int deck) const
{
    return m_main.DeckPanel(deck) != nullptr;
}

bool MainDeckCues::PanelHasDeck(int deck) const
{
    const DJDeckGUI* panel = m_main.DeckPanel(deck);
    return panel != nullptr && panel->GetDeck() != nullptr;
}

bool MainDeckCues::IsLoaded(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->IsLoaded();
}

bool MainDeckCues::IsPlaying(int deck) const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsDeckPlaying(deck);
}

bool MainDeckCues::ShowsCue(int deck, int cue) const
{
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    return panel != nullptr && cue >= 0 && (panel->GetCuePointPanel().GetVisibleColumns() & (1u << unsigned(cue))) != 0;
}

bool MainDeckCues::CueIsSet(int deck, int cue) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    const VCuePoint* point = engineDeck != nullptr && cue >= 0 ? engineDeck->GetCuePoint(unsigned(cue)) : nullptr;
    return point != nullptr && point->position != VCuePoint::kNotSet;
}

bool MainDeckCues::CuesLocked(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->cueBeatLock;
}

bool MainDeckCues::HasBeats(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->IsLoaded() && engineDeck->GetBPM() > DJDeck::kLowestBPM;
}

int MainDeckCues::ChosenLength(int deck) const
{
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    return panel != nullptr ? int(panel->GetCuePointPanel().GetBeatLoopLength().GetIndex()) : 0;
}

bool MainDeckCues::IsLoopActive(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->IsLoopActive();
}

double MainDeckCues::LoopBeats(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    return engineDeck != nullptr ? engineDeck->GetLoopBeats() : 0.0;
}

int MainDeckCues::AppliedCueLoop(int deck) const
{
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    return panel != nullptr ? panel->GetCuePointPanel().GetAppliedCueBeatLoop() : -1;
}

int MainDeckCues::CueLoopLength(int deck, int cue) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    return engineDeck != nullptr && cue >= 0 ? engineDeck->GetCueLoopLength(unsigned(cue)) : DJDeck::kNoCueLoop;
}

void MainDeckCues::Set(int deck, int cue)
{
    if (m_main.EngineDeck(deck) == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckSetCuePoint(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    m_main.CuePointChanged(deck, static_cast<unsigned long>(cue));
}

void MainDeckCues::Unset(int deck, int cue)
{
    if (m_main.EngineDeck(deck) == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckClearCuePoint(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    m_main.CuePointChanged(deck, static_cast<unsigned long>(cue));
}

void MainDeckCues::SeekTo(int deck, int cue)
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    const VCuePoint* point = engineDeck != nullptr && cue >= 0 ? engineDeck->GetCuePoint(unsigned(cue)) : nullptr;
    if (point == nullptr)
        return;
    // The point is kept as its fraction of the track at the deck's rate.
    const double rate = engineDeck->GetRate() > 0 ? engineDeck->GetRate() : 1.0;
    const int length = int(double(engineDeck->GetTrackSource().GetEndSample()) / rate);
    m_main.DeckSeek(int(double(length) * point->fraction), engineDeck);
}

void MainDeckCues::Play(int deck)
{
    m_main.CmPlayDeck(static_cast<unsigned long>(deck));
}

void MainDeckCues::ShowLocked(int deck)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck)) {
        VCuePointAndBeatLoopPanel& cues = panel->GetCuePointPanel();
        cues.BubbleTipRun(cues.FindControl(VCuePointAndBeatLoopPanel::kIdLock), MainDialog::kCueLockTip, -1, -1, 0);
    }
}

void MainDeckCues::Save(int deck, int cue)
{
    // Only a deck holding a library track keeps its cue points.
    const long itemId = m_main.m_commandState.loadedItem[deck];
    DJDeck* engineDeck = m_main.m_console != nullptr ? m_main.m_console->GetDeck(DJDeckPosition(deck)) : nullptr;
    if (engineDeck != nullptr && itemId >= 0 && itemId <= INT32_MAX)
        m_main.SaveCuePoint(int(itemId), *engineDeck, static_cast<unsigned long>(cue));
}

void MainDeckCues::Reload(int deck)
{
    if (const long itemId = m_main.m_commandState.loadedItem[deck]; itemId >= 0 && itemId <= INT32_MAX)
        m_main.UpdateAllCuePoints(int(itemId));
}

void MainDeckCues::ShowText(int deck, int cue)
{
    const int first = deck == 0 ? MainCommand::kFirstDeckCueA : MainCommand::kFirstDeckCueB;
    m_main.SetCuePointMenuText(first + cue, static_cast<unsigned long>(cue), deck);
}

void MainDeckCues::ShowTexts(int deck)
{
    m_main.RefreshCueMenuTexts(deck);
}

void MainDeckCues::ToggleLock(int deck)
{
    if (m_main.m_cmdConsole == nullptr)
        return;
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    m_main.m_cmdConsole->CmDeckSetCueBeatLock(DJDeckPosition(deck), !(engineDeck != nullptr && engineDeck->cueBeatLock));
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->GetCuePointPanel().SetCoolButtonDown(VCuePointAndBeatLoopPanel::kIdLock,
                                                    engineDeck != nullptr && engineDeck->cueBeatLock);
    m_main.CheckMenuItems();
}

void MainDeckCues::KeepLength(int deck, int cue, int length)
{
    if (m_main.EngineDeck(deck) == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckSetCueBeatLoopIndex(DJDeckPosition(deck), static_cast<unsigned long>(cue), length);
    m_main.SaveDeckCueBeatLoop(int(m_main.DeckLibraryId(deck, "its beat loop was")), static_cast<unsigned long>(cue),
                               length);
}

void MainDeckCues::RunLoop(int deck, int cue)
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckApplyCueBeatLoop(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    if (panel == nullptr)
        return;
    if (engineDeck->IsLoopActive())
        panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
    panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(cue);
}

void MainDeckCues::ClearLoop(int deck, int cue)
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckClearCueBeatLoop(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    m_main.SaveDeckCueBeatLoop(int(m_main.DeckLibraryId(deck, "its beat loop was")), static_cast<unsigned long>(cue), -1);
    m_main.SyncDisplayTiming(deck, engineDeck->GetCurrentPosition());
}

void MainDeckCues::ResizeLoop(int deck, int cue, int length)
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    const auto n = static_cast<unsigned long>(cue);
    m_main.m_cmdConsole->CmDeckSetCueBeatLoopIndex(DJDeckPosition(deck), n, length);
    m_main.m_cmdConsole->CmDeckApplyCueBeatLoop(DJDeckPosition(deck), n);
    if (PanelHasDeck(deck)) {
        DJDeckGUI* panel = m_main.DeckPanel(deck);
        if (engineDeck->IsLoopActive())
            panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
        panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(cue);
    }
    m_main.SaveDeckCueBeatLoop(int(m_main.DeckLibraryId(deck, "its beat loop was")), n, length);
}

void MainDeckCues::ChooseLength(int deck, int length)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->GetCuePointPanel().GetBeatLoopLength().SetDeckCueBeatLoopLength(static_cast<unsigned long>(length));
}

void MainDeckCues::MarkLength(int deck)
{
    const int first = deck == 0 ? MainCommand::kFirstLoopLengthA : MainCommand::kFirstLoopLengthB;
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    const unsigned long length = panel != nullptr ? panel->GetCuePointPanel().GetBeatLoopLength().GetIndex() : 0;
    LMainMenu::CheckMenuItem(unsigned(first), unsigned(first + MainCommand::kLoopLengths - 1),
                             unsigned(first + int(std::min<unsigned long>(length, MainCommand::kLoopLengths - 1))));
}

void MainDeckCues::StopLoop(int deck)
{
    if (m_main.EngineDeck(deck) == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckRemoveCueBeatLoop(DJDeckPosition(deck));
    if (DJDeckGUI* panel = m_main.DeckPanel(deck)) {
        panel->UpdateBeatLoop(0.0);
        panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(-1);
    }
}

void MainDeckCues::LoopWholeTrack(int deck)
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckLoopTrack(DJDeckPosition(deck));
    if (DJDeckGUI* panel = m_main.DeckPanel(deck)) {
        if (engineDeck->IsLoopActive())
            panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
        panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(-1);
    }
    m_main.CheckMenuItems();
}

void MainDeckCues::SaveLoop(int deck)
{
    m_main.CmSaveDeckLoop(DJDeckPosition(deck));
}

bool MainDeckCues::RefusesUnsafeDeckAction(int deck)
{
    return m_main.RefusedAsUnsafeDeck(deck);
}

int MainDeckCues::AutoplayMode() const
{
    return m_main.m_commandState.autoplayMode;
}

void MainDeckCues::ShowAutoplayTip()
{
    m_main.ShowAutoplayManualTip();
}

bool MainDeckCues::RefusesInAutoplay()
{
    return m_main.RefusedByAutoplay(false);
}

void MainDeckCues::RefreshControls()
{
    m_main.EnableControls();
}

void MainDeckCues::RefreshMarks()
{
    m_main.CheckMenuItems();
}

void MainDeckCues::RefreshDeckView(int deck)
{
    m_main.RefreshDeckView(deck);
}
