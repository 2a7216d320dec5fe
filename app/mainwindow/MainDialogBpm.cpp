// The main window's side of the BPM queue: which tracks are analysed at
// which priority, results reaching the library, the decks and the sound
// clips, the library's progress column, and the edit dialog the BPM
// commands open (MainBpmFeature.h).
#include "MainDialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "VLibraryRows.h"

#include "EventLoop.h"
#include "LFile.h"

#include "DJConsole.h"
#include "LProcessBPMDetectionData.h"
#include "SoundClip.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include "VBPMEditDlg.h"

namespace {

// Queueing the tracks of a big add takes at most this long at a time, with
// the loop's turn between.
constexpr auto kTempoSlice = std::chrono::milliseconds(8);
constexpr unsigned kTempoSliceGapMs = 10;

bool SamePath(const char* a, const char* b)
{
    return std::strncmp(a, b, kMaxPathBytes) == 0;
}

} // namespace

void MainDialog::StartBPMCalculation()
{
    QueueTemposFrom(0);
}

void MainDialog::QueueTemposFrom(std::size_t first)
{
    const std::size_t count = m_audioLibrary.GetCount();
    if (first >= count || m_destroyed || !MainBackgroundScanOn())
        return;
    if (m_import.tempoTimer != 0 && m_import.tempoFrom < m_import.tempoTo) {
        m_import.tempoFrom = std::min(m_import.tempoFrom, first);
        m_import.tempoTo = count;
        return;
    }
    m_import.tempoFrom = first;
    m_import.tempoTo = count;
    QueueTempoSlice();
}

void MainDialog::QueueTempoSlice()
{
    m_import.tempoTimer = 0;
    // Tracks with a tempo are passed over. The rest are queued without
    // opening their files or the database here: the workers look for a
    // stored tempo and pass over files that must be converted first.
    VBPMManager& queue = GetBPMQueue();
    const auto end = std::chrono::steady_clock::now() + kTempoSlice;
    // Tracks removed meanwhile shortened the list (and renumbered it).
    m_import.tempoTo = std::min(m_import.tempoTo, m_audioLibrary.GetCount());
    bool queued = false;
    while (m_import.tempoFrom < m_import.tempoTo && std::chrono::steady_clock::now() < end) {
        LPlayItem* item = m_audioLibrary.FindByOrder(int(m_import.tempoFrom++));
        if (item == nullptr)
            continue;
        LItemAttributes& attributes = item->Attributes();
        if (std::strtod(attributes.GetParm("bpm", "0"), nullptr) >= 1)
            continue;
        queue.QueueTrack(item->GetPath(), m_loading.notify.get(), kBPMPriorityLibrary);
        if (std::strcmp(attributes.GetParm("bpm", ""), "0.0") != 0) {
            attributes.SetString("bpm", "0.0");
            ShowBPMColumn(item->GetOrder(), 0);
        }
        queued = true;
    }
    if (queued)
        ScheduleBPMQueue(true);
    if (m_import.tempoFrom < m_import.tempoTo)
        m_import.tempoTimer = platform::EventLoop::Main().AddTimer(kTempoSliceGapMs, [this] { QueueTempoSlice(); });
}

void MainDialog::StopQueueingTempos()
{
    if (m_import.tempoTimer != 0)
        platform::EventLoop::Main().RemoveSource(m_import.tempoTimer);
    m_import.tempoTimer = 0;
    m_import.tempoFrom = m_import.tempoTo = 0;
}

void MainDialog::BPMRestartCalculation(const char* path, int id, LItemAttributes& attributes)
{
    if (std::strtod(attributes.GetParm("bpm", "0"), nullptr) >= 1)
        return;
    LProcessBPMDetectionData record;
    GetBPMQueue().AddToBPMQueue(path, record, m_loading.notify.get(), kBPMPriorityLibrary, true, false);
    attributes.SetString("bpm", "0.0");
    ShowBPMColumn(id, 0);
    TimerSet(kTimerBPMProgress, 0);
}

void MainDialog::ReceiveBPMResult(const VBPMResult& result)
{
    // Shown at once (a constant-time change of the item and its row); the
    // scheduler runs once for all the results the loop delivers together.
    if (result.result != kBPMResultSkipped)
        ApplyBPMResult(result.bpm, result.offset, result.sampleRate, result.path, result.userEdited);
    ScheduleBPMQueue(false);
}

void MainDialog::ScheduleBPMQueue(bool showProgress)
{
    m_loading.progressDue = m_loading.progressDue || showProgress;
    if (m_loading.schedulerDue)
        return;
    m_loading.schedulerDue = true;
    TimerSet(kTimerBPMResults, 0);
}

void MainDialog::RunBPMSchedulerOnce()
{
    m_loading.schedulerDue = false;
    GetBPMQueue().AllocateThreads();
    if (m_loading.progressDue) {
        m_loading.progressDue = false;
        TimerSet(kTimerBPMProgress, 0);
    }
}

void MainDialog::UpdateHashtableWithStoredBPM(const char* path, LItemAttributes& attributes)
{
    LProcessBPMDetectionData record;
    if (GetBPMQueue().AddToBPMQueue(path, record, m_loading.notify.get(), kBPMPriorityLibrary, true, false) != 1)
        return;
    attributes.SetString("bpm", trackloading::BpmAttributeText(record.bpm).c_str());
    attributes.SetInt("beatoffset", trackloading::RescaleOffset(record.offset, DJDeck::kRateHz, record.sampleRate));
}

void MainDialog::ApplyDeckBPM(int deck, double bpm, int offset)
{
    DJDeck* engineDeck = m_console->GetDeck(DJDeckPosition(deck));
    if (engineDeck == nullptr)
        return;
    engineDeck->SetBPM(bpm, offset);
    m_deckPanels[deck].UpdateBPM();
    VSyncDisplay& sync = m_consoleStrip.GetSyncDisplay();
    const double rate = engineDeck->GetRate() > 0 ? engineDeck->GetRate() : 1.0;
    sync.SetDeckCycleTime(DJDeckPosition(deck), float(engineDeck->GetSamplesPerBeat() / rate), offset, DJDeck::kRateHz);
    const int p = engineDeck->GetCurrentPosition();
    sync.UpdateTiming(unsigned(deck), (p / DJDeck::kRateHz) * 1000 + ((p % DJDeck::kRateHz) * 1000) / DJDeck::kRateHz);
}

void MainDialog::fcntfBPMDone(double bpm, int offset, int sampleRate, const char* path, int userEdited)
{
    ApplyBPMResult(bpm, offset, sampleRate, path, userEdited);
    GetBPMQueue().AllocateThreads();
}

void MainDialog::ApplyBPMResult(double bpm, int offset, int sampleRate, const char* path, int userEditedFlag)
{
    using namespace trackloading;
    VBPMManager& queue = GetBPMQueue();
    // The user's values win: a later detection changes neither the decks nor
    // the item (which would bring the detected values back at the next load).
    const bool userEdited = userEditedFlag < 0 ? queue.IsBPMUserEdited(path) : userEditedFlag != 0;
    if (LPlayItem* item = m_audioLibrary.FindByPath(path); item != nullptr && !userEdited) {
        // The decks play 44.1 kHz sources, whatever the file's own rate.
        const int deckOffset = RescaleOffset(offset, DJDeck::kRateHz, sampleRate);
        for (int deck = kDeckA; deck <= kDeckB; ++deck) {
            DJDeck* engineDeck = m_console->GetDeck(DJDeckPosition(deck));
            if (engineDeck == nullptr || !SamePath(engineDeck->GetSourcePath(), path))
                continue;
            if (bpm > 1)
                ApplyDeckBPM(deck, bpm, deckOffset);
            else
                ApplyDeckBPM(deck, 1.0, 0);
        }
        bool update = true;
        if (bpm > 1) {
            update = access(path, F_OK) == 0;
            // A result without its rate keeps the offset the item has.
            if (update && sampleRate >= 1)
                item->Attributes().SetInt("beatoffset", deckOffset);
        }
        if (update) {
            item->Attributes().SetString("bpm", BpmAttributeText(bpm).c_str());
            ShowBPMColumn(item->GetOrder(), bpm);
        }
    }
    if (SoundClip* clip = m_console->GetSoundClips().Get(path)) {
        if (bpm > 1)
            clip->SetBPM(bpm, offset);
        else
            clip->SetBPM(1.0, 0);
    }
}

void MainDialog::CmUpdateBPMProgress()
{
    VBPMManager& queue = GetBPMQueue();
    // Jobs that ended after the last result was applied leave the queue, and
    // idle workers take the next ones (the scheduler walks no long queue).
    queue.AllocateThreads();
    for (const VBPMActiveTrack* track = *queue.GetActiveList(); track != nullptr; track = track->next) {
        // A row with a tempo keeps it while its track is scanned again (the
        // user's own tempo among them): the database is not asked here, as a
        // worker may hold it while it writes.
        LPlayItem* item = m_audioLibrary.FindByPath(track->path);
        if (item != nullptr && std::strtod(item->Attributes().GetParm("bpm", "0"), nullptr) < 1) {
            char text[16];
            std::snprintf(text, sizeof text, "%i%%", int(track->progress * 100));
            SetLibraryCell(item->GetOrder(), libraryrows::kBPM, text);
            for (int deck = kDeckA; deck <= kDeckB; ++deck)
                if (m_commandState.loadedItem[deck] == item->GetOrder())
                    if (DJDeck* engineDeck = m_console->GetDeck(DJDeckPosition(deck)))
                        engineDeck->bpmScanProgress = track->progress;
        }
        if (SoundClip* clip = m_console->GetSoundClips().Get(track->path); clip != nullptr && clip->bpm <= 0)
            clip->bpmProgress = track->progress;
    }
    if (queue.GetQueue() != nullptr)
        TimerSet(kTimerBPMProgress, kBPMProgressMs);
}

void MainDialog::RequeueEditedTrack(const char* path, bool deckPriority)
{
    LProcessBPMDetectionData record;
    GetBPMQueue().AddToBPMQueue(path, record, &GetLoadNotifyHandler(),
                                deckPriority ? kBPMPriorityDeck : kBPMPriorityLibrary, false, true);
    TimerSet(kTimerBPMProgress, kBPMProgressMs);
}

bool MainDialog::MeasureClipTempo(const char* path, double& bpm, int& offset, int& sampleRate)
{
    LProcessBPMDetectionData record;
    if (GetBPMQueue().AddToBPMQueue(path, record, &GetLoadNotifyHandler(), kBPMPriorityClip, true, false) != 1) {
        TimerSet(kTimerBPMProgress, kBPMProgressMs);
        return false;
    }
    bpm = record.bpm;
    offset = record.offset;
    sampleRate = record.sampleRate;
    return true;
}

void MainDialog::RemoveClipsFromBPMQueue(const int* clipIds)
{
    VBPMManager& queue = GetBPMQueue();
    if (clipIds == nullptr || queue.GetQueue() == nullptr)
        return;
    constexpr int kClipSlots = 32;
    for (int i = 0; i < kClipSlots; ++i) {
        if (clipIds[i] < 0)
            continue;
        const SoundClip* clip = m_console->GetSoundClips().Get(static_cast<unsigned long>(clipIds[i]));
        if (clip != nullptr && m_audioLibrary.FindByPath(clip->path.c_str()) != nullptr)
            queue.SetPriority(clip->path.c_str(), kBPMPriorityLibrary);
    }
    queue.Clear(kBPMPriorityClip);
}

bool MainDialog::RunBPMEditDialog(LWindow* parent, const char* path, double& bpm, int& offset)
{
    VBPMEditDlg dialog(GetBPMQueue(), bpm, offset);
    return dialog.Open(parent, path);
}
